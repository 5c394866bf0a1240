/*
 * Checks how TAnalisador turns a described class and a configuration name into attributes with
 * columns, keys, titles, display lists and converted values. The local entities add cases that the
 * shared ones lack, and their descriptions feed the analyser in the same way. The Analisador
 * fixture installs one catalogue supplier for its whole suite. Analysers are cached by class and
 * configuration, so tests that alter a catalogue or count its connections use a configuration name
 * of their own. AnalisadorSemConexao covers the case with no supplier at all.
 */
#include <memory>

#include <gtest/gtest.h>

#include "CatalogoTeste.h"
#include "EntidadesTeste.h"
#include "UAnalisadorObjeto.h"
#include "URegistroObjectModel.h"
#include "UUnidades.h"

// A product: display list, joined column, JSON member, persistence defaults,
// enumeration codes, and a reference stored by a non-key column.
class TProdutoTeste : public TObject {
    KESTRO_CLASSE(TProdutoTeste)
public:
    qint64 fId = 0;
    QString fCodigo;
    QString fDescricao;
    Currency fPreco;
    qint32 fQuantidade = 0;
    // Unsigned 16-bit on purpose: a 0 here is persisted as 0, while a 0 in fQuantidade is replaced
    // by its default.
    quint16 fPeso = 0;
    QString fNomeCategoria;
    TEmpresaTeste* fFornecedor = nullptr;
    TEmpresaTeste* fFabricante = nullptr;
    TDate fValidade;
    TTime fHora;
    // Starts at 10 because that is one of the two codes its Enumerator annotations define.
    qint32 fFaixa = 10;
};

// A display order beyond the end of its list.
class TOrdemInvalidaTeste : public TObject {
    KESTRO_CLASSE(TOrdemInvalidaTeste)
public:
    QString fDescricao;
};

// Keys and columns only as the catalogue has them: no key annotation at all.
class TItemTeste : public TObject {
    KESTRO_CLASSE(TItemTeste)
public:
    qint32 fNumero = 0;
    TEmpresaTeste* fEmpresa = nullptr;
    QString fObservacao;
    QString fRascunho;  // the table has no such column
};

// Read from a stored procedure: its members are persisted without columns.
class TSaldoTeste : public TObject {
    KESTRO_CLASSE(TSaldoTeste)
public:
    double fSaldo = 0;
};

// A class whose name carries generic type arguments, one of them generic itself.
class TParTeste : public TObject {
    KESTRO_CLASSE(TParTeste)
};

// The type arguments are split at the outer comma only. The comma inside UY.TB<C,D> belongs to the
// inner type, so the result is two entries and not three.
KESTRO_DESCREVER(TParTeste, "UGenericos.TPar<UX.TA,UY.TB<C,D>>", TObject) {}

KESTRO_DESCREVER(TItemTeste, "UProdutoTeste.TItemTeste", TObject)
{
    c.campo("fNumero", &TItemTeste::fNumero);
    // No ChaveEstrangeira here: the test expects the catalogue alone to make this a foreign key,
    // with the column ID_EMPRESA.
    c.campo("fEmpresa", &TItemTeste::fEmpresa);
    c.campo("fObservacao", &TItemTeste::fObservacao, BlobString());
    c.campo("fRascunho", &TItemTeste::fRascunho);
}

KESTRO_DESCREVER(TSaldoTeste, "UProdutoTeste.TSaldoTeste", TObject)
{
    // The parameter names travel in one text and are split at the semicolon into EMPRESA and DATA.
    c.anotar(TipoProcedure("EMPRESA;DATA", "SP_SALDO"));
    c.campo("fSaldo", &TSaldoTeste::fSaldo);
}

KESTRO_DESCREVER(TProdutoTeste, "UProdutoTeste.TProdutoTeste", TObject)
{
    c.anotar(NomeBanco("PRODUTO"), Join("CATEGORIA", "CAT", TTipoLigacao::tlLeft, "CAT.ID = PRODUTO.ID_CATEGORIA"));
    c.campo("fId", &TProdutoTeste::fId, ChavePrimaria());
    // Order 1 is described before order 0, so the display list has to be sorted: Descricao comes
    // first and Codigo second, against the order of the fields.
    c.campo("fCodigo", &TProdutoTeste::fCodigo, AtributoExibicao(1, false));
    c.campo("fDescricao", &TProdutoTeste::fDescricao, AtributoExibicao(0, true), CampoObrigatorio(), Titulo("Descrição"));
    c.campo("fPreco", &TProdutoTeste::fPreco);
    // The value persisted in place of 0; the member itself keeps its 0.
    c.campo("fQuantidade", &TProdutoTeste::fQuantidade, ValorPadraoPersistencia(1));
    c.campo("fPeso", &TProdutoTeste::fPeso);
    // Names the join by its alias "CAT" in another letter case. The match ignores case, but the
    // query text keeps "cat" as written here.
    c.campo("fNomeCategoria", &TProdutoTeste::fNomeCategoria, TabelaOrigem("cat"));
    // Stores the object as JSON text instead of its key, so the column is FORNECEDOR without the
    // ID_ prefix.
    c.campo("fFornecedor", &TProdutoTeste::fFornecedor, JSON());
    c.campo("fFabricante", &TProdutoTeste::fFabricante);
    c.campo("fValidade", &TProdutoTeste::fValidade);
    c.campo("fHora", &TProdutoTeste::fHora);
    // The two codes make a plain integer count as an enumeration, with titles looked up by value
    // and values looked up by title.
    c.campo("fFaixa", &TProdutoTeste::fFaixa, Enumerator(10, "Dez"), Enumerator(20, "Vinte"));
}

KESTRO_DESCREVER(TOrdemInvalidaTeste, "UProdutoTeste.TOrdemInvalidaTeste", TObject)
{
    c.anotar(Titulo("Ordem inválida"));
    // The list has one member, so position 0 is the last one that exists and 3 lies beyond it. The
    // failure comes when the display list is asked for.
    c.campo("fDescricao", &TOrdemInvalidaTeste::fDescricao, AtributoExibicao(3, true));
}

// The same short name as UEntidadesTeste.TClienteTeste, in another unit.
class TClienteOutraUnidade : public TObject {
    KESTRO_CLASSE(TClienteOutraUnidade)
public:
    QString fApelido;
};

