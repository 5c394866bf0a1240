#pragma once

#include <map>
#include <unordered_map>
#include <memory>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "UArquivoIni.h"
#include "UConexao.h"
#include "UConexaoMantida.h"
#include "UDao.h"

// A named context of the desktop views: a unit of work for reading, the whole content of a
// table per entity class (loaded once, kept in step by atualizar), named values shared by
// the views, and the colours of the registration forms' fields from a settings file beside
// the program. Contexts are kept by identification; the principal one has an empty one.
// Contexts belong to the main thread.
//
// What the context hands out (a cached object, the reference of a cached object) is the
// context's own. A cached object that a delete takes out of its list is kept while any use of
// the context (TUso: an open registration window, an edit through a list) lives, as whoever
// took it then may still hold it, and freed when the last use ends; the context's own objects
// that referred to it then refer to a copy of its values that the context keeps. Whoever keeps
// a cached object longer than a use keeps a copy of it instead. What the context keeps points
// only at what the context keeps: a saved object's references become the context's objects of
// the same key, never the caller's.
class TSessao {
public:
    static constexpr const char* EMPRESA_SELECIONADA = "Empresa Selecionada";
    static constexpr const char* PERIODO_INICIAL = "Período Inicial";
    static constexpr const char* PERIODO_FINAL = "Período Final";
    static constexpr int COR_CAMPO_IMPORTANTE_PADRAO = 0xDFFFFE;
    static constexpr int COR_CAMPO_OBRIGATORIO_PADRAO = 15264255;

    // A use of a context by whatever may hold the objects it hands out (an edit, a window's
    // fields): while one lives, the cached objects a delete took out are not freed.
    class TUso {
    public:
        explicit TUso(TSessao* sessao);
        ~TUso();
        TUso(const TUso&) = delete;
        TUso& operator=(const TUso&) = delete;

    private:
        TSessao* fSessao;
        // a use that outlives its context (freed at the program's end) does nothing more
        std::weak_ptr<const int> fVida;
    };

    // A context that is not registered, owned by its maker.
    explicit TSessao(const QString& identificacao = QString());
    ~TSessao();
    TSessao(const TSessao&) = delete;
    TSessao& operator=(const TSessao&) = delete;

    // The registered context of the identification (as given), made when missing.
    static TSessao* getInstancia(const QString& identificacao);
    static TSessao* getInstanciaPrincipal();
    // Program end (and tests): frees every registered context.
    static void liberarInstancias();

    TConexao* getConexao();
    void recriarConexao();
    // A new unit of work on the default configuration, owned by the caller.
    std::unique_ptr<TConexao> newConexao(const QString& nome = QString());

    // The cached list of the class: every object, listed on first request; the context owns it.
    const TListaObjetos<TObject>& getLista(const TClasse* classe, bool auxiliar = false);
    bool temLista(const TClasse* classe) const;
    // Keeps a cached list in step after a save (a copy is added or updated) or a delete (the
    // cached object leaves the list; it is freed once no use of the context lives, at once when
    // none does).
    void atualizar(const TObject* objeto, bool excluindo);
    // The values of the cached object with the same key go into the object: its own copies of
    // the conditional members, and as references the context's copies of the referenced
    // objects' values, which live as long as the context (a cached object may be deleted and
    // freed while the object is still kept, as a page of a list keeps it).
    void atualizarAtributos(TObject* objeto);
    // The cached object with those key values (attribute or column names), or none.
    TObject* getObjeto(const TClasse* classe, const std::vector<std::pair<QString, QVariant>>& chaves);
    TObject* getObjeto(const TClasse* classe, const QVariant& valorChave);

    QVariant getPropriedade(const QString& nome) const;
    // An object value (TValor::de(objeto) in the variant is not used): owned from then on.
    void setPropriedade(const QString& nome, const QVariant& valor);
    void setPropriedadeObjeto(const QString& nome, TObject* objeto);
    TObject* getPropriedadeObjeto(const QString& nome) const;
    bool temPropriedade(const QString& nome) const;

    int getIdEmpresaSelecionada() const { return getPropriedade(EMPRESA_SELECIONADA).toInt(); }
    void setIdEmpresaSelecionada(int id) { setPropriedade(EMPRESA_SELECIONADA, id); }
    QDateTime getPeriodoInicial() const { return getPropriedade(PERIODO_INICIAL).toDateTime(); }
    void setPeriodoInicial(const QDateTime& data) { setPropriedade(PERIODO_INICIAL, data); }
    QDateTime getPeriodoFinal() const { return getPropriedade(PERIODO_FINAL).toDateTime(); }
    void setPeriodoFinal(const QDateTime& data) { setPropriedade(PERIODO_FINAL, data); }

    int getCorCampoImportante();
    void setCorCampoImportante(int cor);
    int getCorCampoObrigatorio();
    void setCorCampoObrigatorio(int cor);
    // "Sessao/<application title>.ini" in the program's folder, read once; the per-form
    // values of the views live in the same file and are written through this instance
    // (each change saved at once), so that no writer ever saves over another's lines.
    TArquivoIni* getArquivoIni();

    const QString& getIdentificacao() const { return identificacao; }
    void setIdentificacao(const QString& valor) { identificacao = valor; }

    // How many listings the cache ran (each class once).
    int getQuantidadeListagens() const { return quantidadeListagens; }
    // Cached objects a delete took out and still kept (a use of the context lives).
    int getQuantidadeExcluidosGuardados() const { return int(fExcluidos.size()); }

private:
    // The cached table of a class and its objects by key.
    struct TTabela {
        TListaObjetos<TObject> lista;
        std::unordered_map<QString, TObject*> porChave;
    };
    TTabela& getTabela(const TClasse* classe);
    TObject* buscarIgual(TTabela& tabela, const TObject* objeto);
    void indexar(TTabela& tabela);
    // The references of an object about to be cached become the context's own objects.
    void apropriarReferencias(TObject* objeto);
    TObject* getReferenciaPropria(const TObject* referido);
    // The context's copy of the referenced object's own values, kept under its key.
    TObject* getReferenciaGuardada(const TObject* referido);
    // Whether the object is one of the cached lists' (one a delete may take out and free).
    bool isCacheado(const TObject* objeto);
    // Frees the deleted cached objects once no use lives; what the context keeps that referred
    // to them takes the context's copy of their values.
    void liberarExcluidos();

    QString identificacao;
    // The reading unit of work: kept between reads, read through anew when its attachment was lost.
    TConexaoMantida fConexao;
    std::unique_ptr<TArquivoIni> fArquivoIni;
    std::map<const TClasse*, TTabela> fMapaLista;
    // What the cached objects refer to when the referenced class has no cached table: the
    // referenced object's own values under its key (as a listing's references hold).
    std::map<const TClasse*, std::unordered_map<QString, std::unique_ptr<TObject>>> fReferencias;
    // Cached objects a delete took out of their lists, kept while a use lives.
    std::vector<std::unique_ptr<TObject>> fExcluidos;
    int fUsos = 0;
    // Goes with the context: what its uses watch.
    std::shared_ptr<const int> fVida = std::make_shared<const int>(0);
    std::map<QString, QVariant> fMapaPropriedade;
    std::map<QString, std::unique_ptr<TObject>> fObjetosPropriedade;
    int quantidadeListagens = 0;
};
