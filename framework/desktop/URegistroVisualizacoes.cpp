/*
 * Keeps window creators in one map keyed by qualified name. Making a window takes the first
 * candidate name that is registered, runs its creator and then finishes the result according to
 * its type and family.
 */
#include "URegistroVisualizacoes.h"

#include <map>
#include <memory>

#include "UBuscaClasses.h"
#include "UConfiguracaoVisualizacao.h"
#include "UHelpersFormulario.h"
#include "UVisualizacao.h"

namespace {

// Built on first use, so a registration made during another unit's static initialisation still
// finds the map constructed.
std::map<QString, RegistroVisualizacoes::TCriador>& criadores()
{
    static std::map<QString, RegistroVisualizacoes::TCriador> mapa;
    return mapa;
}

// What a family asks of a window once it exists.
void concluir(const QString& palavraBase, const QString& nome, IVisualizacao* visualizacao,
              const TClasse* classeEntidade)
{
    if (auto* formulario = dynamic_cast<TVisualizacaoFormulario*>(visualizacao)) {
        // the name it was made under is its class name, whatever meta-object it has
        formulario->setNomeQualificado(nome);
    }
    if (auto* cadastro = dynamic_cast<TVisualizacaoCadastro<TObject>*>(visualizacao)) {
        cadastro->setConfiguracao(TConfiguracaoCadastro::newInstancia(classeEntidade));
    }
    if (palavraBase != QLatin1String("VisualizacaoRelatorio")) {
        // The view interface is cast across to the widget side of the same object; a view that is
        // no widget is left alone.
        if (auto* form = dynamic_cast<QWidget*>(visualizacao)) {
            TFormHelper::ajustarCorGrids(form);
        }
    }
}

}  // namespace

namespace RegistroVisualizacoes {

void registrar(const QString& nomeQualificado, TCriador criador)
{
    // Calling an empty std::function throws, so an empty creator unregisters the name instead and
    // each stored entry stays callable.
    if (!criador) {
        remover(nomeQualificado);
        return;
    }
    criadores()[nomeQualificado] = std::move(criador);
}

void remover(const QString& nomeQualificado)
{
    criadores().erase(nomeQualificado);
}

bool isRegistrada(const QString& nomeQualificado)
{
    return criadores().count(nomeQualificado) > 0;
}

QString getNomeInstancia(const QString& palavraBase, const TClasse* classeEntidade)
{
    for (const QString& nome : BuscaClasses::listarCandidatos(palavraBase, classeEntidade)) {
        if (isRegistrada(nome)) {
            return nome;
        }
    }
    return {};
}

IVisualizacao* criar(const QString& palavraBase, const TClasse* classeEntidade, QWidget* owner)
{
    const QString nome = getNomeInstancia(palavraBase, classeEntidade);
    if (nome.isEmpty()) {
        return nullptr;
    }
    // The name was just found registered, so at() finds it. The unique_ptr frees the window if
    // finishing it throws, and release() then passes ownership to the caller; a null from the
    // creator is returned unfinished.
    std::unique_ptr<IVisualizacao> visualizacao(criadores().at(nome)(owner));
    if (visualizacao) {
        concluir(palavraBase, nome, visualizacao.get(), classeEntidade);
    }
    return visualizacao.release();
}

}  // namespace RegistroVisualizacoes