// Its name is TClienteTeste's followed by what begins a configuration's name.
class TClienteTesteX : public TObject {
    KESTRO_CLASSE(TClienteTesteX)
public:
    qint32 fCodigo = 0;
};

// The registered name differs from the C++ name on purpose: its short part is TClienteTeste, and
// the unit alone tells it from the shared entity.
KESTRO_DESCREVER(TClienteOutraUnidade, "UOutraUnidade.TClienteTeste", TObject)
{
    c.campo("fApelido", &TClienteOutraUnidade::fApelido);
}

KESTRO_DESCREVER(TClienteTesteX, "UEntidadesTeste.TClienteTesteX", TObject)
{
    c.campo("fCodigo", &TClienteTesteX::fCodigo);
}

// An entity stored in its own table and in its ancestor's (ancestors' columns
// are not copied into the descendant's table); the descendant rebinds the
// setter of a field it inherits.
class TPessoaTabelaTeste : public TObject {
    KESTRO_CLASSE(TPessoaTabelaTeste)
public:
    qint64 getId() const { return fId; }
    void setId(qint64 id) { fId = id; }
    QString getNome() const { return fNome; }
    void setNome(const QString& nome) { fNome = nome; }

private:
    qint64 fId = 0;
    QString fNome;
};

class TFornecedorTabelaTeste : public TPessoaTabelaTeste {
    KESTRO_CLASSE(TFornecedorTabelaTeste)
public:
    // the supplier's name is kept without surrounding blanks
    void setNome(const QString& nome) { TPessoaTabelaTeste::setNome(nome.trimmed()); }
    QString fCnpj;
};

KESTRO_DESCREVER(TPessoaTabelaTeste, "UPessoaTabelaTeste.TPessoaTabelaTeste", TObject)
{
    c.anotar(NomeBanco("PESSOA"));
    c.campo("fId", &TPessoaTabelaTeste::fId, ChavePrimaria());
    c.campo("fNome", &TPessoaTabelaTeste::fNome);
    c.metodo("getId", &TPessoaTabelaTeste::getId);
    c.metodo("setId", &TPessoaTabelaTeste::setId);
    c.metodo("getNome", &TPessoaTabelaTeste::getNome);
    c.metodo("setNome", &TPessoaTabelaTeste::setNome);
}

KESTRO_DESCREVER(TFornecedorTabelaTeste, "UPessoaTabelaTeste.TFornecedorTabelaTeste", TPessoaTabelaTeste)
{
    // A table of its own, apart from the ancestor's PESSOA, so saving one supplier concerns two
    // rows: one for the inherited part and one for fCnpj.
    c.anotar(NomeBanco("FORNECEDOR"));
    c.campo("fCnpj", &TFornecedorTabelaTeste::fCnpj);
    // setNome is not virtual, so a call through the ancestor's description would skip the
    // trimming. This entry lets the analyser bind the descendant's setter to the inherited field.
    c.metodo("setNome", &TFornecedorTabelaTeste::setNome);
}

namespace {

// Turns attributes into names so that a whole list can be compared at once, order included. A null
// entry becomes "(nil)", because getAtributos keeps a place for a name it cannot find.
QStringList nomes(const std::vector<const TAtributo*>& atributos)
{
    QStringList r;
    for (const TAtributo* a : atributos) {
        r << (a ? a->getNome() : QStringLiteral("(nil)"));
    }
    return r;
}

class Analisador : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since the cached analysers outlast a single
    // test. The static member keeps the supplier reachable, so a test can alter one catalogue of
    // it.
    static void SetUpTestSuite()
    {
        fornecedor = std::make_shared<TFornecedorTeste>();
        Catalogos::definirFornecedor(fornecedor);
    }
    static void TearDownTestSuite() { Catalogos::definirFornecedor(nullptr); }
    static inline std::shared_ptr<TFornecedorTeste> fornecedor;
};

}  // namespace

// Three fields of TPessoaTeste, five of TClienteTeste and two of TClienteEspecialTeste make ten.
// The ancestor's Limite gives way to the descendant's, which leaves the nine names expected here.
TEST_F(Analisador, OrdemDosAtributosComDescendenteQueSubstituiCampo)
{
    const TAnalisador* a = TAnalisador::getInstancia<TClienteEspecialTeste>();
    EXPECT_EQ(a->getConfiguracao(), QStringLiteral("PRINCIPAL"));
    // top-most ancestor first; "fvalor" keeps its "f"; the descendant's Limite
    // replaces the ancestor's at its own place
    EXPECT_EQ(nomes(a->listarAtributos()), (QStringList{"Id", "Nome", "dataCadastro", "Situacao", "Empresa", "Ativo",
                                                        "fvalor", "Limite", "Observacao"}));
    // Names are looked up without regard to case: the attribute is called "Limite".
    const TAtributo* limite = a->getAtributo("LIMITE");
    EXPECT_EQ(limite->getClasse(), &TClienteEspecialTeste::classeEstatica());
    EXPECT_EQ(limite->getTipo(), QStringLiteral("System.Currency"));
    // The replaced field carries Tamanho(15, 2). Getting 18 and 4 shows that its annotation does
    // not pass to the field that takes its place.
    EXPECT_EQ(limite->getTamanho(), 18);
    EXPECT_EQ(limite->getEscala(), 4);
    // The chain runs from the top-most ancestor down to the class itself and leaves TObject out.
    EXPECT_EQ(a->getAncestrais(), (std::vector<const TClasse*>{&TPessoaTeste::classeEstatica(),
                                                                &TClienteTeste::classeEstatica(),
                                                                &TClienteEspecialTeste::classeEstatica()}));
    // A null class answers true, unlike a class outside the hierarchy.
    EXPECT_TRUE(a->temAncestral(nullptr));
    EXPECT_TRUE(a->temAncestral(&TPessoaTeste::classeEstatica()));
    EXPECT_FALSE(a->temAncestral(&TEmpresaTeste::classeEstatica()));
    // Inherited columns are absent because the list covers what the analysed class itself
    // declares.
    EXPECT_EQ(a->getCamposPersistencia(), (QStringList{"LIMITE"}));  // Observacao is transient
    EXPECT_EQ(nomes(a->listarAtributosDeclarados()), (QStringList{"Limite", "Observacao"}));
    EXPECT_TRUE(a->temAtributo("situacao"));
    EXPECT_TRUE(a->temAtributo("nome", &TPessoaTeste::classeEstatica()));
    // With a class given, the search stops at that level: Situacao is declared further down, in
    // TClienteTeste.
    EXPECT_FALSE(a->temAtributo("situacao", &TPessoaTeste::classeEstatica()));
}

