/*
 * Checks the life of reference-counted objects, from creation through shared references to their
 * single release. The classes log each step in the shared list passos or count it in static
 * members, because the object itself is gone when a test looks at the end of its life. Creation
 * runs inicializar from base to derived and then Create with the caller's arguments; release runs
 * finalizar from derived to base and then the destructors. Tests that compare passos clear it
 * first, since it outlives each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include <QStringList>

#include "UExcecoes.h"
#include "UObjetoInterface.h"

namespace {

// The order in which the protocol's steps ran.
QStringList passos;

// The virtual base lets a class combine several such interfaces and still contain one IInterface,
// so conversion to it is not ambiguous.
class IContador : public virtual IInterface {
public:
    virtual int valor() const = 0;
};

class INaoImplementada : public virtual IInterface {
public:
    virtual void nada() = 0;
};

// The protected destructor keeps outside code from deleting such an object or placing it on the
// stack, so its life has to end through the count or through liberar.
class TBase : public TObjetoInterface, public IContador {
public:
    int valor() const override { return fValor; }
    bool temLocks() const { return sincronizador && sincronizadorConcorrente; }

protected:
    // The inherited step comes first, so what it sets up is ready for the code after it. finalizar
    // goes the other way and calls the inherited step last.
    void inicializar() override
    {
        TObjetoInterface::inicializar();
        passos << QStringLiteral("inicializar base");
        fValor = 10;
    }
    void finalizar() override
    {
        passos << QStringLiteral("finalizar base");
        TObjetoInterface::finalizar();
    }
    ~TBase() override { passos << QStringLiteral("~TBase"); }

    int fValor = 0;
};

class TDerivada : public TBase {
public:
    // A named constructor: it finds what inicializar set up.
    void Create(int extra)
    {
        // Logs the state it finds, not only its turn: lista=1 shows that the derived inicializar
        // has already run, and locks=1 that both synchronizers exist.
        passos << QStringLiteral("Create %1 lista=%2 locks=%3").arg(extra).arg(fLista.size()).arg(temLocks());
        fValor += extra;
    }
    QStringList fLista;

protected:
    void inicializar() override
    {
        TBase::inicializar();
        passos << QStringLiteral("inicializar derivada");
        fLista << QStringLiteral("pronta");
    }
    void finalizar() override
    {
        // the whole object is still there: no destructor body has run
        passos << QStringLiteral("finalizar derivada lista=%1").arg(fLista.size());
        TBase::finalizar();
    }
    ~TDerivada() override { passos << QStringLiteral("~TDerivada"); }
};

// The text holds the argument 5, so only objects created with 5 can be compared with this list.
const QStringList kCriacao = {QStringLiteral("inicializar base"), QStringLiteral("inicializar derivada"),
                              QStringLiteral("Create 5 lista=1 locks=1")};
const QStringList kDestruicao = {QStringLiteral("finalizar derivada lista=1"), QStringLiteral("finalizar base"),
                                 QStringLiteral("~TDerivada"), QStringLiteral("~TBase")};

TEST(ObjetoInterface, InicializarAntesDoConstrutorEFinalizarUmaVezPelaUltimaReferencia)
{
    passos.clear();
    {
        TRef<TDerivada> a = criar<TDerivada>(5);
        EXPECT_EQ(passos, kCriacao);
        EXPECT_EQ(a->valor(), 15);
        EXPECT_EQ(a->contagemReferencias(), 1);
        // A reference through the interface counts on the same object as those through the class:
        // a, b and c make 3. After a and c are reset, b alone keeps it alive, and the value is
        // still 10 plus 5.
        TRef<IContador> b(a);
        TRef<TDerivada> c = a;
        EXPECT_EQ(a->contagemReferencias(), 3);
        a.reset();
        c.reset();
        EXPECT_EQ(b->valor(), 15);
        EXPECT_EQ(passos, kCriacao);  // still referenced
    }
    EXPECT_EQ(passos, kCriacao + kDestruicao);
}

TEST(ObjetoInterface, LiberarPeloDonoFinalizaUmaVez)
{
    passos.clear();
    // criarObjeto hands over a bare pointer with no reference counted, so the caller must free it
    // or take a reference.
    TDerivada* objeto = criarObjeto<TDerivada>(5);
    EXPECT_EQ(objeto->contagemReferencias(), 0);
    {
        // freeing while a reference remains is refused and changes nothing
        TRef<TDerivada> ref(objeto);
        EXPECT_THROW(objeto->liberar(), EErro);
        EXPECT_EQ(passos, kCriacao);
        // The count goes from 1 to 2 here and back to 1 when ref leaves the block. The _Release
        // below then takes it to 0 and frees the object, so objeto must not be used afterwards.
        objeto->_AddRef();  // keep it alive past the reference
    }
    EXPECT_EQ(objeto->_Release(), 0);
    EXPECT_EQ(passos, kCriacao + kDestruicao);
}

TEST(ObjetoInterface, LiberarSemReferencias)
{
    passos.clear();
    TDerivada* objeto = criarObjeto<TDerivada>(1);
    objeto->liberar();
    // Skips the three creation steps, whose last one reads "Create 1" here and so differs from
    // kCriacao.
    EXPECT_EQ(passos.mid(3), kDestruicao);
}

class TFalhaNoCreate : public TObjetoInterface {
public:
    void Create() { throw std::runtime_error("falhou"); }

protected:
    void finalizar() override
    {
        passos << QStringLiteral("finalizar");
        TObjetoInterface::finalizar();
    }
};

TEST(ObjetoInterface, FalhaNaCriacaoFinalizaEPassaAdiante)
{
    passos.clear();
    // The exception from Create reaches the caller with its own type, and the half-made object is
    // still finalized, exactly once.
    EXPECT_THROW(criar<TFalhaNoCreate>(), std::runtime_error);
    EXPECT_EQ(passos, QStringList{QStringLiteral("finalizar")});
}

// Takes and drops references to itself while being made and while being freed.
class TAutoReferencia : public TPersistentInterface {
public:
    void Create()
    {
        TRef<TAutoReferencia> eu(this);  // dropped at once: must not free the object under construction
        ++criados;
    }
    static inline int criados = 0;
    static inline int finalizados = 0;

protected:
    void finalizar() override
    {
        TRef<TAutoReferencia> eu(this);  // dropped at once: must not free it a second time
        ++finalizados;
    }
};

TEST(ObjetoInterface, ReferenciasTemporariasNaoLiberamDuasVezes)
{
    // The counters are static and other tests create this class too, so they start again from zero
    // here.
    TAutoReferencia::criados = TAutoReferencia::finalizados = 0;
    {
        TRef<TAutoReferencia> r = criar<TAutoReferencia>();
        EXPECT_EQ(TAutoReferencia::criados, 1);
        EXPECT_EQ(TAutoReferencia::finalizados, 0);
        EXPECT_EQ(r->contagemReferencias(), 1);
    }
    EXPECT_EQ(TAutoReferencia::finalizados, 1);
}

TEST(ObjetoInterface, QueryInterface)
{
    passos.clear();
    TRef<TDerivada> a = criar<TDerivada>(0);
    TRef<INaoImplementada> nao;
    // A refused query leaves the reference empty and the count at 1. A granted one adds a
    // reference of its own, which makes 2.
    EXPECT_EQ(a->QueryInterface(nao), E_NOINTERFACE);
    EXPECT_FALSE(nao);
    EXPECT_EQ(a->contagemReferencias(), 1);

    TRef<IContador> sim;
    EXPECT_EQ(a->QueryInterface(sim), S_OK);
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->valor(), 10);
    EXPECT_EQ(a->contagemReferencias(), 2);

    TRef<TAutoReferencia> p = criar<TAutoReferencia>();
    TRef<IContador> nenhuma;
    EXPECT_EQ(p->QueryInterface(nenhuma), E_NOINTERFACE);
    EXPECT_EQ(p->contagemReferencias(), 1);
}

TEST(ObjetoInterface, ContagemEntreThreadsLiberaUmaSoVez)
{
    TAutoReferencia::finalizados = 0;
    {
        TRef<TAutoReferencia> r = criar<TAutoReferencia>();
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // r is captured by value, so each thread holds its own reference while it makes and
            // drops 2000 more, 16000 in all. This class does not write to passos, which has no
            // lock and could not be shared between threads.
            threads.emplace_back([r] {
                for (int i = 0; i < 2000; ++i) {
                    TRef<TAutoReferencia> copia = r;
                    TRef<TAutoReferencia> outra = std::move(copia);
                }
            });
        }
        for (auto& th : threads) {
            th.join();
        }
        // Read only after every join, when the threads' captured copies are gone and r is the last
        // reference. The release therefore happens on this thread, at the end of the block.
        EXPECT_EQ(r->contagemReferencias(), 1);
        EXPECT_EQ(TAutoReferencia::finalizados, 0);
    }
    EXPECT_EQ(TAutoReferencia::finalizados, 1);
}

}  // namespace
