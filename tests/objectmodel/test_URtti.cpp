/*
 * Exercises the run-time type registry: classes are looked up by qualified name, created, and then
 * read, written and called through TCampo, TMetodo and TValor. Classes registered here with
 * KESTRO_DESCREVER join the shared test entities to show how creation by name works with a Create
 * method, with a C++ constructor and with a QObject owner. The fixtures record what inicializar
 * and finalizar saw, so the tests can check how often and in what order they ran. What criar and
 * novaInstancia return is freed by the caller, except where a QObject owner was passed in. The
 * static counters outlive a test, so a test zeroes its counter or compares with a starting value.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include "EntidadesTeste.h"
#include "UAnotacao.h"
#include "URtti.h"

// A service object: an interfaced base registered like any class.
class TServicoTeste : public TObject, public TObjetoInterface {
    KESTRO_CLASSE(TServicoTeste)
public:
    // An ordinary method, not a C++ constructor: it runs on an object that inicializar has already
    // prepared and replaces the text left there. Create("NF-e") leaves "NF-e (criado)" in fNome.
    void Create(const QString& nome) { fNome = nome + QStringLiteral(" (criado)"); }
    QString fNome;
    // Counted per object: 1 is expected on both creation routes, and 2 would mean that Create set
    // off a second initialisation.
    int inicializacoes = 0;
    // Static because it is read after the object is gone.
    static inline int finalizacoes = 0;

protected:
    // The base part is prepared first, so the lines after it work on a ready object. The override
    // must keep that call, as it replaces the base method.
    void inicializar() override
    {
        TObjetoInterface::inicializar();
        ++inicializacoes;
        // A marker text: it survives in a blank instance and is overwritten when Create runs
        // afterwards, which makes the order of the two visible.
        fNome = QStringLiteral("em branco");
    }
    // Mirrors inicializar: the class's own work comes first and the base is closed last.
    void finalizar() override
    {
        ++finalizacoes;
        TObjetoInterface::finalizar();
    }
};

// The qualified name is the unit and the class joined by a dot, and it is the key that
// Rtti::getClasse expects. TObject is given as the registered parent; the interface base is not
// named here.
KESTRO_DESCREVER(TServicoTeste, "UServicoTeste.TServicoTeste", TObject)
{
    c.campo("fNome", &TServicoTeste::fNome);
    // The template argument is the parameter list of Create, so criar needs exactly one text
    // argument. The class has no C++ constructor taking a QString, so this name leads to the
    // Create method.
    c.construtor<QString>("Create");
}

// A connection of the persistence layer as a data-access object receives it: a
// framework object the registry does not describe.
class TConexaoFalsa {
public:
    // Read by TDaoFalso::inicializar, which proves that the pointer arrived intact.
    QString nome;
};

// Made by name with the connection, as a data-access object is.
class TDaoFalso : public TObject {
    KESTRO_CLASSE(TDaoFalso)
public:
    // Has to be written out, because declaring the other constructor suppresses the implicit one
    // and the blank instance takes no arguments.
    TDaoFalso() = default;
    // Keeps the plain pointer without owning it, so the connection has to live at least until
    // inicializar has read it.
    explicit TDaoFalso(TConexaoFalsa* conexao) : fConexao(conexao) {}
    TConexaoFalsa* fConexao = nullptr;
    int inicializacoes = 0;
    QString estado;

private:
    // Copies the name while the connection is at hand, so estado tells which order was followed:
    // run before the constructor had stored its argument, it could not yield "ligado a PRINCIPAL".
    void inicializar()
    {
        ++inicializacoes;
        estado = fConexao ? QStringLiteral("ligado a ") + fConexao->nome : QStringLiteral("sem conexão");
    }
};

KESTRO_DESCREVER(TDaoFalso, "UDaoFalso.TDaoFalso", TObject)
{
    // Registered like the Create of TServicoTeste, but this class has no such method: the name
    // stands for the C++ constructor taking the pointer. The parameter type is a pointer to a
    // class without a registry entry.
    c.construtor<TConexaoFalsa*>("Create");
}

// Made by name with its owner, as a form is: the owner frees it.
class TJanelaFalsa : public QObject, public TObject {
    KESTRO_CLASSE(TJanelaFalsa)
public:
    TJanelaFalsa() = default;
    // Handing dono to QObject makes this object its child, and Qt deletes children together with
    // their parent. A smart pointer that outlived the owner would delete the object a second time.
    explicit TJanelaFalsa(QObject* dono) : QObject(dono) {}
    bool inicializada = false;

private:
    // The flag shows that creation with an owner also goes through inicializar.
    void inicializar() { inicializada = true; }
};

KESTRO_DESCREVER(TJanelaFalsa, "UJanelaFalsa.TJanelaFalsa", TObject)
{
    // The parameter is QObject* and not a more exact type, so the argument has to be carried as a
    // QObject*.
    c.construtor<QObject*>("Create");
}

namespace {

// Field names of a class and its ancestors, from the top-most down.
QStringList camposDaCadeia(const TClasse* classe)
{
    std::vector<const TClasse*> cadeia;
    // Climbs until getPai gives null and puts each class at the front, which turns the climb
    // round: TClienteTeste yields TObject, TPessoaTeste, TClienteTeste. A null class gives an
    // empty list.
    for (const TClasse* c = classe; c; c = c->getPai()) {
        cadeia.insert(cadeia.begin(), c);
    }
    QStringList nomes;
    for (const TClasse* c : cadeia) {
        // getCampos lists just the fields the class itself declares; this is why the whole chain
        // has to be walked to see the inherited ones.
        for (const TCampo& f : c->getCampos()) {
            nomes << f.getNome();
        }
    }
    return nomes;
}

}  // namespace

// The order of the fields is part of the contract: ancestors come first, and within a class the
// order is that of the description. Moving or adding a field in the test entities changes the
// expected list.
TEST(Rtti, ClasseListaCamposEmOrdemDeDeclaracaoPelasDuasGeracoes)
{
    const TClasse* cliente = Rtti::getClasse(QStringLiteral("UEntidadesTeste.TClienteTeste"));
    ASSERT_NE(cliente, nullptr);
    EXPECT_EQ(cliente->getNome(), QStringLiteral("TClienteTeste"));
    EXPECT_EQ(cliente->getPai(), &TPessoaTeste::classeEstatica());
    EXPECT_EQ(cliente->getPai()->getPai(), &TObject::classeEstatica());
    EXPECT_EQ(camposDaCadeia(cliente), (QStringList{"fId", "fNome", "dataCadastro", "fLimite", "fSituacao", "fEmpresa",
                                                    "fAtivo", "fvalor"}));
    // The declaring class is compared by address, since a class has a single descriptor. fEmpresa
    // belongs to TClienteTeste, while fNome stays with TPessoaTeste although clients have it too.
    EXPECT_EQ(cliente->getCampo("fEmpresa")->getClasseDeclarante(), cliente);
    EXPECT_EQ(TPessoaTeste::classeEstatica().getCampo("fNome")->getClasseDeclarante(), &TPessoaTeste::classeEstatica());
    QStringList metodos;
    for (const TMetodo& m : cliente->getMetodos()) {
        metodos << m.getNome();
    }
    // getNome is described for TPessoaTeste as well but appears once here, so getMetodos leaves
    // the ancestors' methods out.
    EXPECT_EQ(metodos, (QStringList{"getNome", "getEmpresa", "setEmpresa", "getSituacao", "isAtivo"}));
}

TEST(Rtti, TiposDosCamposSaoOsDoRegistro)
{
    const TClasse& cliente = TClienteTeste::classeEstatica();
    EXPECT_EQ(cliente.getCampo("fLimite")->getTipo()->getNomeQualificado(), QStringLiteral("System.Double"));
    EXPECT_EQ(cliente.getCampo("fvalor")->getTipo()->getNomeQualificado(), QStringLiteral("System.Integer"));
    EXPECT_EQ(cliente.getCampo("fAtivo")->getTipo()->getNomeQualificado(), QStringLiteral("System.Boolean"));
    EXPECT_EQ(cliente.getCampo("fSituacao")->getTipo()->getNomeQualificado(),
              QStringLiteral("UEntidadesTeste.TSituacaoTeste"));
    // A field that points to a registered class has that class itself as its type, not a separate
    // pointer type, so the descriptors can be compared by address.
    EXPECT_EQ(cliente.getCampo("fEmpresa")->getTipo(), &TEmpresaTeste::classeEstatica());
    EXPECT_EQ(TPessoaTeste::classeEstatica().getCampo("dataCadastro")->getTipo()->getNomeQualificado(),
              QStringLiteral("System.TDate"));
    // The descendant describes its own fLimite with another type. Looking it up there gives
    // Currency, while the same name on TClienteTeste gives Double.
    EXPECT_EQ(TClienteEspecialTeste::classeEstatica().getCampo("fLimite")->getTipo()->getNome(),
              QStringLiteral("Currency"));
}

// A search matches the annotation's own class and does not accept a descendant in place of its
// base. Code that wants both kinds has to ask for each of them.
TEST(Rtti, AnotacoesSaoEncontradasPelaClasseExata)
{
    const TClasse& cliente = TClienteTeste::classeEstatica();
    const TCampo* empresa = cliente.getCampo("fEmpresa");
    // TipoCondicionalMultiplo descends from TipoCondicional and is found only under its own class
    EXPECT_EQ(Rtti::buscarAnotacao<TipoCondicional>(empresa->getAnotacoes()), nullptr);
    ASSERT_NE(Rtti::buscarAnotacao<TipoCondicionalMultiplo>(empresa->getAnotacoes()), nullptr);
    EXPECT_NE(Rtti::buscarAnotacao<ChaveEstrangeira>(empresa->getAnotacoes()), nullptr);
    // the two keys share their shape but are told apart
    EXPECT_EQ(Rtti::buscarAnotacao<ChavePrimaria>(empresa->getAnotacoes()), nullptr);
    EXPECT_EQ(Rtti::buscarAnotacao<ChaveEstrangeira>(TPessoaTeste::classeEstatica().getCampo("fId")->getAnotacoes()),
              nullptr);
    const TCampo* razao = TEmpresaTeste::classeEstatica().getCampo("fRazaoSocial");
    EXPECT_NE(Rtti::buscarAnotacao<AtributoExibicao>(razao->getAnotacoes()), nullptr);
    EXPECT_EQ(Rtti::buscarAnotacao<ForcarVisualizacaoGrid>(razao->getAnotacoes()), nullptr);

    // The values given where the annotation was attached come back through its getters.
    const auto* nomeBanco = cliente.getAnotacao<NomeBanco>();
    ASSERT_NE(nomeBanco, nullptr);
    EXPECT_EQ(nomeBanco->getNomeBanco(), QStringLiteral("CLIENTE"));
    EXPECT_FALSE(nomeBanco->isGravaCamposAncestrais());
    // class annotations are the class's own, not its ancestors'
    EXPECT_EQ(cliente.getAnotacao<Join>(), nullptr);
    const auto joins = Rtti::buscarAnotacoes<Join>(TPessoaTeste::classeEstatica().getAnotacoes());
    // Stops the test here if the list is not exactly one long, as the next line reads element 0.
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]->getApelido(), QStringLiteral("C"));
}

TEST(Rtti, InstanciaCriadaPeloNomeQualificadoLeEEscreveCampos)
{
    const TClasse* classe = Rtti::getClasse(QStringLiteral("UEntidadesTeste.TClienteTeste"));
    ASSERT_NE(classe, nullptr);
    // novaInstancia hands over an owning plain pointer, and unique_ptr frees the object even when
    // an ASSERT leaves the test early.
    std::unique_ptr<TObject> objeto(classe->novaInstancia());
    auto* cliente = dynamic_cast<TClienteTeste*>(objeto.get());
    ASSERT_NE(cliente, nullptr);
    EXPECT_EQ(cliente->vezesInicializado, 1);
    // Asked through a TObject pointer, getClasse still answers with the class the object was
    // created as.
    EXPECT_EQ(&objeto->getClasse(), classe);

    // a field declared by the ancestor, written on the descendant
    const TCampo* nome = TPessoaTeste::classeEstatica().getCampo("fNome");
    nome->setValor(objeto.get(), TValor::de(QStringLiteral("Maria")));
    EXPECT_EQ(nome->getValor(objeto.get()).getTexto(), QStringLiteral("Maria"));
    // the getter of the descendant is the one that runs
    EXPECT_EQ(classe->getMetodo("getNome")->invocar(objeto.get()).getTexto(), QStringLiteral("MARIA"));
    // The field holds "Maria" and the descendant's getter gives "MARIA". Calling through the
    // ancestor's TMetodo gives the same, so the object's class decides which getter runs, not the
    // descriptor used.
    EXPECT_EQ(TPessoaTeste::classeEstatica().getMetodo("getNome")->invocar(objeto.get()).getTexto(),
              QStringLiteral("MARIA"));

    // an Integer value is widened on its way into an Int64 field and a Double field
    TPessoaTeste::classeEstatica().getCampo("fId")->setValor(objeto.get(), TValor::de(qint32(42)));
    EXPECT_EQ(TPessoaTeste::classeEstatica().getCampo("fId")->getValor(objeto.get()).getInt64(), 42);
    classe->getCampo("fLimite")->setValor(objeto.get(), TValor::de(qint32(7)));
    EXPECT_DOUBLE_EQ(classe->getCampo("fLimite")->getValor(objeto.get()).getDouble(), 7.0);

    TEmpresaTeste empresa;
    // Arguments travel as a sequence of TValor in parameter order, even when there is just one.
    const TValor args[] = {TValor::deObjeto(&empresa)};
    classe->getMetodo("setEmpresa")->invocar(objeto.get(), args);
    EXPECT_EQ(cliente->getEmpresa(), &empresa);
    EXPECT_EQ(classe->getCampo("fEmpresa")->getValor(objeto.get()).getObjeto(), &empresa);
    // The value keeps the enumeration's own type, so the field receives stSuspensa and not a bare
    // number.
    classe->getCampo("fSituacao")->setValor(objeto.get(), TValor::de(TSituacaoTeste::stSuspensa));
    EXPECT_EQ(cliente->getSituacao(), TSituacaoTeste::stSuspensa);
}

// Writing through a field converts only where nothing is lost or guessed; otherwise it throws.
// Widening, such as Integer to Int64, is allowed.
TEST(Rtti, ConversoesNaoPermitidasFalham)
{
    TClienteTeste cliente;
    const TClasse& classe = TClienteTeste::classeEstatica();
    // Text is refused even when it spells a number: "12" is not parsed on the way into an Integer
    // field.
    EXPECT_THROW(classe.getCampo("fvalor")->setValor(&cliente, TValor::de(QStringLiteral("12"))), EConversaoInvalida);
    // 1 << 40 is 1099511627776, beyond the Integer maximum of 2147483647, so it is refused and not
    // cut to 32 bits.
    EXPECT_THROW(classe.getCampo("fvalor")->setValor(&cliente, TValor::de(qint64(1) << 40)), EConversaoInvalida);
    // 2.5 has no whole-number form, and the field neither rounds nor truncates it.
    EXPECT_THROW(classe.getCampo("fvalor")->setValor(&cliente, TValor::de(2.5)), EConversaoInvalida);
    TPessoaTeste outraClasse;
    EXPECT_THROW(classe.getCampo("fEmpresa")->setValor(&cliente, TValor::deObjeto(&outraClasse)), EConversaoInvalida);
    // a field read on an object of an unrelated class
    TEmpresaTeste empresa;
    // The object is checked before the field is touched, and the failure is EObjetoNulo, not
    // EConversaoInvalida. Callers that catch only conversion errors will not see it.
    EXPECT_THROW(classe.getCampo("fvalor")->getValor(&empresa), EObjetoNulo);
    // a method called with the wrong number of arguments
    EXPECT_THROW(classe.getMetodo("setEmpresa")->invocar(&cliente), EErro);
}

TEST(Rtti, ConstrutorNomeadoEFabricaEmBranco)
{
    const TClasse& pessoa = TPessoaTeste::classeEstatica();
    const TValor args[] = {TValor::de(qint64(9)), TValor::de(QStringLiteral("Ana"))};
    // The constructor's name is matched without regard to case: "create" reaches "Create". The
    // arguments must follow its parameters, here an Int64 and a text.
    std::unique_ptr<TObject> criada(pessoa.criar(QStringLiteral("create"), args));
    auto* p = dynamic_cast<TPessoaTeste*>(criada.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getNome(), QStringLiteral("Ana"));
    EXPECT_EQ(pessoa.getCampo("fId")->getValor(p).getInt64(), 9);
    // With one of the two arguments the call throws; it does not fall back to the blank instance.
    EXPECT_THROW(pessoa.criar(QStringLiteral("Create"), std::span<const TValor>(args, 1)), EErro);
    // without arguments "Create" is the blank instance
    std::unique_ptr<TObject> branca(pessoa.criar(QStringLiteral("Create")));
    // The blank instance has been through inicializar exactly once, as with novaInstancia.
    EXPECT_EQ(dynamic_cast<TPessoaTeste*>(branca.get())->vezesInicializado, 1);
}

// getTipo finds any registered type, while getClasse answers null for a name that is unknown or
// belongs to something other than a class.
TEST(Rtti, BuscaPorNomeEListaDeClasses)
{
    EXPECT_EQ(Rtti::getClasse(QStringLiteral("UEntidadesTeste.TNaoExiste")), nullptr);
    EXPECT_EQ(Rtti::getClasse(QStringLiteral("TClienteTeste")), nullptr);  // the unit is part of the name
    EXPECT_EQ(Rtti::getClasse(QStringLiteral("UEntidadesTeste.TSituacaoTeste")), nullptr);  // not a class
    EXPECT_NE(Rtti::getTipo(QStringLiteral("UEntidadesTeste.TSituacaoTeste")), nullptr);
    // A primitive has one descriptor, so the lookup by full name and the short form give the same
    // address.
    EXPECT_EQ(Rtti::getTipo(QStringLiteral("System.Integer")), Rtti::primitivo("Integer"));
    const auto classes = Rtti::listarClasses();
    for (const TClasse* esperada : {&TObject::classeEstatica(), &TEmpresaTeste::classeEstatica(),
                                    &TPessoaTeste::classeEstatica(), &TClienteTeste::classeEstatica(),
                                    &TClienteEspecialTeste::classeEstatica()}) {
        // The list is searched, not compared whole, because other registered classes may be in it
        // and its order is not relied upon.
        EXPECT_NE(std::find(classes.begin(), classes.end(), esperada), classes.end())
            << qPrintable(esperada->getNomeQualificado());
    }
    EXPECT_TRUE(TClienteEspecialTeste::classeEstatica().herdaDe(&TPessoaTeste::classeEstatica()));
    // The relation runs one way: TClienteTeste descends from TPessoaTeste, not the reverse.
    EXPECT_FALSE(TPessoaTeste::classeEstatica().herdaDe(&TClienteTeste::classeEstatica()));
}

TEST(Rtti, ListaGenericaTemONomeDaParte)
{
    const TClasse& lista = TList<TEmpresaTeste*>::classeEstatica();
    // The element is a pointer, yet its name appears without the star and with its unit. Only the
    // list's own unit is left out of getNome; the lookup by name needs both.
    EXPECT_EQ(lista.getNome(), QStringLiteral("TList<UEntidadesTeste.TEmpresaTeste>"));
    EXPECT_EQ(Rtti::getClasse(QStringLiteral("System.Generics.Collections.TList<UEntidadesTeste.TEmpresaTeste>")),
              &lista);
    std::unique_ptr<TObject> nova(lista.novaInstancia());
    EXPECT_NE(dynamic_cast<TList<TEmpresaTeste*>*>(nova.get()), nullptr);
}

TEST(Rtti, EnumeracaoComTitulos)
{
    const TEnumeracao& e = DescritorEnumeracao<TSituacaoTeste>::tipo();
    EXPECT_EQ(e.getNomes(), (QStringList{"stAtiva", "stInativa", "stSuspensa"}));
    // Names are matched without regard to case, and an unknown name gives -1, which is never a
    // valid ordinal here.
    EXPECT_EQ(e.getOrdinal(QStringLiteral("STINATIVA")), 1);
    EXPECT_EQ(e.getOrdinal(QStringLiteral("outro")), -1);
    // The ordinals run from 0 to 2, so 5 gives an empty name and no exception.
    EXPECT_EQ(e.getNome(5), QString());
    const auto titulos = Rtti::buscarAnotacoes<Titulo>(e.getAnotacoes());
    ASSERT_EQ(titulos.size(), 3u);
    EXPECT_TRUE(titulos[2]->isEnum());
    // The titles stand in the order of the enumeration: entry 2 belongs to ordinal 2, stSuspensa.
    EXPECT_TRUE(titulos[2]->isValor(2));
    EXPECT_EQ(titulos[2]->getTitulo(), QStringLiteral("Suspensa"));
    // toString gives the identifier, not the title meant for display.
    EXPECT_EQ(TValor::de(TSituacaoTeste::stInativa).toString(), QStringLiteral("stInativa"));
}

TEST(Rtti, RegistroPreenchidoCampoACampoPeloNome)
{
    const TTipoRegistro* tipo = Rtti::getTipo(QStringLiteral("UEntidadesTeste.TInfoTeste"))->comoRegistro();
    ASSERT_NE(tipo, nullptr);
    // Creates the record inside the TValor. Each setValor below changes that same value in place,
    // so the fields can be filled one at a time.
    TValor valor = tipo->novoValor();
    tipo->getCampo(QStringLiteral("NOME"))->setValor(valor, TValor::de(QStringLiteral("ID")));
    tipo->getCampo(QStringLiteral("tamanho"))->setValor(valor, TValor::de(qint32(18)));
    tipo->getCampo(QStringLiteral("chave"))->setValor(valor, TValor::de(true));
    // Takes the finished record out as the C++ struct, once all its fields are set.
    const TInfoTeste info = valor.como<TInfoTeste>();
    EXPECT_EQ(info.nome, QStringLiteral("ID"));
    EXPECT_EQ(info.tamanho, 18);
    EXPECT_TRUE(info.chave);
    EXPECT_EQ(tipo->getCampo(QStringLiteral("tamanho"))->getValor(valor).getInt64(), 18);
    // An unknown field gives null, so a name from outside has to be checked before use.
    EXPECT_EQ(tipo->getCampo(QStringLiteral("inexistente")), nullptr);
}

TEST(Rtti, ClasseInterfaceadaSegueOProtocoloDaBase)
{
    const TClasse* classe = Rtti::getClasse(QStringLiteral("UServicoTeste.TServicoTeste"));
    ASSERT_NE(classe, nullptr);
    // Zeroed here because the counter is static and the test expects exact totals.
    TServicoTeste::finalizacoes = 0;
    // Held by a plain pointer so that the delete below happens at a known point, between the two
    // checks.
    TObject* branco = classe->novaInstancia();
    auto* servico = dynamic_cast<TServicoTeste*>(branco);
    ASSERT_NE(servico, nullptr);
    EXPECT_EQ(servico->inicializacoes, 1);
    EXPECT_EQ(servico->fNome, QStringLiteral("em branco"));  // no Create for the blank instance
    delete branco;
    // The override must run while the object is still a TServicoTeste: a virtual call made from a
    // base destructor would no longer reach it.
    EXPECT_EQ(TServicoTeste::finalizacoes, 1);

    const TValor args[] = {TValor::de(QStringLiteral("NF-e"))};
    std::unique_ptr<TObject> criado(classe->criar(QStringLiteral("Create"), args));
    EXPECT_EQ(dynamic_cast<TServicoTeste*>(criado.get())->inicializacoes, 1);
    // Proves that inicializar ran before Create; in the opposite order the field would hold "em
    // branco".
    EXPECT_EQ(classe->getCampo("fNome")->getValor(criado.get()).getTexto(), QStringLiteral("NF-e (criado)"));
    criado.reset();
    EXPECT_EQ(TServicoTeste::finalizacoes, 2);
}

TEST(Rtti, ConstrutorNomeadoComObjetosDoFrameworkRodaInicializar)
{
    TConexaoFalsa conexao{QStringLiteral("PRINCIPAL")};
    const TValor argumento = TValor::de(&conexao);
    // TConexaoFalsa has no registry entry, so its pointer is carried as kind Ponteiro and not as
    // an object.
    EXPECT_EQ(argumento.getTipo()->getKind(), TTipoKind::Ponteiro);
    // A span over a single TValor saves building an array for one argument.
    std::unique_ptr<TObject> dao(TDaoFalso::classeEstatica().criar("create", std::span<const TValor>(&argumento, 1)));
    auto* d = dynamic_cast<TDaoFalso*>(dao.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fConexao, &conexao);
    EXPECT_EQ(d->inicializacoes, 1);  // inicializar ran once, after the constructor kept its connection
    EXPECT_EQ(d->estado, QStringLiteral("ligado a PRINCIPAL"));
    // the blank instance runs inicializar too
    std::unique_ptr<TObject> branco(TDaoFalso::classeEstatica().novaInstancia());
    EXPECT_EQ(dynamic_cast<TDaoFalso*>(branco.get())->estado, QStringLiteral("sem conexão"));
    // a null pointer of the parameter's type, and an absent value, pass as null
    const TValor nulo = TValor::de(static_cast<TConexaoFalsa*>(nullptr));
    std::unique_ptr<TObject> semConexao(TDaoFalso::classeEstatica().criar("Create", std::span<const TValor>(&nulo, 1)));
    EXPECT_EQ(dynamic_cast<TDaoFalso*>(semConexao.get())->fConexao, nullptr);
    // an argument of another type is refused
    const TValor texto = TValor::de(QStringLiteral("PRINCIPAL"));
    // The argument count is right here, so it is the type check that refuses the text.
    EXPECT_THROW(TDaoFalso::classeEstatica().criar("Create", std::span<const TValor>(&texto, 1)), EConversaoInvalida);

    // a form made by name with its owner: the owner holds and frees it
    auto* dono = new QObject;
    const TValor argDono = TValor::de(dono);
    // Kept as a plain pointer on purpose: dono already owns the object.
    TObject* janela = TJanelaFalsa::classeEstatica().criar("Create", std::span<const TValor>(&argDono, 1));
    auto* j = dynamic_cast<TJanelaFalsa*>(janela);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->parent(), dono);
    EXPECT_TRUE(j->inicializada);
    // QPointer turns null when its object is destroyed, so it can be asked after the delete, when
    // j itself may no longer be used.
    QPointer<QObject> vigia(j);
    delete dono;
    EXPECT_TRUE(vigia.isNull());
}

TEST(Rtti, BytesComoTipoDeMembro)
{
    // The length is given because the first byte is zero: read as a C string the array would be
    // empty.
    const QByteArray bytes("\x00\x01\xFFz", 4);
    const TValor v = TValor::de(bytes);
    EXPECT_EQ(v.getTipo()->getKind(), TTipoKind::Bytes);
    EXPECT_EQ(v.getTipo()->getNomeQualificado(), QStringLiteral("System.SysUtils.TBytes"));
    EXPECT_EQ(v.como<QByteArray>(), bytes);
    // The text form tells only the size, so it cannot be used to carry the content.
    EXPECT_EQ(v.toString(), QStringLiteral("(4 bytes)"));
    // through a variant and back, every byte intact
    const TValor variante = v.converterPara(Rtti::primitivo("Variant"));
    EXPECT_EQ(variante.getVariant().toByteArray(), bytes);
    EXPECT_EQ(variante.como<QByteArray>(), bytes);
    EXPECT_TRUE(TValor::padrao(Rtti::primitivo("TBytes")).getBytes().isEmpty());
    // Text has no implied encoding into bytes, so the conversion is refused.
    EXPECT_THROW(TValor::de(QStringLiteral("x")).converterPara(Rtti::primitivo("TBytes")), EConversaoInvalida);
    // a field of bytes read and written by name
    TDocumentoBlobTeste d;
    const TCampo* conteudo = TDocumentoBlobTeste::classeEstatica().getCampo("fConteudo");
    conteudo->setValor(&d, v);
    EXPECT_EQ(d.fConteudo, bytes);
    EXPECT_EQ(conteudo->getValor(&d).getBytes(), bytes);
}

TEST(Rtti, InterfaceGuardadaComReferencia)
{
    // The counter is static and other tests may have raised it, so the checks below are relative
    // to this value.
    const int antes = TResponsavelTeste::finalizados;
    TRef<TResponsavelTeste> objeto = criar<TResponsavelTeste>();
    objeto->fNome = QStringLiteral("Ana");
    TValor valor = TValor::de(TRef<IResponsavelTeste>(objeto));
    EXPECT_EQ(valor.getTipo()->getKind(), TTipoKind::Interface);
    // One reference is held by objeto and one by valor; the temporary TRef has already let go of
    // its own.
    EXPECT_EQ(objeto->contagemReferencias(), 2);
    // A plain pointer that does not count. It may be used only while one of the values below still
    // holds the object.
    TResponsavelTeste* bruto = objeto.get();
    objeto.reset();
    // the value keeps the object alive
    EXPECT_EQ(TResponsavelTeste::finalizados, antes);
    EXPECT_EQ(valor.como<TRef<IResponsavelTeste>>()->getNomeResponsavel(), QStringLiteral("Ana"));
    TValor copia = valor;
    // Copying the value adds a reference. The two are now valor and copia, since objeto was reset.
    EXPECT_EQ(bruto->contagemReferencias(), 2);
    // the object behind it, by a plain reference of its class
    EXPECT_EQ(valor.como<TResponsavelTeste*>(), bruto);
    // an interface the object lacks is refused
    EXPECT_THROW(valor.converterPara(tipoDe<TRef<IOutraTeste>>()), EConversaoInvalida);
    // an interfaced object held by a plain reference becomes a counted one
    TValor porInterface = TValor::deObjeto(bruto).converterPara(tipoDe<TRef<IResponsavelTeste>>());
    // valor, copia and porInterface hold one reference each; converting from the plain pointer
    // joined the existing count instead of starting a new one.
    EXPECT_EQ(bruto->contagemReferencias(), 3);
    // Assigning an empty value releases the reference held. After both assignments porInterface
    // alone keeps the object alive.
    valor = TValor();
    copia = TValor();
    EXPECT_EQ(TResponsavelTeste::finalizados, antes);
    EXPECT_EQ(porInterface.como<TRef<IResponsavelTeste>>()->getNomeResponsavel(), QStringLiteral("Ana"));
    porInterface = TValor();
    // the last reference let go frees it
    EXPECT_EQ(TResponsavelTeste::finalizados, antes + 1);
    // The default value of an interface type is a null reference, not an empty value that como
    // would refuse.
    EXPECT_TRUE(TValor::padrao(tipoDe<TRef<IResponsavelTeste>>()).como<TRef<IResponsavelTeste>>() == nullptr);
}
