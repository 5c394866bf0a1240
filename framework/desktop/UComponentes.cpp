/*
 * Ties attributes of annotated classes to edit controls: it picks the control class and width for
 * an attribute, fills combo and lookup lists, and shows an object's values in a form. A control's
 * attribute comes from its TDados, either passed in or read from the control. To load a form,
 * atualizarFormulario finds each control with getComponente and hands it to atualizar, which
 * checks the binding with isValido and writes or empties the value. Items that carregarListaCombo
 * makes come in different shapes, and getObjetoItem and getIndex depend on them, so the three must
 * change together. A combo's list has to be loaded before atualizar can select an item in it.
 */
#include "UComponentes.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include "UAnalisadorObjeto.h"
#include "UColecoes.h"
#include "UConversoes.h"
#include "UDataSet.h"
#include "UExcecoes.h"
#include "UHelpersRegistro.h"
#include "ULayoutCampos.h"
#include "ULookups.h"
#include "USessao.h"
#include "UTipos.h"
#include "UUtilDesktop.h"
#include "mcCheckBox.h"
#include "mcCheckListBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcEdit.h"
#include "mcLookupComboBox.h"
#include "mcMemo.h"
#include "mcRadioGroup.h"

namespace {

// Texts longer than this get a memo.
constexpr int TAMANHO_MAXIMO_EDIT = 100;
// An enumeration whose titles are all empty.
constexpr int TAMANHO_ENUMERACAO_SEM_TITULO = 500;
// A referenced class's enumeration shows its title in a lookup's list, in a text field this long.
constexpr int TAMANHO_TITULO_ENUMERACAO_LISTA = 500;

// Types a dataset field holds without a size.
const QStringList& tiposSemTamanhoCds()
{
    static const QStringList tipos{Tipos::NOME_TIPO_SHORTINT, Tipos::NOME_TIPO_SMALLINT, Tipos::NOME_TIPO_INTEGER,
                                   Tipos::NOME_TIPO_BYTE,     Tipos::NOME_TIPO_DOUBLE,   Tipos::NOME_TIPO_CURRENCY,
                                   Tipos::NOME_TIPO_EXTENDED, Tipos::NOME_TIPO_REAL,     Tipos::NOME_TIPO_DATE,
                                   Tipos::NOME_TIPO_DATE_TIME, Tipos::NOME_TIPO_TIME,    Tipos::NOME_TIPO_BOOLEAN};
    return tipos;
}

// Whatever is neither primitive nor an enumeration counts, lists included. getWidth uses this to
// decide whether to reserve room for the search button.
bool isReferencia(const TAtributo* atributo)
{
    return !atributo->isTipoPrimitivo() && !atributo->isEnum();
}

// The binding given, else the control's own (kept alive by `guarda`).
const TDados* dadosDe(const QObject* componente, const TDados* dados, std::shared_ptr<TDados>& guarda)
{
    // A given binding wins and leaves `guarda` empty. Otherwise the returned pointer is valid only
    // while `guarda` lives, so each caller declares it in the scope where it uses the result.
    // Callers must test for null, the answer for a control without a binding.
    if (dados) {
        return dados;
    }
    guarda = THelpers::lerDados(componente);
    return guarda.get();
}

// The entity name of a class (its Nome annotation, else its class name without the "T").
QString nomeEntidade(const TClasse* classe)
{
    return TAnalisador::getInstancia(classe)->getNome();
}

// The class a list attribute holds (its items' class); any other attribute's own class.
const TClasse* classeElemento(const TAtributo* atributo)
{
    // Conditional classes are checked against this class in isValido: for a list attribute they
    // must descend from the class of the items, not from the list class.
    const TClasse* classe = atributo->getTipoObjeto();
    if (const TClasse* item = classe ? Listas::getTipoObjeto(classe) : nullptr) {
        return item;
    }
    return classe;
}

// The objects of a list given, else of the main context's cached list of the class.
std::vector<TObject*> objetosLista(const TClasse* classe, const std::vector<TObject*>* lista)
{
    // Only a null pointer falls back to the cache; a given list that is empty stays empty. The
    // pointers returned own nothing, so their objects must outlive the use of the vector.
    if (lista) {
        return *lista;
    }
    std::vector<TObject*> r;
    for (const auto& item : TSessao::getInstanciaPrincipal()->getLista(classe)) {
        r.push_back(item.get());
    }
    return r;
}

// The role of a combo item's data that holds the class of an item made from the main context's
// cached list (whose item data is the object's key).
constexpr int PAPEL_CLASSE_SESSAO = Qt::UserRole + 1;

// Null for items without this role, which are enumeration items and items made from a list given
// by the caller. That null is how getObjetoItem and getIndex tell the two kinds of object item
// apart.
const TClasse* classeItemSessao(const QComboBox* combo, int indice)
{
    return static_cast<const TClasse*>(combo->itemData(indice, PAPEL_CLASSE_SESSAO).value<void*>());
}

// An enumeration is stored as a number, so its title is looked up; other values are converted to
// text as they are.
QString textoAtributo(const TAtributo* atributo, const TObject* objeto)
{
    if (atributo->isEnum()) {
        return atributo->getTituloEnum(int(atributo->getValor(objeto).getInt64()));
    }
    return Conversoes::varToStr(atributo->getValorVariant(objeto));
}

// An Mc edit control gets an invalid QVariant as its empty value, and a plain combo loses its
// selection. The Mc test comes first, so a combo that is also an Mc edit control is emptied
// through setEditValue.
void esvaziar(QObject* componente)
{
    if (TEdicaoMc* edicao = Mc::edicao(componente)) {
        edicao->setEditValue(QVariant());
    } else if (auto* combo = qobject_cast<QComboBox*>(componente)) {
        combo->setCurrentIndex(-1);
    }
    if (auto* w = qobject_cast<QWidget*>(componente)) {
        w->update();
    }
}

}  // namespace

