/*
 * Creates, searches, compares and frees reflected objects, lists and maps whose element types are
 * known only at run time, and adds helpers for text lists and arrays. Object matching in lists
 * goes through getIndex, which uses the primary-key comparer unless attribute names are given.
 * Freeing a list or map with its objects runs from destruir to limpar, then to
 * Collections::destruirObjetos, which consumes an enumerator over a snapshot, and only after that
 * is the container cleared and deleted. Objects with a non-zero reference count are left to their
 * holders during that walk. List and map arguments are checked by class name or kind before being
 * cast.
 */
#include "UColecoes.h"

#include <algorithm>

#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UDataSet.h"
#include "UDataSetObjetos.h"
#include "UObjectHelper.h"
#include "UObjetoInterface.h"

KESTRO_DESCREVER(TEnumerator, "System.Generics.Collections.TEnumerator", TObject)
{
}

// The walk starts at -1 and MoveNext steps it forward, so with two items the positions -1 and 2
// both give the empty value and only 0 and 1 read the vector.
TValor TEnumerator::getCurrent() const
{
    if (fPosicao < 0 || fPosicao >= int(fValores.size())) {
        return TValor();
    }
    return fValores[size_t(fPosicao)];
}

namespace {

using TComparador = TComparadorGenerico<TObject*>;

// The ascending direction has no effect here, since the callers only ask whether the comparison
// gives 0.
std::shared_ptr<const TComparador> comparadorChave(const TClasse* classe)
{
    return TComparador::getInstanciaChavePrimaria(TTipoOrdenacao::toCrescente, classe);
}

// A null on either side counts as different, and it is tested first so that the comparer receives
// two real objects.
bool mesmaChave(const TClasse* classe, TObject* a, TObject* b)
{
    return a && b && comparadorChave(classe)->Compare(a, b) == 0;
}

// From the top-most class below TObject down to the class itself.
std::vector<const TClasse*> cadeia(const TClasse* classe)
{
    // Collected from the class upwards and then reversed. TObject is left out, otherwise any two
    // classes would appear related; null or TObject itself therefore gives an empty chain.
    std::vector<const TClasse*> r;
    for (const TClasse* c = classe; c && c != &TObject::classeEstatica(); c = c->getPai()) {
        r.push_back(c);
    }
    std::reverse(r.begin(), r.end());
    return r;
}

// Deletes the object directly: a list or map passed here is not emptied of its own objects first,
// unlike in Objetos::destruir.
void liberar(TObject* objeto)
{
    if (objeto && !Objetos::isReferenciado(objeto)) {
        delete objeto;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

const Rtti::TContexto& Objetos::getContext()
{
    static const Rtti::TContexto contexto;
    return contexto;
}

const TClasse* Objetos::getClasse(const QString& nomeClasse)
{
    return Rtti::getClasse(nomeClasse);
}

TObject* Objetos::criar(const TClasse* classeObjeto, const std::vector<TValorImplicito>& parametrosCreate)
{
    if (!classeObjeto) {
        throw EErro(QStringLiteral("Erro ao criar o objeto"));
    }
    std::vector<TValor> argumentos;
    for (const TValorImplicito& p : parametrosCreate) {
        argumentos.push_back(p.getValor());
    }
    // A class-type parameter only checks that an object is present, not which class it has, so a
    // null object is refused. Other types are compared by qualified name with no conversion, so
    // even a different integer type is refused.
    const auto aceita = [&](const TTipo* parametro, const TValor& argumento) {
        if (parametro->getKind() == TTipoKind::Classe) {
            return argumento.getObjeto() != nullptr;
        }
        return argumento.getTipo() && argumento.getTipo()->getNomeQualificado() == parametro->getNomeQualificado();
    };
    for (const TConstrutor& c : classeObjeto->getConstrutores()) {
        // Name and parameter count select the constructor; the argument types are checked only
        // afterwards. With two one-parameter constructors named Create, the first declared decides
        // between success and the error below.
        if (c.getNome().compare(u"create", Qt::CaseInsensitive) != 0
            || size_t(c.getQuantidadeParametros()) != argumentos.size()) {
            continue;
        }
        for (int i = 0; i < c.getQuantidadeParametros(); ++i) {
            if (!aceita(c.getTipoParametro(i), argumentos[size_t(i)])) {
                throw EErro(QStringLiteral("Não foi possivel criar o objeto, o construtor não foi encontrado."));
            }
        }
        return c.criar(argumentos);
    }
    // the parameterless Create every class inherits
    if (argumentos.empty() && classeObjeto->temNovaInstancia()) {
        return classeObjeto->novaInstancia();
    }
    // Null tells the caller that no constructor takes this many arguments, while a mismatch of
    // types raises instead.
    return nullptr;
}

TObject* Objetos::getCondicionalMultiplo(const TClasse* classeObjeto, const TListaGenerica* lista)
{
    for (int i = 0; lista && i < lista->quantidade(); ++i) {
        TObject* item = lista->getItem(i).getObjeto();
        // Class descriptors are compared by address, so an item of a descendant class does not
        // match. Null items are skipped, and a null list ends the loop at once.
        if (item && &item->getClasse() == classeObjeto) {
            return item;
        }
    }
    return nullptr;
}

const TClasse* Objetos::getAncestralComum(const TClasse* classe, const TClasse* classeComparar)
{
    // Equal classes must be answered here: TObject has an empty chain, so comparing it with itself
    // below would find nothing. A null first class returns null.
    if (!classe || classe == classeComparar) {
        return classe;
    }
    const std::vector<const TClasse*> outra = cadeia(classeComparar);
    const TClasse* comum = nullptr;
    // Both chains start at the top, so the last class found before the first miss is the deepest
    // shared one. For A > B > C against A > B > D, A and B are found, C stops the loop and the
    // result is B.
    for (const TClasse* c : cadeia(classe)) {
        if (std::find(outra.begin(), outra.end(), c) == outra.end()) {
            break;
        }
        comum = c;
    }
    return comum;
}

bool Objetos::temAncestralComum(const TClasse* classe, const TClasse* classeComparar)
{
    return getAncestralComum(classe, classeComparar) != nullptr;
}

void Objetos::verificarCondicional(const TClasse* classe)
{
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    std::vector<const TAtributo*> condicionais = analisador->listarAtributosCondicionais();
    // An attribute may be in both listings; merging without duplicates checks it once.
    for (const TAtributo* a : analisador->listarAtributosCondicionaisMultiplos()) {
        if (std::find(condicionais.begin(), condicionais.end(), a) == condicionais.end()) {
            condicionais.push_back(a);
        }
    }
    for (const TAtributo* a : condicionais) {
        // The multiple form is read through the same base pointer, so one loop below serves both
        // annotations.
        const TipoCondicional* anotacao = a->getAnotacao<TipoCondicional>();
        if (!anotacao) {
            anotacao = a->getAnotacao<TipoCondicionalMultiplo>();
        }
        if (!anotacao) {
            continue;
        }
        // a list of several conditional objects is checked by the class of its items
        const TClasse* classeAtributo = a->getTipoObjeto();
        if (const TClasse* item = classeAtributo ? Listas::getTipoObjeto(classeAtributo) : nullptr) {
            classeAtributo = item;
        }
        // An attribute without a class has no ancestor in common with anything, so its first
        // conditional class already raises.
        for (const TClasse* condicional : anotacao->getClasses()) {
            if (!temAncestralComum(classeAtributo, condicional)) {
                throw EErro(QStringLiteral("Classe Condicional incompatível na anotação de Tipo Condicional:\r\r"
                                           "Classe: %1\rAtributo: %2\rClasse Condicional: %3")
                                .arg(classe->getNome(), a->getNome(), condicional->getNome()));
            }
        }
    }
}

bool Objetos::isReferenciado(const TObject* objeto)
{
    // The cast finds the counting base from a plain TObject pointer. Null and objects without that
    // base give a null result and so count as not referenced.
    const auto* contado = dynamic_cast<const ::detalhe::TBaseContada*>(objeto);
    return contado && contado->contagemReferencias() != 0;
}

void Objetos::destruir(TObject* objeto, bool destruirObjetosDasListas)
{
    destruir(std::vector<TObject*>{objeto}, destruirObjetosDasListas);
}

void Objetos::destruir(const std::vector<TObject*>& objetos, bool destruirObjetosDasListas)
{
    for (TObject* objeto : objetos) {
        // The try sits inside the loop so that an exception skips one element and not the rest.
        // Each object should appear once in the vector, because its turn frees it.
        try {
            if (!objeto || isReferenciado(objeto)) {
                continue;
            }
            // Lists and maps take their own route because their contents have to be freed before
            // the container; a plain delete would not apply destruirObjetosDasListas.
            if (TObjectHelperRtti::isLista(objeto)) {
                Listas::destruir(objeto, destruirObjetosDasListas);
            } else if (TObjectHelperRtti::isMapa(objeto)) {
                Mapas::destruir(objeto, destruirObjetosDasListas);
            } else {
                delete objeto;
            }
        } catch (const std::exception&) {
            // one element's failure does not keep the others alive
        }
    }
}

// ---------------------------------------------------------------------------

void Listas::validar(const TObject* objeto)
{
    validar(objeto ? &objeto->getClasse() : nullptr);
}

void Listas::validar(const TClasse* classe)
{
    if (!classe || !classe->getNome().startsWith(u"TList<")) {
        throw EErro(QStringLiteral("O objeto não corresponde a uma lista válida."));
    }
}

QString Listas::getTipo(const TObject* objeto)
{
    return getTipo(objeto ? &objeto->getClasse() : nullptr);
}

QString Listas::getTipo(const TClasse* classe)
{
    validar(classe);
    const QString& nome = classe->getNome();
    // Cuts the 6 characters of "TList<" and the closing ">". "TList<Unit.TA>" has 14 characters,
    // so mid(6, 7) gives "Unit.TA".
    return nome.mid(6, nome.size() - 7);
}

const TClasse* Listas::getTipoObjeto(const TObject* objeto)
{
    return getTipoObjeto(objeto ? &objeto->getClasse() : nullptr);
}

const TClasse* Listas::getTipoObjeto(const TClasse* classe)
{
    // Tests the name itself instead of calling validar, so that callers can ask about any class
    // and get null rather than an error.
    if (!classe || !classe->getNome().startsWith(u"TList<")) {
        return nullptr;
    }
    return Rtti::getClasse(getTipo(classe));
}

bool Listas::isTipoObjeto(const TObject* objeto)
{
    return getTipoObjeto(objeto) != nullptr;
}

bool Listas::isTipoObjeto(const TClasse* classe)
{
    return getTipoObjeto(classe) != nullptr;
}

TListaGenerica* Listas::comoLista(TObject* objeto)
{
    validar(objeto);
    // The name alone does not prove the C++ type, so the cast is checked as well before the
    // pointer is handed out.
    auto* lista = dynamic_cast<TListaGenerica*>(objeto);
    if (!lista) {
        throw EErro(QStringLiteral("O objeto não corresponde a uma lista válida."));
    }
    return lista;
}

const TListaGenerica* Listas::comoLista(const TObject* objeto)
{
    // Reuses the checks of the other overload; the const is put back by the return type.
    return comoLista(const_cast<TObject*>(objeto));
}

int Listas::getIndex(const TObject* objetoLista, const TValorImplicito& valor, const QString& atributoString)
{
    try {
        const TListaGenerica* lista = comoLista(objetoLista);
        if (const TClasse* classe = getTipoObjeto(objetoLista)) {
            if (lista->quantidade() == 0) {
                return -1;
            }
            // A list declared for plain TObject says nothing about the key, so the class of its
            // first item supplies it, and that comparer is then used for every item.
            if (classe == &TObject::classeEstatica()) {
                TObject* primeiro = lista->getItem(0).getObjeto();
                classe = primeiro ? &primeiro->getClasse() : classe;
            }
            const std::shared_ptr<const TComparador> comparador =
                atributoString.isEmpty()
                    ? comparadorChave(classe)
                    : std::make_shared<const TComparador>(atributoString, 0, TTipoOrdenacao::toCrescente, classe);
            TObject* procurado = valor.asObject();
            for (int i = 0; i < lista->quantidade(); ++i) {
                if (comparador->Compare(lista->getItem(i).getObjeto(), procurado) == 0) {
                    return i;
                }
            }
            return -1;
        }
        // The value is converted once to the element type, so that both sides of the variant
        // comparison start from the same type. A conversion that raises ends in the handler below.
        const TValorImplicito procurado(valor.getValor().converterPara(lista->getTipoElemento()));
        const QVariant variante = procurado.getValorVariant();
        for (int i = 0; i < lista->quantidade(); ++i) {
            if (TValorImplicito(lista->getItem(i)).getValorVariant() == variante) {
                return i;
            }
        }
        return -1;
    } catch (const std::exception& e) {
        // Failures, including a null or invalid list, are raised again with the list class and
        // attributes added. The class text is blank for a null list.
        throw EErro(QStringLiteral("Falha ao obter o indice\rMétodo: \"Listas.getIndex()\"\rClasse Lista: %1\r"
                                   "Atributos: \"%2\"\rMsg erro: %3")
                        .arg(objetoLista ? objetoLista->getClasse().getNomeQualificado() : QString(), atributoString,
                             QString::fromUtf8(e.what())));
    }
}

bool Listas::contem(const TObject* lista, const TValorImplicito& valor, const QString& atributoString)
{
    return getIndex(lista, valor, atributoString) >= 0;
}

// Returns the instance held by the list, which may be a different one from the argument that
// shares its key.
TObject* Listas::getObjeto(const TObject* lista, const TObject* objeto)
{
    const int i = getIndex(lista, TValor::deObjeto(const_cast<TObject*>(objeto)));
    return i < 0 ? nullptr : comoLista(lista)->getItem(i).getObjeto();
}

void Listas::removerItemLista(TObject* lista, const TObject* objeto)
{
    const int i = getIndex(lista, TValor::deObjeto(const_cast<TObject*>(objeto)));
    if (i >= 0) {
        comoLista(lista)->removerItem(i);
    }
}

void Listas::atualizar(TObject* objetoLista, TObject* objeto, bool clonarObjeto)
{
    TListaGenerica* lista = comoLista(objetoLista);
    const int i = getIndex(objetoLista, objeto);
    if (i >= 0) {
        // The item in the list stays the same instance and only receives the attributes, so
        // pointers to it remain valid. The object passed in is not stored in this case.
        TObjectHelperRtti::copiarAtributos(lista->getItem(i).getObjeto(), objeto, false);
        return;
    }
    // Without cloning, the list holds the caller's own pointer, so the caller must not free it
    // while the list still uses it.
    TObject* novo = clonarObjeto ? TObjectHelperRtti::clone(objeto) : objeto;
    lista->inserirItem(lista->quantidade(), TValor::deObjeto(novo));
}

int Listas::getIndiceObjetoPrincipal(const TClasse* classe, const TObject* objetoLista, const TObject* excessao)
{
    const TAtributo* principal = TAnalisador::getInstancia(classe)->getAtributo(QStringLiteral("principal"));
    if (!principal) {
        throw EErro(QStringLiteral("A classe não possui o atributo para identificar o item principal."));
    }
    const TListaGenerica* lista = comoLista(objetoLista);
    for (int i = 0; i < lista->quantidade(); ++i) {
        TObject* item = lista->getItem(i).getObjeto();
        // The excluded object is recognised by key and not by address, so another copy of the same
        // record is skipped too.
        if (!item || (excessao && mesmaChave(classe, item, const_cast<TObject*>(excessao)))) {
            continue;
        }
        if (principal->getValor(item).como<bool>()) {
            return i;
        }
    }
    return -1;
}

TObject* Listas::getObjetoPrincipal(const TClasse* classe, const TObject* objetoLista, const TObject* excessao)
{
    const TListaGenerica* lista = comoLista(objetoLista);
    // Leaves before the search, so an empty list gives null even for a class without the
    // "principal" attribute.
    if (lista->quantidade() == 0) {
        return nullptr;
    }
    const int i = getIndiceObjetoPrincipal(classe, objetoLista, excessao);
    // The -1 for "none flagged" becomes 0, which selects the first item, even when that item is
    // the one matching excessao.
    return lista->getItem(std::max(i, 0)).getObjeto();
}

TEnumerator* Listas::getEnumerator(const TObject* objetoLista)
{
    const TListaGenerica* lista = comoLista(objetoLista);
    // The values are copied out first, so changing the list during the walk does not disturb the
    // enumerator. Objects are still shared with the list, not cloned.
    std::vector<TValor> itens;
    for (int i = 0; i < lista->quantidade(); ++i) {
        itens.push_back(lista->getItem(i));
    }
    return new TEnumerator(std::move(itens));
}

void Listas::limpar(TObject* objetoLista, bool destruirObjetos)
{
    if (!objetoLista) {
        return;
    }
    TListaGenerica* lista = comoLista(objetoLista);
    if (destruirObjetos) {
        // Must run before the list is cleared, while the items can still be reached. The
        // enumerator is handed over and freed by the callee.
        Collections::destruirObjetos(getEnumerator(lista));
    }
    lista->limpar();
}

void Listas::destruir(TObject* lista, bool destruirObjetos)
{
    limpar(lista, destruirObjetos);
    // The list itself is deleted without a reference check; that test belongs to
    // Objetos::destruir, which makes it before coming here.
    delete lista;
}

void Listas::percorrer(const TObject* lista, const TProcedurePercorrerLista& procedurePercorrerLista)
{
    // The smart pointer frees the enumerator even when the callback raises. Positions passed to
    // the callback start at 0.
    std::unique_ptr<TEnumerator> enumerador(getEnumerator(lista));
    int posicao = 0;
    while (enumerador->MoveNext()) {
        procedurePercorrerLista(posicao++, TValorImplicito(enumerador->getCurrent()));
    }
}

void Listas::fromDataset(TObject* objetoLista, TDataSet& dataSet)
{
    TListaGenerica* lista = comoLista(objetoLista);
    const TClasse* classe = getTipoObjeto(objetoLista);
    if (!classe) {
        throw EErro(QStringLiteral("O objeto não corresponde a uma lista válida."));
    }
    const int atual = dataSet.registroAtual();
    // The destructor puts the dataset back on its row on normal exit and on an exception alike; a
    // negative position is not restored.
    struct TRestaurar {
        TDataSet& d;
        int registro;
        ~TRestaurar()
        {
            if (registro >= 0) {
                d.posicionar(registro);
            }
        }
    } restaurar{dataSet, atual};
    for (dataSet.primeiro(); !dataSet.eof(); dataSet.proximo()) {
        std::unique_ptr<TObject> objeto(classe->novaInstancia());
        TDataSetHelper::fromDataSet(objeto.get(), dataSet);
        // The local pointer gives up ownership only after the insertion succeeded, so a failure
        // while filling or inserting frees the new object. Rows appended earlier stay in the list.
        lista->inserirItem(lista->quantidade(), TValor::deObjeto(objeto.get()));
        objeto.release();
    }
}

void Listas::removerItens(QStringList& lista, int indice, int quantidadeRemover)
{
    // Goes from the last index down, because each removal shifts the lines after it. Index 1 with
    // quantity 2 removes 2 and then 1; indexes outside the list are ignored.
    for (int i = indice + quantidadeRemover - 1; i >= indice; --i) {
        if (i >= 0 && i < lista.size()) {
            lista.removeAt(i);
        }
    }
}

void Listas::ajustarQuantidadeItens(QStringList& lista, int quantidadeMaximaItens, bool excluirItensIniciais)
{
    if (quantidadeMaximaItens <= 0 || lista.size() <= quantidadeMaximaItens) {
        return;
    }
    const int excesso = int(lista.size()) - quantidadeMaximaItens;
    removerItens(lista, excluirItensIniciais ? 0 : quantidadeMaximaItens, excesso);
}

void Listas::adicionarItem(QStringList& lista, const QString& item, int quantidadeMaximaItens)
{
    // Room is made before appending: with 3 lines and a maximum of 3, the list is cut to 2 and the
    // new line brings it back to 3.
    ajustarQuantidadeItens(lista, quantidadeMaximaItens - 1, true);
    lista.append(item);
}

void Listas::atualizarUltimoItem(QStringList& lista, const QString& valor)
{
    if (!lista.isEmpty()) {
        lista.last() = valor;
    }
}

// ---------------------------------------------------------------------------

void Mapas::validar(const TObject* mapa)
{
    if (mapa && !TObjectHelperRtti::isMapa(mapa)) {
        throw EErro(QStringLiteral("O objeto não corresponde a um mapa válido."));
    }
}

void Mapas::limpar(TObject* objetoMapa, bool destruirObjetos)
{
    validar(objetoMapa);
    // A null map passes validar, and the null result of this cast then ends the method without an
    // error.
    auto* mapa = dynamic_cast<TMapaGenerico*>(objetoMapa);
    if (!mapa) {
        return;
    }
    if (destruirObjetos) {
        // Works on the values taken from the map, and has to come before the map is cleared.
        Collections::destruirObjetos(new TEnumerator(mapa->getValores()));
    }
    mapa->limpar();
}

void Mapas::destruir(TObject* mapa, bool destruirObjetos)
{
    limpar(mapa, destruirObjetos);
    delete mapa;
}

// ---------------------------------------------------------------------------

void Collections::validar(const TObject* enumerator)
{
    if (enumerator && !enumerator->getClasse().getNome().contains(u"Enumerator")) {
        throw EErro(QStringLiteral("O objeto não corresponde a um enumerator válido."));
    }
}

void Collections::validar(const TValorImplicito& enumerator)
{
    const TValor valor = enumerator.getValor();
    // An empty value or one that holds no class type is accepted without a check; only objects
    // have a class name to test.
    if (valor.isVazio() || valor.getTipo()->getKind() != TTipoKind::Classe) {
        return;
    }
    validar(valor.getObjeto());
}

void Collections::destruirObjetos(TObject* enumerator)
{
    validar(enumerator);
    // Takes ownership, so the enumerator is freed on leaving and callers must not use it
    // afterwards.
    std::unique_ptr<TEnumerator> enumerador(dynamic_cast<TEnumerator*>(enumerator));
    if (!enumerador) {
        return;
    }
    while (enumerador->MoveNext()) {
        const TValor atual = enumerador->getCurrent();
        // The kind is tested before the object is read, so lists of texts or numbers pass through
        // with nothing freed.
        if (!atual.isVazio() && atual.getTipo()->getKind() == TTipoKind::Classe) {
            liberar(atual.getObjeto());
        }
    }
}

// ---------------------------------------------------------------------------

QString Arrays::getString(const QStringList& valores, const QString& separador, bool aspas)
{
    QString r;
    // Taken by value because replace changes the text in place, and the caller's list must stay as
    // it was.
    for (QString valor : valores) {
        if (aspas) {
            valor = QLatin1Char('\'') + valor.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        }
        // Tests the text built so far, not the position. Unquoted "" and "a" joined by "," give
        // "a", while "a" and "" give "a,"; with quotes an empty first text already counts.
        if (!r.isEmpty()) {
            r += separador;
        }
        r += valor;
    }
    return r;
}

int Arrays::getMaxLength(const std::vector<QVariantList>& valores, int indiceColuna, bool campoString)
{
    int maior = 0;
    for (const QVariantList& linha : valores) {
        // Rows may have different lengths; one too short for the column is skipped just like a
        // null or empty cell.
        if (indiceColuna < 0 || indiceColuna >= linha.size() || Variantes::isNuloOuVazio(linha.at(indiceColuna))) {
            continue;
        }
        maior = std::max(maior, int(Conversoes::varToStr(linha.at(indiceColuna)).size()));
    }
    // A text column with no content gives 255 instead of 0; a single one-character value is enough
    // to give 1.
    return maior == 0 && campoString ? 255 : maior;
}

int Arrays::getMaxLength(const QStringList& valores, bool campoString)
{
    int maior = 0;
    for (const QString& v : valores) {
        maior = std::max(maior, int(v.size()));
    }
    return maior == 0 && campoString ? 255 : maior;
}

void Colecoes::detalhe::campoRegistroNaoEncontrado(const QString& atributo)
{
    // Must not return: RecordBuilder::setValue uses the field pointer right after this call, and
    // it is null here.
    throw EErro(QStringLiteral("Field \"%1\" not found in record.").arg(atributo));
}
