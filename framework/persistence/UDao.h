#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "UAcessoDados.h"
#include "UCondicao.h"
#include "UConversoes.h"
#include "UFbConsulta.h"
#include "URtti.h"

class TAnalisador;
class TAtributo;
class TSql;

// What the last listing found: pages of the condition, rows in all, the page listed
// and the objects it gave.
struct TDadosListagem {
    qint32 quantidadePaginas = 0;
    qint64 quantidadeTotalRegistros = 0;
    qint32 ultimaPaginaListada = 0;
    qint32 quantidadeRegistrosPaginaAtual = 0;
    bool operator==(const TDadosListagem&) const = default;
};

// Orders two listed objects: true when the first goes before the second.
using TComparadorObjetos = std::function<bool(const TObject*, const TObject*)>;

// A listing: its objects (owned) and the comparer it was asked with.
template <class T>
struct TListaObjetos {
    std::vector<std::unique_ptr<T>> itens;
    TComparadorObjetos comparador;
    // The objects made for the rows' references (a linked entity read with its key alone; not a
    // conditional member, which belongs to its row): the rows borrow them, so whoever keeps the
    // rows keeps these too.
    std::vector<std::unique_ptr<TObject>> referencias;

    qsizetype size() const { return qsizetype(itens.size()); }
    bool empty() const { return itens.empty(); }
    T* operator[](qsizetype i) const { return itens.at(size_t(i)).get(); }
    auto begin() const { return itens.begin(); }
    auto end() const { return itens.end(); }
};

// Objects of a listing by the values of some of their attributes; owns the listing, the map
// borrows its objects.
template <class K, class T>
struct TMapaObjetos {
    TListaObjetos<T> lista;
    std::map<K, T*> mapa;
};

namespace Daos {

// Objects of the run-time class given to a data-access object, seen as its T.
template <class T>
std::unique_ptr<T> tipar(std::unique_ptr<TObject> objeto)
{
    if constexpr (std::is_same_v<T, TObject>) {
        return objeto;
    } else {
        return std::unique_ptr<T>(static_cast<T*>(objeto.release()));
    }
}
template <class T>
TListaObjetos<T> tipar(TListaObjetos<TObject> lista)
{
    if constexpr (std::is_same_v<T, TObject>) {
        return lista;
    } else {
        TListaObjetos<T> r;
        r.comparador = std::move(lista.comparador);
        r.referencias = std::move(lista.referencias);
        for (auto& o : lista.itens) {
            r.itens.push_back(tipar<T>(std::move(o)));
        }
        return r;
    }
}

}  // namespace Daos

// Maps the rows of one table to objects of one annotated entity class and back, with
// every statement built by the TSql of its configuration. Works on any registered
// class given at run time; TDao<T> below gives the same operations typed for T.
class TDaoObjeto : public TAcessoDados {
public:
    using TAcessoDados::Create;
    // A lent connection (none: its own on the configuration already set), for the class.
    virtual void Create(const TClasse* classe, TFbConexao* conexao);
    // Its own connection on that configuration (none: the default one), for the class.
    virtual void Create(const TClasse* classe, BancoDados::TConfiguracao* configuracao);

    const TClasse* getClasse() const { return classe; }

    virtual void setValores(TObject* objeto, const TFbConsulta& query);
    virtual void setValor(TObject* objeto, const TAtributo* atributo, const TFbConsulta& query);
    // Where an attribute's value comes from in a statement's rows, and how it is read.
    struct TCampoLido {
        enum class TTipo { Valor, Texto, Bytes, Json, Ligado };
        const TAtributo* atributo = nullptr;
        QString campo;
        int indice = -1;
        TTipo tipo = TTipo::Valor;
        const TAtributo* destino = nullptr;  // a linked entity's attribute the column fills
        bool condicional = false;            // a linked member its holder owns
    };
    using TMapaCampos = std::vector<TCampoLido>;
    // The columns of the statement for every attribute read: found once, used for each row.
    TMapaCampos mapearCampos(const TFbConsulta& query);
    void setValores(TObject* objeto, const TFbConsulta& query, const TMapaCampos& campos);
    virtual void resolverDependenciasObjeto(TObject* objeto);
    virtual void atualizarAtributos(TObject* objeto, const TCondicaoRef& condicao, bool erroSeDuplicado);
    virtual void atualizarAtributos(TObject* objeto);
    virtual void incluir(TObject* objeto, bool resolverDependencias);
    virtual void incluir(TObject* objeto);
    virtual void incluirOuAlterar(TObject* objeto, const QString& atributosMatching = QString());
    virtual void alterar(TObject* objeto, bool resolverDependencias);
    virtual void alterar(TObject* objeto);
    virtual void excluir(TObject* objeto);