TEST_F(Analisador, LigacaoDeGetESetEDescendenteVence)
{
    const TAnalisador* a = TAnalisador::getInstancia<TClienteTeste>();
    const TAtributo* nome = a->getAtributo("nome");
    ASSERT_NE(nome->getMetodoObtentor(), nullptr);
    // Getter and setter are bound one by one, so they may come from different classes: here the
    // getter is the descendant's and the setter the ancestor's.
    EXPECT_EQ(nome->getMetodoObtentor()->getClasseDeclarante(), &TClienteTeste::classeEstatica());
    EXPECT_EQ(nome->getMetodoAtribuidor()->getClasseDeclarante(), &TPessoaTeste::classeEstatica());
    // A boolean may be read through an "is" method in place of a "get" one.
    EXPECT_EQ(a->getAtributo("ativo")->getMetodoObtentor()->getNome(), QStringLiteral("isAtivo"));
    EXPECT_EQ(a->getAtributo("dataCadastro")->getMetodoObtentor(), nullptr);

    TClienteTeste cliente;
    nome->setValor(&cliente, QStringLiteral("Joana"));
    // The qualified call bypasses the virtual getter and shows the stored text, "Joana". The
    // attribute reads through the override and gives "JOANA".
    EXPECT_EQ(cliente.TPessoaTeste::getNome(), QStringLiteral("Joana"));
    EXPECT_EQ(nome->getValor(&cliente).getTexto(), QStringLiteral("JOANA"));
    // The variant holds the enumerator's position, and 2 is stSuspensa.
    a->getAtributo("situacao")->setValorVariant(&cliente, QVariant(2));
    EXPECT_EQ(cliente.getSituacao(), TSituacaoTeste::stSuspensa);
}

TEST_F(Analisador, ColunasChavesETabelas)
{
    const TAnalisador* a = TAnalisador::getInstancia<TClienteTeste>();
    EXPECT_TRUE(a->isConfiguracaoConexaoValida());
    EXPECT_EQ(a->getNomeTabela(), QStringLiteral("CLIENTE"));
    EXPECT_EQ(a->getNome(), QStringLiteral("ClienteTeste"));
    // This class has no NomeBanco, so the table name is derived from the class name: the leading
    // "T" is dropped and an underscore goes between the words.
    EXPECT_EQ(a->getNomeTabela(&TClienteEspecialTeste::classeEstatica()), QStringLiteral("CLIENTE_ESPECIAL_TESTE"));
    EXPECT_EQ(a->getAtributo("dataCadastro")->getNomeBanco(), QStringLiteral("DATA_CADASTRO"));
    // A member that refers to an object stores a key, hence the ID_ prefix before the derived
    // name.
    EXPECT_EQ(a->getAtributo("empresa")->getNomeBanco(), QStringLiteral("ID_EMPRESA"));
    EXPECT_EQ(a->getAtributoPorNomeBanco("ID_EMPRESA"), a->getAtributo("empresa"));
    EXPECT_EQ(nomes(a->listarAtributosChavePrimaria()), (QStringList{"Id"}));
    EXPECT_TRUE(a->getAtributo("empresa")->isChaveEstrangeira());
    EXPECT_FALSE(a->getAtributo("nome")->isChaveEstrangeira());
    EXPECT_TRUE(a->getAtributo("empresa")->isTipoObjeto());
    EXPECT_TRUE(a->getAtributo("situacao")->isEnum());
    EXPECT_FALSE(a->getAtributo("ativo")->isEnum());
    EXPECT_EQ(a->getAtributo("nome")->getTamanho(), 60);  // the annotation before the catalogue
    EXPECT_EQ(a->getAtributo("dataCadastro")->getTamanho(), 20);
    // Both fields are declared in TPessoaTeste, yet the key is qualified with the table of the
    // analysed class and the plain column with the ancestor's table.
    EXPECT_EQ(a->getAtributo("id")->getNomeConsulta(), QStringLiteral("CLIENTE.ID"));
    EXPECT_EQ(a->getAtributo("nome")->getNomeConsulta(), QStringLiteral("PESSOA.NOME"));
    EXPECT_EQ(a->getAtributo("limite")->getNomeConsulta(), QStringLiteral("CLIENTE.LIMITE"));
    EXPECT_EQ(a->getAtributoPorTipo(&TEmpresaTeste::classeEstatica()), a->getAtributo("empresa"));
    EXPECT_EQ(a->getAtributoPorTipo(QStringLiteral("double")), a->getAtributo("limite"));
    // An unknown name leaves a null in its place, so the results line up with the names asked for.
    // Callers have to check each entry before using it.
    EXPECT_EQ(nomes(a->getAtributos("nome;xyz;ativo")), (QStringList{"Nome", "(nil)", "Ativo"}));

    // The leading "T" goes when a capital or a digit follows, so "Tabc" keeps it and "T1" becomes
    // "1". A capital or a digit after a small letter opens a new word, and a run of capitals such
    // as ICMS stays together.
    for (const auto& [nome, coluna] : std::vector<std::pair<QString, QString>>{
             {"TNotaFiscal", "NOTA_FISCAL"}, {"dataEmissao", "DATA_EMISSAO"}, {"valor2", "VALOR_2"},
             {"Tabc", "TABC"}, {"T1", "1"}, {"aBcD", "A_BC_D"}, {"valorICMS", "VALOR_ICMS"}}) {
        EXPECT_EQ(TAnalisador::getNomeBancoPadrao(nome, false), coluna) << qPrintable(nome);
    }
    EXPECT_EQ(TAnalisador::getNomeBancoPadrao("empresa", true), QStringLiteral("ID_EMPRESA"));
}