namespace Componentes {

// The shape depends on the size of the key: a key of 7 gives the plain value 7, a key of 7 and 2
// gives the list [7, 2], and no object or no key values gives an invalid QVariant. getIndex
// rebuilds the same shape from item data before comparing, so both must stay in step.
QVariant valorChave(const TObject* objeto)
{
    if (!objeto) {
        return QVariant();
    }
    const QVariantList chaves = TAnalisador::getInstancia(&objeto->getClasse())->getValoresPK(objeto);
    if (chaves.size() > 1) {
        return chaves;
    }
    return chaves.isEmpty() ? QVariant() : chaves.first();
}

// The order of the tests decides. References and enumerations become lookups before the type name
// matters, and the Booleano annotation comes before the type tests, so an annotated text or number
// gets a check box. A type that no test accepts raises EClasseNula instead of falling back to a
// default control.
const QMetaObject& getClasse(const TAtributo* atributo)
{
    if (!atributo) {
        throw EObjetoNulo(QStringLiteral("Atributo não informado."));
    }
    const QString tipo = atributo->getTipo();
    if (!atributo->isTipoPrimitivo() || atributo->isEnum()) {
        return TmcLookupComboBox::staticMetaObject;
    }
    if (atributo->temAnotacao<Booleano>()) {
        return TmcCheckBox::staticMetaObject;
    }
    if (Tipos::isTexto(tipo)) {
        // The limit is inclusive: a text of size 100 gets a TmcEdit, one of size 101 a TmcMemo.
        return atributo->getTamanho() <= TAMANHO_MAXIMO_EDIT ? TmcEdit::staticMetaObject : TmcMemo::staticMetaObject;
    }
    if (Tipos::isNumerico(tipo)) {
        return TmcCurrencyEdit::staticMetaObject;
    }
    if (Tipos::isDataHora(tipo)) {
        return TmcDateEdit::staticMetaObject;
    }
    if (Tipos::isBoolean(tipo)) {
        return TmcCheckBox::staticMetaObject;
    }
    throw EClasseNula(QStringLiteral("Não foi possível determinar a classe do componente, o tipo \"") + tipo +
                      QStringLiteral("\" não foi previsto."));
}

// Counts characters. An enumeration takes its longest title, a primitive its declared size, and a
// reference the sum of its display attributes, so display sizes of 10 and 60 give 70. With
// `tamanhoVisual` the caption is a lower bound: a size of 3 under a caption of 8 characters gives
// 8.
int getLength(const TAtributo* atributo, bool tamanhoParaCds, bool tamanhoVisual)
{
    if (!atributo) {
        throw EObjetoNulo(QStringLiteral("Atributo não informado."));
    }
    int tamanho = 0;
    if (atributo->isEnum()) {
        for (const TAtributo::TEnum& e : atributo->getEnums()) {
            tamanho = std::max(tamanho, int(e.second.size()));
        }
        // Also reached when the enumeration has no entries, so the description field made in
        // carregarListaLookup never gets size 0.
        if (tamanho == 0) {
            tamanho = TAMANHO_ENUMERACAO_SEM_TITULO;
        }
    } else if (atributo->isTipoPrimitivo()) {
        tamanho = atributo->getTamanho();
        // Only a dataset field wants 0 here; the same attribute keeps its declared size when the
        // width of its control is worked out.
        if (tamanhoParaCds && tiposSemTamanhoCds().contains(Tipos::getNomeTipo(atributo->getTipo()))) {
            tamanho = 0;
        }
    } else {
        for (const TAtributo* exibicao : atributo->listarAtributosExibicao()) {
            // Both flags are off for the parts: their captions must not widen the sum, and numbers
            // keep their declared size. A display attribute that is itself a reference is resolved
            // by the same recursion.
            tamanho += getLength(exibicao, false, false);
        }
    }
    if (tamanhoVisual) {
        tamanho = std::max(tamanho, int(atributo->getTitulo().size()));
    }
    return tamanho;
}

// The minimum of 40 applies to the edit part alone. The gap and the search button are added
// afterwards, so a reference with a computed width of 25 gets 40 plus both constants.
int getWidth(const TAtributo* atributo)
{
    const int comprimento = getLength(atributo, false, true);
    int largura = std::max(Conversoes::decimalToInt(comprimento * MULTIPLICADOR_TAMANHO_CAMPO), 40);
    if (isReferencia(atributo)) {
        largura += ESPACAMENTO_BOTAO_PESQUISA + TAMANHO_BOTAO_PESQUISA;
    }
    return largura;
}

// This and the three getters after it share one pattern: `guarda` holds a binding read from the
// control until the wanted pointer is copied out. They answer null, not an exception, when there
// is no binding.
const TClasse* getClasse(const QObject* componente, const TDados* dados)
{
    std::shared_ptr<TDados> guarda;
    const TDados* d = dadosDe(componente, dados, guarda);
    return d ? d->classe : nullptr;
}

const TAtributo* getAtributo(const QObject* componente, const TDados* dados)
{
    std::shared_ptr<TDados> guarda;
    const TDados* d = dadosDe(componente, dados, guarda);
    return d ? d->atributo : nullptr;
}

const TClasse* getClasseCondicional(const QObject* componente, const TDados* dados)
{
    std::shared_ptr<TDados> guarda;
    const TDados* d = dadosDe(componente, dados, guarda);
    return d ? d->classeCondicional : nullptr;
}

// In a conditional binding `atributo` is the attribute of the edited object that holds the
// conditional object, while this one is the attribute inside that object whose value the control
// shows.
const TAtributo* getAtributoCondicional(const QObject* componente, const TDados* dados)
{
    std::shared_ptr<TDados> guarda;
    const TDados* d = dadosDe(componente, dados, guarda);
    return d ? d->AtributoCondicional : nullptr;
}

QString getTitulo(const QObject* componente)
{
    std::shared_ptr<TDados> guarda;
    const TDados* d = dadosDe(componente, nullptr, guarda);
    if (!d) {
        return QString();
    }
    // The conditional attribute goes first because it is the one the control shows; `atributo`
    // would give the caption of the whole group.
    const TAtributo* a = d->AtributoCondicional ? d->AtributoCondicional : d->atributo;
    return a ? a->getTitulo() : QString();
}

// Checks the binding before values or lists are touched; the control must be an Mc edit control
// with a class in its binding. `objeto` may be null, as in the list loaders, and then only the
// binding is checked. The const_cast is there because Mc::edicao is called with a non-const
// pointer.
bool isValido(const QObject* componente, const TObject* objeto, const TDados* dados)
{
    try {
        std::shared_ptr<TDados> guarda;
        const TDados* d = dadosDe(componente, dados, guarda);
        if (!d || !Mc::edicao(const_cast<QObject*>(componente)) || !d->classe) {
            return false;
        }
        // Compares class descriptors by address, so the class must be exactly the same: an object
        // of a descendant class is refused.
        if (objeto && &objeto->getClasse() != d->classe) {
            return false;
        }
        if (!TAnalisador::getInstancia(d->classe)) {
            return false;
        }
        if (d->classeCondicional) {
            // A conditional binding needs the attribute that holds the conditional object, an
            // ancestor shared by both classes, and a conditional class that descends from what the
            // attribute can hold.
            if (!d->atributo || !Objetos::temAncestralComum(d->classe, d->classeCondicional)) {
                return false;
            }
            const TClasse* classeAtributo = classeElemento(d->atributo);
            if (!classeAtributo || !d->classeCondicional->herdaDe(classeAtributo)) {
                return false;
            }
            if (!TAnalisador::getInstancia(d->classeCondicional)) {
                return false;
            }
        }
        return true;
    } catch (const std::exception&) {
        // An exception during the checks counts as an invalid binding, so callers only deal with
        // true or false.
        return false;
    }
}

// Finds the object of `classeCondicional` that the attribute holds at present. A multiple-choice
// or list attribute is searched for an item of the class; a single one answers its object only
// when the class matches exactly. Null means that this class is not the one in use, and nothing is
// created here.
TObject* getObjetoCondicional(TObject* objeto, const TAtributo* atributo, const TClasse* classeCondicional)
{
    TObject* valor = objeto && atributo ? atributo->getValorObjeto(objeto) : nullptr;
    if (!valor) {
        return nullptr;
    }
    if (atributo->temAnotacao<TipoCondicionalMultiplo>() || atributo->isTipoLista()) {
        return Objetos::getCondicionalMultiplo(classeCondicional, Listas::comoLista(valor));
    }
    return &valor->getClasse() == classeCondicional ? valor : nullptr;
}

// An index outside the list, -1 included, gives null. Items from the main context are looked up
// again by key on each call, whereas items from a caller's list hold the object's address, so
// those objects must live as long as the items do.
TObject* getObjetoItem(const QComboBox* combo, int indice)
{
    if (!combo || indice < 0 || indice >= combo->count()) {
        return nullptr;
    }
    if (const TClasse* classe = classeItemSessao(combo, indice)) {
        // the main context's cached object of the item's key, while the context has it
        const QVariantList chave = combo->itemData(indice).toList();
        const auto& atributos = TAnalisador::getInstancia(classe)->listarAtributosChavePrimaria();
        std::vector<std::pair<QString, QVariant>> chaves;
        // Names and values are paired by position, which relies on getValoresPK giving the values
        // in the order of listarAtributosChavePrimaria. The loop stops at the shorter of the two.
        for (size_t i = 0; i < atributos.size() && i < size_t(chave.size()); ++i) {
            chaves.emplace_back(atributos[i]->getNome(), chave.at(qsizetype(i)));
        }
        return TSessao::getInstanciaPrincipal()->getObjeto(classe, chaves);
    }
    return static_cast<TObject*>(combo->itemData(indice).value<void*>());
}

// Compares keys instead of addresses, so another instance with the same key is found too. The
// first match wins, and -1 also covers a missing combo or object.
int getIndex(const QComboBox* combo, const TObject* objeto)
{
    if (!combo || !objeto) {
        return -1;
    }
    const QVariant chave = valorChave(objeto);
    for (int i = 0; i < combo->count(); ++i) {
        if (classeItemSessao(combo, i)) {
            // the item's key as valorChave gives it: the whole key when it has several values
            const QVariantList chaveItem = combo->itemData(i).toList();
            // The item always stores a list, even for a key of one value. [7] is unwrapped to 7 to
            // match valorChave, while [7, 2] is compared as a list; without the unwrapping no
            // single-value key would match.
            if ((chaveItem.size() > 1 ? QVariant(chaveItem) : chaveItem.value(0)) == chave) {
                return i;
            }
        } else if (const TObject* item = getObjetoItem(combo, i); item && valorChave(item) == chave) {
            return i;
        }
    }
    return -1;
}

// Replaces the items of a combo. A given list is used for any attribute type; without one, a
// reference takes the main context's cached objects and an enumeration its titles. Other
// attributes end up with an empty list.
void carregarListaCombo(QComboBox* combo, const std::vector<TObject*>* lista)
{
    if (!isValido(combo, nullptr)) {
        return;
    }
    std::shared_ptr<TDados> guarda;
    const TDados* d = dadosDe(combo, nullptr, guarda);
    const TAtributo* atributo = d->AtributoCondicional ? d->AtributoCondicional : d->atributo;
    if (!atributo) {
        return;
    }
    const bool referencia = atributo->isTipoObjeto() || atributo->isTipoInterface();
    const std::vector<TObject*> objetos =
        referencia || lista ? objetosLista(atributo->getTipoObjeto(), lista) : std::vector<TObject*>();
    // Keeps clear() and the inserts from reporting index changes to the form while the list is
    // being rebuilt. The earlier state is kept, because the caller may already have blocked the
    // signals.
    const bool sinaisBloqueados = combo->blockSignals(true);
    combo->setUpdatesEnabled(false);
    combo->clear();
    if (referencia || lista) {
        const TAnalisador* analisador = atributo->getTipoObjeto() ? TAnalisador::getInstancia(atributo->getTipoObjeto())
                                                                  : nullptr;
        for (TObject* objeto : objetos) {
            QString texto;
            // Display attributes come from the attribute's declared class, or from each object's
            // own class when the attribute has none.
            const auto exibicao = analisador ? analisador->listarAtributosExibicao()
                                             : TAnalisador::getInstancia(&objeto->getClasse())->listarAtributosExibicao();
            for (const TAtributo* a : exibicao) {
                // Only primitive values go into the text, each with a leading space, and trimmed()
                // drops the first one: values 12 and Ana give "12 Ana".
                if (a->isTipoPrimitivo()) {
                    texto += QLatin1Char(' ') + Conversoes::varToStr(a->getValorVariant(objeto));
                }
            }
            if (lista) {
                combo->addItem(texto.trimmed(), QVariant::fromValue<void*>(objeto));
            } else {
                // the key, never the object: a delete may free a cached object while the combo lives on
                const TClasse* classe = &objeto->getClasse();
                combo->addItem(texto.trimmed(), TAnalisador::getInstancia(classe)->getValoresPK(objeto));
                // Stores the object's own class, which need not be the declared class of the
                // attribute, so that getObjetoItem searches the cache by the right one. The cast
                // is needed because the QVariant holds a void*.
                combo->setItemData(combo->count() - 1, QVariant::fromValue<void*>(const_cast<TClasse*>(classe)),
                                   PAPEL_CLASSE_SESSAO);
            }
        }
    } else if (atributo->isEnum()) {
        for (const TAtributo::TEnum& e : atributo->getEnums()) {
            // The item data is the enumeration's number, not an object, and the title is what the
            // user sees.
            combo->addItem(e.second, e.first);
        }
    }
    combo->setUpdatesEnabled(true);
    // Restores the state found on entry instead of simply unblocking.
    combo->blockSignals(sinaisBloqueados);
}

// Builds a dataset in memory, one record per enumeration entry or object, and hands it to the
// lookup with its key fields, listed fields and captions. `lista` matters only for references; an
// enumeration always lists its own entries.
void carregarListaLookup(TmcLookupComboBox* lookup, const std::vector<TObject*>* lista)
{
    if (!isValido(lookup, nullptr)) {
        return;
    }
    std::shared_ptr<TDados> guarda;
    const TDados* d = dadosDe(lookup, nullptr, guarda);
    const TAtributo* atributo = d->AtributoCondicional ? d->AtributoCondicional : d->atributo;
    if (!atributo) {
        return;
    }
    try {
        auto dataSet = std::make_shared<TDataSet>();
        QStringList chaves;
        QStringList listados;
        QStringList titulos;
        int indiceExibido = 0;
        if (atributo->isEnum()) {
            dataSet->adicionarCampo(QStringLiteral("codigo"), TTipoCampo::Inteiro);
            dataSet->adicionarCampo(QStringLiteral("descricao"), TTipoCampo::Texto, getLength(atributo, false, false));
            dataSet->criar();
            for (const TAtributo::TEnum& e : atributo->getEnums()) {
                dataSet->adicionar();
                dataSet->setValor(QStringLiteral("codigo"), e.first);
                dataSet->setValor(QStringLiteral("descricao"), e.second);
                dataSet->gravar();
            }
            chaves << QStringLiteral("codigo");
            listados << QStringLiteral("codigo") << QStringLiteral("descricao");
            titulos << QStringLiteral("Cód.") << QStringLiteral("Descrição");
            // Index within `listados`: 0 is codigo, 1 is descricao, so the lookup shows the title
            // while its key stays the number.
            indiceExibido = 1;
        } else {
            const TClasse* referenciada = atributo->getTipoObjeto();
            const TAnalisador* analisador = TAnalisador::getInstancia(referenciada);
            std::vector<const TAtributo*> campos;
            // Key fields go in first and whether or not they are displayed, because the lookup's
            // value is the key that atualizar sets through valorChave.
            for (const TAtributo* chave : analisador->listarAtributosChavePrimaria()) {
                dataSet->adicionarCampo(chave->getNome(), chave->getTipoField(), getLength(chave, true, false));
                chaves << chave->getNome();
                campos.push_back(chave);
            }
            const std::vector<const TAtributo*> exibicao = atributo->listarAtributosExibicao();
            for (const TAtributo* a : exibicao) {
                // A display attribute that is also part of the key already has its field. It is
                // not added a second time, but it is still listed below.
                const bool novo = std::find(campos.begin(), campos.end(), a) == campos.end();
                if (novo && a->isEnum()) {
                    dataSet->adicionarCampo(a->getNome(), TTipoCampo::Texto, TAMANHO_TITULO_ENUMERACAO_LISTA);
                } else if (novo && a->isTipoPrimitivo()) {
                    dataSet->adicionarCampo(a->getNome(), Conversoes::getTipoCampoDB(a->getTipo()),
                                            getLength(a, true, false));
                } else if (novo) {
                    continue;  // a reference has no field of its own
                }
                if (novo) {
                    campos.push_back(a);
                }
                const auto* anotacao = a->getAnotacao<AtributoExibicao>();
                if (anotacao && anotacao->isPrincipal()) {
                    // Taken before the append, so it is the position this attribute is about to
                    // get: with two fields already listed it becomes 2. If several are marked as
                    // principal the last one wins, and with none the first listed field is shown.
                    indiceExibido = int(listados.size());
                }
                listados << a->getNome();
                titulos << a->getTitulo();
            }
            // The fields must all be declared before this call, and records can only be added
            // after it.
            dataSet->criar();
            for (TObject* objeto : objetosLista(referenciada, lista)) {
                dataSet->adicionar();
                for (const TAtributo* campo : campos) {
                    // Looks the attribute up by name in the referenced class, whose objects are
                    // being read, because the display attributes were obtained through the
                    // referencing attribute.
                    const TAtributo* daClasse = analisador->getAtributo(campo->getNome());
                    // An enumeration is written as its title, matching the text field declared for
                    // it above. One that belongs to the key had its field declared from
                    // getTipoField instead.
                    const QVariant valor = daClasse->isEnum() ? QVariant(textoAtributo(daClasse, objeto))
                                                              : daClasse->getValorVariant(objeto);
                    dataSet->setValor(campo->getNome(), valor);
                }
                dataSet->gravar();
            }
        }
        // With no display attribute there is nothing to show, and the lookup is left untouched.
        if (!listados.isEmpty()) {
            Lookups::configurar(lookup, dataSet, chaves.join(QLatin1Char(';')), listados.join(QLatin1Char(';')),
                                indiceExibido, titulos);
            lookup->pesquisarPorTodosOsCampos();
        }
    } catch (const std::exception&) {
        // the list could not be made: the lookup stays as it was
    }
}

// Shows one attribute of the object in one control. A missing argument or a binding that does not
// fit raises an exception, while a missing value only empties the control. In a conditional
// binding the caller still passes the outer object; the conditional one is found here.
void atualizar(TObject* objeto, QObject* componente)
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado para atualização."));
    }
    if (!componente) {
        throw EObjetoNulo(QStringLiteral("Componente não informado para atualização."));
    }
    if (!isValido(componente, objeto)) {
        throw EExcecao(QStringLiteral("Componente inválido para a atualização."));
    }
    std::shared_ptr<TDados> guarda;
    const TDados* d = dadosDe(componente, nullptr, guarda);
    const TAtributo* atributo = d->atributo;
    // In a conditional binding this tests the outer attribute, so an object with no conditional
    // object at all empties the control here.
    if (!atributo || atributo->isNulo(objeto)) {
        esvaziar(componente);
        return;
    }
    TObject* origem = objeto;
    if (d->classeCondicional) {
        // From here on both the source object and the attribute are the conditional ones. They
        // must change together, since the attribute is read from `origem` below.
        origem = getObjetoCondicional(objeto, atributo, d->classeCondicional);
        atributo = d->AtributoCondicional;
        if (!origem || !atributo || atributo->isNulo(origem)) {
            esvaziar(componente);
            return;
        }
    }
    TEdicaoMc* edicao = Mc::edicao(componente);
    if (atributo->isTipoPrimitivo()) {
        edicao->setEditValue(atributo->getValorVariant(origem));
    } else if (atributo->isEnum()) {
        edicao->setEditValue(int(atributo->getValor(origem).getInt64()));
    } else if (auto* lookup = qobject_cast<TmcLookupComboBox*>(componente)) {
        // A lookup is given the key, a list when the key has several values, and not the object
        // itself.
        lookup->setEditValue(valorChave(atributo->getValorObjeto(origem)));
    } else if (auto* combo = qobject_cast<QComboBox*>(componente)) {
        // Selects by position, so the items must already be loaded; when no item has the object's
        // key the index is -1 and the combo shows no selection.
        combo->setCurrentIndex(getIndex(combo, atributo->getValorObjeto(origem)));
    }
    if (auto* w = qobject_cast<QWidget*>(componente)) {
        w->update();
    }
}

