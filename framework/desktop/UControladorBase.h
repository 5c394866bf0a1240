#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "UAnalisadorObjeto.h"
#include "UBuscaClasses.h"
#include "UColecoes.h"
#include "UExcecoes.h"
#include "URtti.h"
#include "USessao.h"
#include "UValorImplicito.h"

// A default attribute of a controller: written into every new object, and when
// `filtrar` is set also a restriction of every listing.
struct TAtributoPadrao {
    const TAtributo* atributo = nullptr;
    TValorImplicito valorAtributo;
    bool filtrar = false;
};

// Frees what a controller created: a list with its objects, or one object.
template <class T>
void liberarObjetoControlador(TList<T*>* lista)
{
    for (T* item : *lista) {
        delete item;
    }
    lista->limpar();
    delete lista;
}
inline void liberarObjetoControlador(TObject* objeto)
{
    delete objeto;
}

// What every view controller shares: the run-time entity class it handles, the object
// (or list) it shows, owned or borrowed, the view, owned or borrowed, and the default
// attributes. Controllers hold no widget; a window is reached only through its view
// interface V. Main thread only.
// An entity-specific controller found by name (BuscaClasses) is a registered class
// derived from the generic one, made blank and then given its class and context.
template <class C>
std::unique_ptr<C> novoControladorPorNome(const QString& palavraBase, const TClasse* classe, TSessao* sessao)
{
    if (const TClasse* especifica = BuscaClasses::getTipoInstancia(palavraBase, classe)) {
        std::unique_ptr<TObject> objeto(Objetos::criar(especifica));
        if (auto* controlador = dynamic_cast<C*>(objeto.get())) {
            objeto.release();
            std::unique_ptr<C> r(controlador);
            try {
                r->setSessao(sessao ? sessao : TSessao::getInstanciaPrincipal());
                r->setTipoParametrizadoObjeto(classe);
            } catch (const std::exception&) {
                throw EExcecao(QStringLiteral("Falha ao definir a sessão para o controlador."));
            }
            return r;
        }
    }
    auto r = std::make_unique<C>(classe);
    if (sessao) {
        r->setSessao(sessao);
    }
    return r;
}

template <class O, class V>
class TControladorBase : public TObject {
public:
    ~TControladorBase() override
    {
        destruirVisualizacao();
        destruirObjeto();
    }

    // The context whose selected company and period the listings use (the main one by default).
    TSessao* getSessao()
    {
        if (!sessao) {
            sessao = TSessao::getInstanciaPrincipal();
        }
        return sessao;
    }
    void setSessao(TSessao* nova)
    {
        if (!nova) {
            throw EObjetoNulo(QStringLiteral("Parâmetro nulo em Controlador"));
        }
        sessao = nova;
    }

    const TClasse* getTipoParametrizadoObjeto() const { return tipoParametrizadoObjeto; }
    // The class's conditional attributes are checked first (an incompatible class raises).
    virtual void setTipoParametrizadoObjeto(const TClasse* classe)
    {
        if (classe) {
            Objetos::verificarCondicional(classe);
        }
        tipoParametrizadoObjeto = classe;
        analisador = nullptr;
    }

    O* getObjeto() const { return objeto; }
    bool temObjeto() const { return objeto != nullptr; }
    // An owned object is destroyed first; the new one stays the caller's.
    void setObjeto(O* novo)
    {
        if (novo == objeto) {
            criadoObjeto = false;
            return;
        }
        destruirObjeto();
        objeto = novo;
        criadoObjeto = false;
    }
    void criarObjeto()
    {
        if (!objeto) {
            objeto = newObjeto();
            criadoObjeto = objeto != nullptr;
        }
    }
    void destruirObjeto()
    {
        O* atual = objeto;
        const bool criado = criadoObjeto;
        objeto = nullptr;
        criadoObjeto = false;
        if (atual && criado) {
            try {
                liberarObjetoControlador(atual);
            } catch (...) {
                // the reference is already cleared
            }
        }
    }
    bool isCriadoObjeto() const { return criadoObjeto; }
    void setCriadoObjeto(bool valor) { criadoObjeto = valor; }

    virtual V* getVisualizacao() { return visualizacao; }
    bool temVisualizacao() const { return visualizacao != nullptr; }
    void setVisualizacao(V* nova)
    {
        if (nova == visualizacao) {
            return;
        }
        destruirVisualizacao();
        visualizacao = nova;
        criadoVisualizacao = false;
    }
    void criarVisualizacao()
    {
        if (!visualizacao) {
            visualizacao = newVisualizacao();
            criadoVisualizacao = visualizacao != nullptr;
        }
    }
    void destruirVisualizacao()
    {
        V* atual = visualizacao;
        const bool criado = criadoVisualizacao;
        visualizacao = nullptr;
        criadoVisualizacao = false;
        if (atual && criado) {
            try {
                delete atual;
            } catch (...) {
                // the reference is already cleared
            }
        }
    }
    bool isCriadoVisualizacao() const { return criadoVisualizacao; }
    void setCriadoVisualizacao(bool valor) { criadoVisualizacao = valor; }

    // Whether this is a registration controller (the generic one or an entity's own).
    virtual bool isControladorCadastro() const { return false; }

    std::vector<TAtributoPadrao> getAtributosPadrao() const { return atributosPadrao; }
    void setAtributosPadrao(std::vector<TAtributoPadrao> atributos) { atributosPadrao = std::move(atributos); }
    void adicionarAtributoPadrao(const QString& nomeAtributo, const TValorImplicito& valor, bool filtrar)
    {
        const TAtributo* atributo = getAnalisador()->getAtributo(nomeAtributo);
        if (!atributo) {
            throw EExcecao(QStringLiteral("Atributo não localizado para o tipo parametrizado no controlador."));
        }
        atributosPadrao.push_back(TAtributoPadrao{atributo, valor, filtrar});
    }

    const TAnalisador* getAnalisador()
    {
        if (!analisador) {
            if (!tipoParametrizadoObjeto) {
                throw EClasseNula(QStringLiteral("Classe não informada no controlador."));
            }
            analisador = TAnalisador::getInstancia(tipoParametrizadoObjeto);
        }
        return analisador;
    }

    // Opens the view normally or modally (created once, reused afterwards).
    void visualizar() { abrirVisualizacao(false); }
    void visualizarExclusivo() { abrirVisualizacao(true); }

protected:
    virtual O* newObjeto() = 0;
    virtual V* newVisualizacao() = 0;
    // Between handing the view its controller and opening it.
    virtual void prepararAbertura() {}
    virtual void definirControlador(V* v) = 0;

    void abrirVisualizacao(bool exclusivo)
    {
        criarVisualizacao();
        if (!visualizacao) {
            throw EObjetoNulo(QStringLiteral("Visualização não informada no controlador."));
        }
        definirControlador(visualizacao);
        prepararAbertura();
        if (exclusivo) {
            visualizacao->abrirExclusivo();
        } else {
            visualizacao->abrir();
        }
    }

    O* objeto = nullptr;
    V* visualizacao = nullptr;
    bool criadoObjeto = false;
    bool criadoVisualizacao = false;
    const TClasse* tipoParametrizadoObjeto = nullptr;
    std::vector<TAtributoPadrao> atributosPadrao;
    const TAnalisador* analisador = nullptr;
    TSessao* sessao = nullptr;
};
