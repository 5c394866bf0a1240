// JSON of registered objects: the generic form rebuilds the same classes (list,
// set, record, dates, 64-bit integers, Null variant, Currency), the plain form of
// JSON members, the types the reader refuses, the write-error log that goes on
// writing, and the token trace of the debugging mode.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UAnalisadorObjeto.h"
#include "UConjunto.h"
#include "UDicionario.h"
#include "UJsons.h"
#include "ULog.h"
#include "comum/LogTeste.h"

// The JSON holds the names of these values, not their numbers: djQua is written as "djQua" and not
// as 2.
enum class TDiaJson { djSeg, djTer, djQua, djQui };
KESTRO_ENUMERACAO(TDiaJson)
KESTRO_CONJUNTO(TDiaJson)

struct TEnderecoJson {
    QString rua;
    qint32 numero = 0;
};
KESTRO_REGISTRO(TEnderecoJson)

class TItemJson : public TObject {
    KESTRO_CLASSE(TItemJson)
public:
    qint64 fCodigo = 0;
    QString fDescricao;
    // Currency keeps a whole number in escalado, the amount times 10000: 1234500 is written as
    // 123.45.
    Currency fPreco;
};

class TBaseJson : public TObject {
    KESTRO_CLASSE(TBaseJson)
public:
    qint64 fId = 0;
    TDateTime fCriadoEm;
};

// Owns its item, its list and the list's items.
class TPedidoJson : public TBaseJson {
    KESTRO_CLASSE(TPedidoJson)
public:
    // The list holds bare pointers, so its items are deleted before the list itself. An object
    // must not be both fPrincipal and an item, or it would be deleted twice. Only fItens is tested
    // for null, because it is dereferenced; delete accepts null.
    ~TPedidoJson() override
    {
        delete fPrincipal;
        if (fItens) {
            for (TItemJson* i : *fItens) {
                delete i;
            }
        }
        delete fItens;
        delete fNumeros;
    }
    QString fCliente;
    TDate fEntrega;
    TTime fHora;
    quint64 fGrande = 0;
    qint64 fNegativo = 0;
    Currency fTotal;
    double fPeso = 0;
    bool fPago = false;
    TDiaJson fDia = TDiaJson::djSeg;
    TConjunto<TDiaJson> fDias;
    TConjunto<TDiaJson> fDiasVazio;
    QVariant fObservacao;
    QVariant fQuantidade;
    TEnderecoJson fEndereco;
    QByteArray fAnexo;
    // The three pointers start as null, so one that is set after a read was made by the reader and
    // now belongs to this object.
    TItemJson* fPrincipal = nullptr;
    TList<TItemJson*>* fItens = nullptr;
    TList<qint32>* fNumeros = nullptr;
};

// A field no JSON can hold: writing it fails and the rest is written.
class TComDonoJson : public TObject {
    KESTRO_CLASSE(TComDonoJson)
public:
    qint32 fAntes = 0;
    // Stays null in the test: the writer refuses the declared type, whatever the pointer holds.
    QFile* fArquivo = nullptr;
    QString fDepois;
};

// A chain of nodes, possibly closed into a ring.
class TNoJson : public TObject {
    KESTRO_CLASSE(TNoJson)
public:
    qint32 fValor = 0;
    // Not owned: the ring is made of local objects, and a chain made by the reader has to be freed
    // node by node, as liberar does.
    TNoJson* fProximo = nullptr;
};

// An entity whose member is stored as the plain JSON of the referenced object.
class TContratoJson : public TObject {
    KESTRO_CLASSE(TContratoJson)
public:
    ~TContratoJson() override { delete fItem; }
    qint64 fId = 0;
    TItemJson* fItem = nullptr;
};

// Maps by text, by number and by enumeration; and one whose keys are objects,
// which no JSON member name can hold. Owns its maps and the items they hold.
class TEstoqueJson : public TObject {
    KESTRO_CLASSE(TEstoqueJson)
public:
    ~TEstoqueJson() override
    {
        delete fQuantidades;
        if (fItens) {
            for (const auto& [codigo, item] : *fItens) {
                delete item;
            }
        }
        delete fItens;
        delete fPorDia;
        // Only the map is deleted, not its keys; the key used in the test is a local object.
        delete fPorItem;
    }
    QString fNome;
    TDictionary<QString, qint32>* fQuantidades = nullptr;
    TDictionary<qint64, TItemJson*>* fItens = nullptr;
    TDictionary<TDiaJson, TDate>* fPorDia = nullptr;
    TDictionary<TItemJson*, qint32>* fPorItem = nullptr;
    // Described after the map that cannot be written, so its presence in the text shows that
    // writing went on past the failure.
    QString fFim;
};

// Names are given by position, so a value added to the enumeration needs its name at the same
// place in this list, or the values after it would go by the wrong names.
KESTRO_DESCREVER_ENUMERACAO(TDiaJson, "UTesteJson.TDiaJson", {"djSeg", "djTer", "djQua", "djQui"})
KESTRO_DESCREVER_CONJUNTO(TDiaJson, "UTesteJson.TDiasJson")

KESTRO_DESCREVER_REGISTRO(TEnderecoJson, "UTesteJson.TEnderecoJson")
{
    r.campo("rua", &TEnderecoJson::rua);
    r.campo("numero", &TEnderecoJson::numero);
}

