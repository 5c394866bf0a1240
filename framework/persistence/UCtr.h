#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QString>

#include "UAcessoDados.h"
#include "UDao.h"

// The long-lived entry point for one entity class on one connection configuration: owns
// its data-access object (the project's own class "U<Name>Dao.T<Name>Dao" when the program
// registers one, else a TDao) and forwards to it. A controller always lists every row.
// The attachment it keeps between actions (its own, or the registered controller's it shares)
// may die while nobody uses it: each read and write follows the rule of UAnexoMantido, so
// the next action attaches anew; a lent connection is its lender's, used as it is.
class TCtrObjeto : public TAcessoDados {
public:
    using TAcessoDados::Create;
    virtual void Create(const TClasse* classe, TFbConexao* conexao);
    virtual void Create(const TClasse* classe, BancoDados::TConfiguracao* configuracao);

    void setPersistenciaManual() override;
    void setPersistenciaAutomatica() override;
    void persistirAlteracoes(bool manterTransacao) override;
    void cancelarAlteracoes(bool manterTransacao) override;

    virtual TDaoObjeto* getDao();
    virtual void incluir(TObject* objeto);
    virtual void alterar(TObject* objeto);
    virtual void incluirOuAlterar(TObject* objeto, const QString& atributosMatching = QString());
    virtual void excluir(TObject* objeto);
    // Every object of the condition, each through excluir(object); a condition without text is refused.
    virtual void excluir(const TCondicaoRef& condicao);
    virtual TListaObjetos<TObject> listarObjetos(const TCondicaoRef& condicao,
                                                 const TComparadorObjetos& comparador = TComparadorObjetos(),
                                                 const QVariantList& valores = {});
    virtual TListaObjetos<TObject> listarObjetos(const std::vector<const TClasse*>& classes,
                                                 const TCondicaoRef& condicao,
                                                 const TComparadorObjetos& comparador = TComparadorObjetos(),
                                                 const QVariantList& valores = {});
    virtual std::unique_ptr<TObject> buscarObjetoPorID(int id);
    virtual std::unique_ptr<TObject> buscarObjetoPorChavePrimaria(const QVariant& valorChave);
    virtual std::unique_ptr<TObject> buscarObjeto(const TCondicaoRef& condicao, bool erroSeDuplicado = true);
    virtual void atualizarAtributos(TObject* objeto, const TCondicaoRef& condicao, bool erroSeDuplicado);
    virtual void atualizarAtributos(TObject* objeto);

    const TClasse* getClasse() const { return classe; }
    bool temRegistro(const TCondicaoRef& condicao);
    bool isInstanciaPadrao() const { return instanciaPadrao; }

    // The qualified name of the project's data-access class for an entity class.
    static QString getNomeClasseDao(const TClasse* classe);

protected:
    friend class TCtrRegistro;
    void inicializar() override;

    // A read or a write of the data-access object on the controller's attachment.
    void lerNoAnexo(const std::function<void()>& leitura);
    void gravarNoAnexo(const std::function<void()>& gravacao);

    TRef<TDaoObjeto> dao;
    const TClasse* classe = nullptr;
    bool instanciaPadrao = false;
    // The connection is lent by the registered controller of the class, which the registry keeps
    // as long as this one: the attachment is kept between actions like an own one.
    bool anexoDoRegistro = false;

private:
    bool isAnexoMantido() const { return !conexaoExterna || anexoDoRegistro; }
};

template <class T>
class TCtr : public TCtrObjeto {
public:
    using TCtrObjeto::Create;
    void Create(TFbConexao* conexao) override
    {
        TCtrObjeto::Create(conexao);
        classe = &T::classeEstatica();
    }
    void Create(BancoDados::TConfiguracao* configuracao) override
    {
        TCtrObjeto::Create(configuracao);
        classe = &T::classeEstatica();
    }

    TListaObjetos<T> listar(const TCondicaoRef& condicao = TCondicaoRef(),
                            const TComparadorObjetos& comparador = TComparadorObjetos(), const QVariantList& valores = {})
    {
        return tipar(listarObjetos(condicao, comparador, valores));
    }
    std::unique_ptr<T> buscar(const TCondicaoRef& condicao, bool erroSeDuplicado = true)
    {
        return tipar(buscarObjeto(condicao, erroSeDuplicado));
    }
    std::unique_ptr<T> buscarPorChavePrimaria(const QVariant& valorChave)
    {
        return tipar(buscarObjetoPorChavePrimaria(valorChave));
    }
    std::unique_ptr<T> buscarPorID(int id) { return tipar(buscarObjetoPorID(id)); }

    // The objects of the condition by the attributes named (separated by "*").
    template <class K>
    TMapaObjetos<K, T> mapear(const QString& nomesAtributos, const TCondicaoRef& condicao = TCondicaoRef())
    {
        TMapaObjetos<K, T> resultado;
        resultado.lista = listar(condicao);
        resultado.mapa = Daos::mapear<K>(*getDao(), nomesAtributos, resultado.lista);
        return resultado;
    }

private:
    static std::unique_ptr<T> tipar(std::unique_ptr<TObject> objeto) { return Daos::tipar<T>(std::move(objeto)); }
    static TListaObjetos<T> tipar(TListaObjetos<TObject> lista) { return Daos::tipar<T>(std::move(lista)); }
};

// The controllers of the run, one per entity class and configuration ("Class*Configuration"),
// made on first request and freed at the program's end. The typed and the class forms answer
// the same controller; when the class form came first, the typed one shares its connection and
// data-access object. Not for two threads at once.
class TCtrRegistro {
public:
    // None: the default configuration.
    static TCtrObjeto* getInstancia(const TClasse* classe, BancoDados::TConfiguracao* configuracao = nullptr);
    template <class T>
    static TCtr<T>* getInstancia(BancoDados::TConfiguracao* configuracao = nullptr)
    {
        const QString chave = getChave(&T::classeEstatica(), configuracao);
        TCtrObjeto* registrado = buscar(chave);
        if (auto* existente = dynamic_cast<TCtr<T>*>(registrado)) {
            return existente;
        }
        const QString chaveTipada = chave + QStringLiteral("*tipado");
        if (auto* existente = dynamic_cast<TCtr<T>*>(buscar(chaveTipada))) {
            return existente;
        }
        if (registrado) {
            // the class form made the class's controller first: the typed one works on its
            // connection and its data-access object, so the class keeps one connection, one
            // mode and one transaction on the configuration
            auto* tipado = criarObjeto<TCtr<T>>(registrado->getConexao());
            tipado->setConfiguracaoConexao(registrado->getConfiguracaoConexao());
            tipado->dao = TRef<TDaoObjeto>(registrado->getDao());
            tipado->anexoDoRegistro = true;
            registrar(chaveTipada, tipado);
            return tipado;
        }
        auto* novo = criarObjeto<TCtr<T>>(configuracao ? configuracao : BancoDados::getConfiguracao());
        registrar(chave, novo);
        return novo;
    }
    static const std::map<QString, TRef<TCtrObjeto>>& getMapaInstancia();
    // Program end (and tests): frees every registered controller.
    static void liberarInstancias();

private:
    static QString getChave(const TClasse* classe, BancoDados::TConfiguracao* configuracao);
    static TCtrObjeto* buscar(const QString& chave);
    static void registrar(const QString& chave, TCtrObjeto* controlador);
};