TEST_F(Analisador, ChavesEColunasDoCatalogo)
{
    const TAnalisador* a = TAnalisador::getInstancia<TItemTeste>();
    EXPECT_EQ(a->getNomeTabela(), QStringLiteral("ITEM_TESTE"));
    // The entity has no key annotation, so this key can come from the catalogue alone.
    EXPECT_EQ(nomes(a->listarAtributosChavePrimaria()), (QStringList{"Numero"}));
    EXPECT_TRUE(a->getAtributo("empresa")->isChaveEstrangeira());
    EXPECT_FALSE(a->getAtributo("observacao")->isTransiente());
    // Nothing marks this field as transient. The missing column makes it so, and that also keeps
    // it out of the persistence list below.
    EXPECT_TRUE(a->getAtributo("rascunho")->isTransiente());
    EXPECT_EQ(a->getCamposPersistencia(), (QStringList{"NUMERO", "ID_EMPRESA", "OBSERVACAO"}));
    EXPECT_EQ(a->getAtributo("observacao")->getTipoField(), TTipoCampo::Blob);
    EXPECT_EQ(a->getAtributo("numero")->getTipoField(), TTipoCampo::Inteiro);
    EXPECT_EQ(a->getAtributo("observacao")->getInfoCampo().nomeCampo, QStringLiteral("OBSERVACAO"));
    // the key of a blank item is missing on save
    TItemTeste item;
    // A key of 0 counts as not given, which is how a new item is told from a stored one; 4 counts
    // as given.
    EXPECT_FALSE(TAnalisador::isInformadoChavePrimaria(&item));
    item.fNumero = 4;
    EXPECT_TRUE(TAnalisador::isInformadoChavePrimaria(&item));

    const TAnalisador* saldo = TAnalisador::getInstancia<TSaldoTeste>();
    // Without TipoProcedure a member with no column would be transient, as fRascunho of TItemTeste
    // is.
    EXPECT_FALSE(saldo->getAtributo("saldo")->isTransiente());
    EXPECT_EQ(saldo->getAnotacao<TipoProcedure>()->getParametros(), (QStringList{"EMPRESA", "DATA"}));
}

TEST_F(Analisador, TitulosEListasDeExibicao)
{
    const TAnalisador* produto = TAnalisador::getInstancia<TProdutoTeste>();
    // With no Titulo on the class, the title comes from its name: the "T" is dropped and a blank
    // goes before the inner capital.
    EXPECT_EQ(produto->getTitulo(), QStringLiteral("Produto Teste"));
    EXPECT_EQ(TAnalisador::getInstancia<TEmpresaTeste>()->getTitulo(), QStringLiteral("Empresa"));
    EXPECT_EQ(TAnalisador::getInstancia<TClienteTeste>()->getAtributo("nome")->getTitulo(),
              QStringLiteral("Nome completo"));
    EXPECT_EQ(TAnalisador::getInstancia<TClienteTeste>()->getAtributo("dataCadastro")->getTitulo(),
              QStringLiteral("Data Cadastro"));
    // an annotation on the getter counts when the field has none
    const TAtributo* razao = TAnalisador::getInstancia<TEmpresaTeste>()->getAtributo("razaoSocial");
    EXPECT_EQ(razao->getTitulo(), QString::fromUtf8("Razão social"));
    EXPECT_TRUE(razao->temAnotacao<Titulo>());
    EXPECT_TRUE(razao->getAnotacoes<Titulo>().empty());  // the field's own annotations only
    // order 0 on the last member of the list moves it to the front
    EXPECT_EQ(nomes(produto->listarAtributosExibicao()), (QStringList{"Descricao", "Codigo"}));
    // without display annotations the keys are the list
    EXPECT_EQ(nomes(TAnalisador::getInstancia<TClienteTeste>()->listarAtributosExibicao()), (QStringList{"Id"}));
    // An object member shows what the referenced class marks for display, here the company name. A
    // member that holds no object has no such list, so the call on "nome" below throws.
    EXPECT_EQ(nomes(TAnalisador::getInstancia<TClienteTeste>()->getAtributo("empresa")->listarAtributosExibicao()),
              (QStringList{"RazaoSocial"}));
    EXPECT_THROW(TAnalisador::getInstancia<TClienteTeste>()->getAtributo("nome")->listarAtributosExibicao(), EErro);
    try {
        TAnalisador::getInstancia<TOrdemInvalidaTeste>()->listarAtributosExibicao();
        // FAIL() returns from the test, so a call that throws nothing is reported here and does
        // not pass through the catch below.
        FAIL() << "order 3 in a list of one";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(),
                  QString::fromUtf8(
                      "Falha ao ordenar a lista de exibição, ordem dos atributos inválida na classe \"Ordem inválida\"."));
    }
    TProdutoTeste p;
    p.fCodigo = "A1";
    p.fDescricao = "Caneta";
    // The values follow the display order, not the field order, and are joined by one blank.
    EXPECT_EQ(produto->getValorExibicao(&p), QStringLiteral("Caneta A1"));
    // TipoCondicionalMultiplo and TipoCondicional feed separate lists: Empresa carries the first,
    // so the second list is empty.
    EXPECT_EQ(nomes(TAnalisador::getInstancia<TClienteTeste>()->listarAtributosCondicionaisMultiplos()),
              (QStringList{"Empresa"}));
    EXPECT_TRUE(TAnalisador::getInstancia<TClienteTeste>()->listarAtributosCondicionais().empty());
    EXPECT_TRUE(produto->listarTiposParametrizados().isEmpty());
    EXPECT_EQ(TAnalisador::getInstancia<TParTeste>()->listarTiposParametrizados(),
              (QStringList{"UX.TA", "UY.TB<C,D>"}));
    // The element type is a pointer in C++, but the argument is listed under the class name alone.
    EXPECT_EQ(TAnalisador::getInstancia(&TList<TEmpresaTeste*>::classeEstatica())->listarTiposParametrizados(),
              (QStringList{"UEntidadesTeste.TEmpresaTeste"}));
}