KESTRO_DESCREVER(TItemJson, "UTesteJson.TItemJson", TObject)
{
    // The order of these calls is the order of the members in the text. Some tests compare the
    // whole text, so moving a line here breaks them.
    c.campo("fCodigo", &TItemJson::fCodigo);
    c.campo("fDescricao", &TItemJson::fDescricao);
    c.campo("fPreco", &TItemJson::fPreco);
}

KESTRO_DESCREVER(TBaseJson, "UTesteJson.TBaseJson", TObject)
{
    c.campo("fId", &TBaseJson::fId);
    c.campo("fCriadoEm", &TBaseJson::fCriadoEm);
}

KESTRO_DESCREVER(TPedidoJson, "UTesteJson.TPedidoJson", TBaseJson)
{
    // Only the class's own fields are listed. fId and fCriadoEm come from the description of
    // TBaseJson, named above as the ancestor, and are written before these.
    c.campo("fCliente", &TPedidoJson::fCliente);
    c.campo("fEntrega", &TPedidoJson::fEntrega);
    c.campo("fHora", &TPedidoJson::fHora);
    c.campo("fGrande", &TPedidoJson::fGrande);
    c.campo("fNegativo", &TPedidoJson::fNegativo);
    c.campo("fTotal", &TPedidoJson::fTotal);
    c.campo("fPeso", &TPedidoJson::fPeso);
    c.campo("fPago", &TPedidoJson::fPago);
    c.campo("fDia", &TPedidoJson::fDia);
    c.campo("fDias", &TPedidoJson::fDias);
    c.campo("fDiasVazio", &TPedidoJson::fDiasVazio);
    c.campo("fObservacao", &TPedidoJson::fObservacao);
    c.campo("fQuantidade", &TPedidoJson::fQuantidade);
    c.campo("fEndereco", &TPedidoJson::fEndereco);
    c.campo("fAnexo", &TPedidoJson::fAnexo);
    c.campo("fPrincipal", &TPedidoJson::fPrincipal);
    c.campo("fItens", &TPedidoJson::fItens);
    c.campo("fNumeros", &TPedidoJson::fNumeros);
}

KESTRO_DESCREVER(TEstoqueJson, "UTesteJson.TEstoqueJson", TObject)
{
    c.campo("fNome", &TEstoqueJson::fNome);
    c.campo("fQuantidades", &TEstoqueJson::fQuantidades);
    c.campo("fItens", &TEstoqueJson::fItens);
    c.campo("fPorDia", &TEstoqueJson::fPorDia);
    c.campo("fPorItem", &TEstoqueJson::fPorItem);
    c.campo("fFim", &TEstoqueJson::fFim);
}

KESTRO_DESCREVER(TComDonoJson, "UTesteJson.TComDonoJson", TObject)
{
    c.campo("fAntes", &TComDonoJson::fAntes);
    // Describing the field is accepted; the refusal comes only when the object is written.
    c.campo("fArquivo", &TComDonoJson::fArquivo);
    c.campo("fDepois", &TComDonoJson::fDepois);
}

KESTRO_DESCREVER(TNoJson, "UTesteJson.TNoJson", TObject)
{
    c.campo("fValor", &TNoJson::fValor);
    c.campo("fProximo", &TNoJson::fProximo);
}

KESTRO_DESCREVER(TContratoJson, "UTesteJson.TContratoJson", TObject)
{
    c.anotar(NomeBanco("CONTRATO"));
    c.campo("fId", &TContratoJson::fId);
    // The JSON() mark is what makes isJSON true for this attribute and its value the text of the
    // item instead of a pointer.
    c.campo("fItem", &TContratoJson::fItem, JSON());
}

namespace {

using Json = nlohmann::ordered_json;

// The caller gets ownership, normally by handing the item to an object that deletes it. The price
// is given in ten-thousandths: 25 means 0.0025.
TItemJson* novoItem(qint64 codigo, const QString& descricao, qint64 precoEscalado)
{
    auto* i = new TItemJson;
    i->fCodigo = codigo;
    i->fDescricao = descricao;
    i->fPreco.escalado = precoEscalado;
    return i;
}

std::unique_ptr<TPedidoJson> novoPedido()
{
    auto p = std::make_unique<TPedidoJson>();
    p->fId = 9007199254740993;  // beyond a double's exact integers
    p->fCriadoEm = TDateTime(QDateTime(QDate(2026, 12, 17), QTime(10, 45, 30, 123), Qt::UTC));
    p->fCliente = QStringLiteral("Açúcar & Café \"Ltda\"");
    p->fEntrega = TDate(QDate(2027, 1, 5));
    p->fHora = TTime(QTime(23, 59, 58));
    // The highest quint64. It does not fit a signed 64-bit integer, so a reader or writer that
    // went through qint64 would change it.
    p->fGrande = 18446744073709551615ULL;
    // One above the lowest qint64, whose digits without the sign would not fit a signed 64-bit
    // literal.
    p->fNegativo = -9223372036854775807LL;
    p->fTotal.escalado = 123456789012345;  // 12.345.678.901,2345
    // 0.1 has no exact binary form, and the test compares with plain equality, so the text must
    // carry enough digits to give back the same double.
    p->fPeso = 0.1;
    p->fPago = true;
    p->fDia = TDiaJson::djQui;
    p->fDias = {TDiaJson::djSeg, TDiaJson::djQua};
    p->fObservacao = Variantes::nulo();
    p->fQuantidade = QVariant(qlonglong(42));
    p->fEndereco = {QStringLiteral("Rua Um"), 100};
    // The length is given because the first byte is zero and would end a C string. Three raw
    // bytes, the space and "binário", whose á takes two bytes in UTF-8, make 12.
    p->fAnexo = QByteArray("\x00\x01\xff binário", 12);
    p->fPrincipal = novoItem(1, QStringLiteral("Principal"), 10000);
    p->fItens = new TList<TItemJson*>;
    p->fItens->adicionar(novoItem(2, QStringLiteral("Segundo"), 25));
    p->fItens->adicionar(novoItem(3, QStringLiteral("Terceiro"), -19999));
    p->fNumeros = new TList<qint32>;
    p->fNumeros->adicionar(7);
    p->fNumeros->adicionar(-8);
    return p;
}

void esperarItemIgual(const TItemJson* esperado, const TItemJson* lido)
{
    // A fatal failure ends only this helper, not the test that called it. It is here to keep the
    // lines below from dereferencing null.
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->fCodigo, esperado->fCodigo);
    EXPECT_EQ(lido->fDescricao, esperado->fDescricao);
    EXPECT_EQ(lido->fPreco.escalado, esperado->fPreco.escalado);
}

class JsonsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test reads a log that could
    // not be set up.
    void SetUp() override { ASSERT_TRUE(logs.isValido()); }
    static QString lerLog(const QString& nome) { return TLogTeste::ler(nome); }

    TLogTeste logs;
};

TEST_F(JsonsTest, FormaGenericaReconstroiOGrafoCampoACampo)
{
    const auto original = novoPedido();
    const QString texto = Jsons::serialize(original.get(), true);

    // every object, record and set names its type first
    const Json j = Json::parse(texto.toStdString());
    // The order can be checked because ordered_json keeps members as they stand in the text; the
    // default json type would sort them by name.
    EXPECT_EQ(j.begin().key(), "__Type");
    EXPECT_EQ(j["__Type"], "UTesteJson.TPedidoJson");
    EXPECT_EQ(j["fEndereco"]["__Type"], "UTesteJson.TEnderecoJson");
    EXPECT_EQ(j["fDias"], Json::parse(R"({"__Type":"UTesteJson.TDiasJson","value":["djSeg","djQua"]})"));
    EXPECT_EQ(j["fDiasVazio"]["value"], Json::array());
    // In the generic form a list is an object too, with its type name first and its elements under
    // "itens".
    EXPECT_EQ(j["fItens"]["itens"][1]["__Type"], "UTesteJson.TItemJson");
    // 64-bit integers as exact JSON integers, ancestors' fields first
    EXPECT_EQ(j["fId"].get<qint64>(), 9007199254740993);
    EXPECT_EQ(j["fGrande"].get<quint64>(), 18446744073709551615ULL);
    // The member right after the type name must be the ancestor's fId, a number. If the class's
    // own fields came first it would be fCliente, a text.
    EXPECT_EQ(std::next(j.begin())->is_number(), true);
    EXPECT_TRUE(j["fObservacao"].is_null());
    EXPECT_EQ(j["fCriadoEm"], "2026-12-17T10:45:30.123");

    // The caller owns the object returned, and its destructor frees the item and the lists the
    // reader made.
    std::unique_ptr<TPedidoJson> lido(Jsons::deserialize<TPedidoJson>(texto, true));
    ASSERT_NE(lido, nullptr);
    // Read through a double, 9007199254740993 would come back as 9007199254740992.
    EXPECT_EQ(lido->fId, original->fId);
    EXPECT_EQ(lido->fCriadoEm, original->fCriadoEm);
    EXPECT_EQ(lido->fCliente, original->fCliente);
    EXPECT_EQ(lido->fEntrega, original->fEntrega);
    EXPECT_EQ(lido->fHora, original->fHora);
    EXPECT_EQ(lido->fGrande, original->fGrande);
    EXPECT_EQ(lido->fNegativo, original->fNegativo);
    EXPECT_EQ(lido->fTotal.escalado, original->fTotal.escalado);
    EXPECT_EQ(lido->fPeso, original->fPeso);
    EXPECT_EQ(lido->fPago, original->fPago);
    EXPECT_EQ(lido->fDia, original->fDia);
    EXPECT_EQ(lido->fDias, original->fDias);
    EXPECT_TRUE(lido->fDiasVazio.isVazio());
    EXPECT_TRUE(Variantes::isNulo(lido->fObservacao));
    EXPECT_EQ(lido->fQuantidade.toLongLong(), 42);
    EXPECT_EQ(lido->fEndereco.rua, original->fEndereco.rua);
    EXPECT_EQ(lido->fEndereco.numero, original->fEndereco.numero);
    EXPECT_EQ(lido->fAnexo, original->fAnexo);
    esperarItemIgual(original->fPrincipal, lido->fPrincipal);
    ASSERT_NE(lido->fItens, nullptr);
    ASSERT_EQ(lido->fItens->count(), 2);
    for (int i = 0; i < 2; ++i) {
        esperarItemIgual((*original->fItens)[i], (*lido->fItens)[i]);
    }
    ASSERT_NE(lido->fNumeros, nullptr);
    EXPECT_EQ(lido->fNumeros->itens(), original->fNumeros->itens());
    // written again, the same text
    EXPECT_EQ(Jsons::serialize(lido.get(), true), texto);
}

