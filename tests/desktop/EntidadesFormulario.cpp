/*
 * Describes a small family of entities for form tests and supplies a catalogue that answers for
 * their tables without a database. Each description block ties a field name to a member pointer
 * and adds its annotations, such as size, title and key, while the base named in the macro
 * contributes the fields it already describes. The catalogue half is reached through
 * novoFornecedorCatalogo, whose provider hands out one ICatalogo. That catalogue knows a table by
 * the ending of its name and fills in key and size from the column name.
 */
#include "EntidadesFormulario.h"

#include <QHash>

#include "UAnotacao.h"

// Titles are tied to the names by position: Titulo(1, ...) belongs to sfInativa, the second name.
// Reordering one list means reordering the other.
KESTRO_DESCREVER_ENUMERACAO(TSituacaoForm, "UClienteForm.TSituacaoForm", {"sfAtiva", "sfInativa", "sfSuspensa"},
                            Titulo(0, "Ativa"), Titulo(1, "Inativa"), Titulo(2, "Suspensa"))

KESTRO_DESCREVER(TEntidadeForm, "UEntidadeForm.TEntidadeForm", TObject)
{
    // The key is described once here; the entities below that descend from TEntidadeForm add no
    // fId of their own.
    c.campo("fId", &TEntidadeForm::fId, ChavePrimaria(), Titulo("Código"));
}

KESTRO_DESCREVER(TCidadeForm, "UCidadeForm.TCidadeForm", TEntidadeForm)
{
    c.anotar(NomeBanco("CIDADE_FORM", true), Titulo("Cidade"));
    c.campo("fNome", &TCidadeForm::fNome, Tamanho(8), AtributoExibicao(0, true), Titulo("Nome"));
    c.campo("fUf", &TCidadeForm::fUf, Tamanho(2), AtributoExibicao(1, false), Titulo("UF"));
}

// No fields beyond the inherited key: this is the common base of the two kinds of person that
// fPessoa of the client can hold.
KESTRO_DESCREVER(TPessoaForm, "UClienteForm.TPessoaForm", TEntidadeForm)
{
    c.anotar(NomeBanco("PESSOA_FORM", true), Titulo("Pessoa"));
}

KESTRO_DESCREVER(TPessoaFisicaForm, "UClienteForm.TPessoaFisicaForm", TPessoaForm)
{
    c.anotar(NomeBanco("PESSOA_FISICA_FORM", true), Titulo("Pessoa física"));
    c.campo("fCpf", &TPessoaFisicaForm::fCpf, Tamanho(11), Titulo("CPF"));
    c.campo("fNascimento", &TPessoaFisicaForm::fNascimento, Titulo("Nascimento"));
}

KESTRO_DESCREVER(TPessoaJuridicaForm, "UClienteForm.TPessoaJuridicaForm", TPessoaForm)
{
    c.anotar(NomeBanco("PESSOA_JURIDICA_FORM", true), Titulo("Pessoa jurídica"));
    c.campo("fCnpj", &TPessoaJuridicaForm::fCnpj, Tamanho(14), Titulo("CNPJ"));
    c.campo("fRazaoSocial", &TPessoaJuridicaForm::fRazaoSocial, Tamanho(60), Titulo("Razão social"));
    c.campo("fInscricaoEstadual", &TPessoaJuridicaForm::fInscricaoEstadual, Tamanho(20), Titulo("Inscrição estadual"));
}

// Likewise a base without fields of its own, shared by the telephone and the e-mail that fMeios
// can mix in one list.
KESTRO_DESCREVER(TMeioContatoForm, "UClienteForm.TMeioContatoForm", TEntidadeForm)
{
    c.anotar(NomeBanco("MEIO_CONTATO_FORM", true), Titulo("Meio de contato"));
}

KESTRO_DESCREVER(TTelefoneForm, "UClienteForm.TTelefoneForm", TMeioContatoForm)
{
    c.anotar(NomeBanco("TELEFONE_FORM", true), Titulo("Telefone"));
    c.campo("fNumero", &TTelefoneForm::fNumero, Tamanho(15), Titulo("Número"));
}

KESTRO_DESCREVER(TEmailForm, "UClienteForm.TEmailForm", TMeioContatoForm)
{
    c.anotar(NomeBanco("EMAIL_FORM", true), Titulo("E-mail"));
    c.campo("fEndereco", &TEmailForm::fEndereco, Tamanho(60), Titulo("Endereço"));
}

// The client owns its person and its contact list with the elements in it. fCidade is not released
// here, so whoever created the city has to free it.
TClienteForm::~TClienteForm()
{
    // May be null, which delete accepts. The object is a physical or legal person held by its base
    // type, so the base needs a virtual destructor.
    delete fPessoa;
    // The list may never have been created, and looping over a null pointer would crash. Its
    // elements go first, because the list frees only its own storage and not what its pointers
    // lead to.
    if (fMeios) {
        for (TMeioContatoForm* m : *fMeios) {
            delete m;
        }
        delete fMeios;
    }
}

