#pragma once

#include <memory>

#include "UAcessoDados.h"
#include "UCondicao.h"
#include "UDao.h"

// A unit of work on one connection configuration: lists, searches and writes objects of
// any annotated class through short-lived data-access objects on one shared connection,
// counts the writes and commits after each one (automatic), after every N (periodic) or
// only when asked (manual). Used by one thread. Freeing it with writes not committed
// undoes them and logs how many, and on which configuration and database.
class TConexao {
public:
    // None: the default configuration, taken on first use.
    explicit TConexao(BancoDados::TConfiguracao* configuracao = nullptr);
    ~TConexao();
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    // The object found (the caller owns it), or none; no condition: the example's key.
    std::unique_ptr<TObject> buscar(const TObject* objeto, const TCondicaoRef& condicao = TCondicaoRef());
    std::unique_ptr<TObject> buscar(const TClasse* classe, const TCondicaoRef& condicao);
    TListaObjetos<TObject> listar(const TObject* objeto, const TCondicaoRef& condicao = TCondicaoRef(), int pagina = 0);
    // A page of the condition whose rows the caller counted before and knows unchanged: the
    // count is taken as given (TDaoObjeto::setTotalConhecido).
    TListaObjetos<TObject> listar(const TObject* objeto, const TCondicaoRef& condicao, int pagina, qint64 totalConhecido);
    TListaObjetos<TObject> listar(const TClasse* classe, const TCondicaoRef& condicao, int pagina = 0);
    template <class T>
    std::unique_ptr<T> buscar(const TCondicaoRef& condicao)
    {
        return std::unique_ptr<T>(static_cast<T*>(buscar(&T::classeEstatica(), condicao).release()));
    }

    int inserir(TObject* objeto);
    // With a condition: every object of it is updated (or deleted) and counted.
    int alterar(TObject* objeto, const TCondicaoRef& condicao = TCondicaoRef());
    int deletar(TObject* objeto, const TCondicaoRef& condicao = TCondicaoRef());

    void persistir();
    void reverter();

    void setPersistenciaAutomatica() { setMaximoManipulacoes(1); }
    void setPersistenciaManual() { setMaximoManipulacoes(0); }
    void setPersistenciaPeriodica(int quantidade);
    bool isPersistenciaAutomatica() const { return fMaximoManipulacoes == 1; }
    bool isPersistenciaManual() const { return fMaximoManipulacoes == 0; }
    bool isPersistenciaPeriodica() const { return fMaximoManipulacoes > 1; }

    const TDadosListagem& getDadosListagem() const { return dadosListagem; }
    BancoDados::TConfiguracao* getConfiguracao();
    void setConfiguracao(BancoDados::TConfiguracao* configuracao) { fConfiguracao = configuracao; }
    int getQuantidadeManipulacoes() const { return fQuantidadeManipulacoes; }
    void setQuantidadeManipulacoes(int quantidade) { fQuantidadeManipulacoes = quantidade; }
    void incQuantidadeManipulacoes(int quantidade = 1) { fQuantidadeManipulacoes += quantidade; }
    int getMaximoManipulacoes() const { return fMaximoManipulacoes; }
    void setMaximoManipulacoes(int maximo);

    // The connection every data-access object of this unit works on (opened on first use).
    TFbConexao* getConexaoBanco();

private:
    TAcessoDados* getManipulador();
    TRef<TDaoObjeto> newDao(const TObject* objeto);
    TListaObjetos<TObject> ler(const TObject* objeto, const TCondicaoRef& condicao, int pagina, bool usarChave,
                               std::optional<qint64> totalConhecido = std::nullopt);
    // After a failed write in automatic mode; its own failure is not the caller's.
    void reverterSilencioso();
    void contar(int quantidade);
    // The write on the object, or on every object of the condition (never a condition without
    // text: the statement named is refused); the count of objects.
    int escrever(TObject* objeto, const TCondicaoRef& condicao, const QString& instrucao,
                 void (TDaoObjeto::*operacao)(TObject*));

    BancoDados::TConfiguracao* fConfiguracao = nullptr;
    TRef<TAcessoDados> manipulador;
    int fQuantidadeManipulacoes = 0;
    int fMaximoManipulacoes = 1;
    // Writes since the last commit or rollback in every mode (manual ones included), for the
    // trace left when the unit is freed with them.
    int fEscritasNaoGravadas = 0;
    TDadosListagem dadosListagem;
};
