// The registry of auxiliary values and replaced handlers: values per object,
// their end with the object, what the registry owns, and its use from many threads.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include "EntidadesHelpersTeste.h"
#include "UHelpersRegistro.h"
#include "UObjectHelper.h"
#include "UUnidades.h"
#include "comum/Espera.h"

namespace {

using H = TObjectHelperRtti;

// Counts its ends, to tell whether the registry freed it.
class TValorVigiado : public TObject {
    KESTRO_CLASSE(TValorVigiado)
public:
    ~TValorVigiado() override { ++destruidos; }
    // One count shared by every instance, so it can still be read after an instance is gone. A
    // test that relies on it sets it back to 0 first.
    static inline std::atomic<int> destruidos{0};
};

}  // namespace

KESTRO_DESCREVER(TValorVigiado, "test_UHelpersRegistro.TValorVigiado", TObject)
{
}

TEST(ValoresAuxiliares, IsolatedPerObjectReplacedAndRemoved)
{
    TItemPedidoTeste a(1, QStringLiteral("a"));
    TItemPedidoTeste b(1, QStringLiteral("a"));  // equal by key: still another object
    // Asking for a name that was never set gives a Null variant, not an error.
    EXPECT_TRUE(Variantes::isNulo(H::getValorAuxiliar(&a, QStringLiteral("linha")).getValorVariant()));

    H::setValorAuxiliar(&a, QStringLiteral("linha"), qint32(3));
    EXPECT_EQ(H::getValorAuxiliar(&a, QStringLiteral("linha")).AsType<qint32>(), 3);
    EXPECT_TRUE(Variantes::isNulo(H::getValorAuxiliar(&b, QStringLiteral("linha")).getValorVariant()));

    // The same name now takes a value of another type, text instead of qint32. The key list
    // checked below still has a single entry, so this write replaced the first one.
    H::setValorAuxiliar(&a, QStringLiteral("linha"), QStringLiteral("outra"));
    EXPECT_EQ(H::getValorAuxiliar(&a, QStringLiteral("linha")).AsType<QString>(), QStringLiteral("outra"));

    // The key is the object's address in decimal, then the marker, then the name. The cast to
    // TObject* settles which address is meant, since a base part need not start where the whole
    // object does.
    EXPECT_EQ(H::getReferenciaAuxiliar(&a, QStringLiteral("linha")),
              QString::number(quintptr(static_cast<TObject*>(&a))) + QStringLiteral("*Auxiliar*linha"));
    EXPECT_EQ(THelpers::listarChaves(THelpers::getHash(&a)),
              QStringList{H::getReferenciaAuxiliar(&a, QStringLiteral("linha"))});

    H::removerValorAuxiliar(&a, QStringLiteral("linha"));
    EXPECT_TRUE(Variantes::isNulo(H::getValorAuxiliar(&a, QStringLiteral("linha")).getValorVariant()));
    // A Null answer alone could also come from an entry that holds Null, so the key list must be
    // empty too.
    EXPECT_TRUE(THelpers::listarChaves(THelpers::getHash(&a)).isEmpty());
}

TEST(ValoresAuxiliares, KeysOfOneIdentityOnlyAreRemoved)
{
    QObject dono;
    const QString hash = THelpers::getHash(&dono);
    THelpers::setValor(&dono, QStringLiteral("*TabOrderList"), QStringLiteral("a;b"));
    // An empty name is a key like any other, and a control and a value under the same empty name
    // don't overwrite each other: two values and two controls give the 4 counted below.
    THelpers::setControle(&dono, QString(), TControle());
    THelpers::setControle(&dono, QStringLiteral("*TLookupTeste"), TControle());
    THelpers::setValor(&dono, QString(), qint32(1));
    // the identity whose decimal text is a prefix of this one is another object
    EXPECT_EQ(THelpers::listarChaves(hash).size(), 4);
    // Without its last digit an identity such as 12345 becomes 1234. A removal that compared only
    // the start of the key would take all four entries with it.
    THelpers::removerEntradas(hash.left(hash.size() - 1));
    EXPECT_EQ(THelpers::listarChaves(hash).size(), 4);

    THelpers::removerEntradas(hash);
    EXPECT_TRUE(THelpers::listarChaves(hash).isEmpty());
}

