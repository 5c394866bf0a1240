#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class TDataSet;
class TWebBrowserKestro;

// Helpers shared by the connector: the service API request and the reading of
// its answers, dates, digests, inscriptions and the in-memory dataset.

// One request to the service API: the page at `aLink` loaded by `navegador` on the
// main thread (handed over and waited for when called from a task) and its body
// answered. Any failure reaches the caller as a plain EErro with the same message,
// so a time-out arrives as "Limite de tempo de carregamento da página atingido.".
QString getAPIResposta(TWebBrowserKestro* navegador, const QString& aLink);

// The named value of an answer: the text between "/" + tag + "/" and the first
// "/-" + tag + "/" after it; empty when either marker is missing.
QString getApiTag(const QString& aText, const QString& aTag);
// The text between the first "<tag>" and the first "</tag>"; empty when either is missing.
QString getTag(const QString& aText, const QString& aTag);
// The `aTamanhoCampo` characters after the first "<aTagInicial><aTag>", trimmed;
// empty when that pair is not found.
QString getTagComposta(const QString& aText, const QString& aTagInicial, const QString& aTag, int aTamanhoCampo);
// The text after the first `Id="CFe` up to the next double quote.
QString getSatChave(const QString& aText);

// "YYYY-MM-DD..." -> "DD/MM/YYYY".
QString convertData(const QString& aData);
// "YYYYMMDD" -> "DD/MM/YYYY".
QString convertDataSat(const QString& aData);
// "DD/MM/YYYY" -> "YYYY-MM-DD".
QString convertDataBack(const QString& aData);

// Size in bytes; -1 when the file cannot be read.
qint64 fileSize(const QString& aArquivo);
// Without ".", ",", "/" and "-".
QString removerPontuacao(const QString& aTexto);
// MD5 as 32 upper-case hexadecimal digits.
QString fileToMD5(const QString& aArquivo);
QString stringToMD5(const QString& aTexto);
// The computer's name (at most 256 characters).
QString getTerminalName();
// 14 characters: "00.000.000/0000-00"; anything else: "000.000.000-00".
QString formatarInscricao(const QString& aInscricao);

// Creates and opens the dataset when closed; when there are as many names as
// values (at least one), appends a row with them and posts it.
void inserirCds(TDataSet& aCds, const QStringList& aCampos, const QVariantList& aValores);
QStringList camposCds(const TDataSet& aCds);

// Folder picker (program views). A confirmed choice that is not an existing folder
// is warned about; the chosen path is answered in any case (empty when cancelled).
QString selecionarDiretorio(const QString& APadrao);

// The service API: addresses and the page template of every operation.
// Placeholder values are percent-encoded and every placeholder is replaced once,
// in one pass, so that no value can add or change a query key.
namespace ApiKestro {

// "https://" + ServidorServico + "/kestro-connect/"
QString paginaServidor();
// "http://" + ServidorServico + "/kestro-connect/" (connectivity test)
QString paginaConectividade();

inline constexpr const char* FUNCAO_1 = "emissorAPI.php?funcao=1&hash=[HASH]&terminal=[TERMINAL]&versao=[VERSAO]";
inline constexpr const char* FUNCAO_2 =
    "emissorAPI.php?funcao=2&hashCliente=[INSCRICAOCLIENTE]&hashEmissor=[INSCRICAOEMISSOR]";
inline constexpr const char* FUNCAO_3 = "emissorAPI.php?funcao=3&hash=[HASH]&terminal=[TERMINAL]";
inline constexpr const char* FUNCAO_4_DOCUMENTO =
    "emissorAPI.php?funcao=4&id=[ID]&hash=[HASH]&modelo=[MODELO]&numero=[NUMERO]&dataEmissao=[DATAEMISSAO]"
    "&tamanho=[TAMANHO]&chave=[CHAVE]&situacao=[SITUACAO]&arquivoHash=[ARQUIVOHASH]&arquivoNome=[ARQUIVONOME]"
    "&terminal=[TERMINAL]&tipo=[TIPO]&tamanhoXml=[TAMANHOXML]";
inline constexpr const char* FUNCAO_4_EVENTO =
    "emissorAPI.php?funcao=4&id=[ID]&hash=[HASH]&tamanho=[TAMANHO]&chave=[CHAVE]&situacao=[SITUACAO]"
    "&arquivoHash=[ARQUIVOHASH]&arquivoNome=[ARQUIVONOME]&terminal=[TERMINAL]&tipo=[TIPO]&tamanhoXml=[TAMANHOXML]";
inline constexpr const char* FUNCAO_7 = "emissorAPI.php?funcao=7&id=[ID]&terminal=[TERMINAL]";
inline constexpr const char* FUNCAO_8 = "emissorAPI.php?funcao=8&hash=[HASH]&terminal=[TERMINAL]&filtro=[FILTRO]";
inline constexpr const char* FUNCAO_9 = "emissorAPI.php?funcao=9&versao=[VERSAO]";
inline constexpr const char* FUNCAO_10 = "emissorAPI.php?funcao=10";
inline constexpr const char* FUNCAO_11 = "emissorAPI.php?funcao=11&id=[ID]&valorAtualizacao=[VALORATUALIZACAO]";
inline constexpr const char* FUNCAO_12 = "emissorAPI.php?funcao=12&id=[ID]";

// The template with each placeholder (case ignored) replaced by the value at the
// same position, percent-encoded.
QString preencherModelo(const QString& aModelo, const QStringList& aCampos, const QStringList& aValores);
// paginaServidor() + the filled template.
QString montarLink(const QString& aModelo, const QStringList& aCampos = {}, const QStringList& aValores = {});

// The fields of operation 4 (what each holds: the upload's rules).
struct TDadosNota {
    QString id, hash, modelo, numero, dataEmissao, tamanho, chave, situacao, arquivoHash, arquivoNome, terminal,
        tipo, tamanhoXml;
};

QString linkFuncao1(const QString& hash, const QString& terminal, const QString& versao);
QString linkFuncao2(const QString& inscricaoCliente, const QString& inscricaoEmissor);
QString linkFuncao3(const QString& hash, const QString& terminal);
QString linkFuncao4Documento(const TDadosNota& nota);
QString linkFuncao4Evento(const TDadosNota& nota);
QString linkFuncao7(const QString& id, const QString& terminal);
QString linkFuncao8(const QString& hash, const QString& terminal, const QString& filtro);
QString linkFuncao9(int versao);
QString linkFuncao10();
QString linkFuncao11(const QString& id, qint64 valorAtualizacao);
QString linkFuncao12(const QString& id);

}  // namespace ApiKestro
