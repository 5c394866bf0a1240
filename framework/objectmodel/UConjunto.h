#pragma once

#include <initializer_list>

#include <QString>
#include <QStringList>

#include "URtti.h"

// Sets of a registered enumeration ("set of TDia"), described in the registry
// like any other type so that the conversions find them by name. A set holds the
// bit of each ordinal (ordinal 0 is bit 0), so an enumeration of a set has at
// most 64 values.
//
//     enum class TDia { dSeg, dTer, dQua };
//     KESTRO_ENUMERACAO(TDia)
//     using TDias = TConjunto<TDia>;
//     KESTRO_CONJUNTO(TDia)
//
// and in the source, after the enumeration's description:
//
//     KESTRO_DESCREVER_CONJUNTO(TDia, "UAgenda.TDias")

class TTipoConjunto : public TTipo {
public:
    TTipoConjunto(QString nomeQualificado, const TEnumeracao& base);
    // The enumeration whose values the set holds.
    const TEnumeracao& getBase() const { return fBase; }
    // The names of the values in the set, from the lowest ordinal to the highest.
    QStringList getNomes(quint64 bits) const;

private:
    const TEnumeracao& fBase;
};

template <class E>
class TConjunto {
public:
    constexpr TConjunto() = default;
    TConjunto(std::initializer_list<E> valores)
    {
        for (E v : valores) {
            incluir(v);
        }
    }
    static TConjunto deBits(quint64 bits)
    {
        TConjunto c;
        c.fBits = bits;
        return c;
    }

    void incluir(E valor) { fBits |= bit(valor); }
    void excluir(E valor) { fBits &= ~bit(valor); }
    bool contem(E valor) const { return (fBits & bit(valor)) != 0; }
    bool isVazio() const { return fBits == 0; }
    quint64 getBits() const { return fBits; }
    friend bool operator==(TConjunto a, TConjunto b) { return a.fBits == b.fBits; }

private:
    static quint64 bit(E valor) { return quint64(1) << quint64(valor); }
    quint64 fBits = 0;
};

template <class E>
struct DescritorConjunto {};  // KESTRO_CONJUNTO specialises it

template <class E>
struct TraitTipo<TConjunto<E>, void> {
    static const TTipo* tipo() { return &DescritorConjunto<E>::tipo(); }
    static TValor::Dados guardar(const TConjunto<E>& v) { return qint64(v.getBits()); }
    static TConjunto<E> ler(const TValor& v) { return TConjunto<E>::deBits(quint64(v.getInt64())); }
};

namespace Rtti::detalhe {
TTipoConjunto* novoConjunto(const QString& nomeQualificado, const TEnumeracao& base);
}

// In the header, at global scope, after the enumeration's KESTRO_ENUMERACAO.
#define KESTRO_CONJUNTO(Enum)                   \
    template <>                                 \
    struct DescritorConjunto<Enum> {            \
        static const TTipoConjunto& tipo();     \
    };

#define KESTRO_DESCREVER_CONJUNTO(Enum, nomeQualificado)                                                      \
    const TTipoConjunto& DescritorConjunto<Enum>::tipo()                                                      \
    {                                                                                                         \
        static const TTipoConjunto* const c =                                                                 \
            Rtti::detalhe::novoConjunto(QStringLiteral(nomeQualificado), DescritorEnumeracao<Enum>::tipo());  \
        return *c;                                                                                            \
    }                                                                                                         \
    namespace {                                                                                               \
    const bool KESTRO_CONCATENAR(kestroRegistro, __LINE__) = Rtti::registrar(DescritorConjunto<Enum>::tipo()); \
    }
