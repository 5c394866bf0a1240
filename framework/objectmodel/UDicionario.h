#pragma once

#include <map>
#include <utility>
#include <vector>

#include <QString>

#include "URtti.h"

// What every generic map answers whatever its key and value types, so that the
// collection operations (UColecoes.h) reach any map as typed values.
class TMapaGenerico : public TObject {
public:
    virtual const TTipo* getTipoChave() const = 0;
    virtual const TTipo* getTipoValor() const = 0;
    virtual int quantidade() const = 0;
    // The keys and the values, in key order.
    virtual std::vector<TValor> getChaves() const = 0;
    virtual std::vector<TValor> getValores() const = 0;
    // Adds the pair or replaces the value of an existing key, each cast to the
    // map's types (EConversaoInvalida when it cannot be).
    virtual void adicionarItem(const TValor& chave, const TValor& valor) = 0;
    virtual void limpar() = 0;
};

// Generic map of the framework ("TDictionary<K,V>"), kept in key order. Does not
// own its keys or values. Its class is registered the first time it is used.
template <class K, class V>
class TDictionary : public TMapaGenerico {
public:
    static const TClasse& classeEstatica();
    const TClasse& getClasse() const override { return classeEstatica(); }

    // Adds the pair or replaces the value of an existing key.
    void adicionar(const K& chave, const V& valor) { fItens.insert_or_assign(chave, valor); }
    bool contem(const K& chave) const { return fItens.find(chave) != fItens.end(); }
    // The value of the key; V's default when absent.
    V valor(const K& chave) const
    {
        const auto it = fItens.find(chave);
        return it == fItens.end() ? V{} : it->second;
    }
    bool remover(const K& chave) { return fItens.erase(chave) > 0; }
    int count() const { return int(fItens.size()); }
    auto begin() const { return fItens.begin(); }
    auto end() const { return fItens.end(); }

    const TTipo* getTipoChave() const override { return tipoDe<K>(); }
    const TTipo* getTipoValor() const override { return tipoDe<V>(); }
    int quantidade() const override { return count(); }
    std::vector<TValor> getChaves() const override
    {
        std::vector<TValor> r;
        for (const auto& [k, v] : fItens) {
            r.push_back(TValor::de<K>(k));
        }
        return r;
    }
    std::vector<TValor> getValores() const override
    {
        std::vector<TValor> r;
        for (const auto& [k, v] : fItens) {
            r.push_back(TValor::de<V>(v));
        }
        return r;
    }
    void adicionarItem(const TValor& chave, const TValor& valor) override
    {
        adicionar(chave.template como<K>(), valor.template como<V>());
    }
    void limpar() override { fItens.clear(); }

private:
    std::map<K, V> fItens;
};

template <class K, class V>
const TClasse& TDictionary<K, V>::classeEstatica()
{
    static const TClasse* const c = Rtti::detalhe::novaClasseGenerica(
        QStringLiteral("System.Generics.Collections.TDictionary<%1,%2>")
            .arg(tipoDe<K>()->getNomeQualificado(), tipoDe<V>()->getNomeQualificado()),
        typeid(TDictionary<K, V>), [](TObject* o) -> void* { return dynamic_cast<TDictionary<K, V>*>(o); },
        []() -> TObject* { return new TDictionary<K, V>(); });
    return *c;
}
