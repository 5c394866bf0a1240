#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "servico/UEmpresas.h"

class IJanelaEnvio;
class TBancoLocalConnect;
class TEstadoJanela;
class TWebBrowserKestro;

// The binding of this computer to one company (the establishment) of one
// accounting office at the service: the account hash, the binding check
// (operation 1), the first binding (operation 2) with its questions and
// messages, the additional companies and the list `empresas`. Everything runs
// on the main thread; the widgets of the configuration tab "Cadastro" take what
// these answer.
namespace ContaVinculo {

// getHash: the hash in the names beside the program. Every entry of `pasta`
// whose name begins "KestroConnect_" (case ignored) loses every "KestroConnect_",
// "KestroConnect" and ".exe" (case ignored); entries are taken in name order
// without regard to case, and the last non-empty remainder wins. When none is
// left, the program's own file name `nomePrograma` with the same removals.
QString getHash(const QString& pasta, const QString& nomePrograma);
// The same for the program's folder and executable (PastaPrograma).
QString getHash();

// Operation 1: the raw answer for a hash.
QString getChaveEmpresaOnline(TWebBrowserKestro* navegador, const QString& aHash, const QString& versaoSistema);
// Operation 2 with the MD5 of each inscription (punctuation removed, trimmed),
// inside the waiting window "Buscando dados online..."; the raw answer.
QString verificarCnpjValidoOnline(TWebBrowserKestro* navegador, IJanelaEnvio& janela,
                                  const QString& aClienteInscricao, const QString& aEmissorInscricao);

// What the binding check found, for the window to show.
struct TVinculo {
    bool vinculado = false;      // false: the window selects "Configuração"
    QString cliente, emissor, inscricaoEmissor, inscricaoCliente;
    QString lblNomeCliente;      // "Escritório: 00.000.000/0000-00 - name"
    QString lblNomeEmissor;      // "Empresa: ... - name"
    bool emissorPessoaFisica = false;   // the inscription has 11 characters
    bool clientePessoaFisica = false;
};

// verificarAutenticacao with `estado.getHash()`: an empty hash or answer, or an
// empty `cliente`, leaves the account unbound. Otherwise the state takes idOnline,
// versaoSqliteOnline, filtroData, nome_cliente; sistemaOnline and podePausar are
// set and the program is registered to start with the session. A `sqlite` that is
// not a whole number or a `filtro` that is not a date raises EErro.
TVinculo verificarAutenticacao(TWebBrowserKestro* navegador, TEstadoJanela& estado, IJanelaEnvio& janela);

// "YYYY-MM-DD", its parts as whole numbers, into a date; EErro when it is none.
QDate converterFiltro(const QString& filtro);

// A whole number of a service answer (`nome` names it in the message); EErro when
// the text, trimmed, is none.
qint64 converterInteiro(const QString& texto, const QString& nome);

// What the first binding ("Validar") found.
struct TValidacao {
    bool confirmado = false;
    QString emissor, cliente, hash;   // what operation 2 answered
};

// gravarAutenticacao: the checks of the two inscriptions (messages through the
// dialog service), operation 2, the question "Cadastro encontrado!...". With
// true, `estado` takes the answered hash and nome_cliente. `rotuloInscricao` is
// the caption of the company inscription's label ("CNPJ do Estabelecimento").
TValidacao gravarAutenticacao(TWebBrowserKestro* navegador, TEstadoJanela& estado, IJanelaEnvio& janela,
                              const QString& inscricaoCliente, const QString& inscricaoEmissor,
                              const QString& rotuloInscricao);

// buscarInserirHashBancoDados: with an account row, its hash becomes the state's
// and the binding is checked; without one and with both inscriptions and a hash,
// the account row is stored first. Answers the check's result; `executado`
// tells whether the check ran (the window then enables the send countdown).
TVinculo buscarInserirHashBancoDados(TWebBrowserKestro* navegador, TBancoLocalConnect& banco, TEstadoJanela& estado,
                                     IJanelaEnvio& janela, const QString& inscricaoCliente,
                                     const QString& inscricaoEmissor, const QString& nomeEmissor,
                                     bool* executado = nullptr);

// atualizarListaEmpresaExtraXml: rebuilds `empresas` from DADOS (an additional
// company's id comes from operation 1 with its hash; a row whose request fails
// is left out) and answers the formatted inscriptions of the additional
// companies for the list "Empresas adicionais". With DADOS empty, `empresas` is
// left as it was.
QStringList atualizarListaEmpresaExtraXml(TWebBrowserKestro* navegador, TBancoLocalConnect& banco,
                                         TEstadoJanela& estado, const QString& inscricaoEmissor);

// adicionarEmpresaExtraXml with the input box's answer (empty when cancelled):
// true when a company was stored (the caller rebuilds the list, which this does
// too, and shows nothing more).
bool adicionarEmpresaExtraXml(TWebBrowserKestro* navegador, TBancoLocalConnect& banco, TEstadoJanela& estado,
                              const QString& resposta, const QString& inscricaoCliente,
                              const QString& inscricaoEmissor, QStringList* lista = nullptr);

// removerEmpresaExtraXml for the selected entry (empty: none): after the
// question, deletes it; true when deleted.
bool removerEmpresaExtraXml(TBancoLocalConnect& banco, const QString& selecionada);

// ajustarMascaras: the edit mask and the label caption of an inscription edit.
struct TMascara {
    QString mascara;
    QString rotulo;
};
TMascara mascaraEstabelecimento(bool pessoaFisica);
TMascara mascaraEscritorio(bool pessoaFisica);

// The input box of "Incluir".
QString TITULO_INCLUSAO();    // "Inscrição"
QString PERGUNTA_INCLUSAO();  // "Informe (sem pontuação) a inscrição da empresa, CNPJ ou CPF"

// autoInicializarWindows: the program starts with the user's session.
void autoInicializarWindows();

}  // namespace ContaVinculo
