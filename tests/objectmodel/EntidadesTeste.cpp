/*
 * Describes the shared test entities to the type registry: field names, accessors, constructors,
 * and the annotations that give tables, columns, keys, sizes and titles. An analyser reads these
 * descriptions and joins each field to its getter and setter by name, so the texts here matter as
 * much as the member pointers. Ancestor and descendant are described separately, and a descendant
 * repeats a member when its own version has to win.
 */
#include "EntidadesTeste.h"

// The number in each Titulo is the enumerator's position, so 1 is stInativa and shows as
// "Inativa".
KESTRO_DESCREVER_ENUMERACAO(TSituacaoTeste, "UEntidadesTeste.TSituacaoTeste", {"stAtiva", "stInativa", "stSuspensa"},
                            Titulo(0, "Ativa"), Titulo(1, "Inativa"), Titulo(2, "Suspensa"))

KESTRO_DESCREVER_REGISTRO(TInfoTeste, "UEntidadesTeste.TInfoTeste")
{
    r.campo("nome", &TInfoTeste::nome);
    r.campo("tamanho", &TInfoTeste::tamanho);
    r.campo("chave", &TInfoTeste::chave);
}

KESTRO_DESCREVER(TEmpresaTeste, "UEntidadesTeste.TEmpresaTeste", TObject)
{
    c.anotar(NomeBanco("EMPRESA"), Titulo("Empresa"));
    c.campo("fId", &TEmpresaTeste::fId, ChavePrimaria());
    c.campo("fRazaoSocial", &TEmpresaTeste::fRazaoSocial, AtributoExibicao(0, true), Tamanho(60));
    c.metodo("getId", &TEmpresaTeste::getId);
    c.metodo("setId", &TEmpresaTeste::setId);
    // The title sits on the getter; the field has none, so the attribute takes its title from
    // here.
    c.metodo("getRazaoSocial", &TEmpresaTeste::getRazaoSocial, Titulo("Razão social"));
    c.metodo("setRazaoSocial", &TEmpresaTeste::setRazaoSocial);
}

KESTRO_DESCREVER(TPessoaTeste, "UEntidadesTeste.TPessoaTeste", TObject)
{
    c.anotar(NomeBanco("PESSOA"), Join("CIDADE", "C", TTipoLigacao::tlLeft, "C.ID = P.ID_CIDADE"),
             LeftJoin("ESTADO", "ID_ESTADO"));
    c.campo("fId", &TPessoaTeste::fId, ChavePrimaria());
    c.campo("fNome", &TPessoaTeste::fNome, Tamanho(60), CampoObrigatorio(), Titulo("Nome completo"));
    // Without the "f" prefix the name stays whole, and no accessor is described for it, so the
    // value is reached through the field.
    c.campo("dataCadastro", &TPessoaTeste::dataCadastro);
    c.metodo("getNome", &TPessoaTeste::getNome);
    c.metodo("setNome", &TPessoaTeste::setNome);
    c.construtor<qint64, QString>("Create");
}

KESTRO_DESCREVER(TClienteTeste, "UEntidadesTeste.TClienteTeste", TPessoaTeste)
{
    c.anotar(NomeBanco("CLIENTE"));
    c.campo("fLimite", &TClienteTeste::fLimite, Tamanho(15, 2));
    c.campo("fSituacao", &TClienteTeste::fSituacao);
    c.campo("fEmpresa", &TClienteTeste::fEmpresa, ChaveEstrangeira(), TipoCondicionalMultiplo("UEntidadesTeste.TEmpresaTeste"));
    c.campo("fAtivo", &TClienteTeste::fAtivo);
    c.campo("fvalor", &TClienteTeste::fvalor);
    // Described again although the ancestor has it: this entry binds the upper-case getter, while
    // the setter still comes from TPessoaTeste.
    c.metodo("getNome", &TClienteTeste::getNome);
    c.metodo("getEmpresa", &TClienteTeste::getEmpresa);
    c.metodo("setEmpresa", &TClienteTeste::setEmpresa);
    c.metodo("getSituacao", &TClienteTeste::getSituacao);
    c.metodo("isAtivo", &TClienteTeste::isAtivo);
}

KESTRO_DESCREVER(TClienteEspecialTeste, "UEntidadesTeste.TClienteEspecialTeste", TClienteTeste)
{
    // Same name as the ancestor's field but of type Currency; it takes that field's place in the
    // attribute list, without its Tamanho(15, 2).
    c.campo("fLimite", &TClienteEspecialTeste::fLimite);
    c.campo("fObservacao", &TClienteEspecialTeste::fObservacao, Transiente());
}

KESTRO_DESCREVER(TResponsavelTeste, "UEntidadesTeste.TResponsavelTeste", TObject)
{
    c.anotar(NomeBanco("RESPONSAVEL"));
    c.campo("fId", &TResponsavelTeste::fId, ChavePrimaria());
    c.campo("fNome", &TResponsavelTeste::fNome);
}

KESTRO_DESCREVER(TDocumentoBlobTeste, "UEntidadesTeste.TDocumentoBlobTeste", TObject)
{
    c.anotar(NomeBanco("DOCUMENTO_BLOB"));
    c.campo("fId", &TDocumentoBlobTeste::fId, ChavePrimaria());
    c.campo("fConteudo", &TDocumentoBlobTeste::fConteudo);
    c.campo("fObservacao", &TDocumentoBlobTeste::fObservacao);
    c.campo("fRascunho", &TDocumentoBlobTeste::fRascunho, Transiente());
    c.campo("fResponsavel", &TDocumentoBlobTeste::fResponsavel);
}
