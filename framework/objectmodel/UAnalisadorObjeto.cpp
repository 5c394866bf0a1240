/*
 * Builds and caches, for each pair of class and database configuration, a description of the
 * class's members as columns. getInstancia finds or creates the cached TAnalisador; its
 * constructor walks the ancestors, listar makes one TAtributo per field from the annotations and
 * the catalogue, and prepararListas derives the key, persistence and display lists. After that the
 * analyser is handed out as const and shared between threads. A TAtributo reads and writes its
 * member through the accessor methods when there are any, else through the field, and converts the
 * value for the database. Analysers live until finalizarVariaveisEstaticas, and pointers to them
 * must not be used afterwards.
 */
#include "UAnalisadorObjeto.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>

#include <QHash>
#include <QRegularExpression>

#include "UTipos.h"
#include "UTitulos.h"

namespace {

// Used as a marker besides being a message: listarAtributosExibicao compares the stored failure
// with it to choose the exception class.
const QString FALHA_CHAVE_PRIMARIA = QStringLiteral("Falha ao obter o atributo de chave primária.");

QString primeiraMaiuscula(const QString& texto)
{
    return texto.isEmpty() ? texto : texto.left(1).toUpper() + texto.mid(1);
}

std::mutex& travaSerializador()
{
    static std::mutex t;
    return t;
}

TAtributo::TSerializadorJson& serializadorJson()
{
    static TAtributo::TSerializadorJson s;
    return s;
}

// Classes where the chain of persistent ancestors ends (not part of it).
bool isRaiz(const TClasse* c)
{
    static const QStringList raizes{QStringLiteral("System.TObject"), QStringLiteral("System.TInterfacedObject"),
                                    QStringLiteral("System.Classes.TPersistent"),
                                    QStringLiteral("UObjetoInterface.TObjetoInterface")};
    return raizes.contains(c->getNomeQualificado());
}

// ---------------------------------------------------------------------------
// The cache: one entry per pair (qualified class name, configuration key).
// The map itself is guarded by a reader/writer lock held only to find or add an
// entry; each entry has its own lock for building its analyser, so a slow
// catalogue never holds up the analysers of other classes.

struct TEntrada {
    std::mutex construcao;
    // Written with release and read with acquire, so a thread that sees the pointer also sees the
    // finished analyser and needs no lock on the common path.
    std::atomic<const TAnalisador*> atual{nullptr};
    // When the last build began, on the clock of agoraMs. It limits how often an unreachable
    // catalogue is tried again.
    std::atomic<qint64> ultimaTentativaMs{0};
    std::vector<std::unique_ptr<TAnalisador>> construidos;  // kept: callers hold pointers for the run
};

struct TCache {
    std::shared_mutex trava;
    // shared with a caller that is still building the entry's analyser when the cache is freed
    QHash<QPair<QString, QString>, std::shared_ptr<TEntrada>> entradas;
};

TCache& cache()
{
    // lives past static destruction: the program's tear-down empties it in its own order
    static TCache* const c = new TCache;
    return *c;
}

// Least time, in milliseconds, between two tries to reach a catalogue that did not answer.
std::atomic<qint64> intervaloNovaTentativaMs{10000};

qint64 agoraMs()
{
    // The steady clock does not jump when the system time is changed, so the waiting interval
    // stays true.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<TEntrada> entrada(const QPair<QString, QString>& chave)
{
    TCache& c = cache();
    {
        // Most calls find their entry here, and readers do not block each other.
        std::shared_lock leitura(c.trava);
        if (auto e = c.entradas.value(chave)) {
            return e;
        }
    }
    std::unique_lock escrita(c.trava);
    // Looked up again because another thread may have added the entry between the release of the
    // reader lock and the taking of the writer lock; replacing it would split the class over two
    // entries.
    std::shared_ptr<TEntrada>& e = c.entradas[chave];
    if (!e) {
        e = std::make_shared<TEntrada>();
    }
    return e;
}

// Variant comparison for the null rule of persistence values.
bool isZero(const QVariant& v)
{
    // Null is not zero here: the caller deals with null by itself afterwards.
    if (Variantes::isNuloOuVazio(v)) {
        return false;
    }
    if (Variantes::isCurrency(v)) {
        // Compares the scaled integer, so no rounding through a double takes part.
        return v.value<Currency>().escalado == 0;
    }
    // Booleans, texts and dates fall to the default and are never zero, so a false value is kept.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble() == 0;
    default:
        return false;
    }
}

}  // namespace

// ===========================================================================
// TAtributo

void TAtributo::definirSerializadorJson(TSerializadorJson serializador)
{
    std::lock_guard g(travaSerializador());
    serializadorJson() = std::move(serializador);
}

const TTipo* TAtributo::getTipoRtti() const
{
    // The getter's return type wins over the field's. Every conversion below follows this type, so
    // a getter that returns another type changes how the member is persisted.
    if (fMetodoObtentor) {
        return fMetodoObtentor->getTipoRetorno();
    }
    return fField ? fField->getTipo() : nullptr;
}

TTipoCampo TAtributo::getTipoField() const
{
    // A member marked as a blob keeps that type whatever its declared type maps to.
    return fBlob ? TTipoCampo::Blob : fTipoField;
}

int TAtributo::getTamanho() const
{
    // The order counts: date types have a fixed size that even a Tamanho annotation does not
    // change, then comes the annotation, then the catalogue. Without a connection the size is 0.
    if (Tipos::isDataHora(getTipo())) {
        return 20;
    }
    if (const auto* t = getAnotacao<Tamanho>()) {
        return t->getTamanho();
    }
    return fAnalisador->isConfiguracaoConexaoValida() ? fInfoCampo.tamanhoCampo : 0;
}

int TAtributo::getEscala() const
{
    if (const auto* t = getAnotacao<Tamanho>()) {
        return t->getEscala();
    }
    return fAnalisador->isConfiguracaoConexaoValida() ? fInfoCampo.escalaCampo : 0;
}

bool TAtributo::isTipoTexto() const { return Tipos::isTexto(getTipo()); }
bool TAtributo::isTipoInterface() const
{
    const TTipo* t = getTipoRtti();
    return t && t->getKind() == TTipoKind::Interface;
}
bool TAtributo::isTipoPrimitivo() const { return Tipos::isPrimitivo(getTipo()); }
// A primary key is mandatory even without the annotation; TAnalisador::verificarGravacao relaxes
// this for simple keys.
bool TAtributo::isObrigatorio() const { return temAnotacao<CampoObrigatorio>() || fChavePrimaria; }