TEST_F(Analisador, ValoresDePersistencia)
{
    const TAnalisador* a = TAnalisador::getInstancia<TProdutoTeste>();
    TProdutoTeste p;
    // Captures the object by reference, so the calls after the changes below see the new values.
    auto persistencia = [&](const char* nome) { return a->getAtributo(nome)->getValorPersistencia(&p); };
    // Nothing has been filled in yet, so this group fixes what an empty value becomes. Zero in the
    // key or the price, an empty text, an unset reference and an empty date or time become Null,
    // while the next two lines show the exceptions.
    EXPECT_TRUE(Variantes::isNulo(persistencia("id")));
    EXPECT_EQ(persistencia("quantidade"), QVariant(1));  // its default when 0
    EXPECT_EQ(persistencia("peso"), QVariant(0));         // Word keeps its 0
    EXPECT_TRUE(Variantes::isNulo(persistencia("preco")));
    EXPECT_TRUE(Variantes::isNulo(persistencia("descricao")));
    EXPECT_TRUE(Variantes::isNulo(persistencia("fornecedor")));
    EXPECT_TRUE(Variantes::isNulo(persistencia("validade")));
    EXPECT_TRUE(Variantes::isNulo(persistencia("hora")));
    EXPECT_EQ(persistencia("faixa"), QVariant(10));

    p.fId = 5000000000;  // beyond 32 bits: kept whole
    // Blanks are not an empty text, so they are persisted as they stand; the required-field check
    // further down still refuses them.
    p.fDescricao = "  ";
    // Day 46371 is 15 December 2026, and the fraction .75 would be 18:00. The persisted value is
    // expected at midnight, so the time part is dropped.
    p.fValidade = TDate(46371.75);
    p.fHora = TTime(QTime(8, 15));
    EXPECT_EQ(persistencia("id"), QVariant(qlonglong(5000000000)));
    EXPECT_EQ(persistencia("descricao"), QVariant(QStringLiteral("  ")));
    EXPECT_EQ(persistencia("validade").toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0), Qt::UTC));
    // The time of day alone is compared, so nothing here rests on the date that goes with it.
    EXPECT_EQ(persistencia("hora").toDateTime().time(), QTime(8, 15));
    try {
        a->verificarGravacao(&p);
        FAIL() << "a description of blanks is no description";
    } catch (const ECampoObrigatorio& e) {
        EXPECT_EQ(e.mensagem(), QString::fromUtf8("O campo \"Descrição\" é obrigatório."));
        // The exception names the attribute without the "f" and the class with its unit, while the
        // message shows the title.
        EXPECT_EQ(e.getNomeAtributo(), QStringLiteral("Descricao"));
        EXPECT_EQ(e.getNomeClasse(), QStringLiteral("UProdutoTeste.TProdutoTeste"));
    }
    p.fDescricao = "Lápis";
    EXPECT_NO_THROW(a->verificarGravacao(&p));

    const TAtributo* faixa = a->getAtributo("faixa");
    EXPECT_TRUE(faixa->isEnum());
    EXPECT_EQ(faixa->getTituloEnum(20), QStringLiteral("Vinte"));
    EXPECT_EQ(faixa->getValorEnum("Dez"), 10);
    // Titles are matched with regard to case, unlike attribute names, and -1 means that no value
    // has this title.
    EXPECT_EQ(faixa->getValorEnum("dez"), -1);
    const auto enums = TAnalisador::getInstancia<TClienteTeste>()->getAtributo("situacao")->getEnums();
    ASSERT_EQ(enums.size(), 3u);
    EXPECT_EQ(enums[1], (TAtributo::TEnum(1, "Inativa")));
}

TEST_F(Analisador, ObjetosReferenciados)
{
    const TAnalisador* a = TAnalisador::getInstancia<TProdutoTeste>();
    TProdutoTeste p;
    TEmpresaTeste fabricante;
    fabricante.setId(7);
    fabricante.setRazaoSocial("Fabrica");
    // The product borrows the pointer: it has no destructor that would free it, so an object on
    // the stack will do.
    p.fFabricante = &fabricante;
    // the catalogue's foreign key names the referenced column
    EXPECT_EQ(a->getAtributo("fabricante")->getValorVariant(&p), QVariant(QStringLiteral("Fabrica")));
    EXPECT_EQ(a->getAtributo("fabricante")->getValorObjeto(&p), &fabricante);
    // without one, the referenced class's key
    TClienteTeste cliente;
    cliente.setEmpresa(&fabricante);
    const TAtributo* empresa = TAnalisador::getInstancia<TClienteTeste>()->getAtributo("empresa");
    EXPECT_EQ(empresa->getValorVariant(&cliente), QVariant(qlonglong(7)));
    // A SQL literal made from an object is the literal of its key.
    EXPECT_EQ(TValorImplicito(&fabricante).getValorSql(), QStringLiteral("7"));
    // A key alone cannot fill an object member: the number is refused and not turned into an
    // object.
    EXPECT_THROW(empresa->setValorVariant(&cliente, QVariant(1)), EErro);
    cliente.setEmpresa(nullptr);
    EXPECT_TRUE(Variantes::isNulo(empresa->getValorVariant(&cliente)));

    // The serialiser is one setting shared by all attributes, so it is cleared at the end of this
    // test. The cast holds because the JSON member used here refers to a TEmpresaTeste.
    TAtributo::definirSerializadorJson([](const TObject* o) {
        return QStringLiteral("{\"id\":%1}").arg(static_cast<const TEmpresaTeste*>(o)->getId());
    });
    p.fFornecedor = &fabricante;
    EXPECT_EQ(a->getAtributo("fornecedor")->getValorPersistencia(&p), QVariant(QStringLiteral("{\"id\":7}")));
    EXPECT_EQ(a->getAtributo("fornecedor")->getNomeBanco(), QStringLiteral("FORNECEDOR"));
    TAtributo::definirSerializadorJson(nullptr);
}

TEST_F(Analisador, TabelaDeOrigem)
{
    const TAnalisador* a = TAnalisador::getInstancia<TProdutoTeste>();
    const TAtributo* categoria = a->getAtributo("nomeCategoria");
    EXPECT_TRUE(categoria->temTabelaOrigem());
    // The annotation gives the alias "cat", which is resolved through the class's Join to the
    // table CATEGORIA.
    EXPECT_EQ(categoria->getNomeTabelaOrigem(), QStringLiteral("CATEGORIA"));
    EXPECT_EQ(categoria->getTamanho(), 40);
    EXPECT_FALSE(categoria->isTransiente());
    // The 6 matches the field's place counted from 0: six fields are described before it.
    // Inserting a field above it would call for a look at this text.
    EXPECT_EQ(categoria->getNomeConsulta(), QStringLiteral("cat.NOME_CATEGORIA as atributo_6"));
    // The column belongs to the joined table, so it is read with the product but not written with
    // it, although it is not transient.
    EXPECT_FALSE(a->getCamposPersistencia().contains("NOME_CATEGORIA"));
}

