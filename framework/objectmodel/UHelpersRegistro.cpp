/*
 * Keeps two process-wide maps, one of values and one of control records, under text keys built
 * from the owner's address. A write stores the entry and arranges for the owner's end to be
 * noticed: a TObject through the Rtti destruction hook, a QObject through its destroyed signal.
 * Both ways end in removerEntradas, which takes out whatever carries that address. Lookups hand
 * out copies made under the lock, so callers can use them without it. Control records that are
 * replaced or taken out go to locals that outlive the lock.
 */
#include "UHelpersRegistro.h"

#include <utility>

#include <QHash>
#include <QObject>
#include <QSet>

#include "UHelpers.h"
#include "UUnidades.h"

namespace {

struct TRegistro {
    // Recursive, so that code already holding getSemaforo can still call the operations here.
    std::recursive_mutex secaoCritica;
    QHash<QString, TValorImplicito> mapaObjetos;
    QHash<QString, TControle> mapaControles;
    // QObjects whose destruction already removes their entries
    QSet<const QObject*> observados;
};

// Never destroyed: objects may still end (and look here) while the program's
// statics are being torn down.
TRegistro& registro()
{
    static auto* r = new TRegistro;
    return *r;
}

// The "*" test keeps one address from matching a longer one: hash "123" owns "123" and
// "123*TabOrderList", but not "1234*TabOrderList".
bool pertence(const QString& chave, const QString& hash)
{
    return chave.startsWith(hash)
           && (chave.size() == hash.size() || chave.at(hash.size()) == QLatin1Char('*'));
}

}  // namespace

void THelpers::inicializar()
{
    registro();
}

void THelpers::finalizar()
{
    // Taken out under the lock, released after it: a handler's destruction runs no code of ours under the lock.
    QHash<QString, TValorImplicito> valores;
    QHash<QString, TControle> controles;
    {
        std::lock_guard trava(getSemaforo());
        // observados stays as it is: living objects are still connected, and forgetting them would
        // connect them a second time at their next write.
        valores.swap(registro().mapaObjetos);
        controles.swap(registro().mapaControles);
    }
}

void THelpers::registrarUnidade()
{
    Unidades::registrarFim(Unidades::TFim::RegistroAuxiliares, [] { finalizar(); });
}

std::recursive_mutex& THelpers::getSemaforo()
{
    return registro().secaoCritica;
}

QString THelpers::getHash(const TObject* objeto)
{
    // The TObject part's address: the same in ~TObject as during the object's life.
    return QString::number(quintptr(objeto));
}

QString THelpers::getHash(const QObject* objeto)
{
    return QString::number(quintptr(objeto));
}

void THelpers::setValor(const TObject* dono, const QString& sufixo, const TValorImplicito& valor)
{
    if (!dono) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    // Hooked before the entry exists, and outside the lock, so that no entry is stored for an
    // owner whose end would go unnoticed.
    Rtti::detalhe::observarDestruicao(*dono, &THelpers::aoDestruirObjeto);
    std::lock_guard trava(getSemaforo());
    registro().mapaObjetos.insert(getHash(dono) + sufixo, valor);
}

void THelpers::setValor(const QObject* dono, const QString& sufixo, const TValorImplicito& valor)
{
    if (!dono) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    {
        std::lock_guard trava(getSemaforo());
        registro().mapaObjetos.insert(getHash(dono) + sufixo, valor);
    }
    observar(dono);
}

std::optional<TValorImplicito> THelpers::getValor(const QString& chave)
{
    std::lock_guard trava(getSemaforo());
    const auto& mapa = registro().mapaObjetos;
    const auto it = mapa.constFind(chave);
    if (it == mapa.constEnd()) {
        return std::nullopt;
    }
    // The copy is made while the lock is still held; a later change to the map does not touch it.
    return it.value();
}

bool THelpers::removerValor(const QString& chave)
{
    std::lock_guard trava(getSemaforo());
    return registro().mapaObjetos.remove(chave) > 0;
}

void THelpers::setControle(const QObject* dono, const QString& sufixo, const TControle& controle)
{
    alterarControle(dono, sufixo, [&controle](TControle& c) { c = controle; });
}