const TAnotacao* TAtributo::getAnotacao(const std::type_info& classeAnotacao) const
{
    // The field is searched first, then the getter, then the setter, and the first annotation of
    // the class wins. The same annotation on a getter is therefore hidden by one on the field.
    if (fField) {
        if (const TAnotacao* a = Rtti::buscarAnotacao(fField->getAnotacoes(), classeAnotacao)) {
            return a;
        }
    }
    if (fMetodoObtentor) {
        if (const TAnotacao* a = Rtti::buscarAnotacao(fMetodoObtentor->getAnotacoes(), classeAnotacao)) {
            return a;
        }
    }
    if (fMetodoAtribuidor) {
        return Rtti::buscarAnotacao(fMetodoAtribuidor->getAnotacoes(), classeAnotacao);
    }
    return nullptr;
}

QString TAtributo::getApelidoTabelaOrigem() const
{
    const auto* t = getAnotacao<TabelaOrigem>();
    return t ? t->getTabela() : QString();
}

QString TAtributo::getNomeTabelaOrigem() const
{
    // The annotation may hold a table name or a join's alias. With "CLI" and a Join of table
    // "CLIENTE" under the alias "CLI", the result is "CLIENTE". A LeftJoin is matched by its table
    // name only, and no match gives an empty text.
    const QString origem = getApelidoTabelaOrigem().toUpper();
    for (const Join* j : fAnalisador->getAnotacoes<Join>()) {
        if (j->getTabela().toUpper() == origem || j->getApelido().toUpper() == origem) {
            return j->getTabela();
        }
    }
    for (const LeftJoin* j : fAnalisador->getAnotacoes<LeftJoin>()) {
        if (j->getTabela().toUpper() == origem) {
            return j->getTabela();
        }
    }
    return {};
}

QString TAtributo::getNomeConsulta() const
{
    if (fTabelaOrigem) {
        const auto& todos = fAnalisador->listarAtributos();
        // The position in the full list keeps the result names apart when two joined tables have a
        // column of the same name: the member at position 7 reads as "CLI.NOME as atributo_7".
        // Code that reads the row must use the same list.
        const auto posicao = std::find(todos.begin(), todos.end(), this) - todos.begin();
        return getApelidoTabelaOrigem() + QLatin1Char('.') + fNomeBanco + QStringLiteral(" as atributo_")
               + QString::number(posicao);
    }
    // A key is taken from the analysed class's own alias even when an ancestor declares it.
    if (fChavePrimaria) {
        return fAnalisador->getApelido() + QLatin1Char('.') + fNomeBanco;
    }
    // Other columns come from the declaring class's table, unless the class stores its ancestors'
    // columns in its own table.
    const TClasse* classe = fAnalisador->isGravarCamposAncestrais() ? fAnalisador->getClasse() : fClasse;
    return fAnalisador->getApelido(classe) + QLatin1Char('.') + fNomeBanco;
}

TValor TAtributo::getValor(const TObject* objeto) const
{
    if (fMetodoObtentor) {
        // invocar takes a mutable object, hence the cast. Reading a value runs the getter's code.
        return fMetodoObtentor->invocar(const_cast<TObject*>(objeto));
    }
    return fField->getValor(objeto);
}

// Throws in every case, so the lines that follow a call to it are reached only when the value was
// accepted.
void TAtributo::falhaTipo(const QString& valorInformado) const
{
    throw EErro(QStringLiteral("Tipo de dados inválido para o campo %1.\rTipo esperado: %2\r%3")
                    .arg(fNome, getTipo(), valorInformado));
}

void TAtributo::setValor(TObject* objeto, const TValorImplicito& valor) const
{
    // Only a failed conversion is rewritten as an error that names the member; whatever else a
    // setter throws passes through unchanged.
    try {
        const TValor v = valor.getValor();
        if (fMetodoAtribuidor) {
            fMetodoAtribuidor->invocar(objeto, std::span<const TValor>(&v, 1));
        } else {
            fField->setValor(objeto, v);
        }
    } catch (const EConversaoInvalida&) {
        QString linha;
        // Turning the refused value into text can fail as well. The fallback keeps that second
        // failure from hiding the first.
        try {
            linha = QStringLiteral("Valor Informado: ") + Conversoes::valorPara<QString>(valor);
        } catch (const std::exception&) {
            linha = QStringLiteral("Impossível exibir o valor informado como texto.");
        }
        falhaTipo(linha);
    }
}

