#pragma once

#include <concepts>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "URtti.h"

// The annotation vocabulary: the only way an entity states its table, columns,
// keys, joins, titles, sizes, defaults, enumerations and visibility. Each class
// keeps its constructor arguments exactly as given and hands them out through
// getters. Arguments are typed strictly: a Boolean where a number is expected
// (or the reverse) does not compile, and neither does an annotation placed where
// it does not belong.

// Kind of a join.
enum class TTipoLigacao { tlSimples, tlLeft, tlRight };

namespace Anotacoes {

// A Boolean argument that accepts only bool (no number turns into it).
struct Booleano {
    bool valor;
    template <class B>
        requires std::same_as<B, bool>
    constexpr Booleano(B b) : valor(b)
    {}
};

// An integer argument that accepts only integers (no bool, no floating value).
struct Inteiro {
    int valor;
    template <class I>
        requires(std::integral<I> && !std::same_as<I, bool>)
    constexpr Inteiro(I i) : valor(int(i))
    {}
};

}  // namespace Anotacoes

// --- markers ---------------------------------------------------------------

#define KESTRO_ANOTACAO_MARCADOR(Nome, onde)                 \
    class Nome : public TAnotacao {                          \
    public:                                                  \
        static constexpr unsigned locais = onde;             \
    };

// A value is required before saving (as for primary keys).
KESTRO_ANOTACAO_MARCADOR(CampoObrigatorio, laMembro)
// Not persisted: the member, or every member of that class level, has no column.
KESTRO_ANOTACAO_MARCADOR(Transiente, laClasse | laMembro)
// The class's table columns are created or updated from the class.
KESTRO_ANOTACAO_MARCADOR(GerarDdl, laClasse)
// The text is stored in a blob column.
KESTRO_ANOTACAO_MARCADOR(BlobString, laMembro)
// An object member stored as its JSON text, in a column named after the attribute.
KESTRO_ANOTACAO_MARCADOR(JSON, laMembro)
KESTRO_ANOTACAO_MARCADOR(OcultarVisualizacaoCadastro, laMembro)
KESTRO_ANOTACAO_MARCADOR(OcultarVisualizacaoGrid, laMembro)
// A primary-key member shown on the generated registration form anyway.
KESTRO_ANOTACAO_MARCADOR(ForcarVisualizacaoCadastro, laMembro)
// The fallback registration form creates its edit fields from the class.
KESTRO_ANOTACAO_MARCADOR(CriarCampos, laClasse)

#undef KESTRO_ANOTACAO_MARCADOR

// --- with arguments --------------------------------------------------------

// On a class: its table, and whether its ancestors' fields go to the same table.
// On a member: its column.
class NomeBanco : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse | laMembro;
    explicit NomeBanco(const QString& nomeBanco, Anotacoes::Booleano gravaCamposAncestrais = false)
        : fNomeBanco(nomeBanco), fGravaCamposAncestrais(gravaCamposAncestrais.valor)
    {}
    const QString& getNomeBanco() const { return fNomeBanco; }
    bool isGravaCamposAncestrais() const { return fGravaCamposAncestrais; }

private:
    QString fNomeBanco;
    bool fGravaCamposAncestrais;
};

// The table's alias in generated SQL.
class Apelido : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse;
    explicit Apelido(const QString& apelido) : fApelido(apelido) {}
    const QString& getApelido() const { return fApelido; }

private:
    QString fApelido;
};

// The logical name of the class.
class Nome : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse;
    explicit Nome(const QString& nome) : fNome(nome) {}
    const QString& getNome() const { return fNome; }

private:
    QString fNome;
};

// The member is read from a joined table (by its name or alias), never written.
class TabelaOrigem : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    explicit TabelaOrigem(const QString& nomeOuApelidoTabela) : fTabela(nomeOuApelidoTabela) {}
    const QString& getTabela() const { return fTabela; }

private:
    QString fTabela;
};

// A left join with `tabela` through the local column `campoLocal`.
class LeftJoin : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse;
    static constexpr unsigned repetivel = laClasse;
    LeftJoin(const QString& tabela, const QString& campoLocal) : fTabela(tabela), fCampoLocal(campoLocal) {}
    const QString& getTabela() const { return fTabela; }
    const QString& getCampoLocal() const { return fCampoLocal; }

private:
    QString fTabela;
    QString fCampoLocal;
};

