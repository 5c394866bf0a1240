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

}  // namespace Servicos

// The service of one entity class T: every hook does nothing. A project declares (and
// registers) a class named by the rule above, derived from TServico<T>, and it is found
// and created at run time in this one's place.
template <class T>
class TServico : public TObject, public TPersistentInterface, public IServico<T> {
public:
    TServico() = default;

    // The service for the entity class (the registered one of the rule, else a plain one),
    // working for the controller; the caller holds it through its interface.
    static TRef<IServico<T>> newInstancia(const TClasse* classeEntidade, TControladorCadastro<T>* controlador)
    {
        TServico<T>* servico = nullptr;
        if (const TClasse* classe = getTipoInstancia(classeEntidade)) {
            std::unique_ptr<TObject> objeto(Objetos::criar(classe));
            servico = dynamic_cast<TServico<T>*>(objeto.get());
            if (servico) {
                objeto.release();
            }
        }
        if (!servico) {
            servico = criarObjeto<TServico<T>>();
        }
        servico->controlador = controlador;
        return TRef<IServico<T>>(servico);
    }
    static const TClasse* getTipoInstancia(const TClasse* classeEntidade)
    {
        return Servicos::getTipoInstancia(classeEntidade);
    }

    TControladorCadastro<T>* getControlador() const { return controlador; }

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

private:
    TControladorCadastro<T>* controlador = nullptr;
};
