#pragma once

#include <map>
#include <memory>

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "UObjetoInterface.h"
#include "URtti.h"
#include "UValorImplicito.h"

class TFbConsulta;

// A named value of a condition (":NOME"), bound on the query that runs it.
class TParametro : public TObject {
    KESTRO_CLASSE(TParametro)
public:
    TParametro() = default;
    // A name without the leading ":" gets one and goes to upper case.
    explicit TParametro(const QString& nome, const QVariant& valor = QVariant());
    const QString& getNome() const { return nome; }
    const QVariant& getValor() const { return valor; }
    void setValor(const QVariant& v) { valor = v; }

private:
    QString nome;
    QVariant valor;
};

// The WHERE condition of every data-access operation, built step by step. Each step
// answers the interface of what may follow it, so only grammatical chains compile:
//
//     TRef<ICondicaoComparador> c = TCondicao::nova<TEmpresa>()
//         ->atributo("razaoSocial")->contenha("Kestro")
//         ->e()->grupoInicio()->atributo("situacao")->igual(0)->ou()->atributo("id")->isNull()->grupoFim();
//     c->getCondicao(true);   // "WHERE RAZAO_SOCIAL LIKE '%Kestro%' AND (SITUACAO = 0 OR ID IS NULL )"
//
// Attribute names become column names through the analyser of the condition's class.
// A value holding a TParametro is written as its name and bound by configurarParametros:
// the condition keeps a copy of its own, the parameter handed in stays its maker's (one
// parameter may serve several conditions, or both ends of a range).
class ICondicaoOperador;
class ICondicaoComparador;
class ICondicaoGrupoInicio;
class ICondicaoGrupoFim;
class ICondicaoAtributo;

class ICondicao : public virtual IInterface {
public:
    // The same text, without class and parameters.
    virtual TRef<ICondicao> clone() const = 0;
    // Both texts without WHERE are equal (case counts).
    virtual bool equals(const ICondicao* condicao) const = 0;
    virtual QString getCondicao(bool incluirWhere) const = 0;
    // Sets each registered parameter on the query (its name without the colon).
    virtual void configurarParametros(TFbConsulta& query) const = 0;
    virtual void definirParametro(const QString& nome, const QVariant& valor) = 0;
    virtual bool temParametros() const = 0;
};

class ICondicaoOperador : public virtual ICondicao {
public:
    virtual TRef<ICondicaoGrupoInicio> grupoInicio() = 0;
    virtual TRef<ICondicaoAtributo> atributo(const QString& nome) = 0;
    virtual TRef<ICondicaoGrupoInicio> _not() = 0;
    virtual TRef<ICondicaoAtributo> coalesce(const QString& nomeAtributo, const TValorImplicito& valorPadrao) = 0;
};

class ICondicaoComparador : public virtual ICondicao {
public:
    virtual TRef<ICondicaoGrupoFim> grupoFim() = 0;
    virtual TRef<ICondicaoOperador> e() = 0;
    virtual TRef<ICondicaoOperador> ou() = 0;
};

class ICondicaoGrupoInicio : public virtual ICondicao {
public:
    virtual TRef<ICondicaoGrupoInicio> grupoInicio() = 0;
    virtual TRef<ICondicaoAtributo> atributo(const QString& nome) = 0;
    virtual TRef<ICondicaoAtributo> coalesce(const QString& nomeAtributo, const TValorImplicito& valorPadrao) = 0;
};

class ICondicaoGrupoFim : public virtual ICondicao {
public:
    virtual TRef<ICondicaoGrupoFim> grupoFim() = 0;
    virtual TRef<ICondicaoOperador> e() = 0;
    virtual TRef<ICondicaoOperador> ou() = 0;
};

class ICondicaoAtributo : public virtual ICondicao {
public:
    // converterSql: the value as an SQL literal; false: its plain text, as the code gives it.
    virtual TRef<ICondicaoComparador> igual(const TValorImplicito& valor, bool converterSql = true) = 0;
    virtual TRef<ICondicaoComparador> diferente(const TValorImplicito& valor, bool converterSql = true) = 0;
    virtual TRef<ICondicaoComparador> maior(const TValorImplicito& valor, bool converterSql = true) = 0;
    virtual TRef<ICondicaoComparador> maiorIgual(const TValorImplicito& valor, bool converterSql = true) = 0;
    virtual TRef<ICondicaoComparador> menor(const TValorImplicito& valor, bool converterSql = true) = 0;
    virtual TRef<ICondicaoComparador> menorIgual(const TValorImplicito& valor, bool converterSql = true) = 0;
    virtual TRef<ICondicaoComparador> between(const TValorImplicito& valorInicial, const TValorImplicito& valorFinal,
                                              bool formatoSql = true) = 0;
    virtual TRef<ICondicaoComparador> contenha(const TValorImplicito& valor) = 0;
    virtual TRef<ICondicaoComparador> isNull() = 0;
    virtual TRef<ICondicaoComparador> isEmpty() = 0;
    virtual TRef<ICondicaoComparador> _in(const QVariantList& valores) = 0;
};