TEST(ValoresAuxiliares, GoneWhenTheObjectIsFreed)
{
    auto* objeto = new TItemPedidoTeste(1, QStringLiteral("x"));
    // Taken while the object lives, because the entries are looked up again after the delete, when
    // the pointer can no longer be used.
    const QString hash = THelpers::getHash(objeto);
    H::setValorAuxiliar(objeto, QStringLiteral("a"), qint32(1));
    H::setValorAuxiliar(objeto, QStringLiteral("b"), QStringLiteral("dois"));
    ASSERT_EQ(THelpers::listarChaves(hash).size(), 2);
    delete objeto;
    EXPECT_TRUE(THelpers::listarChaves(hash).isEmpty());

    // a new object, wherever it lands, starts without values
    auto novo = std::make_unique<TItemPedidoTeste>(2, QStringLiteral("y"));
    // The allocator may hand out the address just freed, and keys are made from the address, so an
    // entry left behind would appear here as the new object's own value.
    EXPECT_TRUE(Variantes::isNulo(H::getValorAuxiliar(novo.get(), QStringLiteral("a")).getValorVariant()));
}

TEST(ValoresAuxiliares, ControlEndRemovesValuesAndHandlersAndDropsItsDebounce)
{
    auto* controle = new QObject;
    const QString hash = THelpers::getHash(controle);
    H::setValorAuxiliar(controle, QStringLiteral("x"), qint32(1));
    bool anteriorChamado = false;
    // No control entry was set for this name before, so the change has to create one; getControle
    // finds it by the hash further down.
    THelpers::alterarControle(controle, QString(), [&](TControle& c) {
        c.onChange = [&](QObject*) { anteriorChamado = true; };
    });
    // This copy is kept across the delete below, so the binding can be examined after the control
    // and its entries are gone.
    const std::shared_ptr<TDados> dados = THelpers::getDados(controle);
    dados->nomeComponenteLista = QStringLiteral("lst");
    EXPECT_EQ(THelpers::getDados(controle), dados);  // made once
    {
        const auto registro = THelpers::getControle(hash);
        ASSERT_TRUE(registro.has_value());
        registro->onChange(nullptr);
        EXPECT_TRUE(anteriorChamado);
    }

    bool executou = false;
    // The control is deleted before control returns to the event loop, so the step is still
    // pending when its control ends.
    TObjectHelper::debounce(controle, [&] { executou = true; }, 1);
    delete controle;
    // Gives the timers their chance to fire. Without this wait executou would be false simply
    // because no event had been handled yet.
    ASSERT_TRUE(Espera::aguardarTemporizadores(1));

    EXPECT_FALSE(executou);  // no tick into the destroyed control
    EXPECT_TRUE(THelpers::listarChaves(hash).isEmpty());
    EXPECT_FALSE(THelpers::getControle(hash).has_value());
    // the binding made by the registry lives on while someone holds it, and goes with the last holder
    EXPECT_EQ(dados->nomeComponenteLista, QStringLiteral("lst"));
    EXPECT_EQ(dados.use_count(), 1);
}

TEST(ValoresAuxiliares, RegistryNeverFreesWhatItWasHanded)
{
    TValorVigiado::destruidos = 0;
    // The test stays the owner and keeps the value alive through all the checks, so a count above
    // 0 could only come from the registry. Its entry leaves the registry in two ways here: by
    // replacement and by finalizar.
    auto valor = std::make_unique<TValorVigiado>();
    {
        TItemPedidoTeste dono(1, QStringLiteral("x"));
        H::setValorAuxiliar(&dono, QStringLiteral("objeto"), valor.get());
        EXPECT_EQ(H::getValorAuxiliar(&dono, QStringLiteral("objeto")).asObject(), valor.get());
        H::setValorAuxiliar(&dono, QStringLiteral("objeto"), qint32(2));  // replaced
    }
    QObject outroDono;
    H::setValorAuxiliar(&outroDono, QStringLiteral("objeto"), valor.get());
    THelpers::finalizar();
    EXPECT_EQ(TValorVigiado::destruidos, 0);
    EXPECT_TRUE(Variantes::isNulo(H::getValorAuxiliar(&outroDono, QStringLiteral("objeto")).getValorVariant()));
    // Starts the registry again for the tests that run later in the same process.
    THelpers::inicializar();
}

TEST(ValoresAuxiliares, ProgramEndEmptiesTheRegistry)
{
    Unidades::limpar();
    THelpers::registrarUnidade();
    Unidades::inicializar();
    QObject dono;
    H::setValorAuxiliar(&dono, QStringLiteral("x"), qint32(1));
    // The owner is still alive at this point, so it is the end of the unit, and not that of the
    // object, that removes the entry.
    Unidades::finalizar();
    EXPECT_TRUE(THelpers::listarChaves(THelpers::getHash(&dono)).isEmpty());
    Unidades::limpar();
}