TEST_F(Analisador, EscritaComTipoErrado)
{
    const TAnalisador* a = TAnalisador::getInstancia<TProdutoTeste>();
    TProdutoTeste p;
    try {
        // setValor wants a value of the member's own type and refuses text for an integer.
        // setValorVariant, used below, converts a text that can be read as the member's type.
        a->getAtributo("quantidade")->setValor(&p, QStringLiteral("doze"));
        FAIL() << "a text is no Integer";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QString::fromUtf8("Tipo de dados inválido para o campo Quantidade.\rTipo esperado: "
                                                  "System.Integer\rValor Informado: doze"));
    }
    a->getAtributo("quantidade")->setValorVariant(&p, QVariant(QStringLiteral("12")));
    EXPECT_EQ(p.fQuantidade, 12);
    // The text is read in the Brazilian form: the dot groups thousands and the comma marks
    // decimals, so "1.234,5" is 1234.5.
    a->getAtributo("preco")->setValorVariant(&p, QVariant(QStringLiteral("1.234,5")));
    EXPECT_EQ(p.fPreco, Currency::deDouble(1234.5));
    a->getAtributo("validade")->setValorVariant(&p, QVariant(QStringLiteral("15/12/2026")));
    EXPECT_EQ(p.fValidade.paraQDate(), QDate(2026, 12, 15));
    // a text that is no date is refused instead of leaving the member as it was
    EXPECT_THROW(a->getAtributo("validade")->setValorVariant(&p, QVariant(QStringLiteral("amanhã"))), EErro);
    // Null clears the member instead of failing, and an empty date is stored as 0.0.
    a->getAtributo("validade")->setValorVariant(&p, Variantes::nulo());
    EXPECT_EQ(p.fValidade.valor, 0.0);
}

TEST_F(Analisador, ObjetoAncestralECopiaDeAtributos)
{
    const TAnalisador* a = TAnalisador::getInstancia<TClienteTeste>();
    TClienteTeste origem;
    origem.setNome("Lia");
    a->getAtributo("limite")->setValor(&origem, 300.0);
    // The caller owns the new object, so it goes straight into a unique_ptr. Its class is exactly
    // the ancestor asked for, not the class of the source.
    std::unique_ptr<TObject> ancestral(a->newObjetoAncestral(&origem, &TPessoaTeste::classeEstatica()));
    ASSERT_EQ(&ancestral->getClasse(), &TPessoaTeste::classeEstatica());
    // values are read through the analysed class's getters
    EXPECT_EQ(static_cast<TPessoaTeste*>(ancestral.get())->getNome(), QStringLiteral("LIA"));

    TClienteTeste destino;
    // The destination comes first and the source second; swapping them would overwrite the
    // original.
    a->atualizarObjeto(&destino, &origem);
    EXPECT_EQ(destino.TPessoaTeste::getNome(), QStringLiteral("LIA"));  // read through the descendant's getter
    EXPECT_DOUBLE_EQ(a->getAtributo("limite")->getValor(&destino).getDouble(), 300.0);
    // The raw key is returned even when it is 0, whereas isInformadoChavePrimaria treats the same
    // 0 as missing.
    EXPECT_EQ(a->getValoresPK(&origem), (QVariantList{QVariant(qlonglong(0))}));
    EXPECT_FALSE(TAnalisador::isInformadoChavePrimaria(&origem));
    a->getAtributo("id")->setValor(&origem, qint64(3));
    EXPECT_TRUE(TAnalisador::isInformadoChavePrimaria(&origem));
    // A null object simply has no key here, but asking for its persistence key values below throws
    // EObjetoNulo.
    EXPECT_FALSE(TAnalisador::isInformadoChavePrimaria(nullptr));
    EXPECT_EQ(a->getValoresChavePrimariaPersistencia(&origem), (QVariantList{QVariant(qlonglong(3))}));
    EXPECT_THROW(a->getValoresChavePrimariaPersistencia(nullptr), EObjetoNulo);
    EXPECT_THROW(TAnalisador::getInstancia(nullptr), EErro);
}

TEST_F(Analisador, DuasConfiguracoesDoisAnalisadores)
{
    const TAnalisador* padrao = TAnalisador::getInstancia<TClienteTeste>();
    // "PRINCIPAL" is the configuration used when none is named, so both calls must give the same
    // pointer.
    EXPECT_EQ(TAnalisador::getInstancia<TClienteTeste>("PRINCIPAL"), padrao);
    const TAnalisador* outra = TAnalisador::getInstancia<TClienteTeste>("OUTRA");
    EXPECT_NE(outra, padrao);
    EXPECT_EQ(outra->getConfiguracao(), QStringLiteral("OUTRA"));
    EXPECT_NE(TAnalisador::getInstancia<TPessoaTeste>("OUTRA"), outra);
}

TEST_F(Analisador, ParesDiferentesNuncaDividemUmAnalisador)
{
    // two classes of one short name in different units
    const TAnalisador* daqui = TAnalisador::getInstancia<TClienteTeste>();
    // Both classes answer to the short name TClienteTeste, so a cache keyed by that name would
    // hand out the wrong attributes.
    const TAnalisador* deLa = TAnalisador::getInstancia<TClienteOutraUnidade>();
    EXPECT_NE(deLa, daqui);
    EXPECT_EQ(nomes(deLa->listarAtributos()), (QStringList{"Apelido"}));
    EXPECT_EQ(daqui->getClasse(), &TClienteTeste::classeEstatica());
    // class name and configuration name that run together into one text
    const TAnalisador* a = TAnalisador::getInstancia<TClienteTeste>("X1");
    const TAnalisador* b = TAnalisador::getInstancia<TClienteTesteX>("1");
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getClasse(), &TClienteTeste::classeEstatica());
    EXPECT_EQ(b->getClasse(), &TClienteTesteX::classeEstatica());
    EXPECT_EQ(b->getConfiguracao(), QStringLiteral("1"));
}

