#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "manifesto/UDocumento.h"

class TEmpresaPesquisa;
class TFbConexao;

// The participation rules of a distributed document for an office-side product that
// registers its client companies (TEmpresaPesquisa): which registered company each party
// is, and the company's folder for the document. The connector never uses them: it saves
// its manifest files under its own folder.
// Every folder is under <program>/Processados/; a part taken from the document or the
// company that could lead elsewhere (a separator, "." or "..", a control character) gives
// no folder.
namespace Participacao {

// The registered company of the emitter or the recipient (the company map), shared with
// the map; none for an empty inscription. tpKestroConnect: "Não permitido para o tipo
// Kestro Connect.".
std::shared_ptr<TEmpresaPesquisa> getEmpresa(TDocumento& documento, TTipoParticipacao participacao);
// The same searched in the database (MapaEmpresas::buscarEmpresa, on the connection when
// given); the caller owns the answer.
std::unique_ptr<TEmpresaPesquisa> buscarEmpresa(TDocumento& documento, TTipoParticipacao participacao,
                                                TFbConexao* conexao = nullptr);
// <program>/Processados/<code, 8 digits> - <legal name>/<year>/<month>/<type>/<direction>
// (SAT: <year>/<month>/<serial number>/); empty without a company.
QString getDiretorioPadrao(TDocumento& documento, const TEmpresaPesquisa* empresa);
// The company folder followed by the issue year, month and type.
QString getDiretorioEmpresaProcessou(TDocumento& documento, const TEmpresaPesquisa* empresa);
// The same for the document's processing company.
QString getDiretorioEmpresaProcessou(TDocumento& documento);
// The folders a save without a path writes the kind of file to, each once, in this order:
// through the connector only the processing company's folder; otherwise the emitter's and
// the recipient's, then the processing company's as carrier, sender, dispatcher, receiver
// or authorised party. Cancellations and correction letters go to "Cancelamento/" and
// "Carta Correção/" in place of the direction of the processing company's, the emitter's
// and the recipient's folders.
QStringList listarPastas(TDocumento& documento, TTIpoXml tipo);

}  // namespace Participacao