    virtual TListaObjetos<TObject> listarObjetos(const TCondicaoRef& condicao, const TComparadorObjetos& comparador,
                                                 int pagina, const QVariantList& valores = {});
    // Every class must descend from this one's; each is listed on a connection of its own.
    virtual TListaObjetos<TObject> listarObjetos(const std::vector<const TClasse*>& classes,
                                                 const TCondicaoRef& condicao, const TComparadorObjetos& comparador,
                                                 int pagina, const QVariantList& valores = {});
    virtual std::unique_ptr<TObject> buscarObjetoPorChavePrimaria(const QVariant& valorChave);
    virtual std::unique_ptr<TObject> buscarObjeto(const TCondicaoRef& condicao, bool erroSeDuplicado = true);

    qint64 getCount(const TCondicaoRef& condicao);
    bool temRegistro(const TCondicaoRef& condicao);
    // Writes asked for the objects of a condition never reach the whole table: no condition, or
    // one without text, is refused as the statement builder refuses it ("UPDATE", "DELETE").
    void exigirCondicao(const QString& instrucao, const TCondicaoRef& condicao);
    // Positional values are bound as the listing binds them without paging (from the first parameter).
    int getQuantidadePaginas(const TCondicaoRef& condicao, qint64& total, const QVariantList& valores = {});
    // The pages `total` rows fill.
    int getQuantidadePaginas(qint64 total) const;
    // The rows page `pagina` of a listing of `total` rows holds: all of them when they fill one
    // page or none (no paging), else that page's share.
    qint64 getQuantidadeRegistrosPagina(qint64 total, int pagina) const;
    // The next paged listing takes this as its condition's row count instead of counting them
    // (the caller knows nothing it did changed them since it counted); used by that listing
    // alone, and only while the page it reads agrees with it: a page that holds another number
    // of rows than the count gives it (rows deleted or added by others) is read again with a
    // new count.
    void setTotalConhecido(std::optional<qint64> total) { totalConhecido = total; }
    int getTamanhoPagina() const { return tamanhoPagina > 0 ? tamanhoPagina : 1000; }
    void setTamanhoPagina(int tamanho) { tamanhoPagina = tamanho; }
    const TDadosListagem& getDadosListagem() const { return dadosListagem; }
    void setDadosListagem(const TDadosListagem& dados) { dadosListagem = dados; }

    // The values of the attributes named, as text, joined by "*": a map key.
    QString textoChaveMapa(const TObject* objeto, const QStringList& nomes);
    // The value of the attribute named: a map key of one attribute.
    QVariant valorChaveMapa(const TObject* objeto, const QString& nome);

    // A duplicate generated key is tried again at most this many times in all.
    static constexpr int TENTATIVAS_CHAVE_DUPLICADA = 5;

protected:
    void inicializar() override;

    const TAnalisador* getAnalisador();
    TSql* getSql();
    TCampoLido mapearCampo(const TAtributo* atributo, const TFbConsulta& query);
    void preencherCampo(TObject* objeto, const TCampoLido& lido, const TFbConsulta& query);
    std::unique_ptr<TObject> novoObjeto();
    QString getInstrucaoSelect(const TCondicaoRef& condicao, bool paginacao);
    // The cached query of the class's INSERT.
    QString getIdentificadorInclusao() const;
    // Rows the update touched (0: the row is gone); key missing raises.
    qint64 executarAlteracao(TObject* objeto);
    // Runs the class's INSERT `instrucao` for the object.
    void executarInclusao(TObject* objeto, const QString& instrucao);
    // Runs the statement `preparar` binds (an INSERT or UPDATE OR INSERT of the object), numbering
    // the keys the object leaves empty and trying again while a numbered key meets another row's;
    // answers the statement run. `conferirOcupadas`: a value drawn here is looked up before the
    // statement runs (an UPDATE OR INSERT would overwrite its row rather than fail).
    TFbConsulta* executarComChavesNovas(TObject* objeto, const std::function<TFbConsulta*()>& preparar,
                                        const QString& marca, bool conferirOcupadas);
    void lerChavesRetornadas(TObject* objeto, const TFbConsulta& query);
    void exigirChave(const TObject* objeto, const QString& operacao);
    // Fills an empty generated key from the table's generator, when it has one; with
    // `conferirOcupada`, a value a row holds moves the generator past the rows and is drawn again.
    void preencherChaveGerador(TObject* objeto, bool conferirOcupada);
    // Whether a row of the table holds the value in the key's column.
    bool isChaveOcupada(const TAtributo* chave, const QVariant& valor);
    // The generator of a single key by the automatic tables' rule (TSql::getGeradorChave), when it exists.
    QString getGeradorChave(const TAtributo* chave);
    // Moves every generator of these keys that is behind its column's largest value up to it, once
    // (logged); the generators' positions afterwards, in key order (none: no key has one).
    QList<qint64> ajustarGeradoresChave(const std::vector<const TAtributo*>& chaves);
    // The key attributes (neither objects nor interfaces) the object leaves empty: numbered on insert.
    std::vector<const TAtributo*> listarChavesVazias(const TObject* objeto);
    // The key values of the object, in key order, to give back after a failed write.
    QVariantList lerChaves(const TObject* objeto);
    void restaurarChaves(TObject* objeto, const QVariantList& valores);

