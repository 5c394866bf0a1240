#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QChar>
#include <QString>
#include <QStringList>
#include <Qt>

#include "URtti.h"
#include "UValorImplicito.h"

class QObject;
class TAtributo;

// The binding of a component the form builder made to the model.
class TDados {
public:
    const TClasse* classe = nullptr;
    const TAtributo* atributo = nullptr;
    const TClasse* classeCondicional = nullptr;
    const TAtributo* AtributoCondicional = nullptr;
    QString nomeComponenteLista;
    QString nomeBotaoPesquisa;

    // Two bindings are equal when they show the same thing: the same class and attribute, and the
    // same conditional class and attribute. The names of the served list and of the search button
    // wire a control to its neighbours; they are not what it shows.
    bool operator==(const TDados& outro) const
    {
        return classe == outro.classe && atributo == outro.atributo && classeCondicional == outro.classeCondicional &&
               AtributoCondicional == outro.AtributoCondicional;
    }
};

// A control's record of the event handlers it had before the form and control
// operations replaced them (so that the replacing handlers can still call them),
// the additional procedures those handlers run, and its TDados binding.
struct TControle {
    using TNotifyEvent = std::function<void(QObject* sender)>;
    using TKeyPressEvent = std::function<void(QObject* sender, QChar& key)>;
    using TKeyEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;

    TNotifyEvent onChange;
    TNotifyEvent onCloseUp;
    TNotifyEvent onDestroy;
    TKeyPressEvent onKeyPress;
    TKeyPressEvent onKeyPressAdicional;
    TKeyEvent onKeyDown;
    TKeyEvent onKeyDownAdicional;
    TNotifyEvent onClick;
    TNotifyEvent onClickAdicional;
    // Made and owned by the registry (THelpers::getDados); a copy of the record
    // shares it, so a binding read by one thread stays valid while another
    // destroys the control.
    std::shared_ptr<TDados> dados;

    void inicializar() { *this = TControle(); }
};

// The process-wide registry of auxiliary values and replaced handlers. Every key
// begins with the decimal identity ("hash") of the object it belongs to, alone or
// followed by "*" and a suffix:
//   values:   hash*Auxiliar*<identifier>, hash*TabOrderList,
//             gridHash*mapaReferencia*datasetHash, gridHash*mapaReferenciaCampos*datasetHash
//   controls: hash (the control's TControle), hash*<class name> (a lookup's handlers)
// An owner's entries go with it: when a registered object or a QObject that has
// entries is destroyed, its pending debounce is dropped first and then every key
// of its identity is removed, so a new object at the same address starts clean.
// The registry frees only what it made (the TDados bindings); objects held by
// values were only handed to it and are never freed here.
// Every operation takes the one lock (getSemaforo) and calls nothing outside
// while holding it; whoever takes the lock itself must not hand work to the main
// thread or wait for another thread while holding it.
class THelpers {
public:
    // The registry exists from first use; these exist for the start-up and the
    // utilities' shutdown. finalizar empties both maps.
    static void inicializar();
    static void finalizar();
    // Puts finalizar in the program's tear-down (Unidades, slot RegistroAuxiliares).
    static void registrarUnidade();

    // The registry's lock (re-entrant).
    static std::recursive_mutex& getSemaforo();

    // The decimal identity of an object (its address as the most-derived object).
    static QString getHash(const TObject* objeto);
    static QString getHash(const QObject* objeto);

    // Auxiliary values. The owner's entries are removed when it is destroyed.
    static void setValor(const TObject* dono, const QString& sufixo, const TValorImplicito& valor);
    static void setValor(const QObject* dono, const QString& sufixo, const TValorImplicito& valor);
    static std::optional<TValorImplicito> getValor(const QString& chave);
    static bool removerValor(const QString& chave);

    // Control records (key: hash + sufixo; sufixo empty for the control's own).
    static void setControle(const QObject* dono, const QString& sufixo, const TControle& controle);
    static std::optional<TControle> getControle(const QString& chave);
    // Changes the record under the lock, creating it empty when missing. `alterar`
    // only assigns fields: it must call nothing that could take the lock again from
    // another thread or wait.
    static void alterarControle(const QObject* dono, const QString& sufixo,
                                const std::function<void(TControle&)>& alterar);
    static bool removerControle(const QString& chave);
    // The control's binding, made by the registry on first request.
    static std::shared_ptr<TDados> getDados(const QObject* dono);
    // The control's binding when it has one; none for a control never bound (nothing is made).
    static std::shared_ptr<TDados> lerDados(const QObject* dono);

    // Every entry (both maps) of one identity: the key equal to it or beginning with it and "*".
    static void removerEntradas(const QString& hash);
    static QStringList listarChaves(const QString& hash);

private:
    static void aoDestruirObjeto(const TObject* objeto);
    static void observar(const QObject* dono);
};
