/*
 * Describes a set type over an enumeration and turns its bits into value names: bits 5 (binary
 * 101) give the names of ordinals 0 and 2.
 */
#include "UConjunto.h"

TTipoConjunto::TTipoConjunto(QString nomeQualificado, const TEnumeracao& base)
    : TTipo(std::move(nomeQualificado), TTipoKind::Conjunto), fBase(base)
{}

QStringList TTipoConjunto::getNomes(quint64 bits) const
{
    QStringList nomes;
    for (int ordinal = 0; ordinal < fBase.getQuantidade() && ordinal < 64; ++ordinal) {
        if (bits & (quint64(1) << ordinal)) {
            nomes << fBase.getNome(ordinal);
        }
    }
    return nomes;
}

TTipoConjunto* Rtti::detalhe::novoConjunto(const QString& nomeQualificado, const TEnumeracao& base)
{
    // Checked before the type is made, since a quint64 has no bit for ordinal 64.
    if (base.getQuantidade() > 64) {
        qFatal("The enumeration of the set %s has more than 64 values", qUtf8Printable(nomeQualificado));
    }
    return new TTipoConjunto(nomeQualificado, base);
}