KESTRO_DESCREVER(TClienteForm, "UClienteForm.TClienteForm", TEntidadeForm)
{
    c.anotar(NomeBanco("CLIENTE_FORM", true), Titulo("Cliente"));
    c.campo("fNome", &TClienteForm::fNome, Tamanho(100), AtributoExibicao(0, true), Titulo("Nome"));
    c.campo("fObservacao", &TClienteForm::fObservacao, Tamanho(101), Titulo("Observação"));
    c.campo("fLimite", &TClienteForm::fLimite, Tamanho(15, 2), Titulo("Limite"));
    c.campo("fPeso", &TClienteForm::fPeso, Tamanho(9, 3), Titulo("Peso"));
    c.campo("fQuantidade", &TClienteForm::fQuantidade, Titulo("Quantidade"));
    c.campo("fCadastro", &TClienteForm::fCadastro, Titulo("Cadastro"));
    c.campo("fAtivo", &TClienteForm::fAtivo, Titulo("Ativo"));
    // Annotated with Booleano, unlike fAtivo just above, so the entity has a logical field of each
    // sort.
    c.campo("fVip", &TClienteForm::fVip, Booleano(1, 0), Titulo("VIP"));
    c.campo("fSituacao", &TClienteForm::fSituacao, Titulo("Situação"));
    c.campo("fCidade", &TClienteForm::fCidade, ChaveEstrangeira(), Titulo("Cidade"));
    // The names in this text must match the ones given to the description blocks above. The
    // compiler does not check them, so renaming a type means changing both places.
    c.campo("fPessoa", &TClienteForm::fPessoa,
            TipoCondicional("UClienteForm.TPessoaFisicaForm,UClienteForm.TPessoaJuridicaForm"), Titulo("Pessoa"));
    // The same rule of matching names applies here, for a list whose elements may be of either
    // type.
    c.campo("fMeios", &TClienteForm::fMeios,
            TipoCondicionalMultiplo("UClienteForm.TTelefoneForm,UClienteForm.TEmailForm"), Titulo("Contatos"));
    c.campo("fSequencia", &TClienteForm::fSequencia, SelectMax("Id"), Titulo("Sequência"));
    c.campo("fSenha", &TClienteForm::fSenha, Tamanho(20), OcultarVisualizacaoCadastro(), Titulo("Senha"));
}

KESTRO_DESCREVER(TContatoForm, "UContatoForm.TContatoForm", TEntidadeForm)
{
    c.anotar(NomeBanco("CONTATO_FORM", true), Titulo("Contato"));
    // The link is described from this side only: TClienteForm has no field for its TContatoForm
    // objects.
    c.campo("fCliente", &TContatoForm::fCliente, ChaveEstrangeira(), Titulo("Cliente"));
    c.campo("fNome", &TContatoForm::fNome, Tamanho(30), AtributoExibicao(0, true), Titulo("Nome"));
    c.campo("fFone", &TContatoForm::fFone, Tamanho(15), AtributoExibicao(1, false), Titulo("Fone"));
}

KESTRO_DESCREVER(TEnderecoForm, "UEnderecoForm.TEnderecoForm", TEntidadeForm)
{
    c.anotar(NomeBanco("ENDERECO_FORM", true), Titulo("Endereço"));
    c.campo("fCliente", &TEnderecoForm::fCliente, ChaveEstrangeira(), Titulo("Cliente"));
    c.campo("fLogradouro", &TEnderecoForm::fLogradouro, Tamanho(60), AtributoExibicao(0, true), Titulo("Logradouro"));
    c.campo("fNumero", &TEnderecoForm::fNumero, Tamanho(10), Titulo("Número"));
}

// Based on TObject and not on TEntidadeForm, which would bring fId in as a further key. Here
// client and city form the primary key together.
KESTRO_DESCREVER(TVinculoForm, "UVinculoForm.TVinculoForm", TObject)
{
    c.anotar(NomeBanco("VINCULO_FORM"), Titulo("Vínculo"));
    c.campo("fCliente", &TVinculoForm::fCliente, ChavePrimaria(), Titulo("Cliente"));
    c.campo("fCidade", &TVinculoForm::fCidade, ChavePrimaria(), Titulo("Cidade"));
}