QVariant TAtributo::getValorVariant(const TObject* objeto) const
{
    const TValor valor = getValor(objeto);
    const TTipo* tipo = getTipoRtti();
    if (tipo && tipo->getKind() == TTipoKind::Classe) {
        TObject* referenciado = valor.getObjeto();
        // The declared class is preferred to the object's own, so a descendant instance is
        // described by the key of the type the member was declared with.
        const TClasse* classe = fTipoObjeto ? fTipoObjeto : (referenciado ? &referenciado->getClasse() : nullptr);
        if (!classe || !referenciado) {
            return Variantes::nulo();
        }
        if (fJSON) {
            TSerializadorJson serializar;
            {
                // Copied under the lock and run after it, so a slow serializer does not block
                // other threads and may itself reach this code.
                std::lock_guard g(travaSerializador());
                serializar = serializadorJson();
            }
            if (!serializar) {
                throw EErro(QStringLiteral("Conversão para JSON não disponível."));
            }
            return serializar(referenciado);
        }
        const TAnalisador* outro = TAnalisador::getInstancia(classe, fAnalisador->getConfiguracao());
        const TAtributo* chave = nullptr;
        const auto* pk = getAnotacao<ChavePrimaria>();
        const auto* fk = getAnotacao<ChaveEstrangeira>();
        // The attribute named in ChavePrimaria comes first, then the one in ChaveEstrangeira, then
        // the linked column that listar found in the catalogue, and last the first key of the
        // referenced class, where a class without a key throws.
        if (pk && !pk->getNomeAtributo().isEmpty()) {
            chave = outro->getAtributo(pk->getNomeAtributo());
        } else if (fk && !fk->getNomeAtributo().isEmpty()) {
            chave = outro->getAtributo(fk->getNomeAtributo());
        } else if (!fCampoLigadoChaveEstrangeira.isEmpty()) {
            chave = outro->getAtributoPorNomeBanco(fCampoLigadoChaveEstrangeira);
        } else {
            chave = outro->listarAtributosChavePrimaria().front();
        }
        if (!chave) {
            throw EAtributoNaoEncontrado(FALHA_CHAVE_PRIMARIA);
        }
        // Recursive: when the key of the referenced object is itself an object, the call goes on
        // until it reaches a plain value.
        return chave->getValorVariant(referenciado);
    }
    const QString nomeTipo = getTipo();
    if (Tipos::isTexto(nomeTipo)) {
        return valor.toString();
    }
    if (Tipos::isInteiro(nomeTipo)) {
        // Int64 keeps its 64 bits: a large key must not come back as another number
        return nomeTipo == Tipos::NOME_TIPO_INT64 ? QVariant(qlonglong(valor.getInt64()))
                                                  : QVariant(int(valor.getInt64()));
    }
    if (Tipos::isDecimal(nomeTipo)) {
        return valor.getDouble();
    }
    if (nomeTipo == Tipos::NOME_TIPO_BOOLEAN) {
        return valor.getInt64() != 0;
    }
    if (Tipos::isDataHora(nomeTipo)) {
        const double d = valor.getDouble();
        const QDate data = DataHora::getData(d);
        const QTime hora = DataHora::getHora(d);
        double refeito = 0;
        // A Date loses its time of day and a Time loses its day, which is set to the zero day of
        // this date format. What remains decides whether the value is null: a Date of 0.75 becomes
        // 0 and so null, while a Time of 0.5 stays as noon. A Time of midnight is also 0 and comes
        // back as null.
        if (nomeTipo == Tipos::NOME_TIPO_DATE) {
            refeito = DataHora::codificar(data);
        } else if (nomeTipo == Tipos::NOME_TIPO_TIME) {
            refeito = DataHora::codificar(QDate(1899, 12, 30), hora);
        } else {
            refeito = d;
        }
        if (refeito == 0) {
            return Variantes::nulo();
        }
        return QVariant(DataHora::paraQDateTime(refeito));
    }
    if (nomeTipo == Tipos::NOME_TIPO_VARIANT) {
        return valor.getVariant();
    }
    if (tipo && tipo->getKind() == TTipoKind::Bytes) {
        return QVariant(valor.getBytes());
    }
    if (tipo && tipo->getKind() == TTipoKind::Interface) {
        // the key of the object behind the interface, as for an object member
        TObject* referenciado = dynamic_cast<TObject*>(valor.getInterface().get());
        if (!referenciado) {
            return Variantes::nulo();
        }
        const TAnalisador* outro = TAnalisador::getInstancia(&referenciado->getClasse(), fAnalisador->getConfiguracao());
        return outro->listarAtributosChavePrimaria().front()->getValorVariant(referenciado);
    }
    return Conversoes::toVariant(TValorImplicito(valor));
}

void TAtributo::setValorVariant(TObject* objeto, const QVariant& valorVariant) const
{
    const TTipo* tipo = getTipoRtti();
    // Object members are refused because a variant carries only a key, from which the object
    // cannot be made here.
    if (tipo && tipo->getKind() == TTipoKind::Classe) {
        throw EErro(QStringLiteral("Tipo não permitido para o atributo."));
    }
    if (tipo && tipo->getKind() == TTipoKind::Bytes) {
        // the bytes as they are (a blob column's content; Null: none)
        if (!Variantes::isNuloOuVazio(valorVariant) && valorVariant.metaType().id() != QMetaType::QByteArray
            && valorVariant.metaType().id() != QMetaType::QString) {
            falhaTipo(QStringLiteral("Valor Informado: ") + Conversoes::varToStr(valorVariant));
        }
        setValor(objeto, TValor(tipo, valorVariant.toByteArray()));
        return;
    }
    if (tipo && tipo->getKind() == TTipoKind::Enumeracao) {
        qint64 ordinal = 0;
        // Null becomes ordinal 0, the first enumerator. A value that is not a whole number is
        // refused instead of falling to 0 unnoticed.
        if (!Variantes::isNulo(valorVariant)) {
            bool ok = false;
            ordinal = valorVariant.toLongLong(&ok);
            if (!ok) {
                throw EConversaoInvalida(QStringLiteral("Conversão de tipo inválida"));
            }
        }
        setValor(objeto, TValor(tipo, ordinal));
        return;
    }
    // A member without a type name is converted as an Integer.
    const QString nomeTipo = getTipo().isEmpty() ? QStringLiteral("Integer") : getTipo();
    TValor convertido;
    try {
        convertido = Conversoes::toTValue(TValorImplicito(valorVariant), nomeTipo);
    } catch (const std::exception&) {
        // a value that cannot become the member's type is refused, never dropped
        falhaTipo(QStringLiteral("Valor Informado: ") + Conversoes::varToStr(valorVariant));
    }
    setValor(objeto, convertido);
}

QVariant TAtributo::getValorPersistencia(const TObject* objeto) const
{
    QVariant v = getValorVariant(objeto);
    // For these members 0 is a real value, the first enumerator or false, so they leave before the
    // rule that turns zero into null.
    if (fTipoEnum || temAnotacao<Booleano>()) {
        return v;
    }
    static const QStringList tiposZeroNulo{Tipos::NOME_TIPO_DATE_TIME, Tipos::NOME_TIPO_DATE,  Tipos::NOME_TIPO_INTEGER,
                                           Tipos::NOME_TIPO_INT64,     Tipos::NOME_TIPO_SMALLINT, Tipos::NOME_TIPO_DOUBLE,
                                           Tipos::NOME_TIPO_CURRENCY,  Tipos::NOME_TIPO_TIME};
    const QString nomeTipo = getTipo();
    // For an object member the value tested is the key of the referenced object, so a reference to
    // an object with key 0 is stored as null. The type list does not include Boolean, so false is
    // stored as it is.
    if (!fJSON && (isTipoObjeto() || tiposZeroNulo.contains(nomeTipo))) {
        if (isZero(v)) {
            v = Variantes::nulo();
        }
    } else if ((fJSON || nomeTipo == Tipos::NOME_TIPO_STRING) && v.metaType().id() == QMetaType::QString
               && v.toString().isEmpty()) {
        v = Variantes::nulo();
    }
    if (Variantes::isNuloOuVazio(v)) {
        // Applied last, so it also covers values that became null above: an Integer of 0 with a
        // default of 1 is stored as 1, and without a default as null.
        const QVariant padrao = getValorPadraoPersistencia();
        if (!Variantes::isNuloOuVazio(padrao)) {
            return padrao;
        }
    }
    return v;
}

