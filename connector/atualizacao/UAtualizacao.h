#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class TDataSet;

// The program keeps itself current: the maker's download server lists the newest
// installer with its MD5 digest ("InstalacoesAtualizacoes.xml"); a newer version is
// downloaded into "Instalacoes", checked against the digest and started silently,
// and the program ends. This is the installer step of verificarVersaoBancoDados.
namespace Atualizacao {

// Addresses on the download host of the installation (always HTTPS).
QString BAIXAR_VERSAO();             // "https://<host>/ruvididuzudode/"
QString VERIFICAR_VERSAO();          // BAIXAR_VERSAO() + "InstalacoesAtualizacoes.xml"
QString PAGINA_SERVIDOR_DOWNLOAD();  // "https://<host>/ruvididuzudode/Outros/KestroConnect/"

inline constexpr const char* SISTEMA = "KestroConnect";
QString NOME_LISTA_VERSOES();        // "InstalacoesAtualizacoes.xml"
QString PASTA_INSTALACOES();         // "Instalacoes"

// The switches of a silent installation into the program's folder.
QStringList parametrosInstalador(const QString& pastaPrograma);

// Reads an XML data packet of the client dataset (METADATA/FIELDS, ROWDATA/ROW)
// into `dados`, every field as text. Raises EErro when the file cannot be read.
void carregarPacoteXml(const QString& arquivo, TDataSet& dados);

// The row of this program in the version list.
struct TVersaoDisponivel {
    QString versao;     // VERSAO_ATUALIZACAO, dotted; empty when not listed
    QString arquivo;    // ARQUIVO_ATUALIZACAO
    QString checksum;   // CHECKSUM_ATUALIZACAO
};
TVersaoDisponivel lerListaVersoes(const QString& arquivo);

// Whether `disponivel` is newer than `propria` (each part widened to four digits).
bool isVersaoMaisNova(const QString& disponivel, const QString& propria);

// What the main window lends to the step. Each one runs on the main thread.
struct TAcoes {
    std::function<void()> pararEnvio;                 // clears sistemaOnline
    std::function<void(const QString&)> aguarde;      // shows/updates the waiting window
    std::function<void()> encerrarPrograma;           // default: the application quits
    std::function<QString()> versaoPropria;           // default: the program file's version
};

enum class TResultado {
    SemAtualizacao,      // nothing newer: go on to the schema step
    Pendente,            // newer listed but not installed now (sending stays off)
    InstaladorIniciado,  // the installer runs and the program was asked to end
};

// The installer step. Raises EErro when the version list is missing or unreadable,
// or the installer cannot be checked or started. A check called while another runs
// waits for it.
TResultado verificarInstalador(const TAcoes& acoes);

// Compares the file's digest with the expected one (both upper-cased); while they
// differ, downloads `urlBaixar` to `caminhoSalvar` again, up to three times.
// `aguarde` receives the text of the waiting window. False for an empty digest.
bool CompararMD5_BaixarAtualizacao(const QString& MD5Atualizacaoxml, const QString& MD5ArquivoBaixado,
                                   const QString& CaminhoSalvar, const QString& UrlBaixar,
                                   const std::function<void(const QString&)>& aguarde = {});

}  // namespace Atualizacao
