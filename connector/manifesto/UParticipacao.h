#pragma once

#include <QString>

#include "manifesto/UDocumento.h"

class TEmpresaPesquisa;

// The participation rules of a distributed document for an office-side product that
// registers its client companies (TEmpresaPesquisa): which registered company each party
// is, and the company's folder for the document. The connector never uses them: it saves
// its manifest files under its own folder.
namespace Participacao {

// The registered company of the emitter or the recipient (the company map); none for an
// empty inscription. tpKestroConnect: "Não permitido para o tipo Kestro Connect.".
TEmpresaPesquisa* getEmpresa(TDocumento& documento, TTipoParticipacao participacao);
// <program>/Processados/<code, 8 digits> - <legal name>/<year>/<month>/<type>/<direction>
// (SAT: <year>/<month>/<serial number>/); empty without a company.
QString getDiretorioPadrao(TDocumento& documento, const TEmpresaPesquisa* empresa);
// The company folder followed by the issue year, month and type.
QString getDiretorioEmpresaProcessou(TDocumento& documento, const TEmpresaPesquisa* empresa);

}  // namespace Participacao