    const TClasse* classe = nullptr;
    const TMetodo* construtorPadrao = nullptr;
    bool construtorProcurado = false;
    int tamanhoPagina = 0;
    struct TSelect {
        QString instrucao;
        QString condicao;  // the WHERE text it was built for
        bool paginacao = false;
        bool montado = false;
    } select_;
    TDadosListagem dadosListagem;
    // While a listing reads its rows: where the referenced objects made for them go.
    std::vector<std::unique_ptr<TObject>>* referenciasListagem = nullptr;
    std::optional<qint64> totalConhecido;
};

namespace Daos {

// The objects of the list by the values of the attributes named (separated by "*"), converted to
// K; a later object with an equal key replaces the earlier one. The map borrows the list's objects.
template <class K, class T>
std::map<K, T*> mapear(TDaoObjeto& dao, const QString& nomesAtributos, const TListaObjetos<T>& lista)
{
    std::map<K, T*> mapa;
    const QStringList nomes = nomesAtributos.split(QLatin1Char('*'));
    for (const auto& objeto : lista) {
        K chave;
        try {
            // one attribute: its own value converted (1.5 stays 1.5); several: their texts joined
            chave = Conversoes::valorPara<K>(TValorImplicito(nomes.size() == 1
                                                                 ? dao.valorChaveMapa(objeto.get(), nomes.first())
                                                                 : QVariant(dao.textoChaveMapa(objeto.get(), nomes))));
        } catch (const std::exception&) {
            throw EExcecao(QStringLiteral("Falha ao converter o valor para a chave do mapa."));
        }
        mapa[chave] = objeto.get();
    }
    return mapa;
}

}  // namespace Daos

// The data-access object of one entity class T, or of TObject with the class given at run time.
template <class T>
class TDao : public TDaoObjeto {
public:
    using TDaoObjeto::Create;
    void Create(TFbConexao* conexao) override
    {
        TDaoObjeto::Create(conexao);
        classe = &T::classeEstatica();
    }
    void Create(BancoDados::TConfiguracao* configuracao) override
    {
        TDaoObjeto::Create(configuracao);
        classe = &T::classeEstatica();
    }
    void Create(const TClasse* classeObjeto, TFbConexao* conexao) override
    {
        if constexpr (!std::is_same_v<T, TObject>) {
            throw EExcecao(QStringLiteral("Impossível parametrizar a classe para o tipo genérico informado."));
        }
        TDaoObjeto::Create(classeObjeto, conexao);
    }

    TListaObjetos<T> listar(const TCondicaoRef& condicao, const TComparadorObjetos& comparador, int pagina,
                            const QVariantList& valores = {})
    {
        return tipar(listarObjetos(condicao, comparador, pagina, valores));
    }
    TListaObjetos<T> listar(const std::vector<const TClasse*>& classes, const TCondicaoRef& condicao,
                            const TComparadorObjetos& comparador, int pagina, const QVariantList& valores = {})
    {
        return tipar(listarObjetos(classes, condicao, comparador, pagina, valores));
    }
    TListaObjetos<T> listar(const TCondicaoRef& condicao, int pagina) { return listar(condicao, {}, pagina); }
    TListaObjetos<T> listar(const TComparadorObjetos& comparador, int pagina)
    {
        return listar(TCondicaoRef(), comparador, pagina);
    }
    std::unique_ptr<T> buscar(const TCondicaoRef& condicao, bool erroSeDuplicado = true)
    {
        return tipar(buscarObjeto(condicao, erroSeDuplicado));
    }
    std::unique_ptr<T> buscarPorChavePrimaria(const QVariant& valorChave)
    {
        return tipar(buscarObjetoPorChavePrimaria(valorChave));
    }
    // The map owns nothing: its objects belong to `lista`.
    template <class K>
    std::map<K, T*> mapear(const QString& nomesAtributos, const TListaObjetos<T>& lista)
    {
        return Daos::mapear<K>(*this, nomesAtributos, lista);
    }
    // Every object of the condition (no paging) by the attributes named (separated by "*").
    template <class K>
    TMapaObjetos<K, T> mapear(const QString& nomesAtributos, const TCondicaoRef& condicao = TCondicaoRef())
    {
        TMapaObjetos<K, T> resultado;
        resultado.lista = listar(condicao, 0);
        resultado.mapa = mapear<K>(nomesAtributos, resultado.lista);
        return resultado;
    }

private:
    static std::unique_ptr<T> tipar(std::unique_ptr<TObject> objeto) { return Daos::tipar<T>(std::move(objeto)); }
    static TListaObjetos<T> tipar(TListaObjetos<TObject> lista) { return Daos::tipar<T>(std::move(lista)); }
};