TEST(ValoresAuxiliares, ObjectEndedOnAnotherThreadNeedsNoMainThread)
{
    // the main thread is blocked in join: the end of a control with entries on a
    // worker must not wait for it
    QString hashControle;
    QString hashObjeto;
    // If the end of either object waited for the main thread, join would never return. The hashes
    // are written by the worker and read after join, so they need no lock.
    std::thread trabalhador([&] {
        QObject controle;
        hashControle = THelpers::getHash(&controle);
        H::setValorAuxiliar(&controle, QStringLiteral("x"), qint32(1));
        THelpers::getDados(&controle);
        // Locals end in reverse order, so this object goes first and the control after it, both on
        // the worker.
        TItemPedidoTeste objeto(1, QStringLiteral("x"));
        hashObjeto = THelpers::getHash(&objeto);
        H::setValorAuxiliar(&objeto, QStringLiteral("x"), qint32(1));
    });
    trabalhador.join();
    EXPECT_TRUE(THelpers::listarChaves(hashControle).isEmpty());
    EXPECT_TRUE(THelpers::listarChaves(hashObjeto).isEmpty());
}

TEST(ValoresAuxiliares, LockIsFreeWhileAHandedOverStepRuns)
{
    // a worker that holds nothing of the registry while the main thread runs its step
    TItemPedidoTeste objeto(1, QStringLiteral("x"));
    std::atomic<bool> pronto{false};
    std::thread trabalhador([&] {
        H::setValorAuxiliar(&objeto, QStringLiteral("antes"), qint32(1));
        // The step writes to the registry itself. With the lock held across the hand-over, the
        // main thread would wait for the lock and the worker for the step, and neither would go
        // on.
        TObjectHelper::executarMetodoSincronizado(
            [&] { H::setValorAuxiliar(&objeto, QStringLiteral("principal"), qint32(2)); });
        pronto = true;
    });
    // The main thread has to run the handed-over step while it waits. Calling join first would
    // block both threads, since the worker cannot finish before its step has run.
    EXPECT_TRUE(Espera::aguardarAte([&] { return pronto.load(); }));
    trabalhador.join();
    ASSERT_TRUE(pronto);
    EXPECT_EQ(H::getValorAuxiliar(&objeto, QStringLiteral("principal")).AsType<qint32>(), 2);
}

TEST(ValoresAuxiliares, EightThreadsWriteAndReadTheirOwnValues)
{
    constexpr int THREADS = 8;
    constexpr int VOLTAS = 400;
    TItemPedidoTeste compartilhado(0, QStringLiteral("todos"));
    std::atomic<int> erros{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            const QString meu = QStringLiteral("thread%1").arg(t);
            for (int i = 0; i < VOLTAS; ++i) {
                // A new object in each round makes the removal of ended objects' entries run
                // against the writes of the other threads.
                TItemPedidoTeste proprio(i, meu);
                H::setValorAuxiliar(&proprio, QStringLiteral("v"), qint32(i));
                // Rounds stay below 400, so each thread writes in a range of its own: thread 3 in
                // round 25 writes 300025. A value that strayed from another thread would be
                // noticed.
                H::setValorAuxiliar(&compartilhado, meu, qint32(t * 100000 + i));
                if (H::getValorAuxiliar(&proprio, QStringLiteral("v")).AsType<qint32>() != i
                    || H::getValorAuxiliar(&compartilhado, meu).AsType<qint32>() != t * 100000 + i) {
                    ++erros;
                }
                if (i % 7 == 0) {
                    H::removerValorAuxiliar(&compartilhado, meu);
                }
            }
            // The last round, 399, is a multiple of 7 and so ends with the value removed. This
            // write leaves one entry per thread, which gives the 8 keys counted at the end.
            H::setValorAuxiliar(&compartilhado, meu, qint32(t));
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(erros, 0);
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(H::getValorAuxiliar(&compartilhado, QStringLiteral("thread%1").arg(t)).AsType<qint32>(), t);
    }
    // every thread's own objects took their values with them
    EXPECT_EQ(THelpers::listarChaves(THelpers::getHash(&compartilhado)).size(), THREADS);
}

int main(int argc, char** argv)
{
    // Timers and steps handed to the main thread need an application object, so it exists before
    // the first test and outlives the last.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