TEST_F(JsonsTest, FormaSimplesSemTipoLidaPelosTiposDeclarados)
{
    const auto original = novoPedido();
    const QString texto = Jsons::serialize(original.get(), false);
    EXPECT_FALSE(texto.contains(QStringLiteral("__Type")));
    const Json j = Json::parse(texto.toStdString());
    // Without type names a set is just its array of names, and the reader has only the declared
    // type of the field to tell it from a list.
    EXPECT_EQ(j["fDias"], Json::parse(R"(["djSeg","djQua"])"));
    EXPECT_EQ(j["fItens"].size(), 2u);

    std::unique_ptr<TPedidoJson> lido(Jsons::deserialize<TPedidoJson>(texto, false));
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->fId, original->fId);
    EXPECT_EQ(lido->fDias, original->fDias);
    EXPECT_EQ(lido->fTotal.escalado, original->fTotal.escalado);
    esperarItemIgual(original->fPrincipal, lido->fPrincipal);
    ASSERT_EQ(lido->fItens->count(), 2);
    esperarItemIgual((*original->fItens)[1], (*lido->fItens)[1]);
    EXPECT_EQ(Jsons::serialize(lido.get(), false), texto);
}

// The zone in the text is dropped, not applied. 2027-01-05T00:00:00+14:00 is 10:00 on 4 January in
// UTC, yet the date read must be 5 January; 23:30 at -12:00 is already 6 January in UTC and must
// also give the 5th.
TEST_F(JsonsTest, DatasLidasComoEscritasSemPassarPeloFusoDaMaquina)
{
    struct TCaso {
        const char* json;
        const char* campo;
        // The number behind the date or time, compared exactly, so a difference of a single
        // millisecond fails the case.
        double esperado;
    };
    // the zones at both ends of the clock: whatever the machine's zone, turning
    // one of them into local time moves the date
    const std::vector<TCaso> casos{
        {R"({"fEntrega":"2027-01-05T00:00:00+14:00"})", "fEntrega", TDate(QDate(2027, 1, 5)).valor},
        {R"({"fEntrega":"2027-01-05T23:30:00-12:00"})", "fEntrega", TDate(QDate(2027, 1, 5)).valor},
        {R"({"fEntrega":"2027-01-05T10:00:00"})", "fEntrega", TDate(QDate(2027, 1, 5)).valor},
        {R"({"fEntrega":"2027-01-05"})", "fEntrega", TDate(QDate(2027, 1, 5)).valor},
        {R"({"fCriadoEm":"2026-12-17T00:15:00+14:00"})", "fCriadoEm",
         TDateTime(QDateTime(QDate(2026, 12, 17), QTime(0, 15), Qt::UTC)).valor},
        {R"({"fCriadoEm":"2026-12-17T23:30:00.250-12:00"})", "fCriadoEm",
         TDateTime(QDateTime(QDate(2026, 12, 17), QTime(23, 30, 0, 250), Qt::UTC)).valor},
        {R"({"fCriadoEm":"2026-12-17T10:45:30Z"})", "fCriadoEm",
         TDateTime(QDateTime(QDate(2026, 12, 17), QTime(10, 45, 30), Qt::UTC)).valor},
        {R"({"fHora":"2026-12-17T08:00:00+05:00"})", "fHora", TTime(QTime(8, 0)).valor},
        // a fraction finer than a millisecond is cut: a moment before midnight stays on its day
        {R"({"fCriadoEm":"2026-12-17T23:59:59.9999"})", "fCriadoEm",
         TDateTime(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 999), Qt::UTC)).valor},
        {R"({"fCriadoEm":"2026-12-17T23:59:59.99999-03:00"})", "fCriadoEm",
         TDateTime(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 999), Qt::UTC)).valor},
        {R"({"fEntrega":"2026-12-17T23:59:59.9999"})", "fEntrega", TDate(QDate(2026, 12, 17)).valor},
        {R"({"fHora":"2026-12-17T23:59:59.9999"})", "fHora", TTime(QTime(23, 59, 59, 999)).valor},
        // also a fraction of the hour or of the minutes
        {R"({"fCriadoEm":"2026-12-17T23.99999999"})", "fCriadoEm",
         TDateTime(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 999), Qt::UTC)).valor},
        {R"({"fEntrega":"2026-12-17T23.99999999"})", "fEntrega", TDate(QDate(2026, 12, 17)).valor},
        {R"({"fEntrega":"2026-12-17T23:59,99999999"})", "fEntrega", TDate(QDate(2026, 12, 17)).valor},
    };
    // For the cut fractions: 23.99999999 hours lack 0.036 ms to midnight, so the time is
    // 23:59:59.99996. Cutting gives 23:59:59.999 on the same day, while rounding to milliseconds
    // would give midnight of the next.
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.json);
        std::unique_ptr<TPedidoJson> lido(Jsons::deserialize<TPedidoJson>(QString::fromUtf8(c.json), false));
        ASSERT_NE(lido, nullptr);
        const TCampo* campo = nullptr;
        // fCriadoEm is described by TBaseJson, so the search climbs from TPedidoJson through its
        // ancestors. It stops at the first class that has the field; if none has it, campo stays
        // null and the assert below fails.
        for (const TClasse* k = &TPedidoJson::classeEstatica(); k && !campo; k = k->getPai()) {
            campo = k->getCampo(QString::fromLatin1(c.campo));
        }
        ASSERT_NE(campo, nullptr);
        EXPECT_EQ(campo->getValor(lido.get()).getDouble(), c.esperado)
            << DataHora::paraQDateTime(campo->getValor(lido.get()).getDouble()).toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST_F(JsonsTest, MapasIdaEVoltaNasDuasFormasEChaveSemTextoVaiParaOLog)
{
    TEstoqueJson estoque;
    estoque.fNome = QStringLiteral("Depósito");
    estoque.fQuantidades = new TDictionary<QString, qint32>;
    estoque.fQuantidades->adicionar(QStringLiteral("açúcar"), 12);
    estoque.fQuantidades->adicionar(QStringLiteral("café"), -3);
    estoque.fItens = new TDictionary<qint64, TItemJson*>;
    estoque.fItens->adicionar(7, novoItem(7, QStringLiteral("Sete"), 700));
    // A JSON member name is text, so this key is written as digits and parsed again. A detour
    // through a double would turn it into another key, and the lookup below would miss it.
    estoque.fItens->adicionar(9007199254740993, novoItem(8, QStringLiteral("Grande"), 1));
    estoque.fPorDia = new TDictionary<TDiaJson, TDate>;
    estoque.fPorDia->adicionar(TDiaJson::djQua, TDate(QDate(2027, 1, 6)));
    TItemJson chave;
    estoque.fPorItem = new TDictionary<TItemJson*, qint32>;
    estoque.fPorItem->adicionar(&chave, 1);
    estoque.fFim = QStringLiteral("fim");

    for (const bool generico : {false, true}) {
        SCOPED_TRACE(generico ? "generic" : "plain");
        const QString texto = Jsons::serialize(&estoque, generico);
        const Json j = Json::parse(texto.toStdString());
        // The generic form wraps the pairs in an object under "itens"; in the plain form the pairs
        // are the members of the map's own object.
        const Json& quantidades = generico ? j["fQuantidades"]["itens"] : j["fQuantidades"];
        EXPECT_EQ(quantidades, Json::parse(R"({"açúcar":12,"café":-3})")) << texto.toStdString();
        // the map whose keys are objects is left out, the members after it are written
        EXPECT_FALSE(j.contains("fPorItem")) << texto.toStdString();
        EXPECT_EQ(j["fFim"], "fim");

        std::unique_ptr<TEstoqueJson> lido(Jsons::deserialize<TEstoqueJson>(texto, generico));
        ASSERT_NE(lido, nullptr);
        ASSERT_NE(lido->fQuantidades, nullptr);
        EXPECT_EQ(lido->fQuantidades->count(), 2);
        EXPECT_EQ(lido->fQuantidades->valor(QStringLiteral("açúcar")), 12);
        EXPECT_EQ(lido->fQuantidades->valor(QStringLiteral("café")), -3);
        ASSERT_NE(lido->fItens, nullptr);
        ASSERT_EQ(lido->fItens->count(), 2);
        esperarItemIgual(estoque.fItens->valor(7), lido->fItens->valor(7));
        esperarItemIgual(estoque.fItens->valor(9007199254740993), lido->fItens->valor(9007199254740993));
        ASSERT_NE(lido->fPorDia, nullptr);
        EXPECT_EQ(lido->fPorDia->count(), 1);
        EXPECT_EQ(lido->fPorDia->valor(TDiaJson::djQua), TDate(QDate(2027, 1, 6)));
        // The member is missing from the text, so the pointer keeps the null it had from
        // construction.
        EXPECT_EQ(lido->fPorItem, nullptr);
    }
    // The heading names the type of the map, and the reason after it names the key type that was
    // refused.
    EXPECT_TRUE(lerLog(QStringLiteral("Json Converter"))
                    .contains(QStringLiteral("Erro ao escrever TDictionary<UTesteJson.TItemJson,System.Integer>\r"
                                             "Tipo não suportado como chave de mapa: UTesteJson.TItemJson")))
        << lerLog(QStringLiteral("Json Converter")).toStdString();
}