// A join of the given kind with `tabela` under an alias (the table name when
// none is given), on the given join condition.
class Join : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse;
    static constexpr unsigned repetivel = laClasse;
    Join(const QString& tabela, TTipoLigacao tipoLigacao, const QString& instrucaoLigacao)
        : Join(tabela, QString(), tipoLigacao, instrucaoLigacao)
    {}
    Join(const QString& tabela, const QString& apelidoTabela, TTipoLigacao tipoLigacao,
         const QString& instrucaoLigacao)
        : fTabela(tabela), fApelidoTabela(apelidoTabela.isEmpty() ? tabela : apelidoTabela),
          fTipoLigacao(tipoLigacao), fInstrucaoLigacao(instrucaoLigacao)
    {}
    const QString& getTabela() const { return fTabela; }
    const QString& getApelido() const { return fApelidoTabela; }
    TTipoLigacao getTipoLigacao() const { return fTipoLigacao; }
    const QString& getInstrucaoLigacao() const { return fInstrucaoLigacao; }

private:
    QString fTabela;
    QString fApelidoTabela;
    TTipoLigacao fTipoLigacao;
    QString fInstrucaoLigacao;
};

// Size and decimal scale where no column information is at hand.
class Tamanho : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    explicit Tamanho(Anotacoes::Inteiro tamanho, Anotacoes::Inteiro precisao = 0)
        : fTamanho(tamanho.valor), fPrecisao(precisao.valor)
    {}
    int getTamanho() const { return fTamanho; }
    int getEscala() const { return fPrecisao; }

private:
    int fTamanho;
    int fPrecisao;
};

// The value written when the member's persistence value is Null.
class ValorPadraoPersistencia : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    explicit ValorPadraoPersistencia(Anotacoes::Inteiro valor) : fValor(valor.valor) {}
    explicit ValorPadraoPersistencia(const QString& valor) : fValor(valor) {}
    explicit ValorPadraoPersistencia(const char* valor) : fValor(QString::fromUtf8(valor)) {}
    const QVariant& getValor() const { return fValor; }

private:
    QVariant fValor;
};

namespace Anotacoes {

// A key of a member; on an object member a non-empty name says which attribute
// of the referenced object is stored.
class TChave : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    explicit TChave(const QString& nomeAtributo = QString()) : fNomeAtributo(nomeAtributo) {}
    const QString& getNomeAtributo() const { return fNomeAtributo; }

private:
    QString fNomeAtributo;
};

// A member's place in a display list and whether it names the object in lookups.
class TOrdemExibicao : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    TOrdemExibicao(Inteiro ordem, Booleano principal) : fOrdem(ordem.valor), fPrincipal(principal.valor) {}
    int getOrdem() const { return fOrdem; }
    bool isPrincipal() const { return fPrincipal; }

private:
    int fOrdem;
    bool fPrincipal;
};

}  // namespace Anotacoes

// The member is (part of) the primary key.
class ChavePrimaria : public Anotacoes::TChave {
public:
    using TChave::TChave;
};

// The member is a foreign key.
class ChaveEstrangeira : public Anotacoes::TChave {
public:
    using TChave::TChave;
};

// The class of an object member whose declared type does not tell it. Given
// as the class's description function: TipoObjeto(&TEmpresa::classeEstatica).
class TipoObjeto : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    explicit TipoObjeto(const TClasse& (*tipoObjeto)()) : fTipoObjeto(tipoObjeto) {}
    const TClasse* getTipoObjeto() const { return fTipoObjeto ? &fTipoObjeto() : nullptr; }

private:
    const TClasse& (*fTipoObjeto)();
};

// The class is read from a selectable stored procedure with these input parameters.
class TipoProcedure : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse;
    TipoProcedure(const QString& parametros, const QString& nomeTabela)
        : fParametros(parametros.split(QLatin1Char(';'))), fNomeTabela(nomeTabela)
    {}
    const QStringList& getParametros() const { return fParametros; }
    const QString& getNomeTabela() const { return fNomeTabela; }

private:
    QStringList fParametros;
    QString fNomeTabela;
};

// The member holds an object of one of the listed classes (qualified names
// separated by ","), chosen on the registration form.
class TipoCondicional : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    explicit TipoCondicional(const QString& nomeClasses);
    const QString& getNomesClasses() const { return fNomeClasses; }
    // The listed classes, all of them or none: a name that names no class raises
    // on every call until it does. Safe from any thread.
    std::vector<const TClasse*> getClasses() const;