QVariant TAtributo::getValorPadraoPersistencia() const
{
    const auto* a = getAnotacao<ValorPadraoPersistencia>();
    return a ? a->getValor() : Variantes::nulo();
}

TObject* TAtributo::getValorObjeto(const TObject* objeto) const
{
    const TTipo* tipo = getTipoRtti();
    // Gives null for a member that is neither class nor interface, and for an interface whose
    // implementation is not a TObject. The caller does not own the result.
    if (tipo && tipo->getKind() == TTipoKind::Interface) {
        return dynamic_cast<TObject*>(getValor(objeto).getInterface().get());
    }
    if (!tipo || tipo->getKind() != TTipoKind::Classe) {
        return nullptr;
    }
    return getValor(objeto).getObjeto();
}

bool TAtributo::isNulo(const TObject* instancia) const
{
    // Stands before the test of the instance, so such members are never null, even without an
    // object.
    if (fTipoEnum || temAnotacao<Booleano>()) {
        return false;
    }
    if (!instancia) {
        return true;
    }
    const TValor v = getValor(instancia);
    const QString nomeTipo = getTipo();
    if (Tipos::isTexto(nomeTipo)) {
        // Stricter than getValorPersistencia: a text of blanks counts as null here but is stored
        // unchanged there.
        return v.getTexto().trimmed().isEmpty();
    }
    if (Tipos::isInteiro(nomeTipo)) {
        return v.getInt64() == 0;
    }
    if (Tipos::isNumerico(nomeTipo) || Tipos::isDataHora(nomeTipo)) {
        return v.getDouble() == 0;
    }
    // An unmarked Boolean counts as null when false; the Booleano annotation is what makes false a
    // given value.
    if (nomeTipo == Tipos::NOME_TIPO_BOOLEAN) {
        return v.getInt64() == 0;
    }
    return v.getObjeto() == nullptr;
}

QString TAtributo::getTituloEnum(int valor) const
{
    for (const TEnum& e : fEnums) {
        if (e.first == valor) {
            return e.second;
        }
    }
    return {};
}

int TAtributo::getValorEnum(const QString& titulo) const
{
    for (const TEnum& e : fEnums) {
        // The comparison is exact, including case. When two enumerators share a title the first
        // one is returned, and an unknown title gives -1.
        if (e.second == titulo) {
            return e.first;
        }
    }
    return -1;
}

std::vector<const TAtributo*> TAtributo::listarAtributosExibicao() const
{
    if (!fTipoObjeto) {
        throw EErro(QStringLiteral("Não é possível obter essa lista para os atributos que não sejam do tipo objeto."));
    }
    return TAnalisador::getInstancia(fTipoObjeto)->listarAtributosExibicao();
}

void TAtributo::verificarGravacao(const TObject* instancia) const
{
    if (!isObrigatorio()) {
        return;
    }
    bool falta = false;
    if (isTipoPrimitivo()) {
        // Tests the value that would be stored, not the one in memory: a mandatory Integer of 0 is
        // missing, unless ValorPadraoPersistencia supplies something in its place.
        falta = Conversoes::varToStr(getValorPersistencia(instancia)).trimmed().isEmpty();
    } else {
        // A null reference is accepted when the member has SelectMax, which sets fValorAutomatico.
        falta = getValorObjeto(instancia) == nullptr && !fValorAutomatico;
    }
    if (falta) {
        throw ECampoObrigatorio(QStringLiteral("O campo \"%1\" é obrigatório.").arg(fTitulo), fNome,
                                fClasse->getNomeQualificado());
    }
}

void TAtributo::carregarInformacoesCampo(bool conexaoValida, bool classeProcedure)
{
    fTabelaOrigem = temAnotacao<TabelaOrigem>();
    // A member that is already transient comes from a transient class and stays so. With a
    // catalogue, a member without a column becomes transient too, except in a procedure class,
    // where none of the tested members does, not even an annotated one.
    if (!fTransiente) {
        fTransiente = temAnotacao<Transiente>();
        if (conexaoValida) {
            if (classeProcedure) {
                fTransiente = false;
            } else if (fInfoCampo.nomeCampo.isEmpty()) {
                fTransiente = true;
            }
        }
    }
    if (conexaoValida) {
        // Must follow the block above, because a key found by the catalogue counts only for a
        // member that is not transient. Without a connection both key flags are left as they were.
        fChavePrimaria = temAnotacao<ChavePrimaria>() || (!fTabelaOrigem && !fTransiente && fInfoCampo.chavePrimaria);
        fChaveEstrangeira = temAnotacao<ChaveEstrangeira>() || (!fTransiente && fInfoCampo.chaveEstrangeira);
    }
    const TTipo* tipo = getTipoRtti();
    fBlob = temAnotacao<BlobString>() || (tipo && tipo->getKind() == TTipoKind::Bytes);
    fJSON = temAnotacao<JSON>();
    fValorAutomatico = temAnotacao<SelectMax>();
}

// ===========================================================================
// TAnalisador

void TAnalisador::setIntervaloNovaTentativa(std::chrono::milliseconds intervalo)
{
    // An interval of zero makes getInstancia try the catalogue again at each call while there is
    // no connection.
    intervaloNovaTentativaMs.store(intervalo.count());
}

void TAnalisador::finalizarVariaveisEstaticas()
{
    // taken out under the lock, freed after it: an analyser's destruction runs no code under it
    QHash<QPair<QString, QString>, std::shared_ptr<TEntrada>> entradas;
    {
        TCache& c = cache();
        std::unique_lock escrita(c.trava);
        entradas.swap(c.entradas);
    }
}

// Builds a new analyser even when a usable one exists, for example after the table has gained
// columns, which atributosPersistentes then names. The older ones stay in the entry, so pointers
// already handed out remain valid, but their holders keep seeing the old description until they
// ask again.
const TAnalisador* TAnalisador::reconstruir(const TClasse* classe, const QString& configuracao,
                                            const QStringList& atributosPersistentes)
{
    if (!classe) {
        throw EErro(QStringLiteral("Classe não informada."));
    }
    const QString nome = configuracao.isEmpty() ? Catalogos::getNomeConfiguracaoPadrao() : configuracao;
    const std::shared_ptr<TEntrada> e = entrada({classe->getNomeQualificado(), nome});
    std::lock_guard construcao(e->construcao);
    e->ultimaTentativaMs.store(agoraMs());
    std::unique_ptr<TAnalisador> novo(new TAnalisador(classe, nome, atributosPersistentes));
    const TAnalisador* publicado = novo.get();
    e->construidos.push_back(std::move(novo));
    e->atual.store(publicado, std::memory_order_release);
    return publicado;
}