// A map read that fails halfway, after object values went into the map: the map, not yet
// handed to its holder, is freed with the items it holds, and each item only once (an item
// handed to the map is no longer the reader's to free).
TEST_F(JsonsTest, MapaDeObjetosQueFalhaNoMeioLiberaCadaItemUmaVez)
{
    TEstoqueJson estoque;
    estoque.fItens = new TDictionary<qint64, TItemJson*>;
    // Of the three items, the middle one is spoiled below. With the pairs in the order they were
    // added, one item is already in the map when the read fails and another has not been reached.
    estoque.fItens->adicionar(7, novoItem(7, QStringLiteral("Sete"), 700));
    estoque.fItens->adicionar(8, novoItem(8, QStringLiteral("Oito"), 800));
    estoque.fItens->adicionar(9, novoItem(9, QStringLiteral("Nove"), 900));
    Json generico = Json::parse(Jsons::serialize(&estoque, true).toStdString());
    // In the generic form the type name decides the class to create, so an unknown name stops the
    // read at this item.
    generico["fItens"]["itens"]["8"]["__Type"] = "Desconhecido.TX";
    Json simples = Json::parse(Jsons::serialize(&estoque, false).toStdString());
    // The plain form has no type name to spoil, so an array takes the place of the object that the
    // declared type TItemJson calls for.
    simples["fItens"]["8"] = Json::array({1});
    const struct {
        bool generico;
        Json json;
        QString mensagem;
    } casos[] = {
        {true, generico, QStringLiteral("Tipo Desconhecido.TX não encontrado via RTTI")},
        {false, simples, QStringLiteral("Tipo não suportado: UTesteJson.TItemJson")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.json.dump());
        try {
            // The call is expected to throw, so delete normally has nothing to do. If the text
            // were read after all, it frees the result and the next line reports the failure.
            delete Jsons::deserialize(&TEstoqueJson::classeEstatica(), QString::fromStdString(c.json.dump()),
                                      c.generico);
            ADD_FAILURE() << "read";
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), c.mensagem);
        }
    }
}