private:
    struct Cache;
    QString fNomeClasses;
    std::shared_ptr<Cache> fCache;
};

// The member holds objects of several of the listed classes at once.
class TipoCondicionalMultiplo : public TipoCondicional {
public:
    using TipoCondicional::TipoCondicional;
};

// The display title of a class or member; with a value, the title of that
// ordinal of an enumeration (one per value).
class Titulo : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse | laMembro | laEnumeracao;
    static constexpr unsigned repetivel = laEnumeracao;
    explicit Titulo(const QString& titulo) : fTitulo(titulo), fValor(0), fEnum(false) {}
    Titulo(Anotacoes::Inteiro valor, const QString& titulo) : fTitulo(titulo), fValor(valor.valor), fEnum(true) {}
    const QString& getTitulo() const { return fTitulo; }
    int getValor() const { return fValor; }
    bool isEnum() const { return fEnum; }
    bool isValor(int valor) const { return fValor == valor; }

private:
    QString fTitulo;
    int fValor;
    bool fEnum;
};

// The member belongs to the class's display list at position `ordem` (-1: where
// it stands); `principal` marks the member that names the object in lookups.
class AtributoExibicao : public Anotacoes::TOrdemExibicao {
public:
    using TOrdemExibicao::TOrdemExibicao;
    explicit AtributoExibicao(Anotacoes::Booleano principal) : TOrdemExibicao(-1, principal) {}
};

// The member is forced into the list view's columns at position `ordem`.
class ForcarVisualizacaoGrid : public Anotacoes::TOrdemExibicao {
public:
    using TOrdemExibicao::TOrdemExibicao;
};

// The member's value is generated (the next value after the greatest stored).
class SelectMax : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    explicit SelectMax(const QString& camposChave) : fCamposChave(camposChave.split(QLatin1Char(';'))) {}
    const QStringList& getCamposChave() const { return fCamposChave; }

private:
    QStringList fCamposChave;
};

// One code of the member and its display text; together they form its choices.
class Enumerator : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    static constexpr unsigned repetivel = laMembro;
    Enumerator(Anotacoes::Inteiro chave, const QString& valor) : fEnum(chave.valor, valor) {}
    const QPair<int, QString>& getEnum() const { return fEnum; }

private:
    QPair<int, QString> fEnum;
};

// A Boolean member stored as one of two integer codes.
class Booleano : public TAnotacao {
public:
    static constexpr unsigned locais = laMembro;
    Booleano(Anotacoes::Inteiro valorVerdadeiro, Anotacoes::Inteiro valorFalso)
        : fValorVerdadeiro(valorVerdadeiro.valor), fValorFalso(valorFalso.valor)
    {}
    QVariant getValorVerdadeiro() const { return fValorVerdadeiro; }
    QVariant getValorFalso() const { return fValorFalso; }

private:
    int fValorVerdadeiro;
    int fValorFalso;
};

// Lists of the class are filtered by the company selected in the current context.
class FiltrarEmpresaSelecionada : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse;
    FiltrarEmpresaSelecionada(const QString& nomeAtributoEmpresa, Anotacoes::Booleano utilizarComoAtributoPadrao)
        : fNomeAtributoEmpresa(nomeAtributoEmpresa), fUtilizarComoAtributoPadrao(utilizarComoAtributoPadrao.valor)
    {}
    const QString& getNomeAtributoEmpresa() const { return fNomeAtributoEmpresa; }
    bool isUtilizarComoAtributoPadrao() const { return fUtilizarComoAtributoPadrao; }

private:
    QString fNomeAtributoEmpresa;
    bool fUtilizarComoAtributoPadrao;
};

// Lists of the class are filtered by the period selected in the current context.
class FiltrarPeriodoSelecionado : public TAnotacao {
public:
    static constexpr unsigned locais = laClasse;
    explicit FiltrarPeriodoSelecionado(const QString& nomeAtributoPeriodo) : fNomeAtributoPeriodo(nomeAtributoPeriodo) {}
    const QString& getNomeAtributoPeriodo() const { return fNomeAtributoPeriodo; }

private:
    QString fNomeAtributoPeriodo;
};

namespace Anotacoes {

// The title of an enumeration's value: the last per-value Titulo (or an
// annotation derived from it) of that ordinal, else the name's title without
// its lower-case prefix ("Ativa" for stAtiva).
QString getTituloEnumeracao(const TEnumeracao& enumeracao, qint64 ordinal);

}  // namespace Anotacoes
