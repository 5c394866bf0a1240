#pragma once

#include <QString>
#include <QVariant>

class QObject;

// Reads and writes a control's property by a dotted path such as
// "AutoLabel.Caption": every step but the last names a property that holds a
// sub-object. An unknown step raises EAtributoNaoEncontrado.
namespace Propriedades {

QVariant ler(const QObject* objeto, const QString& caminho);
// True when every step of the path exists (the forms set a property only where the control has it).
bool existe(const QObject* objeto, const QString& caminho);
void escrever(QObject* objeto, const QString& caminho, const QVariant& valor);

}  // namespace Propriedades