TEST_F(JsonsTest, MembroJsonGuardaOTextoSimplesDoObjeto)
{
    TContratoJson contrato;
    contrato.fId = 5;
    contrato.fItem = novoItem(77, QStringLiteral("Serviço"), 1234500);
    // The attribute goes by the field's name without its leading f.
    const TAtributo* atributo = TAnalisador::getInstancia<TContratoJson>()->getAtributo(QStringLiteral("Item"));
    ASSERT_NE(atributo, nullptr);
    ASSERT_TRUE(atributo->isJSON());

    const QString guardado = atributo->getValorVariant(&contrato).toString();
    // The stored text is the plain form, with no type name; the price 1234500 appears as 123.45.
    EXPECT_EQ(guardado, QStringLiteral(R"({"fCodigo":77,"fDescricao":"Serviço","fPreco":123.45})"));

    // Nothing in the stored text names the class, so the caller has to pass it, and the result
    // comes back as the general object type and is cast.
    std::unique_ptr<TItemJson> lido(static_cast<TItemJson*>(Jsons::fromJson(&TItemJson::classeEstatica(), guardado)));
    esperarItemIgual(contrato.fItem, lido.get());
    // A null text gives a null object, not an error.
    EXPECT_EQ(Jsons::fromJson(&TItemJson::classeEstatica(), QString()), nullptr);
}

TEST_F(JsonsTest, LeituraRecusaTiposQueORegistroNaoConhece)
{
    struct TCaso {
        const char* json;
        QString mensagem;
    };
    const std::vector<TCaso> casos{
        {R"({"__Type":"System.Sysutils.TProcesso","fId":1})", QStringLiteral("Tipo System.Sysutils.TProcesso não encontrado via RTTI")},
        // nested: the graph read so far is freed
        {R"({"__Type":"UTesteJson.TPedidoJson","fPrincipal":{"__Type":"UTesteJson.TItemJson","fCodigo":1},
            "fItens":{"__Type":"System.Generics.Collections.TList<UTesteJson.TItemJson>",
                      "itens":[{"__Type":"UTesteJson.TItemJson"},{"__Type":"Desconhecido.TX"}]}})",
         QStringLiteral("Tipo Desconhecido.TX não encontrado via RTTI")},
        // a known type that does not fit where it goes
        {R"({"__Type":"UTesteJson.TItemJson","fCodigo":1})", QStringLiteral("Tipo não suportado: UTesteJson.TItemJson")},
        {R"({"__Type":"UTesteJson.TPedidoJson","fDias":{"__Type":"UTesteJson.TDiasJson","value":"djSeg"}})",
         QStringLiteral("Esperado StartArray para o set")},
        {R"({"__Type":"System.Integer"})", QStringLiteral("Tipo não suportado: System.Integer")},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.json);
        try {
            // The class passed in is the one expected at the top. A registered type that is not a
            // TPedidoJson, such as TItemJson, is therefore refused just as an unknown name is, but
            // with another message.
            delete Jsons::deserialize(&TPedidoJson::classeEstatica(), QString::fromUtf8(c.json), true);
            ADD_FAILURE() << "read";
        } catch (const EErro& e) {
            EXPECT_EQ(e.mensagem(), c.mensagem);
        }
    }
    const QString log = lerLog(QStringLiteral("Json Converter"));
    // The heading carries the name of the member being read. At the top there is none, so nothing
    // stands between "ler " and the line break.
    EXPECT_TRUE(log.contains(QStringLiteral("Erro ao ler \rTipo System.Sysutils.TProcesso não encontrado via RTTI")))
        << log.toStdString();
    // For a failure inside a list the name logged is the closest one, itens, not the field fItens
    // that holds the list.
    EXPECT_TRUE(log.contains(QStringLiteral("Erro ao ler itens\rTipo Desconhecido.TX não encontrado via RTTI")))
        << log.toStdString();
}

