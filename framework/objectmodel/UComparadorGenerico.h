#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include <QString>
#include <QVariant>

#include "UAnalisadorObjeto.h"
#include "UTipos.h"

// Orders and matches entity objects without a hand-written comparer: by a list
// of attribute names separated by ";", ascending or descending, optionally
// ignoring letter case and accents in texts. A caller may give its own compare
// function instead. A comparer never changes after it is made.

enum class TTipoOrdenacao { toCrescente, toDecrescente };

// Text options, combined with "|".
enum TTipoComparacaoString : unsigned {
    tcsInsensitiveCase = 1,      // texts compared in lower case
    tcsRemoverDiacriticos = 2,   // accents taken off before comparing
};
using TOpcoesString = unsigned;

namespace ComparadorGenerico {

// Null before any value, two Nulls equal; numbers by value, dates as dates,
// texts by their UTF-16 code units (so capitals come before small letters).
int compararVariants(const QVariant& a, const QVariant& b);

// The attribute part of a comparer, shared by every instantiation.
class TComparacaoAtributos {
public:
    TComparacaoAtributos() = default;
    // The attributes named in `atributosComparar` on the analyser of `classe` for
    // the default configuration; "Falha ao localizar os atributos para comparar
    // os objetos." when a name (an empty one too) names none.
    TComparacaoAtributos(const QString& atributosComparar, TOpcoesString opcoes, TTipoOrdenacao ordem,
                         const TClasse* classe);
    int comparar(const TObject* esquerdo, const TObject* direito) const;
    const std::vector<const TAtributo*>& getAtributos() const { return fAtributos; }

private:
    std::vector<const TAtributo*> fAtributos;
    TOpcoesString fOpcoes = 0;
    TTipoOrdenacao fOrdem = TTipoOrdenacao::toCrescente;
};

}  // namespace ComparadorGenerico

template <class T>
class TComparadorGenerico {
public:
    using TFuncaoCompare = std::function<int(const T&, const T&)>;

    TComparadorGenerico() = default;
    explicit TComparadorGenerico(TFuncaoCompare funcaoCompare) : fFuncaoCompare(std::move(funcaoCompare)) {}
    // classe null: the class T itself (T must then be a pointer to an entity class).
    TComparadorGenerico(const QString& atributosComparar, TTipoOrdenacao tipoOrdenacao,
                        const TClasse* classe = nullptr)
        : TComparadorGenerico(atributosComparar, 0, tipoOrdenacao, classe)
    {}
    TComparadorGenerico(const QString& atributosComparar, TOpcoesString opcoesString, TTipoOrdenacao tipoOrdenacao,
                        const TClasse* classe = nullptr)
        : fTipoOrdenacao(tipoOrdenacao), fOpcoesString(opcoesString),
          fAtributos(atributosComparar, opcoesString, tipoOrdenacao, classe ? classe : classeDeT())
    {}

    // The shared comparer on the primary key of `classe` (null: T's class) in
    // that order: the same one for the same class and order, from any thread.
    static std::shared_ptr<const TComparadorGenerico> getInstanciaChavePrimaria(TTipoOrdenacao tipoOrdenacao,
                                                                                const TClasse* classe = nullptr)
    {
        const TClasse* c = classe ? classe : classeDeT();
        const QString chave = c->getNomeQualificado() + QLatin1Char('*') + QString::number(int(tipoOrdenacao));
        static std::mutex trava;
        static auto* mapa = new std::map<QString, std::shared_ptr<const TComparadorGenerico>>;
        {
            std::lock_guard g(trava);
            if (const auto it = mapa->find(chave); it != mapa->end()) {
                return it->second;
            }
        }
        // made outside the lock: the analyser may be reading its catalogue
        QStringList nomes;
        for (const TAtributo* a : TAnalisador::getInstancia(c)->listarAtributosChavePrimaria()) {
            nomes << a->getNome();
        }
        auto novo = std::make_shared<const TComparadorGenerico>(nomes.join(QLatin1Char(';')), 0, tipoOrdenacao, c);
        std::lock_guard g(trava);
        return mapa->try_emplace(chave, std::move(novo)).first->second;  // the first one made stays
    }

    // Negative, zero or positive.
    int Compare(const T& esquerdo, const T& direito) const
    {
        if (fFuncaoCompare) {
            return fFuncaoCompare(esquerdo, direito);
        }
        if constexpr (std::is_convertible_v<T, const TObject*>) {
            return fAtributos.comparar(esquerdo, direito);
        } else {
            if (!fAtributos.getAtributos().empty()) {
                throw EErro(QStringLiteral("Comparação por atributos exige objetos."));
            }
            return 0;
        }
    }
    // For std::sort and the like: whether `esquerdo` comes first.
    bool operator()(const T& esquerdo, const T& direito) const { return Compare(esquerdo, direito) < 0; }

    TTipoOrdenacao getTipoOrdenacao() const { return fTipoOrdenacao; }
    TOpcoesString getOpcoesString() const { return fOpcoesString; }
    const std::vector<const TAtributo*>& getAtributos() const { return fAtributos.getAtributos(); }

private:
    static const TClasse* classeDeT()
    {
        if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>) {
            return &std::remove_cv_t<std::remove_pointer_t<T>>::classeEstatica();
        } else {
            return Tipos::getClasse<T>();
        }
    }

    TFuncaoCompare fFuncaoCompare;
    TTipoOrdenacao fTipoOrdenacao = TTipoOrdenacao::toCrescente;
    TOpcoesString fOpcoesString = 0;
    ComparadorGenerico::TComparacaoAtributos fAtributos;
};