std::optional<TControle> THelpers::getControle(const QString& chave)
{
    std::lock_guard trava(getSemaforo());
    const auto& mapa = registro().mapaControles;
    const auto it = mapa.constFind(chave);
    if (it == mapa.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

void THelpers::alterarControle(const QObject* dono, const QString& sufixo,
                               const std::function<void(TControle&)>& alterar)
{
    if (!dono) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    TControle substituido;  // released after the lock
    {
        std::lock_guard trava(getSemaforo());
        TControle& controle = registro().mapaControles[getHash(dono) + sufixo];
        // This copy keeps whatever the old handlers share alive past the lock, even when alterar
        // overwrites them.
        substituido = controle;
        alterar(controle);
    }
    observar(dono);
}

bool THelpers::removerControle(const QString& chave)
{
    // Declared before the lock and so destroyed after it: the handlers moved here are released
    // with the lock already free.
    TControle removido;
    std::lock_guard trava(getSemaforo());
    auto& mapa = registro().mapaControles;
    const auto it = mapa.find(chave);
    if (it == mapa.end()) {
        return false;
    }
    removido = std::move(it.value());
    mapa.erase(it);
    return true;
}

std::shared_ptr<TDados> THelpers::getDados(const QObject* dono)
{
    std::shared_ptr<TDados> dados;
    // Test and creation happen in one locked step, so two threads asking at once get the same
    // binding. The empty suffix makes it the control's own record.
    alterarControle(dono, QString(), [&dados](TControle& c) {
        if (!c.dados) {
            c.dados = std::make_shared<TDados>();
        }
        dados = c.dados;
    });
    return dados;
}

std::shared_ptr<TDados> THelpers::lerDados(const QObject* dono)
{
    if (!dono) {
        return nullptr;
    }
    const std::optional<TControle> registro = getControle(getHash(dono));
    return registro ? registro->dados : nullptr;
}

void THelpers::removerEntradas(const QString& hash)
{
    std::vector<TControle> controles;  // their handlers are released after the lock
    std::vector<TValorImplicito> valores;
    std::lock_guard trava(getSemaforo());
    auto& r = registro();
    // Keys are hashed, so a prefix cannot be looked up: both maps are walked whole and the cost
    // grows with the total number of entries. erase already returns the next position, hence the
    // step forward in the other branch alone.
    for (auto it = r.mapaObjetos.begin(); it != r.mapaObjetos.end();) {
        if (pertence(it.key(), hash)) {
            valores.push_back(std::move(it.value()));
            it = r.mapaObjetos.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = r.mapaControles.begin(); it != r.mapaControles.end();) {
        if (pertence(it.key(), hash)) {
            controles.push_back(std::move(it.value()));
            it = r.mapaControles.erase(it);
        } else {
            ++it;
        }
    }
}

QStringList THelpers::listarChaves(const QString& hash)
{
    QStringList chaves;
    std::lock_guard trava(getSemaforo());
    const auto& r = registro();
    for (auto it = r.mapaObjetos.constBegin(); it != r.mapaObjetos.constEnd(); ++it) {
        if (pertence(it.key(), hash)) {
            chaves << it.key();
        }
    }
    for (auto it = r.mapaControles.constBegin(); it != r.mapaControles.constEnd(); ++it) {
        if (pertence(it.key(), hash)) {
            chaves << it.key();
        }
    }
    // QHash has no stable order, so sorting makes the result repeatable. A key present in both
    // maps is listed twice.
    chaves.sort();
    return chaves;
}

void THelpers::aoDestruirObjeto(const TObject* objeto)
{
    removerEntradas(getHash(objeto));
}

void THelpers::observar(const QObject* dono)
{
    {
        std::lock_guard trava(getSemaforo());
        // Test and insertion share one lock, so an object gets one connection however many entries
        // it receives or threads write.
        if (registro().observados.contains(dono)) {
            return;
        }
        registro().observados.insert(dono);
    }
    // No context object: runs on the destroying thread, while the object is still being destroyed.
    QObject::connect(dono, &QObject::destroyed, [dono](QObject* objeto) {
        // The pending debounce first, so that no tick reaches the object; only on
        // the main thread, where the debounce lives (its own end hook covers the rest).
        if (TObjectHelper::isThreadPrincipal()) {
            TObjectHelper::cancelarDebounce(objeto);
        }
        {
            std::lock_guard trava(getSemaforo());
            // By now dono serves as an address alone. Taking it out lets a new object at the same
            // address be connected in its turn.
            registro().observados.remove(dono);
        }
        removerEntradas(getHash(dono));
    });
}
