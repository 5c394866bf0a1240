#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "UExcecoes.h"
#include "UVisualizacoes.h"

class QWidget;
class TClasse;

// The window classes that the lookup by name may create. Windows are widgets, not
// object-model classes, so each window class that stands in for a family's generic
// window or for one entity's own window registers a creator here under its qualified
// name, once at program start (before the first controller opens a window):
//
//     // the family's window for every class without one of its own
//     RegistroVisualizacoes::registrar<TVisualizacaoGridObjeto>(
//         QStringLiteral("UVisualizacaoGridObjeto.TVisualizacaoGridObjeto"));
//     // the registration window of TPedido (unit UPedido) only
//     RegistroVisualizacoes::registrar<TVisualizacaoCadastroPedido>(
//         QStringLiteral("UVisualizacaoCadastroPedido.TVisualizacaoCadastroPedido"));
//
// The class is constructed with the window's owner (none: a top-level window). When a
// controller opens the window of its run-time entity class, the names of the naming
// rule (BuscaClasses, family words "VisualizacaoGrid", "VisualizacaoCadastro" and
// "VisualizacaoRelatorio") are tried in order: the entity's own window, then the
// family's "U<Palavra>Objeto.T<Palavra>Objeto". The registry then finishes the window
// as its family wants it: the name it was made under becomes its class name (so a
// designed subclass needs no Q_OBJECT to be told from the generic window it derives
// from), a registration window gets the configuration of its class,
// list and registration windows the colour scheme of their grids; a creator only
// constructs. Registering a name again replaces its creator. Main thread only.
namespace RegistroVisualizacoes {

using TCriador = std::function<IVisualizacao*(QWidget* owner)>;

void registrar(const QString& nomeQualificado, TCriador criador);
template <class Janela>
void registrar(const QString& nomeQualificado)
{
    registrar(nomeQualificado, [](QWidget* owner) -> IVisualizacao* { return new Janela(owner); });
}
void remover(const QString& nomeQualificado);
bool isRegistrada(const QString& nomeQualificado);

// The first name of the naming rule that is registered for the family and the entity
// class (a list's element class); empty when none is.
QString getNomeInstancia(const QString& palavraBase, const TClasse* classeEntidade);

// The window of the family for the entity class, finished for its family; none when
// no candidate is registered. The caller owns it.
IVisualizacao* criar(const QString& palavraBase, const TClasse* classeEntidade, QWidget* owner = nullptr);

// The same, as the family's view interface I; a window of another family is freed and
// raises.
template <class I>
I* criar(const QString& palavraBase, const TClasse* classeEntidade, QWidget* owner = nullptr)
{
    IVisualizacao* visualizacao = criar(palavraBase, classeEntidade, owner);
    if (!visualizacao) {
        return nullptr;
    }
    if (auto* r = dynamic_cast<I*>(visualizacao)) {
        return r;
    }
    delete visualizacao;
    throw EObjetoIncompativel(QStringLiteral("Visualização incompatível com o controlador: ") +
                              getNomeInstancia(palavraBase, classeEntidade));
}

}  // namespace RegistroVisualizacoes