TEST_F(JsonsTest, MembrosAusentesDaClasseSaoIgnoradosEConjuntoIgnoraNomesDesconhecidos)
{
    // The unknown member has an object and an array inside it. The reader must skip all of it to
    // find fCliente in the right place. Unlike an unknown type name, an unknown member is no
    // error.
    std::unique_ptr<TPedidoJson> lido(Jsons::deserialize<TPedidoJson>(
        QStringLiteral(R"({"__Type":"UTesteJson.TPedidoJson","naoExiste":{"a":[1,2]},"fCliente":"X",
                           "fDias":{"__Type":"UTesteJson.TDiasJson","value":["djTer","djDomingo"]}})"),
        true));
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->fCliente, QStringLiteral("X"));
    // djDomingo is not a name of the enumeration and is dropped; djTer, next to it, is kept.
    EXPECT_EQ(lido->fDias, TConjunto<TDiaJson>({TDiaJson::djTer}));
    EXPECT_EQ(Jsons::deserialize(&TPedidoJson::classeEstatica(), QString(), true), nullptr);
}

TEST_F(JsonsTest, FalhaAoEscreverUmValorVaiParaOLogEAEscritaContinua)
{
    TComDonoJson objeto;
    objeto.fAntes = 1;
    objeto.fDepois = QStringLiteral("fim");
    // The refused field leaves neither its name nor a null behind, and the text stays valid JSON
    // with the members before and after it.
    EXPECT_EQ(Jsons::serialize(&objeto, true),
              QStringLiteral(R"({"__Type":"UTesteJson.TComDonoJson","fAntes":1,"fDepois":"fim"})"));
    EXPECT_TRUE(lerLog(QStringLiteral("Json Converter"))
                    .contains(QStringLiteral("Erro ao escrever indefinido\rTipo não suportado: QFile*")));
}

TEST_F(JsonsTest, GrafoQueVoltaASiMesmoNaoEscreveSemFim)
{
    TNoJson a;
    TNoJson b;
    a.fValor = 1;
    b.fValor = 2;
    a.fProximo = &b;
    b.fProximo = &a;
    // While b is being written, a is still open, so b's fProximo is left out together with its
    // name. The value of b, written before it, stays.
    EXPECT_EQ(Jsons::serialize(&a, false), QStringLiteral(R"({"fValor":1,"fProximo":{"fValor":2}})"));
    EXPECT_TRUE(lerLog(QStringLiteral("Json Converter"))
                    .contains(QStringLiteral("Erro ao escrever TNoJson\rReferência circular a um objeto UTesteJson.TNoJson")));
    // the ring opened, the whole chain is written
    b.fProximo = nullptr;
    // An end of chain is written as null, unlike the refused reference above, which is missing.
    // The same objects are written a second time, so nothing remembered from the first call may
    // make them look circular.
    EXPECT_EQ(Jsons::serialize(&a, false), QStringLiteral(R"({"fValor":1,"fProximo":{"fValor":2,"fProximo":null}})"));
}

// The writer never writes a nesting its own reader refuses: past the reader's limit the
// value is left out and the reason logged, and what was written reads back.
TEST_F(JsonsTest, ProfundidadeQueOLeitorRecusaNaoEEscrita)
{
    std::vector<std::unique_ptr<TNoJson>> nos;
    // Builds a chain owned by nos and returns its first node. Each call destroys the chain before
    // it, so only the latest result may be used, and tamanho must be at least 1, because front()
    // needs an element.
    const auto corrente = [&nos](int tamanho) {
        nos.clear();
        for (int i = 0; i < tamanho; ++i) {
            nos.push_back(std::make_unique<TNoJson>());
            nos.back()->fValor = i + 1;
            if (i > 0) {
                nos[size_t(i - 1)]->fProximo = nos.back().get();
            }
        }
        return nos.front().get();
    };
    // Ends only at a null fProximo, so it must not be given a ring.
    const auto contar = [](const TNoJson* no) {
        int n = 0;
        for (; no; no = no->fProximo) {
            ++n;
        }
        return n;
    };
    // Frees a chain made by the reader, since a node does not free the next one. The next pointer
    // is read before the delete, because the node is gone afterwards.
    const auto liberar = [](TNoJson* no) {
        while (no) {
            TNoJson* proximo = no->fProximo;
            delete no;
            no = proximo;
        }
    };
    const QString recusa = QStringLiteral("\rProfundidade máxima de 64 níveis excedida.");
    // Counts over the whole log, which keeps growing during the test, so the checks compare the
    // count before a write with the count after it.
    const auto recusas = [&] { return lerLog(QStringLiteral("Json Converter")).count(recusa); };
    for (const bool generico : {false, true}) {
        SCOPED_TRACE(generico ? "generic" : "plain");
        // the deepest chain the reader takes: 64 nodes, the last one's members 64 levels down
        const qsizetype antes = recusas();
        const QString inteira = Jsons::serialize(corrente(64), generico);
        EXPECT_EQ(recusas(), antes);
        TNoJson* lida = Jsons::deserialize<TNoJson>(inteira, generico);
        EXPECT_EQ(contar(lida), 64);
        liberar(lida);

        // With 100 nodes the writer meets the limit on the way down. The result must still be a
        // text that the reader accepts.
        const QString funda = Jsons::serialize(corrente(100), generico);
        EXPECT_GT(recusas(), antes) << lerLog(QStringLiteral("Json Converter")).toStdString();
        EXPECT_TRUE(lerLog(QStringLiteral("Json Converter")).contains(QStringLiteral("Erro ao escrever indefinido") + recusa));
        lida = Jsons::deserialize<TNoJson>(funda, generico);
        // the 65th node is written without its members, and nothing below it
        EXPECT_EQ(contar(lida), 65);
        // The 65th node came from an empty object, so it exists with its default values and has to
        // be freed along with the other 64.
        liberar(lida);
    }
    // lists nested in a variant count the same way
    TPedidoJson pedido;
    QVariant lista = QVariantList{1};
    // Each turn wraps the list in another one: the first list and 70 wrappings make 71 levels,
    // past the 64 allowed.
    for (int i = 0; i < 70; ++i) {
        lista = QVariantList{lista};
    }
    pedido.fQuantidade = lista;
    pedido.fEndereco.rua = QStringLiteral("depois");
    const qsizetype antes = recusas();
    const QString comLista = Jsons::serialize(&pedido, false);
    EXPECT_GT(recusas(), antes);
    // The chain of nodes was cut at the level refused, but here the whole member is left out, name
    // included.
    EXPECT_FALSE(Json::parse(comLista.toStdString()).contains("fQuantidade"));
    std::unique_ptr<TPedidoJson> lido(Jsons::deserialize<TPedidoJson>(comLista, false));
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->fEndereco.rua, QStringLiteral("depois"));

    // a text nested deeper than that is refused by the reader
    QString texto = QStringLiteral("null");
    // The text grows from the inside out, so the outermost object has fValor 69. arg fills the
    // lowest marker left, which is why the number goes in first and the nested text second. The
    // text is put together here because the writer would not produce one this deep.
    for (int i = 0; i < 70; ++i) {
        texto = QStringLiteral(R"({"fValor":%1,"fProximo":%2})").arg(i).arg(texto);
    }
    try {
        delete Jsons::deserialize<TNoJson>(texto, false);
        ADD_FAILURE() << "read";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Profundidade máxima de 64 níveis excedida."));
    }
}