const TAnalisador* TAnalisador::getInstancia(const TClasse* classe, const QString& configuracao)
{
    if (!classe) {
        throw EErro(QStringLiteral("Classe não informada."));
    }
    const QString nome = configuracao.isEmpty() ? Catalogos::getNomeConfiguracaoPadrao() : configuracao;
    const std::shared_ptr<TEntrada> e = entrada({classe->getNomeQualificado(), nome});

    // An analyser without a connection is still served while its last try is recent. With 10000 ms
    // and a try at 5000, a call at 12000 gets it back at once, and one at 15000 builds again.
    auto utilizavel = [&e](const TAnalisador* a) {
        return a && (a->fConfiguracaoConexaoValida
                     || agoraMs() - e->ultimaTentativaMs.load() < intervaloNovaTentativaMs.load());
    };
    if (const TAnalisador* a = e->atual.load(std::memory_order_acquire); utilizavel(a)) {
        return a;
    }
    std::lock_guard construcao(e->construcao);
    // Read again under the lock: the thread that held it may just have built the analyser this one
    // was waiting to build.
    const TAnalisador* atual = e->atual.load(std::memory_order_acquire);
    if (utilizavel(atual)) {
        return atual;
    }
    // Stored before the slow work, so other threads see the old analyser as usable again and go on
    // with it instead of queueing on the lock.
    e->ultimaTentativaMs.store(agoraMs());
    std::unique_ptr<TAnalisador> novo(new TAnalisador(classe, nome));
    if (atual && !novo->fConfiguracaoConexaoValida) {
        return atual;  // the catalogue still does not answer: keep the one handed out before
    }
    const TAnalisador* publicado = novo.get();
    e->construidos.push_back(std::move(novo));
    e->atual.store(publicado, std::memory_order_release);
    return publicado;
}

TAnalisador::TAnalisador(const TClasse* classe, const QString& configuracao, const QStringList& atributosPersistentes)
    : fClasse(classe), fConfiguracao(configuracao)
{
    if (const auto* n = getAnotacao<NomeBanco>()) {
        fGravarCamposAncestrais = n->isGravaCamposAncestrais();
    }
    fAtualizarDdl = temAnotacao<GerarDdl>();
    // Each class goes in at the front, which leaves the farthest ancestor first and the analysed
    // class last. listar needs this order for a descendant to override what came before.
    for (const TClasse* c = classe; c && !isRaiz(c); c = c->getPai()) {
        fAncestrais.insert(fAncestrais.begin(), c);
    }

    std::shared_ptr<ICatalogo> catalogo;
    // A missing or failing provider is not an error: the analyser is then made from the
    // annotations and declared types alone, and getInstancia tries the catalogue again later.
    try {
        if (const auto fornecedor = Catalogos::getFornecedor()) {
            catalogo = fornecedor->getCatalogo(configuracao);
        }
        fConfiguracaoConexaoValida = catalogo && catalogo->conectar();
    } catch (const std::exception&) {
        fConfiguracaoConexaoValida = false;
    }
    if (!fConfiguracaoConexaoValida) {
        // A null catalogue is how listar learns that it must not ask the database.
        catalogo.reset();
    }
    try {
        listar(catalogo);
    } catch (const std::exception&) {
        // Without a catalogue the failure lies in the class's own description, and a second try
        // would only repeat it.
        if (!catalogo) {
            throw;
        }
        // the catalogue failed while being read: an analyser without a connection
        fConfiguracaoConexaoValida = false;
        listar(nullptr);
    }
    // columns made after the catalogue was read: those members are persisted
    for (const auto& dono : fDonos) {
        TAtributo* a = dono.get();
        // Undoes only the transience that came from a missing column. A member or class that
        // carries the Transiente annotation stays out of the database even when its name is in the
        // list.
        if (a->fTransiente && !a->temAnotacao<Transiente>()
            && !Rtti::buscarAnotacao<Transiente>(a->fClasse->getAnotacoes())
            && atributosPersistentes.contains(a->fNome, Qt::CaseInsensitive)) {
            a->fTransiente = false;
        }
    }
    // Must come after the loop above, since it reads the transient flag to gather the persisted
    // columns.
    prepararListas();
}