QWidget* getComponente(QWidget* formulario, const TClasse* classe, const TAtributo* atributo,
                       const TClasse* classeCondicional, const TAtributo* atributoCondicional)
{
    if (!formulario || !classe || !atributo) {
        return nullptr;
    }
    // The name needs both conditional arguments to take the conditional form. For example, entity
    // Pessoa with attribute Cidade gives "PessoaCidade", but with conditional class entity Fisica
    // and attribute Cpf it gives "FisicaCpf".
    const QString nome = classeCondicional && atributoCondicional
                             ? nomeEntidade(classeCondicional) + atributoCondicional->getNome()
                             : nomeEntidade(classe) + atributo->getNome();
    if (auto* porNome = qobject_cast<QWidget*>(Visualizacoes::getComponente(formulario, nome))) {
        return porNome;
    }
    // When no control has that name, the search is repeated by binding, with the same four values
    // a control's TDados would carry.
    TDados procurados;
    procurados.classe = classe;
    procurados.atributo = atributo;
    procurados.classeCondicional = classeCondicional;
    procurados.AtributoCondicional = atributoCondicional;
    return Visualizacoes::getComponente(formulario, &procurados);
}

// Works in three passes: plain attributes, single conditional attributes, then multiple-choice
// ones. The conditional passes also empty the controls of classes the object does not hold, so
// values of a previously shown object do not stay behind.
void atualizarFormulario(TObject* objeto, QWidget* formulario)
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado para atualização."));
    }
    if (!formulario) {
        throw EObjetoNulo(QStringLiteral("Formulario não informado para atualização."));
    }
    if (QWidget* ativo = formulario->focusWidget()) {
        // Takes the focus away first, so that the focused control's focus-out handling runs before
        // the new values are written, not after.
        ativo->clearFocus();
    }
    const TClasse* classe = &objeto->getClasse();
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    auto transferir = [objeto](QWidget* controle) {
        // getComponente answers null for an attribute that has no control on this form, which is a
        // normal case.
        if (!controle) {
            return;
        }
        try {
            atualizar(objeto, controle);
        } catch (const std::exception&) {
            // one control that cannot show its value does not stop the others
        }
    };
    for (const TAtributo* atributo : analisador->listarAtributos()) {
        transferir(getComponente(formulario, classe, atributo));
    }

    for (const TAtributo* atributo : analisador->listarAtributosCondicionais()) {
        const auto* anotacao = atributo->getAnotacao<TipoCondicional>();
        if (!anotacao) {
            continue;
        }
        try {
            const std::vector<const TClasse*> classes = anotacao->getClasses();
            TObject* mantido = atributo->getValorObjeto(objeto);
            if (auto* radio = qobject_cast<TmcRadioGroup*>(Visualizacoes::getComponente(
                    formulario, QStringLiteral("rdg") + atributo->getNome() + QStringLiteral("Condicional")))) {
                // Without a conditional object the first choice is selected; otherwise the choice
                // is found by the class name of the object held.
                if (!mantido) {
                    radio->setItemIndex(0);
                } else {
                    radio->setEditValue(mantido->getClasse().getNome());
                }
            }
            for (const TClasse* condicional : classes) {
                // At most one class matches, by exact class. With no object held, none does and
                // the controls of every class are emptied.
                const bool desta = mantido && &mantido->getClasse() == condicional;
                for (const TAtributo* a : TAnalisador::getInstancia(condicional)->listarAtributosDeclarados()) {
                    QWidget* controle = getComponente(formulario, classe, atributo, condicional, a);
                    if (!controle) {
                        continue;
                    }
                    try {
                        if (desta) {
                            // Passes the outer object, because isValido compares its class with
                            // the one in the binding; atualizar reaches the conditional object by
                            // itself.
                            atualizar(objeto, controle);
                        } else {
                            esvaziar(controle);
                        }
                    } catch (const std::exception&) {
                        // passed over, as for any other control
                    }
                }
            }
        } catch (const std::exception&) {
            // the group of one attribute that cannot show itself does not stop the others
        }
    }

    for (const TAtributo* atributo : analisador->listarAtributosCondicionaisMultiplos()) {
        const auto* anotacao = atributo->getAnotacao<TipoCondicionalMultiplo>();
        if (!anotacao) {
            continue;
        }
        try {
            // Found despite the different capitals in the control's name, since names are looked
            // up without regard to case. The result may be null, and the fields are still filled
            // without the check list.
            auto* lista = qobject_cast<TmcCheckListBox*>(Visualizacoes::getComponente(
                formulario, QStringLiteral("cklst") + atributo->getNome() + QStringLiteral("Condicional")));
            TObject* valor = atributo->getValorObjeto(objeto);
            // An attribute without a list leaves `itens` null, which makes every class below count
            // as absent: its fields are emptied and its entry unticked.
            const TListaGenerica* itens = valor ? Listas::comoLista(valor) : nullptr;
            const std::vector<const TClasse*> classes = anotacao->getClasses();
            for (size_t i = 0; i < classes.size(); ++i) {
                const TObject* daClasse = itens ? Objetos::getCondicionalMultiplo(classes[i], itens) : nullptr;
                for (const TAtributo* a : TAnalisador::getInstancia(classes[i])->listarAtributosDeclarados()) {
                    QWidget* controle = getComponente(formulario, classe, atributo, classes[i], a);
                    if (!controle) {
                        continue;
                    }
                    try {
                        if (daClasse) {
                            atualizar(objeto, controle);
                        } else {
                            esvaziar(controle);
                        }
                    } catch (const std::exception&) {
                        // passed over, as for any other control
                    }
                }
                // Entry i of the check list stands for classes[i], so the list must be filled in
                // the order of getClasses. The bound covers a list with fewer entries than
                // classes.
                if (lista && int(i) < lista->count()) {
                    lista->setMarcado(int(i), daClasse != nullptr);
                }
            }
        } catch (const std::exception&) {
            // the group of one attribute that cannot show itself does not stop the others
        }
    }
}

}  // namespace Componentes