KESTRO_DESCREVER(TMedidasForm, "UMedidasForm.TMedidasForm", TEntidadeForm)
{
    c.anotar(NomeBanco("MEDIDAS_FORM", true), Titulo("Medidas"));
    // This field and the next stand one character apart, 100 and 101, on the two sides of what
    // their titles call short and long text.
    c.campo("fTexto100", &TMedidasForm::fTexto100, Tamanho(100), Titulo("Texto curto"));
    c.campo("fTexto101", &TMedidasForm::fTexto101, Tamanho(101), Titulo("Texto longo"));
    c.campo("fValor", &TMedidasForm::fValor, Tamanho(15, 2), Titulo("Valor"));
    // No Tamanho here; for a column called QUANTIDADE the catalogue below answers 4.
    c.campo("fQuantidade", &TMedidasForm::fQuantidade, Titulo("Qtd"));
    c.campo("fMomento", &TMedidasForm::fMomento, Titulo("Momento"));
    c.campo("fMarcado", &TMedidasForm::fMarcado, Booleano(1, 0), Titulo("Marcado"));
    c.campo("fLigado", &TMedidasForm::fLigado, Titulo("Ligado"));
    c.campo("fSituacao", &TMedidasForm::fSituacao, Titulo("Situação"));
    c.campo("fCidade", &TMedidasForm::fCidade, ChaveEstrangeira(), Titulo("Cidade"));
    // Sizes 3 and 10 each come with a title of modest length and, further down, a much longer one:
    // "Sigla do estado" has 15 characters over a size of 3, "Apelido do cliente" 18 over a size of
    // 10.
    c.campo("fSigla", &TMedidasForm::fSigla, Tamanho(3), Titulo("Sigla"));
    c.campo("fApelido", &TMedidasForm::fApelido, Tamanho(10), Titulo("Apelido"));
    c.campo("fSiglaEstado", &TMedidasForm::fSiglaEstado, Tamanho(3), Titulo("Sigla do estado"));
    c.campo("fApelidoCliente", &TMedidasForm::fApelidoCliente, Tamanho(10), Titulo("Apelido do cliente"));
    c.campo("fCidadeEntrega", &TMedidasForm::fCidadeEntrega, ChaveEstrangeira(), Titulo("Cidade de entrega"));
    // The two values are annotated on the field itself, not in a description of an enumeration
    // like the one for TSituacaoForm.
    c.campo("fNivel", &TMedidasForm::fNivel, Enumerator(0, ""), Enumerator(1, ""), Titulo("Nível"));
}

KESTRO_DESCREVER(TVarianteForm, "UVarianteForm.TVarianteForm", TEntidadeForm)
{
    c.anotar(NomeBanco("VARIANTE_FORM", true), Titulo("Variante"));
    c.campo("fNome", &TVarianteForm::fNome, Tamanho(20), Titulo("Nome"));
    c.campo("fLivre", &TVarianteForm::fLivre, Titulo("Livre"));
}

namespace {

// The columns' sizes where no Tamanho annotation gives one.
const QHash<QString, int>& tamanhos()
{
    // Built on the first call and shared afterwards. The lookup is by exact text, so columns must
    // be asked for in capitals.
    static const QHash<QString, int> t{{QStringLiteral("QUANTIDADE"), 4}, {QStringLiteral("ID"), 4}};
    return t;
}

// Answers from the names alone and keeps no state besides the suffix.
class TCatalogoForm : public ICatalogo {
public:
    explicit TCatalogoForm(const QString& sufixo) : fSufixo(sufixo) {}
    bool conectar() override { return true; }
    TInfoCampo getInfoCampo(const QString& tabela, const QString& campo) override
    {
        TInfoCampo info;
        // With the suffix "_FORM", CLIENTE_FORM is known and CLIENTE is not. The comparison is
        // case-sensitive, and an unknown table gets a TInfoCampo left as constructed.
        if (tabela.endsWith(fSufixo)) {
            info.nomeCampo = campo;
            info.chavePrimaria = campo == QStringLiteral("ID");
            // ID and QUANTIDADE give 4; a column outside the table, such as NOME, gives 0.
            info.tamanhoCampo = tamanhos().value(campo, 0);
        }
        return info;
    }
    // No table has foreign keys here; those relations come only from the ChaveEstrangeira
    // annotations.
    std::vector<TCampoLigacao> getCamposChaveEstrangeira(const QString&, const QString&) override { return {}; }

private:
    QString fSufixo;
};

class TFornecedorForm : public IFornecedorCatalogo {
public:
    // The catalogue is created once, and getCatalogo returns this same object whatever
    // configuration name it is given.
    explicit TFornecedorForm(const QString& sufixo) : fCatalogo(std::make_shared<TCatalogoForm>(sufixo)) {}
    QString getNomeConfiguracaoPadrao() override { return QStringLiteral("PRINCIPAL"); }
    std::shared_ptr<ICatalogo> getCatalogo(const QString&) override { return fCatalogo; }

private:
    std::shared_ptr<ICatalogo> fCatalogo;
};

}  // namespace

namespace EntidadesFormulario {

// The suffix is fixed for the provider's life; another set of tables needs another provider.
std::shared_ptr<IFornecedorCatalogo> novoFornecedorCatalogo(const QString& sufixo)
{
    return std::make_shared<TFornecedorForm>(sufixo);
}

}  // namespace EntidadesFormulario