class TCondicao : public TObjetoInterface,
                  public ICondicaoOperador,
                  public ICondicaoComparador,
                  public ICondicaoGrupoInicio,
                  public ICondicaoGrupoFim,
                  public ICondicaoAtributo {
public:
    // An empty condition whose attribute names are those of `classe` (none: names as given).
    virtual void Create(const TClasse* classe);
    // A free condition holding the text as the code writes it.
    virtual void Create(const QString& condicaoLivre);

    static TRef<ICondicaoOperador> nova(const TClasse* classe = nullptr);
    template <class T>
    static TRef<ICondicaoOperador> nova()
    {
        return nova(&T::classeEstatica());
    }
    // A free condition; it may go on with e() or ou().
    static TRef<ICondicaoComparador> livre(const QString& condicaoLivre);
    // The object's primary key, each key's select expression equal to its literal;
    // none when the class has no key attributes. The keys are those the analyser of the
    // configuration key gives (TAcessoDados::getChaveAnalisador; empty: the default one).
    static TRef<ICondicao> newInstanciaChavePrimaria(const TObject* objeto, const QString& chaveAnalisador = QString());

    // ICondicao
    TRef<ICondicao> clone() const override;
    bool equals(const ICondicao* condicao) const override;
    QString getCondicao(bool incluirWhere) const override;
    void configurarParametros(TFbConsulta& query) const override;
    void definirParametro(const QString& nome, const QVariant& valor) override;
    bool temParametros() const override { return !parametrosMap.empty(); }
    // The values bound, by parameter name.
    const std::map<QString, TParametro>& getParametros() const { return parametrosMap; }

    // Steps
    TRef<ICondicaoGrupoInicio> grupoInicio() override;
    TRef<ICondicaoAtributo> atributo(const QString& nome) override;
    TRef<ICondicaoGrupoInicio> _not() override;
    TRef<ICondicaoAtributo> coalesce(const QString& nomeAtributo, const TValorImplicito& valorPadrao) override;
    TRef<ICondicaoGrupoFim> grupoFim() override;
    TRef<ICondicaoOperador> e() override;
    TRef<ICondicaoOperador> ou() override;
    TRef<ICondicaoComparador> igual(const TValorImplicito& valor, bool converterSql = true) override;
    TRef<ICondicaoComparador> diferente(const TValorImplicito& valor, bool converterSql = true) override;
    TRef<ICondicaoComparador> maior(const TValorImplicito& valor, bool converterSql = true) override;
    TRef<ICondicaoComparador> maiorIgual(const TValorImplicito& valor, bool converterSql = true) override;
    TRef<ICondicaoComparador> menor(const TValorImplicito& valor, bool converterSql = true) override;
    TRef<ICondicaoComparador> menorIgual(const TValorImplicito& valor, bool converterSql = true) override;
    TRef<ICondicaoComparador> between(const TValorImplicito& valorInicial, const TValorImplicito& valorFinal,
                                      bool formatoSql = true) override;
    TRef<ICondicaoComparador> contenha(const TValorImplicito& valor) override;
    TRef<ICondicaoComparador> isNull() override;
    TRef<ICondicaoComparador> isEmpty() override;
    TRef<ICondicaoComparador> _in(const QVariantList& valores) override;

protected:
    void finalizar() override;

private:
    QString nomeCampo(const QString& nomeAtributo) const;
    QString textoValor(const TValorImplicito& valor, bool converterSql);
    TRef<ICondicaoComparador> comparar(const QString& operador, const TValorImplicito& valor, bool converterSql);
    void registrar(const TParametro& parametro);

    QString fCondicao;
    const TClasse* classe = nullptr;
    std::map<QString, TParametro> parametrosMap;
};

// What the statement builders accept as a condition (none: no condition).
using TCondicaoRef = TRef<ICondicao>;
