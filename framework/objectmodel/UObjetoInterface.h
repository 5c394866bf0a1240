#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include <QReadWriteLock>
#include <QRecursiveMutex>

// Reference-counted bases with a fixed set-up and tear-down protocol.
//
// Subclasses put their set-up in `inicializar` and their tear-down in `finalizar`,
// never in C++ constructors and destructors (those stay trivial). Objects are made
// by `criar<T>(args...)`: the most-derived `inicializar` runs first, then the
// named constructor `Create(args...)` when T has one, so every constructor finds
// its fields ready. However the object is freed (the last TRef let go, `liberar`,
// or delete through a base pointer) the most-derived `finalizar` runs exactly once,
// before any destructor body.

// The base interface: every interface of the framework derives from it virtually.
class IInterface {
public:
    virtual std::int32_t _AddRef() = 0;
    virtual std::int32_t _Release() = 0;

protected:
    virtual ~IInterface() = default;
};

// Answer of queryInterface for an interface the object does not implement.
inline constexpr std::int32_t E_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);
inline constexpr std::int32_t S_OK = 0;

// An owning reference to an object counted through IInterface.
template <typename T>
class TRef {
public:
    TRef() = default;
    TRef(std::nullptr_t) {}
    explicit TRef(T* p) : fPtr(p) { adicionar(); }
    TRef(const TRef& o) : fPtr(o.fPtr) { adicionar(); }
    TRef(TRef&& o) noexcept : fPtr(std::exchange(o.fPtr, nullptr)) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TRef(const TRef<U>& o) : fPtr(o.get()) { adicionar(); }
    ~TRef() { soltar(); }

    TRef& operator=(TRef o) noexcept
    {
        std::swap(fPtr, o.fPtr);
        return *this;
    }

    T* get() const { return fPtr; }
    T* operator->() const { return fPtr; }
    T& operator*() const { return *fPtr; }
    explicit operator bool() const { return fPtr != nullptr; }
    void reset() { TRef().swap(*this); }
    void swap(TRef& o) noexcept { std::swap(fPtr, o.fPtr); }

    friend bool operator==(const TRef& a, const TRef& b) { return a.fPtr == b.fPtr; }
    friend bool operator==(const TRef& a, std::nullptr_t) { return a.fPtr == nullptr; }

private:
    void adicionar()
    {
        if (fPtr) {
            fPtr->_AddRef();
        }
    }
    void soltar()
    {
        if (fPtr) {
            std::exchange(fPtr, nullptr)->_Release();
        }
    }

    T* fPtr = nullptr;
};

namespace detalhe {

struct TFabrica;

// Shared by both bases: the count, the destroying mark and the protocol hooks.
class TBaseContada : public virtual IInterface {
public:
    std::int32_t _AddRef() override;
    std::int32_t _Release() override;
    std::int32_t contagemReferencias() const { return fRefCount.load() & ~MARCA_DESTRUICAO; }

    // The interface I of this object (with a reference), or none.
    template <typename I>
    TRef<I> queryInterface()
    {
        return TRef<I>(dynamic_cast<I*>(this));
    }
    // S_OK and `saida` set when the object implements I, else E_NOINTERFACE
    // with `saida` cleared and the count unchanged.
    template <typename I>
    std::int32_t QueryInterface(TRef<I>& saida)
    {
        saida = queryInterface<I>();
        return saida ? S_OK : E_NOINTERFACE;
    }

    // Frees an object used through object references only (its owner's free).
    virtual void liberar();

protected:
    TBaseContada() = default;
    ~TBaseContada() override = default;
    TBaseContada(const TBaseContada&) = delete;
    TBaseContada& operator=(const TBaseContada&) = delete;

    // Set-up and tear-down of an instance; overrides call the inherited one.
    virtual void inicializar() {}
    virtual void finalizar() {}

    // Bit 31 of the count: the object is being destroyed.
    static constexpr std::int32_t MARCA_DESTRUICAO = std::int32_t(0x80000000u);

private:
    template <typename T>
    friend class TCriado;
    friend struct TFabrica;

    void __MarkDestroying();
    void executarInicializar() { inicializar(); }
    // Runs finalizar the first time only.
    void executarFinalizar();

    std::atomic<std::int32_t> fRefCount{0};
    std::atomic<bool> fFinalizado{false};
};

}  // namespace detalhe

// Plain shared objects (data-access objects, the SQL builder, the manifest engine).
// Its two locks are for the subclasses: this class never takes them itself.
class TObjetoInterface : public detalhe::TBaseContada {
public:
    // Freeing an object that interface references still hold is an error (EErro).
    void liberar() override;

protected:
    TObjetoInterface() = default;
    ~TObjetoInterface() override = default;

    // Creates sincronizadorConcorrente, then sincronizador.
    void inicializar() override;
    // Frees sincronizador, then sincronizadorConcorrente.
    void finalizar() override;

    std::unique_ptr<QRecursiveMutex> sincronizador;
    std::unique_ptr<QReadWriteLock> sincronizadorConcorrente;
};

// Persistent-capable shared objects (the per-entity services).
class TPersistentInterface : public detalhe::TBaseContada {
protected:
    TPersistentInterface() = default;
    ~TPersistentInterface() override = default;
};

namespace detalhe {

// What criarObjeto needs of the base's internals.
struct TFabrica {
    static void adicionarProvisoria(TBaseContada& o) { o.fRefCount.fetch_add(1); }
    static void soltarProvisoria(TBaseContada& o) { o.fRefCount.fetch_sub(1); }
    static void inicializar(TBaseContada& o) { o.executarInicializar(); }
};

// The most-derived class of every object made by criar: its destructor body runs
// first of all, so finalizar still sees the whole object.
template <typename T>
class TCriado final : public T {
public:
    TCriado() : T() {}
    ~TCriado() override { this->executarFinalizar(); }
};

}  // namespace detalhe

// Makes a T: inicializar (most-derived) first, then T::Create(args...) when T has
// one. A failure in either frees the object (finalizar included) and passes on.
// The object starts without references; its owner frees it with liberar().
template <typename T, typename... A>
T* criarObjeto(A&&... args)
{
    static_assert(std::is_base_of_v<detalhe::TBaseContada, T>, "criar makes interfaced objects only");
    static_assert(!std::is_final_v<T>, "an interfaced class cannot be final");
    auto* objeto = new detalhe::TCriado<T>();
    // A provisional reference while set-up runs: a reference taken and dropped by
    // inicializar or Create does not free the object under construction.
    detalhe::TFabrica::adicionarProvisoria(*objeto);
    try {
        detalhe::TFabrica::inicializar(*objeto);
        if constexpr (sizeof...(A) > 0) {
            objeto->Create(std::forward<A>(args)...);
        } else if constexpr (requires(T& t) { t.Create(); }) {
            objeto->Create();
        }
    } catch (...) {
        delete objeto;
        throw;
    }
    detalhe::TFabrica::soltarProvisoria(*objeto);
    return objeto;
}

// criarObjeto, held by a reference: the object lives while references to it exist.
template <typename T, typename... A>
TRef<T> criar(A&&... args)
{
    return TRef<T>(criarObjeto<T>(std::forward<A>(args)...));
}