// At the program's end the object model's tear-down frees the analyser cache; an analyser
// asked for afterwards is built again from the catalogue.
TEST_F(Analisador, FimDoProgramaLiberaOCacheDeAnalisadores)
{
    // Starts from an empty list of units, so the steps run at the end are those registered on the
    // next line.
    Unidades::limpar();
    registrarUnidadeObjectModel();
    Unidades::inicializar();
    const auto catalogo = fornecedor->catalogo(QStringLiteral("FIM_CACHE"));
    ASSERT_NE(TAnalisador::getInstancia<TClienteTeste>("FIM_CACHE"), nullptr);
    // A copy of the count, not a fixed number: the test needs only to see whether it stays the
    // same or grows.
    const int lidos = catalogo->conexoes;
    ASSERT_GT(lidos, 0);
    TAnalisador::getInstancia<TClienteTeste>("FIM_CACHE");
    EXPECT_EQ(catalogo->conexoes, lidos);  // kept for the run
    Unidades::finalizar();
    // value(0) gives an empty text when no step ran, so the check fails without reading past the
    // end of the list.
    EXPECT_EQ(Unidades::etapasExecutadas().value(0), QStringLiteral("CacheAnalisador"));
    // Analysers fetched before finalizar() are gone by now, so the test keeps no pointer to one
    // and asks again. The higher connection count proves a new build.
    const TAnalisador* novo = TAnalisador::getInstancia<TClienteTeste>("FIM_CACHE");
    EXPECT_GT(catalogo->conexoes, lidos);
    EXPECT_EQ(novo->getConfiguracao(), QStringLiteral("FIM_CACHE"));
    // Leaves no unit registered for the tests that follow.
    Unidades::limpar();
}

// A suite of its own, outside the fixture, because it needs the supplier removed. GoogleTest runs
// tests suite by suite, so the Analisador tests written below still have theirs.
TEST(AnalisadorSemConexao, SemConexaoNaoHaChaves)
{
    Catalogos::definirFornecedor(nullptr);
    // A configuration name used nowhere else here makes sure that no analyser built with a
    // catalogue is found in the cache.
    const TAnalisador* a = TAnalisador::getInstancia<TClienteTeste>("SEM_BANCO");
    EXPECT_FALSE(a->isConfiguracaoConexaoValida());
    EXPECT_FALSE(a->temAtributoChavePrimaria());
    EXPECT_FALSE(a->getAtributo("id")->isChavePrimaria());  // annotated, but no connection
    EXPECT_FALSE(a->getAtributo("empresa")->isChaveEstrangeira());
    EXPECT_EQ(a->getAtributo("empresa")->getNomeBanco(), QStringLiteral("ID_EMPRESA"));
    // Neither an annotation nor a catalogue gives a size, so it is 0; the next two fields keep the
    // sizes from their annotations.
    EXPECT_EQ(a->getAtributo("situacao")->getTamanho(), 0);
    EXPECT_EQ(a->getAtributo("limite")->getTamanho(), 15);  // from its annotation
    EXPECT_EQ(a->getAtributo("nome")->getTamanho(), 60);
    try {
        a->listarAtributosChavePrimaria();
        FAIL() << "no keys without a connection";
    } catch (const EAtributoNaoEncontrado& e) {
        EXPECT_EQ(e.mensagem(), QString::fromUtf8("Falha ao obter o atributo de chave primária."));
    }
    // Without display annotations the list falls back on the keys, and here there are none, so the
    // call fails in the same way.
    EXPECT_THROW(a->listarAtributosExibicao(), EAtributoNaoEncontrado);
    EXPECT_THROW(a->verificarGravacao(nullptr), EErro);
    // a carrier of an object without readable key is Null
    TClienteTeste cliente;
    EXPECT_EQ(TValorImplicito(&cliente).getValorSql(), QStringLiteral("NULL"));
}

TEST_F(Analisador, TabelaAncestralComAtribuidorRedeclarado)
{
    const TAnalisador* a = TAnalisador::getInstancia<TFornecedorTabelaTeste>();
    ASSERT_FALSE(a->isGravarCamposAncestrais());
    // Checked first because the rest of the test depends on it: with the ancestor's setter bound,
    // the blanks around the name would survive.
    ASSERT_EQ(a->getAtributo("nome")->getMetodoAtribuidor()->getClasseDeclarante(),
              &TFornecedorTabelaTeste::classeEstatica());

    // This local hides the fixture's catalogue supplier of the same name for the rest of the test.
    TFornecedorTabelaTeste fornecedor;
    a->getAtributo("nome")->setValor(&fornecedor, QStringLiteral("  Acme  "));
    fornecedor.fCnpj = QStringLiteral("12345678000190");
    EXPECT_EQ(fornecedor.getNome(), QStringLiteral("Acme"));  // the descendant's setter

    // the ancestor's row: its part of the object, written through its own setters
    std::unique_ptr<TObject> parte(a->newObjetoAncestral(&fornecedor, &TPessoaTabelaTeste::classeEstatica()));
    auto* pessoa = dynamic_cast<TPessoaTabelaTeste*>(parte.get());
    ASSERT_NE(pessoa, nullptr);
    EXPECT_EQ(pessoa->getNome(), QStringLiteral("Acme"));

    // the ancestor's insert gave the key: copied back into the object
    pessoa->setId(41);
    pessoa->setNome(QStringLiteral(" Acme Ltda "));
    // The source is an ancestor instance, so only the members it has are copied: the key and the
    // name change, and fCnpj keeps its value.
    a->atualizarObjeto(&fornecedor, pessoa);
    EXPECT_EQ(fornecedor.getId(), 41);
    EXPECT_EQ(fornecedor.getNome(), QStringLiteral("Acme Ltda"));  // through the descendant's setter
    EXPECT_EQ(fornecedor.fCnpj, QStringLiteral("12345678000190"));  // the ancestor has no such member

    // and the other way: the object into an ancestor instance
    TPessoaTabelaTeste outra;
    a->atualizarObjeto(&outra, &fornecedor);
    EXPECT_EQ(outra.getId(), 41);
    EXPECT_EQ(outra.getNome(), QStringLiteral("Acme Ltda"));
    EXPECT_THROW(a->atualizarObjeto(nullptr, &fornecedor), EObjetoNulo);
}

