/*
 * Walks a dotted path through Qt's meta-object system, one property per step. ler() and escrever()
 * split the path, let dono() follow the sub-objects up to the last step's holder, then act on that
 * last property; an unknown step throws there. existe() walks on its own, so that a missing step
 * answers false instead of throwing.
 */
#include "mcPropriedades.h"

#include <QMetaProperty>
#include <QObject>
#include <QStringList>

#include "UExcecoes.h"

namespace {

QMetaProperty propriedade(const QObject* objeto, const QString& nome, const QString& caminho)
{
    const QMetaObject* meta = objeto->metaObject();
    const int indice = meta->indexOfProperty(nome.toUtf8().constData());
    if (indice < 0) {
        throw EAtributoNaoEncontrado(QStringLiteral("Propriedade \"%1\" não encontrada em %2 (caminho \"%3\").")
                                         .arg(nome, QString::fromLatin1(meta->className()), caminho));
    }
    return meta->property(indice);
}

// The object that holds the last step of the path.
QObject* dono(const QObject* objeto, const QStringList& partes, const QString& caminho)
{
    auto* atual = const_cast<QObject*>(objeto);
    // Stops before the last step: for "AutoLabel.Caption" only AutoLabel is read, and a path of a
    // single step returns the starting object itself.
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
        const QVariant valor = propriedade(atual, partes.at(i), caminho).read(atual);
        QObject* proximo = valor.value<QObject*>();
        if (!proximo) {
            throw EAtributoNaoEncontrado(
                QStringLiteral("Propriedade \"%1\" não contém um objeto (caminho \"%2\").").arg(partes.at(i), caminho));
        }
        atual = proximo;
    }
    return atual;
}

}  // namespace

namespace Propriedades {

QVariant ler(const QObject* objeto, const QString& caminho)
{
    const QStringList partes = caminho.split(QLatin1Char('.'));
    const QObject* alvo = dono(objeto, partes, caminho);
    return propriedade(alvo, partes.last(), caminho).read(alvo);
}

bool existe(const QObject* objeto, const QString& caminho)
{
    const QStringList partes = caminho.split(QLatin1Char('.'));
    const QObject* atual = objeto;
    // A step that holds no object makes atual null, which ends the loop and gives false; the last
    // property is looked up but not read.
    for (qsizetype i = 0; atual && i < partes.size(); ++i) {
        const int indice = atual->metaObject()->indexOfProperty(partes.at(i).toUtf8().constData());
        if (indice < 0) {
            return false;
        }
        if (i + 1 < partes.size()) {
            atual = atual->metaObject()->property(indice).read(atual).value<QObject*>();
        }
    }
    return atual != nullptr;
}

void escrever(QObject* objeto, const QString& caminho, const QVariant& valor)
{
    const QStringList partes = caminho.split(QLatin1Char('.'));
    QObject* alvo = dono(objeto, partes, caminho);
    const QMetaProperty p = propriedade(alvo, partes.last(), caminho);
    // write() answers false when the value cannot be converted to the property's type, so a bad
    // value raises the same exception as a read-only property.
    if (!p.isWritable() || !p.write(alvo, valor)) {
        throw EAtributoNaoEncontrado(
            QStringLiteral("Propriedade \"%1\" não aceita o valor informado (caminho \"%2\").").arg(partes.last(), caminho));
    }
}

}  // namespace Propriedades
