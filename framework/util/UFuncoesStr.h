#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Masks of Brazilian registration numbers, version widening and the small text
// helpers the connector uses everywhere. Stateless; safe on any thread.

enum class TFormatoStr { tfsNenhum, tfsCNPJ, tfsCPF, tfsCEP, tfsCNAE, tfsPIS, tfsProtocoloSuporte, tfsCAEPF };

// The text cut into the format's groups ("00111222000133" -> "00.111.222/0001-33").
// A text of any other length than the format's, and tfsNenhum, come back unchanged.
QString FormataStr(const QString& Str, TFormatoStr Formato);

// Each dotted part as four characters ("3.9.8.220" -> "0003000900080220"), so that
// versions with the same number of parts compare as texts.
QString PadronizaVersao(const QString& Versao);

// Only the characters 0 to 9, in order.
QString SomenteNumeros(const QString& texto);

// The text without every character that occurs in Masc.
QString RemoveCaracter(const QString& Str, const QString& Masc);

// A setting's text as the most fitting value: null for an empty text, else the
// first that fits of a 32-bit integer, an amount with decimal comma (double),
// a date "dd/mm/yyyy", a Boolean ("True"/"False"), or the text itself.
QVariant StrToVar(const QString& texto);

// Replaces, in order, every aStringSubstituidos[i] by aStringSubstitutos[i].
// A value holding a later placeholder is replaced again by that later step.
// Raises EErro when fewer values than placeholders are given.
QString stringReplaceGroup(const QString& aTexto, const QStringList& aStringSubstituidos,
                           const QStringList& aStringSubstitutos, bool isIgnoreCase);