TEST_F(Analisador, ReconstruirDepoisDeCriarColunas)
{
    const QString config = QStringLiteral("RECONSTRUCAO");
    auto catalogo = fornecedor->catalogo(config);
    // The columns go in before the first getInstancia, because an analyser reads the catalogue
    // when it is built.
    catalogo->adicionarColuna("DOCUMENTO_BLOB", "ID", 0, 0, true);
    catalogo->adicionarColuna("DOCUMENTO_BLOB", "CONTEUDO");
    const TClasse* classe = &TDocumentoBlobTeste::classeEstatica();

    const TAnalisador* antes = TAnalisador::getInstancia(classe, config);
    EXPECT_TRUE(antes->getAtributo("observacao")->isTransiente());  // no column yet
    EXPECT_EQ(antes->getCamposPersistencia(), (QStringList{"ID", "CONTEUDO"}));

    // persistence creates the column; the analyser handed out stays as it was
    catalogo->adicionarColuna("DOCUMENTO_BLOB", "OBSERVACAO", 200);
    // A new column does not disturb the cached analyser; reconstruir is what reads the catalogue
    // again and puts the result in the cache.
    EXPECT_EQ(TAnalisador::getInstancia(classe, config), antes);
    const TAnalisador* depois = TAnalisador::reconstruir(classe, config);
    // Stops the test if the same pointer came back, since the lines below compare the two
    // analysers' views of one field.
    ASSERT_NE(depois, antes);
    EXPECT_EQ(TAnalisador::getInstancia(classe, config), depois);
    EXPECT_FALSE(depois->getAtributo("observacao")->isTransiente());
    EXPECT_EQ(depois->getAtributo("observacao")->getTamanho(), 200);
    EXPECT_EQ(depois->getCamposPersistencia(), (QStringList{"ID", "CONTEUDO", "OBSERVACAO"}));
    EXPECT_TRUE(antes->getAtributo("observacao")->isTransiente());  // still readable, unchanged

    // members named persistent although the catalogue does not list them yet;
    // Transiente on the member wins
    const TAnalisador* marcado =
        TAnalisador::reconstruir(classe, QStringLiteral("RECONSTRUCAO_2"), {"Observacao", "rascunho", "naoExiste"});
    // The names are matched without regard to case, and "naoExiste", which fits no member, is
    // passed over without an error.
    EXPECT_FALSE(marcado->getAtributo("observacao")->isTransiente());
    EXPECT_TRUE(marcado->getAtributo("rascunho")->isTransiente());
    EXPECT_TRUE(marcado->getCamposPersistencia().contains("OBSERVACAO"));
    EXPECT_THROW(TAnalisador::reconstruir(nullptr), EErro);
}

TEST_F(Analisador, MembroDeBytesEBlob)
{
    const TAnalisador* a = TAnalisador::getInstancia<TDocumentoBlobTeste>(QStringLiteral("BLOB"));
    const TAtributo* conteudo = a->getAtributo("conteudo");
    EXPECT_TRUE(conteudo->isBlob());
    EXPECT_EQ(conteudo->getTipoField(), TTipoCampo::Blob);
    // The type is reported under its registry name, not as QByteArray.
    EXPECT_EQ(conteudo->getTipo(), QStringLiteral("System.SysUtils.TBytes"));
    EXPECT_FALSE(conteudo->isTipoPrimitivo());

    TDocumentoBlobTeste d;
    // The length is given because the bytes contain a zero: without it the text would end there
    // and only four of the six bytes would be kept.
    const QByteArray bytes("PK\x03\x04\x00\xFF", 6);
    conteudo->setValorVariant(&d, QVariant(bytes));
    EXPECT_EQ(d.fConteudo, bytes);
    EXPECT_EQ(conteudo->getValorVariant(&d), QVariant(bytes));
    EXPECT_EQ(conteudo->getValorPersistencia(&d).toByteArray(), bytes);
    // Null empties the byte member, while a number in the last check is refused because it is no
    // sequence of bytes.
    conteudo->setValorVariant(&d, Variantes::nulo());
    EXPECT_TRUE(d.fConteudo.isEmpty());
    EXPECT_THROW(conteudo->setValorVariant(&d, QVariant(3.5)), EErro);
}

TEST_F(Analisador, MembroInterfaceSeguraSeuObjeto)
{
    const TAnalisador* a = TAnalisador::getInstancia<TDocumentoBlobTeste>(QStringLiteral("BLOB"));
    const TAtributo* responsavel = a->getAtributo("responsavel");
    EXPECT_TRUE(responsavel->isTipoInterface());
    // An interface member is stored by key like an object member, so it gets the same ID_ prefix.
    EXPECT_EQ(responsavel->getNomeBanco(), QStringLiteral("ID_RESPONSAVEL"));
    EXPECT_FALSE(a->getAtributo("conteudo")->isTipoInterface());

    // The counter is static and shared by the whole program, so the checks compare with this
    // starting value and not with 0.
    const int antes = TResponsavelTeste::finalizados;
    TDocumentoBlobTeste d;
    {
        // This reference lives only inside the block. Once it ends, the one held by the document
        // is what keeps the object from being finalised.
        TRef<TResponsavelTeste> r = criar<TResponsavelTeste>();
        r->fId = 77;
        responsavel->setValor(&d, TValor::de(TRef<IResponsavelTeste>(r)));
    }
    // the document's reference keeps it alive
    ASSERT_TRUE(d.fResponsavel);
    EXPECT_EQ(TResponsavelTeste::finalizados, antes);
    // The attribute gives back the object behind the interface as a TObject, so a cast is needed
    // to reach fId.
    auto* objeto = dynamic_cast<TResponsavelTeste*>(responsavel->getValorObjeto(&d));
    ASSERT_NE(objeto, nullptr);
    EXPECT_EQ(objeto->fId, 77);
    // its value is the key of the object behind the interface
    EXPECT_EQ(responsavel->getValorVariant(&d).toLongLong(), 77);
    // Drops the last reference, which runs finalizar() at once and raises the counter by exactly
    // one; the member then reads as Null.
    d.fResponsavel.reset();
    EXPECT_EQ(TResponsavelTeste::finalizados, antes + 1);
    EXPECT_TRUE(Variantes::isNulo(responsavel->getValorVariant(&d)));
}
