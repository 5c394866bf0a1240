#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "UColecoes.h"
#include "UConexao.h"
#include "UControlador.h"
#include "URtti.h"

template <class T>
class TControladorCadastro;  // the registration controller the service works for

namespace Servicos {

// The service classes the naming rule gives for an entity class, in the order they are
// tried: "UServico<Word>.TServico<Word>" from "U<Word>.T<Word>" ("Entidade" dropped; the
// element of a list type), then the project-wide "UServicoObjeto.TServicoObjeto".
QStringList getNomesCandidatos(const TClasse* classeEntidade, const QString& palavraBase = QStringLiteral("Servico"));
// The first candidate registered as a class, or none.
const TClasse* getTipoInstancia(const TClasse* classeEntidade);

// A found class that is not a service (derived from no TServico).
[[noreturn]] void recusarClasse(const TClasse* classe);

}  // namespace Servicos

template <class T>
class TServicoAdaptado;

// What every service keeps, whatever entity type it was written for: the registration controller
// it works for. The registration windows are built for the root object class and a class
// descriptor, so that controller is the TObject one (a service written for its entity type reads
// the edited object through it). Borrowed: the controller holds the service and lets it go first.
class TServicoControlado {
public:
    TControladorCadastro<TObject>* getControlador() const { return controlador; }
    void setControlador(TControladorCadastro<TObject>* controladorServico) { controlador = controladorServico; }

protected:
    ~TServicoControlado() = default;

private:
    TControladorCadastro<TObject>* controlador = nullptr;
};

// The service of one entity class T: every hook does nothing. A project declares (and
// registers) a class named by the rule above, derived from TServico of its entity (or of
// TObject), and it is found and created at run time in this one's place, whatever type
// the caller names.
template <class T>
class TServico : public TObject, public TPersistentInterface, public IServico<T>, public TServicoControlado {
public:
    TServico() = default;

    // The service for the entity class (the registered one of the rule, else a plain one),
    // working for the controller; the caller holds it through its interface. A service
    // written for another type than T runs through an adapter, which holds it; both work for
    // the controller. A found class that is not a service raises.
    static TRef<IServico<T>> newInstancia(const TClasse* classeEntidade, TControladorCadastro<TObject>* controlador)
    {
        TServico<T>* servico = nullptr;
        if (const TClasse* classe = getTipoInstancia(classeEntidade)) {
            std::unique_ptr<TObject> objeto(Objetos::criar(classe));
            if (auto* mesmoTipo = dynamic_cast<TServico<T>*>(objeto.get())) {
                objeto.release();
                servico = mesmoTipo;
            } else if (auto* outroTipo = dynamic_cast<IGanchosServico*>(objeto.get())) {
                if (auto* controlado = dynamic_cast<TServicoControlado*>(objeto.get())) {
                    controlado->setControlador(controlador);
                }
                TRef<IGanchosServico> encontrado(outroTipo);
                objeto.release();  // the reference above owns it now
                servico = criarObjeto<TServicoAdaptado<T>>(std::move(encontrado));
            } else {
                Servicos::recusarClasse(classe);
            }
        }
        if (!servico) {
            servico = criarObjeto<TServico<T>>();
        }
        servico->setControlador(controlador);
        return TRef<IServico<T>>(servico);
    }
    static const TClasse* getTipoInstancia(const TClasse* classeEntidade)
    {
        return Servicos::getTipoInstancia(classeEntidade);
    }

    void onBeforeValueChanged(const TAtributo*, const TValorImplicito&) override {}
    void onAfterValueChanged(const TAtributo*, const TValorImplicito&) override {}
    void onBeforeInsert(TConexao&) override {}
    void onAfterInsert(TConexao&) override {}
    void onBeforeUpdate(TConexao&) override {}
    void onAfterUpdate(TConexao&) override {}
    void onBeforeDelete(TConexao&) override {}
    void onAfterDelete(TConexao&) override {}
    void onPrepareEdition(bool) override {}
    void onValidateRecord(bool) override {}

    // The writes of a registration, each between its two hooks on one unit of work.
    static void incluir(IServico<T>& servico, TConexao& conexao, T* objeto)
    {
        servico.onBeforeInsert(conexao);
        conexao.inserir(objeto);
        servico.onAfterInsert(conexao);
    }
    static void alterar(IServico<T>& servico, TConexao& conexao, T* objeto)
    {
        servico.onBeforeUpdate(conexao);
        conexao.alterar(objeto);
        servico.onAfterUpdate(conexao);
    }
    static void excluir(IServico<T>& servico, TConexao& conexao, T* objeto)
    {
        servico.onBeforeDelete(conexao);
        conexao.deletar(objeto);
        servico.onAfterDelete(conexao);
    }
};

// A service written for another entity type, seen as the caller's TServico<T>.
template <class T>
class TServicoAdaptado : public TServico<T> {
public:
    void Create(TRef<IGanchosServico> servico) { adaptado = std::move(servico); }
    IGanchosServico* getAdaptado() const { return adaptado.get(); }

    void onBeforeValueChanged(const TAtributo* atributo, const TValorImplicito& novo) override
    {
        adaptado->onBeforeValueChanged(atributo, novo);
    }
    void onAfterValueChanged(const TAtributo* atributo, const TValorImplicito& antigo) override
    {
        adaptado->onAfterValueChanged(atributo, antigo);
    }
    void onBeforeInsert(TConexao& conexao) override { adaptado->onBeforeInsert(conexao); }
    void onAfterInsert(TConexao& conexao) override { adaptado->onAfterInsert(conexao); }
    void onBeforeUpdate(TConexao& conexao) override { adaptado->onBeforeUpdate(conexao); }
    void onAfterUpdate(TConexao& conexao) override { adaptado->onAfterUpdate(conexao); }
    void onBeforeDelete(TConexao& conexao) override { adaptado->onBeforeDelete(conexao); }
    void onAfterDelete(TConexao& conexao) override { adaptado->onAfterDelete(conexao); }
    void onPrepareEdition(bool incluindo) override { adaptado->onPrepareEdition(incluindo); }
    void onValidateRecord(bool incluindo) override { adaptado->onValidateRecord(incluindo); }

protected:
    void finalizar() override
    {
        adaptado.reset();
        TServico<T>::finalizar();
    }

private:
    TRef<IGanchosServico> adaptado;
};