void TAnalisador::listar(const std::shared_ptr<ICatalogo>& catalogo)
{
    // The constructor may call this a second time after a catalogue failure, so whatever the first
    // pass left is dropped.
    fDonos.clear();
    fAtributos.clear();
    QHash<QString, TAtributo*> porNome;
    for (const TClasse* c : fAncestrais) {
        const bool ancestralTransiente = Rtti::buscarAnotacao<Transiente>(c->getAnotacoes()) != nullptr;
        for (const TCampo& campo : c->getCampos()) {
            auto atributo = std::unique_ptr<TAtributo>(new TAtributo);
            const QString& n = campo.getNome();
            // The prefix goes only before a capital letter: "fNome" gives "Nome", while "fone" and
            // a lone "f" keep their names.
            const bool prefixado = n.size() > 1 && n.at(0) == u'f' && n.at(1) >= u'A' && n.at(1) <= u'Z';
            atributo->fNome = prefixado ? n.mid(1) : n;
            atributo->fAnalisador = this;
            atributo->fField = &campo;
            atributo->fTransiente = ancestralTransiente;
            atributo->fClasse = c;
            // Replaces an entry of the same name from an ancestor, so from here on accessors bind
            // to the descendant's field.
            porNome.insert(atributo->fNome.toLower(), atributo.get());
            fDonos.push_back(std::move(atributo));
        }
        for (const TMetodo& metodo : c->getMetodos()) {
            const QString& n = metodo.getNome();
            QString nomeAtributo;
            bool obtentor = false;
            // Accessors are found by name alone: "isAtivo" and "getAtivo" both read "Ativo", and
            // "setAtivo" writes it. A name that fits no field, such as "issue" looked up as "sue",
            // is ignored.
            if (n.startsWith(u"is")) {
                nomeAtributo = n.mid(2);
                obtentor = true;
            } else if (n.startsWith(u"get")) {
                nomeAtributo = n.mid(3);
                obtentor = true;
            } else if (n.startsWith(u"set")) {
                nomeAtributo = n.mid(3);
            } else {
                continue;
            }
            // The map also holds the ancestors' fields, so a descendant can rebind the accessor of
            // an inherited field. When several methods fit, the last one wins, which is the most
            // derived.
            if (TAtributo* a = porNome.value(nomeAtributo.toLower(), nullptr)) {
                (obtentor ? a->fMetodoObtentor : a->fMetodoAtribuidor) = &metodo;
            }
        }
    }
    // A field that a descendant declares again replaces the ancestor's: the
    // ancestor's one leaves the list instead of staying there half-made.
    std::erase_if(fDonos, [&porNome](const std::unique_ptr<TAtributo>& a) {
        return porNome.value(a->fNome.toLower()) != a.get();
    });

    const bool procedure = temAnotacao<TipoProcedure>();
    const QString tabelaClasse = getNomeTabela();
    // A second pass is needed because the type depends on the getter, and a getter may come from a
    // class later in the chain than the field.
    for (const auto& dono : fDonos) {
        TAtributo* a = dono.get();
        const TTipo* tipo = a->getTipoRtti();
        a->fNomeTipo = tipo ? tipo->getNomeQualificado() : QString();
        const bool objeto = tipo && tipo->getKind() == TTipoKind::Classe;
        const bool referencia = objeto || (tipo && tipo->getKind() == TTipoKind::Interface);
        if (const auto* nb = a->getAnotacao<NomeBanco>()) {
            a->fNomeBanco = nb->getNomeBanco();
        } else {
            // A reference is stored as a key column, so "Cliente" becomes "ID_CLIENTE". With the
            // JSON annotation the whole object goes in the column and there is no prefix.
            a->fNomeBanco = getNomeBancoPadrao(a->fNome, a->temAnotacao<JSON>() ? false : referencia);
        }
        if (objeto) {
            a->fTipoObjeto = tipo->comoClasse();
        } else if (const auto* t = a->getAnotacao<TipoObjeto>()) {
            // Lets a member that is not of a class type, such as an interface, say which class it
            // refers to.
            a->fTipoObjeto = t->getTipoObjeto();
        }
        if (catalogo) {
            QString tabela;
            if (a->temAnotacao<TabelaOrigem>()) {
                tabela = a->getNomeTabelaOrigem();
            } else {
                // When the class stores its ancestors' columns, all are looked up in its own
                // table; otherwise each one is looked up in the table of the class that declares
                // it.
                tabela = getNomeTabela(fGravarCamposAncestrais ? fClasse : a->fClasse);
            }
            a->fInfoCampo = catalogo->getInfoCampo(tabela, a->fNomeBanco);
            if (a->fTipoObjeto) {
                for (const TCampoLigacao& par :
                     catalogo->getCamposChaveEstrangeira(tabelaClasse, getNomeTabela(a->fTipoObjeto))) {
                    // Keeps the column on the other side of the foreign key, which getValorVariant
                    // uses when no annotation names the key attribute.
                    if (par.campoLocal == a->fNomeBanco) {
                        a->fCampoLigadoChaveEstrangeira = par.campoLigado;
                        break;
                    }
                }
            }
        }
        // Boolean is itself an enumeration type and is left out, so its values are not treated as
        // titled enumerators.
        a->fTipoEnum = a->temAnotacao<Enumerator>()
                       || (tipo && tipo->getKind() == TTipoKind::Enumeracao && tipo->getNome() != u"Boolean");
        // Reads fInfoCampo and the bound accessors, so it must stay after the code that fills
        // them.
        a->carregarInformacoesCampo(catalogo != nullptr, procedure);

        a->fTipoField = Conversoes::getTipoCampoDB(a->getTipo());
        const auto* titulo = a->getAnotacao<Titulo>();
        a->fTitulo = primeiraMaiuscula(titulo ? titulo->getTitulo() : Titulos::getTitulo(a->fNome, true, false));
        if (a->fTipoEnum) {
            // Enumerator annotations replace the type's own list. When there are none, fTipoEnum
            // came from the kind of the type, so tipo is not null in the other branch, and
            // ordinals run from 0 to the count minus 1.
            const auto enumeradores = a->getAnotacoes<Enumerator>();
            if (!enumeradores.empty()) {
                for (const Enumerator* en : enumeradores) {
                    a->fEnums.push_back(en->getEnum());
                }
            } else if (const TEnumeracao* en = tipo->comoEnumeracao()) {
                for (int i = 0; i < en->getQuantidade(); ++i) {
                    a->fEnums.emplace_back(i, Anotacoes::getTituloEnumeracao(*en, i));
                }
            }
        }
    }
    // fDonos owns the attributes and this list only points to them, in the same order, from the
    // farthest ancestor down.
    for (const auto& dono : fDonos) {
        fAtributos.push_back(dono.get());
    }
}