// A lone UTF-16 surrogate has no UTF-8 form: it is written as "?", and that is logged.
TEST_F(JsonsTest, SubstitutoSemParEscritoComoInterrogacaoVaiParaOLog)
{
    TItemJson item;
    item.fCodigo = 1;
    // 0xD800 is the first half of a surrogate pair, and the "b" after it is no second half. Only
    // that unit is replaced: the letters on both sides stay.
    item.fDescricao = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    EXPECT_EQ(Jsons::serialize(&item, false),
              QStringLiteral(R"({"fCodigo":1,"fDescricao":"a?b","fPreco":0.0})"));
    const QString aviso = QStringLiteral("Texto de fDescricao com caractere inválido (substituto UTF-16 sem par), "
                                         "escrito como \"?\".");
    EXPECT_EQ(lerLog(QStringLiteral("Json Converter")).count(aviso), 1) << lerLog(QStringLiteral("Json Converter")).toStdString();
    // a valid pair is written as it is, with nothing logged
    const QString rosto = QString::fromUtf8("\xF0\x9F\x98\x80");
    item.fDescricao = QStringLiteral("a") + rosto + QStringLiteral("b");
    EXPECT_EQ(Jsons::serialize(&item, false),
              QStringLiteral(R"({"fCodigo":1,"fDescricao":"a)") + rosto + QStringLiteral(R"(b","fPreco":0.0})"));
    // Still the one notice from the first write, so the valid pair added none.
    EXPECT_EQ(lerLog(QStringLiteral("Json Converter")).count(aviso), 1);
    // a text in a variant the same way
    TPedidoJson pedido;
    // This time the second half of a pair stands alone, at the very start of the text with nothing
    // before it.
    pedido.fObservacao = QString(QChar(0xDC00)) + QStringLiteral("x");
    EXPECT_EQ(Json::parse(Jsons::serialize(&pedido, false).toStdString())["fObservacao"], "?x");
    EXPECT_TRUE(lerLog(QStringLiteral("Json Converter"))
                    .contains(QStringLiteral("Texto de fObservacao com caractere inválido")));
}

TEST_F(JsonsTest, ModoDepuracaoRastreiaCadaTokenLido)
{
    // The mode is a setting of the whole program, so it is on only around this one read and off
    // again before the log is examined.
    Sistema::setModoDepuracao(true);
    std::unique_ptr<TItemJson> lido(
        Jsons::deserialize<TItemJson>(QStringLiteral(R"({"fCodigo":3,"fDescricao":"x","fPreco":1.5})"), false));
    Sistema::setModoDepuracao(false);
    const QString log = lerLog(QStringLiteral("JsonLog"));
    // Tokens inside the object are indented by two spaces, while the braces stand at the margin.
    for (const QString& token : {QStringLiteral("{"), QStringLiteral("  \"fCodigo\":"), QStringLiteral("  3"),
                                 QStringLiteral("  \"x\""), QStringLiteral("  1.5"), QStringLiteral("}")}) {
        // A token counts only at the start of a line, either after a line break or at the start of
        // the log. A plain search could find the 3 or the closing brace in the middle of some
        // other line.
        EXPECT_TRUE(log.contains(QStringLiteral("\r\n") + token) || log.startsWith(token))
            << token.toStdString() << "\n" << log.toStdString();
    }
}

}  // namespace
