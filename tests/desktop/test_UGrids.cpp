/*
 * Checks how grid columns, cell values and editors are derived from the annotations on an entity's
 * attributes. Column names are built from attribute names, then parsed back into attribute paths,
 * and the value at the end of a path becomes the cell. The fixture builds 300 clients and three
 * cities whose fields follow from the loop index, so an expected cell can be worked out from its
 * row number. The tests go from column creation and path parsing to filling and updating rows, and
 * end with the Qt model, its delegate and its editors. Rows are located by object identity or by
 * primary key, which updates rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QHeaderView>
#include <QTableView>

#include "AplicacaoOffscreen.h"
#include "EntidadesFormulario.h"
#include "UAnalisadorObjeto.h"
#include "UAnotacao.h"
#include "UCatalogo.h"
#include "UComponentes.h"
#include "UExcecoes.h"
#include "UGrids.h"
#include "mcCheckBox.h"
#include "mcCurrencyEdit.h"
#include "mcSpinEdit.h"

// Grid cells show the titles given in the description below, such as "Ativa", not the identifiers.
enum class TSituacaoGrade { sgAtiva, sgInativa };
KESTRO_ENUMERACAO(TSituacaoGrade)
KESTRO_DESCREVER_ENUMERACAO(TSituacaoGrade, "UClienteGrade.TSituacaoGrade", {"sgAtiva", "sgInativa"},
                            Titulo(0, "Ativa"), Titulo(1, "Inativa"))

class TCidadeGrade : public TObject {
    KESTRO_CLASSE(TCidadeGrade)
public:
    qint32 fId = 0;
    QString fNome;
    QString fUf;
};
// A client's city column shows the city's name, so changing which attribute is displayed here
// changes what ValorFinalPorCaminho and the filled grids expect.
KESTRO_DESCREVER(TCidadeGrade, "UCidadeGrade.TCidadeGrade", TObject)
{
    c.anotar(NomeBanco("CIDADE_GRADE"), Titulo("Cidade"));
    c.campo("fId", &TCidadeGrade::fId, ChavePrimaria(), Titulo("Código"));
    c.campo("fNome", &TCidadeGrade::fNome, AtributoExibicao(0, true), Titulo("Nome da cidade"));
    c.campo("fUf", &TCidadeGrade::fUf, Titulo("UF"));
}

class TPedidoGrade;

// Has one field for each editor kind under test (integer, text, money, Boolean), plus an
// enumeration and a reference to another entity.
class TClienteGrade : public TObject {
    KESTRO_CLASSE(TClienteGrade)
public:
    qint32 fId = 0;
    QString fNome;
    TSituacaoGrade fSituacao = TSituacaoGrade::sgAtiva;
    double fLimite = 0;
    bool fAtivo = false;
    // Not owned: the city must outlive the client. Null is a valid state and means that the client
    // has no city.
    TCidadeGrade* fCidade = nullptr;
    QString fObservacao;
};
KESTRO_DESCREVER(TClienteGrade, "UClienteGrade.TClienteGrade", TObject)
{
    c.anotar(NomeBanco("CLIENTE_GRADE"), Titulo("Cliente"));
    // The display positions 0 to 6 set the column order that ColunasDosAtributosDeExibicao
    // expects.
    c.campo("fId", &TClienteGrade::fId, ChavePrimaria(), AtributoExibicao(0, false), Titulo("Código"));
    c.campo("fNome", &TClienteGrade::fNome, AtributoExibicao(1, true), Titulo("Nome"));
    c.campo("fSituacao", &TClienteGrade::fSituacao, AtributoExibicao(2, false), Titulo("Situação"));
    c.campo("fLimite", &TClienteGrade::fLimite, AtributoExibicao(3, false), Titulo("Limite"));
    c.campo("fAtivo", &TClienteGrade::fAtivo, AtributoExibicao(4, false), Titulo("Ativo"));
    c.campo("fCidade", &TClienteGrade::fCidade, ChaveEstrangeira(), AtributoExibicao(5, false), Titulo("Cidade"));
    // Hidden, so criarColunas makes no column for it. A column that names the attribute explicitly
    // still reaches it, as "tvNomeCONCATObservacao" does in PreencherAtualizarEIndice.
    c.campo("fObservacao", &TClienteGrade::fObservacao, AtributoExibicao(6, false), OcultarVisualizacaoCadastro(),
            Titulo("Observação"));
}

class TProdutoGrade : public TObject {
    KESTRO_CLASSE(TProdutoGrade)
public:
    qint32 fId = 0;
};
// Shares no class with the client except the TObject base. It has a key, so the error expected
// when it is mixed into a client list comes from the class mismatch and not from a missing key.
KESTRO_DESCREVER(TProdutoGrade, "UProdutoGrade.TProdutoGrade", TObject)
{
    c.anotar(NomeBanco("PRODUTO_GRADE"));
    c.campo("fId", &TProdutoGrade::fId, ChavePrimaria());
}

namespace {

using namespace Grids;

// Reduces a path to its attribute names, in path order, so that it can be compared with a plain
// string list.
QStringList nomes(const std::vector<const TAtributo*>& lista)
{
    QStringList r;
    for (const TAtributo* a : lista) {
        r << a->getNome();
    }
    return r;
}

class GridsTest : public ::testing::Test {
protected:
    // Runs before each test, so a test may rename clients or change their limits without affecting
    // the next one.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            auto c = std::make_unique<TCidadeGrade>();
            c->fId = i + 1;
            c->fNome = QStringLiteral("Cidade %1").arg(i + 1);
            c->fUf = QStringLiteral("SP");
            cidades.push_back(std::move(c));
        }
        for (int i = 0; i < 300; ++i) {
            auto c = std::make_unique<TClienteGrade>();
            c->fId = 1000 + i;
            c->fNome = QStringLiteral("Cliente %1").arg(i);
            // Even positions are active and odd ones inactive, so client 1 shows "Inativa" and
            // client 250 starts as "Ativa".
            c->fSituacao = i % 2 ? TSituacaoGrade::sgInativa : TSituacaoGrade::sgAtiva;
            c->fLimite = i * 10.5;
            c->fAtivo = i % 3 == 0;
            // Positions divisible by 4 get no city; the others take the city at i % 3. Client 1
            // gets cidades[1], "Cidade 2", while clients 0, 4 and 8 have a null reference.
            c->fCidade = i % 4 == 0 ? nullptr : cidades[size_t(i % 3)].get();
            lista.append(c.get());
            clientes.push_back(std::move(c));
        }
    }
    // Declared before the clients so that it is destroyed after them, since clients keep plain
    // pointers to these cities.
    std::vector<std::unique_ptr<TCidadeGrade>> cidades;
    std::vector<std::unique_ptr<TClienteGrade>> clientes;
    // Borrowed pointers to the clients, in the same order, so list position i is the client with
    // key 1000 + i. The vector above owns them.
    QList<TObject*> lista;
};

TEST_F(GridsTest, ColunasDosAtributosDeExibicao)
{
    // A column name is the view's prefix followed by the attribute name: "tvClientes" and "Id"
    // give "tvClientesId".
    const auto colunas = criarColunas(QStringLiteral("tvClientes"), &TClienteGrade::classeEstatica());
    QStringList nomesColunas;
    QStringList titulos;
    for (const auto& c : colunas) {
        nomesColunas << c.nome;
        titulos << c.titulo;
    }
    // the hidden member that is no key is left out
    EXPECT_EQ(nomesColunas, (QStringList{"tvClientesId", "tvClientesNome", "tvClientesSituacao", "tvClientesLimite",
                                         "tvClientesAtivo", "tvClientesCidade"}));
    EXPECT_EQ(titulos, (QStringList{"Código", "Nome", "Situação", "Limite", "Ativo", "Cidade"}));

    // in a detail list the member of the master's class is not a column
    const auto detalhe =
        criarColunas(QStringLiteral("tv"), &TClienteGrade::classeEstatica(), &TCidadeGrade::classeEstatica());
    for (const auto& c : detalhe) {
        EXPECT_NE(c.nome, QStringLiteral("tvCidade"));
    }
    // The six columns of the plain list less Cidade, whose type is the master class passed as
    // third argument.
    EXPECT_EQ(detalhe.size(), 5);

    // The editor kind matches the field's C++ type here: qint32 gives the integer editor, double
    // money, bool the Boolean one and QString text.
    const TAnalisador* an = TAnalisador::getInstancia<TClienteGrade>();
    EXPECT_EQ(getTipoEditor(an->getAtributo(QStringLiteral("Id"))), TTipoEditor::Inteiro);
    EXPECT_EQ(getTipoEditor(an->getAtributo(QStringLiteral("Limite"))), TTipoEditor::Moeda);
    EXPECT_EQ(getTipoEditor(an->getAtributo(QStringLiteral("Ativo"))), TTipoEditor::Booleano);
    EXPECT_EQ(getTipoEditor(an->getAtributo(QStringLiteral("Nome"))), TTipoEditor::Texto);
}

TEST_F(GridsTest, CaminhosDosNomesDeColuna)
{
    const TClasse* cliente = &TClienteGrade::classeEstatica();
    // "get" separates the steps of a path. A leading one adds no step, it is recognised in any of
    // the letter cases used here, and an underscore before it is dropped, so "Cidade_GETUf" is
    // Cidade, then Uf.
    EXPECT_EQ(nomes(listarAtributos(QStringLiteral("Nome"), cliente)), QStringList{"Nome"});
    EXPECT_EQ(nomes(listarAtributos(QStringLiteral("getCidade"), cliente)), QStringList{"Cidade"});
    EXPECT_EQ(nomes(listarAtributos(QStringLiteral("CidadegetNome"), cliente)), (QStringList{"Cidade", "Nome"}));
    EXPECT_EQ(nomes(listarAtributos(QStringLiteral("Cidade_GETUf"), cliente)), (QStringList{"Cidade", "Uf"}));
    try {
        // A step that is followed by another must refer to an object. Nome is text, so nothing can
        // be looked up inside it and the message names that attribute.
        listarAtributos(QStringLiteral("NomegetCidade"), cliente);
        FAIL() << "primitive in the middle of a path";
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao obter a referência, o atributo \"Nome\" não é do tipo objeto"));
    }

    // CONCAT splits a column name into two separate paths once the "tv" prefix is removed. The
    // first goes to listaAtributos and the second to listaAtributosSecundarios; both start again
    // from the client.
    TControladorDados visao(QStringLiteral("tv"), {{"tvNome", "Nome"}, {"tvCidadegetNomeCONCATCidadegetUf", "Cidade"}});
    const auto refs = getListaReferencia(visao, cliente);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(nomes(refs[1].listaAtributos), (QStringList{"Cidade", "Nome"}));
    EXPECT_EQ(nomes(refs[1].listaAtributosSecundarios), (QStringList{"Cidade", "Uf"}));

    // The column name is just the prefix, which leaves no attribute to refer to, so the whole
    // reference list is refused.
    TControladorDados soVisao(QStringLiteral("tv"), {{"tv", "?"}});
    try {
        getListaReferencia(soVisao, cliente);
        FAIL();
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao referenciar o grid."));
    }
}

TEST_F(GridsTest, ValorFinalPorCaminho)
{
    const TClasse* cliente = &TClienteGrade::classeEstatica();
    TClienteGrade* c1 = clientes[1].get();  // inactive, city 2
    EXPECT_EQ(getValorFinal(listarAtributos(QStringLiteral("CidadegetNome"), cliente), c1),
              QVariant(QStringLiteral("Cidade 2")));
    // an enumeration shows its title; a reference its display value
    EXPECT_EQ(getValorFinal(listarAtributos(QStringLiteral("Situacao"), cliente), c1), QVariant(QStringLiteral("Inativa")));
    // The path stops at the reference itself, so the result is the city's display value, the same
    // text that the longer path through getNome gives.
    EXPECT_EQ(getValorFinal(listarAtributos(QStringLiteral("Cidade"), cliente), c1).toString(), QStringLiteral("Cidade 2"));
    // a null reference on the way, an empty path, no object
    EXPECT_TRUE(getValorFinal(listarAtributos(QStringLiteral("CidadegetNome"), cliente), clientes[0].get()).isNull());
    EXPECT_TRUE(getValorFinal({}, c1).isNull());
    EXPECT_TRUE(getValorFinal(listarAtributos(QStringLiteral("Nome"), cliente), nullptr).isNull());
}

TEST_F(GridsTest, PreencherAtualizarEIndice)
{
    TControladorDados visao(QStringLiteral("tv"), {{"tvId", "Código"},
                                                   {"tvSituacao", "Situação"},
                                                   {"tvCidadegetNomeCONCATCidadegetUf", "Cidade"},
                                                   {"tvNomeCONCATObservacao", "Nome"}});
    QTableView tabela;
    tabela.setModel(&visao);
    // Passing the table as well makes filling also select a row: the first one becomes current.
    preencher(visao, lista, &TClienteGrade::classeEstatica(), &tabela);
    ASSERT_EQ(visao.getRecordCount(), 300);
    EXPECT_EQ(tabela.currentIndex().row(), 0);
    EXPECT_EQ(visao.getValue(1, 0), QVariant(1001));
    EXPECT_EQ(visao.getValue(1, 1), QVariant(QStringLiteral("Inativa")));
    // The two halves of a CONCAT column are joined with " - ".
    EXPECT_EQ(visao.getValue(1, 2), QVariant(QStringLiteral("Cidade 2 - SP")));
    // With the city missing both halves are null, so the cell is null and not a lone separator.
    EXPECT_TRUE(visao.getValue(0, 2).isNull());  // no city
    // an empty text is a value, not null: the " - " stays
    EXPECT_EQ(visao.getValue(1, 3), QVariant(QStringLiteral("Cliente 1 - ")));

    // the row of an object by key, also for a copy of it
    TClienteGrade copia;
    copia.fId = 1250;
    // Only the key is set on the copy, and that is enough: 1250 - 1000 gives row 250. Key 5
    // belongs to no client, hence -1.
    EXPECT_EQ(getIndex(visao, &copia), 250);
    copia.fId = 5;
    EXPECT_EQ(getIndex(visao, &copia), -1);

    // rewritten in place
    clientes[250]->fNome = QStringLiteral("Renomeado");
    clientes[250]->fSituacao = TSituacaoGrade::sgAtiva;
    // The row is found by the object and rewritten, so the count stays at 300 and the table's
    // current row moves to 250.
    atualizar(visao, clientes[250].get(), &tabela);
    EXPECT_EQ(visao.getRecordCount(), 300);
    EXPECT_EQ(visao.getValue(250, 1), QVariant(QStringLiteral("Ativa")));
    EXPECT_EQ(tabela.currentIndex().row(), 250);

    // not shown: appended and focused
    TClienteGrade novo;
    novo.fId = 9999;
    novo.fNome = QStringLiteral("Novo");
    // Key 9999 matches no row, so a new one is added at index 300, after rows 0 to 299.
    atualizar(visao, &novo, &tabela);
    EXPECT_EQ(visao.getRecordCount(), 301);
    EXPECT_EQ(visao.getValue(300, 0), QVariant(9999));
    EXPECT_EQ(tabela.currentIndex().row(), 300);

    // an item of an unrelated class in the shown list
    TProdutoGrade produto;
    QList<TObject*> misturada{&produto};
    // Replaces the objects that getIndex searches, so the client is now compared with a product.
    // That raises an error instead of returning -1, which would mean the object is merely absent.
    visao.setLista(misturada);
    try {
        getIndex(visao, clientes[0].get());
        FAIL();
    } catch (const EObjetoIncompativel& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Objeto incompatível para obter o índice do registro no grid."));
    }
    // A null object is an error; it does not blank the row.
    EXPECT_THROW(alterarLinha(visao, 0, nullptr, nullptr), EObjetoNulo);
}

// Rows of objects not stored yet (no key) beside stored ones: an object is found in its own row;
// another object only by an informed key, never because both lack one.
TEST_F(GridsTest, LinhaDoProprioObjetoAntesDaChave)
{
    TControladorDados visao(QStringLiteral("tv"), {{"tvId", "Código"}, {"tvNome", "Nome"}});
    std::vector<std::unique_ptr<TClienteGrade>> novos;
    // Rows end up as client 0, Ana, Bia, client 1. The two unsaved objects share the default key
    // 0, so the key cannot tell them apart.
    QList<TObject*> mostrados{clientes[0].get()};
    for (const char* nome : {"Ana", "Bia"}) {
        novos.push_back(std::make_unique<TClienteGrade>());
        novos.back()->fNome = QString::fromUtf8(nome);
        mostrados.append(novos.back().get());
    }
    mostrados.append(clientes[1].get());
    preencher(visao, mostrados, &TClienteGrade::classeEstatica());
    // Also has key 0. A match on bare key equality would return row 1, Ana's, where -1 is
    // expected.
    TClienteGrade semChave;
    TClienteGrade copiaDoSegundo;
    copiaDoSegundo.fId = clientes[1]->fId;
    const struct {
        const char* nome;
        const TObject* objeto;
        int linha;
    } casos[] = {
        {"o primeiro novo", novos[0].get(), 1},
        {"o segundo novo", novos[1].get(), 2},
        {"outro sem chave", &semChave, -1},
        {"guardado", clientes[1].get(), 3},
        {"cópia de um guardado", &copiaDoSegundo, 3},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(getIndex(visao, caso.objeto), caso.linha) << caso.nome;
    }
    // the second new one changed: its own row shows it, the first keeps its own
    novos[1]->fNome = QStringLiteral("Bianca");
    // Identity must win over the key here: a search by key 0 would stop at row 1 and overwrite Ana
    // with Bianca.
    atualizar(visao, novos[1].get());
    EXPECT_EQ(visao.getRecordCount(), 4);
    EXPECT_EQ(visao.getValue(1, 1), QVariant(QStringLiteral("Ana")));
    EXPECT_EQ(visao.getValue(2, 1), QVariant(QStringLiteral("Bianca")));
}

TEST_F(GridsTest, ModeloMostraCadaTipoComoSeuEditor)
{
    // Built straight from the class, this model knows the editor kind of its columns and formats
    // the displayed values to match.
    TModeloGrade modelo(QStringLiteral("tv"), &TClienteGrade::classeEstatica());
    EXPECT_EQ(modelo.getTipoEditor(modelo.getIndiceColuna(QStringLiteral("Limite"))), TTipoEditor::Moeda);
    QTableView tabela;
    tabela.setModel(&modelo);
    preencher(modelo, lista, &TClienteGrade::classeEstatica(), &tabela);
    const int limite = modelo.getIndiceColuna(QStringLiteral("Limite"));
    const int ativo = modelo.getIndiceColuna(QStringLiteral("Ativo"));
    // The row was filled with 123 * 10.5 = 1291.5. After the update it must show the new amount
    // with a dot for thousands, a comma for decimals and two places.
    clientes[123]->fLimite = 1234.5;
    atualizar(modelo, clientes[123].get());
    EXPECT_EQ(modelo.data(modelo.index(123, limite)), QVariant(QStringLiteral("1.234,50")));
    // Zero is an amount and is shown as "0,00", not as an empty cell.
    EXPECT_EQ(modelo.data(modelo.index(0, limite)), QVariant(QStringLiteral("0,00")));
    // fAtivo is true when i % 3 is 0, so row 0 is ticked and row 1 is not.
    EXPECT_EQ(modelo.data(modelo.index(0, ativo), Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(modelo.data(modelo.index(1, ativo), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    // A null Boolean reads as unticked, not as a third, partial state.
    modelo.setValue(1, ativo, QVariant());
    EXPECT_EQ(modelo.data(modelo.index(1, ativo), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_EQ(modelo.headerData(limite, Qt::Horizontal), QVariant(QStringLiteral("Limite")));
}

TEST_F(GridsTest, LargurasEEditoresDasColunas)
{
    TModeloGrade modelo(QStringLiteral("tv"), &TClienteGrade::classeEstatica());
    QTableView tabela;
    // Attaches the model to the view. It comes before the column widths and the view's delegate
    // are inspected below.
    modelo.aplicar(&tabela);
    ASSERT_EQ(tabela.model(), &modelo);
    preencher(modelo, lista, &TClienteGrade::classeEstatica(), &tabela);
    const TAnalisador* an = TAnalisador::getInstancia<TClienteGrade>();
    // each column as wide as the attribute's edit control, and never narrower than its title
    for (int c = 0; c < modelo.columnCount(); ++c) {
        SCOPED_TRACE(modelo.getNomeCampo(c).toStdString());
        const int largura = Componentes::getWidth(an->getAtributo(modelo.getNomeCampo(c)));
        EXPECT_EQ(modelo.getLargura(c), largura);
        // getLargura keeps the control's width alone; the view widens the column when the header's
        // own size hint is larger.
        EXPECT_EQ(tabela.columnWidth(c), std::max(largura, tabela.horizontalHeader()->sectionSizeHint(c)));
    }

    const int id = modelo.getIndiceColuna(QStringLiteral("Id"));
    const int limite = modelo.getIndiceColuna(QStringLiteral("Limite"));
    const int ativo = modelo.getIndiceColuna(QStringLiteral("Ativo"));
    const int nome = modelo.getIndiceColuna(QStringLiteral("Nome"));
    // read-only until made editable: no edit, no tick by click
    EXPECT_FALSE(modelo.flags(modelo.index(0, limite)) & Qt::ItemIsEditable);
    EXPECT_FALSE(modelo.flags(modelo.index(0, ativo)) & Qt::ItemIsUserCheckable);
    // The refusal is in setData as well as in the flags, so a caller that ignores the flags cannot
    // write either.
    EXPECT_FALSE(modelo.setData(modelo.index(0, limite), 5.0));
    modelo.setEditavel(true);
    EXPECT_TRUE(modelo.flags(modelo.index(0, limite)) & Qt::ItemIsEditable);
    EXPECT_TRUE(modelo.flags(modelo.index(0, ativo)) & Qt::ItemIsUserCheckable);

    QAbstractItemDelegate* editores = tabela.itemDelegate();
    const QStyleOptionViewItem opcao;
    // money: the money field with the attribute's decimals and the grid's format, both ways
    std::unique_ptr<QWidget> editor(editores->createEditor(tabela.viewport(), opcao, modelo.index(7, limite)));
    auto* moeda = dynamic_cast<TmcCurrencyEdit*>(editor.get());
    ASSERT_NE(moeda, nullptr);
    EXPECT_EQ(moeda->decimalPlaces(), an->getAtributo(QStringLiteral("Limite"))->getEscala());
    EXPECT_EQ(moeda->displayFormat(), FORMATO_MOEDA);
    editores->setEditorData(moeda, modelo.index(7, limite));
    // Row 7 holds 7 * 10.5 = 73.5. The editor must receive the number, not the formatted cell
    // text.
    EXPECT_EQ(moeda->value(), 73.5);
    moeda->setValue(1234.5);
    // The way back: the editor's number is stored in the model and the cell shows it formatted
    // again.
    editores->setModelData(moeda, &modelo, modelo.index(7, limite));
    EXPECT_EQ(modelo.data(modelo.index(7, limite)), QVariant(QStringLiteral("1.234,50")));
    // whole numbers: the spin field; Booleans: a check box; text: the view's own editor
    editor.reset(editores->createEditor(tabela.viewport(), opcao, modelo.index(0, id)));
    // The reset above destroyed the money editor, so moeda must not be used from here on.
    EXPECT_NE(dynamic_cast<TmcSpinEdit*>(editor.get()), nullptr);
    editor.reset(editores->createEditor(tabela.viewport(), opcao, modelo.index(0, ativo)));
    EXPECT_NE(dynamic_cast<TmcCheckBox*>(editor.get()), nullptr);
    editor.reset(editores->createEditor(tabela.viewport(), opcao, modelo.index(0, nome)));
    ASSERT_NE(editor, nullptr);
    // Mc::edicao gives null for this widget, which shows that text columns do not use one of the
    // Mc fields.
    EXPECT_EQ(Mc::edicao(editor.get()), nullptr);
    // a tick by click writes the Boolean
    EXPECT_TRUE(modelo.setData(modelo.index(1, ativo), Qt::Checked, Qt::CheckStateRole));
    // The check state is converted before it is stored: the cell holds true, not the Qt::Checked
    // value. Client 1 started as false, so the change is visible.
    EXPECT_EQ(modelo.getValue(1, ativo), QVariant(true));
}

}  // namespace

// The catalogue supplier is installed before the tests are started, so it is in place for the
// first of them. "_GRADE" is the ending shared by the table names CIDADE_GRADE, CLIENTE_GRADE and
// PRODUTO_GRADE.
int main(int argc, char** argv)
{
    // the tables of these entities as a database would list them
    Catalogos::definirFornecedor(EntidadesFormulario::novoFornecedorCatalogo(QStringLiteral("_GRADE")));
    return executarTestesOffscreen(argc, argv);
}