void TAnalisador::prepararListas()
{
    const auto* titulo = getAnotacao<Titulo>();
    fTitulo = primeiraMaiuscula(titulo ? titulo->getTitulo() : Titulos::getTitulo(getNome(), true, false));

    for (const TAtributo* a : fAtributos) {
        if (a->isChavePrimaria()) {
            fAtributosChavePrimaria.push_back(a);
        }
        // Left out are transient members, columns that belong to a joined table, and inherited
        // ones when the ancestors have tables of their own.
        if (!a->isTransiente() && !a->temTabelaOrigem() && (fGravarCamposAncestrais || a->getClasse() == fClasse)) {
            fCamposPersistencia << a->getNomeBanco();
        }
        if (a->temAnotacao<TipoCondicional>()) {
            fAtributosCondicionais.push_back(a);
        }
        if (a->temAnotacao<TipoCondicionalMultiplo>()) {
            fAtributosCondicionaisMultiplos.push_back(a);
        }
    }

    const QString nome = fClasse->getNomeQualificado();
    const qsizetype abre = nome.indexOf(QLatin1Char('<'));
    if (abre >= 0) {
        const QString argumentos = nome.mid(abre + 1, nome.lastIndexOf(QLatin1Char('>')) - abre - 1);
        // Splits at a comma only when no ">" comes before the next "<" or the end. From
        // "TPar<A,B>,C" the comma after A is skipped, and the parts are "TPar<A,B>" and "C".
        const QRegularExpression virgula(QStringLiteral(R"(,(?=[^\>]*(?:\<|$)))"));
        fTiposParametrizados = argumentos.split(virgula);
    }

    // display list
    std::vector<const TAtributo*> lista;
    for (const TAtributo* a : fAtributos) {
        // OcultarVisualizacaoGrid overrides both of the annotations that ask for display.
        if ((a->temAnotacao<AtributoExibicao>() || a->temAnotacao<ForcarVisualizacaoGrid>())
            && !a->temAnotacao<OcultarVisualizacaoGrid>()) {
            lista.push_back(a);
        }
    }
    if (lista.empty()) {
        // With nothing marked for display the key attributes stand in, and only the lack of those
        // is a failure. It is recorded here and thrown when the list is asked for, so the analyser
        // remains usable for other work.
        if (fAtributosChavePrimaria.empty()) {
            fFalhaExibicao = FALHA_CHAVE_PRIMARIA;
        }
        fAtributosExibicao = fAtributosChavePrimaria;
        return;
    }
    for (size_t i = 0; i < lista.size(); ++i) {
        const TAtributo* a = lista[i];
        const auto* exibicao = a->getAnotacao<AtributoExibicao>();
        // Each member in the list has at least one of the two annotations, so the second lookup
        // cannot be null. AtributoExibicao decides when both are present.
        const int ordem = exibicao ? exibicao->getOrdem() : a->getAnotacao<ForcarVisualizacaoGrid>()->getOrdem();
        if (ordem < 0) {
            continue;
        }
        // With three marked members the accepted orders are 0 to 2. A larger one would insert past
        // the end, so the failure is recorded and the display list stays empty.
        if (size_t(ordem) >= lista.size()) {
            fFalhaExibicao =
                QStringLiteral("Falha ao ordenar a lista de exibição, ordem dos atributos inválida na classe \"%1\".")
                    .arg(fTitulo);
            return;
        }
        // A negative order leaves the member where it stands. From A with order 2, B with -1 and C
        // with 0, moving A gives B, C, A, and moving C then gives C, B, A.
        lista.erase(lista.begin() + qsizetype(i));
        lista.insert(lista.begin() + ordem, a);
    }
    fAtributosExibicao = lista;
}

QString TAnalisador::getNome() const
{
    if (const auto* n = getAnotacao<Nome>()) {
        return n->getNome();
    }
    const QString& nome = fClasse->getNome();
    // Without a Nome annotation, "TCliente" is named "Cliente".
    return nome.startsWith(u'T') ? nome.mid(1) : nome;
}

QString TAnalisador::getNomeTabela(const TClasse* classe) const
{
    // Null stands for the analysed class. For any other class only that class's own annotation is
    // read, not the one of this analyser.
    const TClasse* c = classe ? classe : fClasse;
    if (const auto* n = Rtti::buscarAnotacao<NomeBanco>(c->getAnotacoes())) {
        return n->getNomeBanco();
    }
    return getNomeBancoPadrao(c->getNome(), false);
}

QString TAnalisador::getApelido(const TClasse* classe) const
{
    const TClasse* c = classe ? classe : fClasse;
    if (const auto* a = Rtti::buscarAnotacao<Apelido>(c->getAnotacoes())) {
        return a->getApelido();
    }
    return getNomeTabela(c);
}

QString TAnalisador::getNomeBancoPadrao(const QString& nome, bool isObjeto)
{
    QString texto = nome;
    // The leading T is taken for a type prefix unless a lower case letter follows: "TNotaFiscal"
    // loses it, "Titulo" keeps it.
    if (texto.size() > 1 && texto.at(0) == u'T' && !(texto.at(1) >= u'a' && texto.at(1) <= u'z')) {
        texto.remove(0, 1);
    } else if (texto == u"T") {
        texto.clear();
    }
    // "([a-z])([A-Z0-9])" -> "$1_$2", every match from left to right
    QString separado;
    separado.reserve(texto.size() * 2);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        separado += c;
        // A separator goes between a lower case letter and a capital or digit, so "NotaFiscal"
        // becomes "NOTA_FISCAL". None goes after a digit: "Item2Nota" becomes "ITEM_2NOTA".
        // Existing columns depend on this rule.
        if (c >= u'a' && c <= u'z' && i + 1 < texto.size()) {
            const QChar p = texto.at(i + 1);
            if ((p >= u'A' && p <= u'Z') || (p >= u'0' && p <= u'9')) {
                separado += QLatin1Char('_');
                separado += p;
                ++i;
            }
        }
    }
    if (isObjeto) {
        separado.prepend(QStringLiteral("ID_"));
    }
    for (QChar& c : separado) {
        // Only a to z are raised; other letters, accented ones included, stay as they are.
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - 32);
        }
    }
    return separado;
}

std::vector<const TAtributo*> TAnalisador::listarAtributosDeclarados() const
{
    // A class that stores its ancestors' columns counts their members as its own.
    if (fGravarCamposAncestrais) {
        return fAtributos;
    }
    std::vector<const TAtributo*> r;
    for (const TAtributo* a : fAtributos) {
        if (a->getClasse() == fClasse) {
            r.push_back(a);
        }
    }
    return r;
}

const std::vector<const TAtributo*>& TAnalisador::listarAtributosChavePrimaria() const
{
    // Throwing here is what lets callers take front() of the result without a test.
    if (fAtributosChavePrimaria.empty()) {
        throw EAtributoNaoEncontrado(FALHA_CHAVE_PRIMARIA);
    }
    return fAtributosChavePrimaria;
}

const std::vector<const TAtributo*>& TAnalisador::listarAtributosExibicao(bool) const
{
    // Raises the failure that prepararListas recorded, at each call. The missing key has its own
    // exception class, so callers can tell it from a wrong order.
    if (fFalhaExibicao) {
        if (*fFalhaExibicao == FALHA_CHAVE_PRIMARIA) {
            throw EAtributoNaoEncontrado(*fFalhaExibicao);
        }
        throw EErro(*fFalhaExibicao);
    }
    return fAtributosExibicao;
}

const TAtributo* TAnalisador::getAtributo(const QString& nomeAtributo, bool buscarAlternativamentePorNomeBanco) const
{
    for (const TAtributo* a : fAtributos) {
        // Both names are tested in one pass, so an earlier member whose column matches wins over a
        // later one whose own name matches.
        if (a->getNome().compare(nomeAtributo, Qt::CaseInsensitive) == 0
            || (buscarAlternativamentePorNomeBanco && a->getNomeBanco().compare(nomeAtributo, Qt::CaseInsensitive) == 0)) {
            return a;
        }
    }
    return nullptr;
}

std::vector<const TAtributo*> TAnalisador::getAtributos(const QString& nomeAtributos) const
{
    std::vector<const TAtributo*> r;
    for (const QString& parte : nomeAtributos.split(QLatin1Char(';'))) {
        // An unknown name puts a null in its place, so the result lines up with the names given:
        // "Codigo;Xyz" gives the attribute and a null when Xyz does not exist.
        r.push_back(getAtributo(parte));
    }
    return r;
}

const TAtributo* TAnalisador::getAtributoPorTipo(const TClasse* classeAtributo) const
{
    return classeAtributo ? getAtributoPorTipo(classeAtributo->getNomeQualificado()) : nullptr;
}

const TAtributo* TAnalisador::getAtributoPorTipo(const QString& nomeTipo) const
{
    // The name asked for goes through the same type names the attributes use, and the first member
    // of that type is returned even if there are several.
    const QString procurado = Tipos::getNomeTipo(nomeTipo);
    for (const TAtributo* a : fAtributos) {
        if (a->getTipo().compare(procurado, Qt::CaseInsensitive) == 0) {
            return a;
        }
    }
    return nullptr;
}

bool TAnalisador::temAtributo(const QString& nomeAtributo, const TClasse* ancestral) const
{
    if (!ancestral) {
        return getAtributo(nomeAtributo) != nullptr;
    }
    // Asks the ancestor's own analyser, so a member added lower in the chain is not reported as
    // the ancestor's.
    for (const TAtributo* a : getInstancia(ancestral)->listarAtributosDeclarados()) {
        if (a->getNome().compare(nomeAtributo, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool TAnalisador::temAncestral(const TClasse* ancestral) const
{
    if (!ancestral) {
        // The list includes the class itself, so more than one item means there is a real
        // ancestor. By the same rule, asking for the analysed class itself gives true.
        return fAncestrais.size() > 1;
    }
    return std::find(fAncestrais.begin(), fAncestrais.end(), ancestral) != fAncestrais.end();
}

QVariantList TAnalisador::getValoresPK(const TObject* objeto) const
{
    QVariantList r;
    for (const TAtributo* a : listarAtributosChavePrimaria()) {
        // Gives the key as it is in memory, so an unset Integer key is 0 here, while
        // getValoresChavePrimariaPersistencia turns it into null or its default.
        r << a->getValorVariant(objeto);
    }
    return r;
}

QVariantList TAnalisador::getValoresChavePrimariaPersistencia(const TObject* objeto) const
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    QVariantList r;
    for (const TAtributo* a : listarAtributosChavePrimaria()) {
        r << a->getValorPersistencia(objeto);
    }
    return r;
}

bool TAnalisador::isInformadoChavePrimaria(const TObject* objeto)
{
    if (!objeto) {
        return false;
    }
    const TAnalisador* a = getInstancia(&objeto->getClasse());
    if (!a->temAtributoChavePrimaria()) {
        return false;
    }
    // All parts of a composite key must be filled; one null part makes the whole key count as not
    // informed. The analyser used is that of the object's own class.
    for (const TAtributo* chave : a->fAtributosChavePrimaria) {
        if (chave->isNulo(objeto)) {
            return false;
        }
    }
    return true;
}

QString TAnalisador::getValorExibicao(const TObject* objeto) const
{
    QStringList partes;
    for (const TAtributo* a : listarAtributosExibicao()) {
        // Null members leave no gap: with a code of 7, an empty nickname and the name "Ana" the
        // text is "7 Ana". Object members are skipped.
        if (a->isTipoPrimitivo() && !a->isNulo(objeto)) {
            partes << Conversoes::varToStr(a->getValorVariant(objeto));
        }
    }
    return partes.join(QLatin1Char(' '));
}

void TAnalisador::verificarGravacao(const TObject* instancia) const
{
    if (!temAtributoChavePrimaria()) {
        throw EErro(QStringLiteral("Chave Primária não definida"));
    }
    for (const TAtributo* a : fAtributos) {
        // isObrigatorio is true for each key, so without this a new object whose simple key is
        // still 0 could not be saved. The annotation brings the check back.
        if (a->isChavePrimaria() && a->isTipoPrimitivo() && !a->temAnotacao<CampoObrigatorio>()) {
            continue;
        }
        a->verificarGravacao(instancia);
    }
}

const TAtributo* TAnalisador::atributoNoObjeto(const TAtributo* atributo, const TObject* objeto) const
{
    const TClasse& classe = objeto->getClasse();
    // An accessor fits when it is absent or when its declaring class is the object's class or one
    // of its ancestors. Calling a descendant's method on an ancestor's instance would run code on
    // an object that lacks its members.
    const auto alcanca = [&](const TMetodo* m) { return !m || classe.herdaDe(m->getClasseDeclarante()); };
    if (classe.herdaDe(atributo->getClasse()) && alcanca(atributo->getMetodoObtentor())
        && alcanca(atributo->getMetodoAtribuidor())) {
        return atributo;
    }
    // an ancestor's instance, and this class rebinds an accessor: the
    // ancestor's own analyser binds the ancestor's own accessors
    if (!classe.herdaDe(atributo->getClasse())) {
        return nullptr;
    }
    return getInstancia(&classe, fConfiguracao)->getAtributo(atributo->getNome());
}

void TAnalisador::atualizarObjeto(TObject* objeto, const TObject* objetoBase) const
{
    if (!objeto || !objetoBase) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    for (const TAtributo* a : fAtributos) {
        // Resolved for each side on its own, because the two objects may be of different classes
        // in the chain. A member that only one of them has is left alone.
        const TAtributo* leitura = atributoNoObjeto(a, objetoBase);
        const TAtributo* escrita = atributoNoObjeto(a, objeto);
        if (leitura && escrita) {
            escrita->setValor(objeto, leitura->getValor(objetoBase));
        }
    }
}

TObject* TAnalisador::newObjetoAncestral(const TObject* objeto, const TClasse* classeAncestral) const
{
    if (!objeto) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado."));
    }
    // Owned here until the end, so a failing getter or setter does not leak the new object.
    std::unique_ptr<TObject> novo(classeAncestral->novaInstancia());
    for (const TAtributo* a : fAtributos) {
        // Members declared below the requested ancestor have no place in the new object.
        if (!classeAncestral->herdaDe(a->getClasse())) {
            continue;
        }
        const TAtributo* leitura = atributoNoObjeto(a, objeto);
        const TAtributo* escrita = atributoNoObjeto(a, novo.get());
        if (leitura && escrita) {
            escrita->setValor(novo.get(), leitura->getValor(objeto));
        }
    }
    // The caller takes ownership.
    return novo.release();
}
