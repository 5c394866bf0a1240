#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

#include <QApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "AplicacaoOffscreen.h"
#include "EntidadesExemplo.h"
#include "ServidorExemplo.h"
#include "UAnalisadorObjeto.h"
#include "UComponentes.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UGrids.h"
#include "UHelpersFormulario.h"
#include "UHelpersRegistro.h"
#include "UJanelaAplicacao.h"
#include "URegistroVisualizacoes.h"
#include "UScrollBox.h"
#include "UUtilDesktop.h"
#include "UVisualizacaoCadastroObjeto.h"
#include "UVisualizacaoGridObjeto.h"
#include "UfrmAguardando.h"
#include "comum/Espera.h"
#include "controls/RodaTeste.h"
#include "desktop/CaixasNaTela.h"
#include "comum/JanelasSistema.h"
#include "mcBarraStatus.h"
#include "mcBtn.h"
#include "mcDbComboBox.h"
#include "mcRadioGroup.h"
#include "mcEdicao.h"

namespace {

// What the user does, step by step: each step waits for its window, then acts. Steps
// run from a timer, so that they also run inside the modal windows they open.
class TRoteiro {
public:
    using TJanela = std::function<QWidget*()>;
    TRoteiro()
    {
        fVigia.setInterval(20);
        QObject::connect(&fVigia, &QTimer::timeout, [this] { avancar(); });
    }
    void passo(const char* nome, TJanela janela, std::function<void(QWidget*)> acao)
    {
        fPassos.push_back({nome, std::move(janela), std::move(acao)});
    }
    void iniciar()
    {
        fRelogio.start();
        fVigia.start();
    }
    bool terminou() const { return fPassos.empty(); }
    QString pendente() const { return fPassos.empty() ? QString() : QString::fromUtf8(fPassos.front().nome); }

private:
    struct TPasso {
        const char* nome;
        TJanela janela;
        std::function<void(QWidget*)> acao;
    };
    void avancar()
    {
        if (fPassos.empty()) {
            fVigia.stop();
            return;
        }
        QWidget* janela = frmAguardando ? nullptr : fPassos.front().janela();
        if (!janela) {
            if (fRelogio.elapsed() > Espera::LIMITE_MS) {
                // a step that never comes: the modal windows close so that the test ends
                ADD_FAILURE() << "step never reached: " << fPassos.front().nome;
                fPassos.clear();
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->isVisible() && w->isModal()) {
                        w->close();
                    }
                }
            }
            return;
        }
        fRelogio.restart();
        TPasso passo = fPassos.front();
        fPassos.pop_front();
        // from a timer of its own: an action that opens a modal window does not hold
        // this one, which Qt never fires again while its handler runs
        QPointer<QWidget> alvo(janela);
        QTimer::singleShot(0, [passo, alvo] {
            if (alvo) {
                passo.acao(alvo);
            }
        });
    }
    QTimer fVigia;
    QElapsedTimer fRelogio;
    std::deque<TPasso> fPassos;
};

// The visible window of that title, the last one shown on top.
TRoteiro::TJanela janela(const QString& titulo)
{
    return [titulo]() -> QWidget* {
        QWidget* achada = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == titulo) {
                achada = w;
            }
        }
        return achada;
    };
}
// The window of that title once its grid shows `linhas` rows.
TRoteiro::TJanela listaCom(const QString& titulo, int linhas)
{
    return [titulo, linhas]() -> QWidget* {
        auto* lista = qobject_cast<TVisualizacaoGridObjeto*>(janela(titulo)());
        return lista && lista->getModelo() && lista->getModelo()->getRecordCount() == linhas ? lista : nullptr;
    };
}

QWidget* campo(QWidget* formulario, const QString& nome)
{
    auto* w = qobject_cast<QWidget*>(Visualizacoes::getComponente(formulario, nome));
    EXPECT_NE(w, nullptr) << nome.toStdString();
    return w;
}
// The user's choice or typing, confirmed: the control announces its new value.
void preencher(QWidget* formulario, const QString& nome, const QVariant& valor)
{
    if (QWidget* w = campo(formulario, nome)) {
        w->clearFocus();
        Mc::edicao(w)->setEditValue(valor);
    }
}
void clicar(QWidget* formulario, const QString& nome)
{
    if (QWidget* w = campo(formulario, nome)) {
        QTest::mouseClick(w, Qt::LeftButton);
    }
}

// The scroll box that holds a field of the form, if any.
TScrollBox* caixaDe(QWidget* controle)
{
    for (QWidget* w = controle ? controle->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* caixa = qobject_cast<TScrollBox*>(w)) {
            return caixa;
        }
    }
    return nullptr;
}

// The registration window once it takes the user's input: its fields made, its details
// listed, no wait window in front of it.
bool aguardarAberta(QWidget* j)
{
    auto* cadastro = qobject_cast<TVisualizacaoCadastroObjeto*>(j);
    return cadastro && QTest::qWaitFor([&] {
        return cadastro->isCriadoCampos() && !cadastro->isAbrindoTela() && !frmAguardando &&
               QApplication::activeModalWidget() == cadastro;
    }, Espera::LIMITE_MS);
}

class CadastroExemplo : public ServidorExemplo {
protected:
    void SetUp() override
    {
        ServidorExemplo::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        pedidos = Exemplo::novaListaPedidos();
        pedidos->visualizar();
        lista = dynamic_cast<TVisualizacaoGridObjeto*>(pedidos->getVisualizacao());
        ASSERT_NE(lista, nullptr);
    }
    void TearDown() override
    {
        pedidos.reset();
        ServidorExemplo::TearDown();
    }
    // The list window opened anew on a new context (which lists the tables again).
    void reabrir()
    {
        pedidos.reset();
        lista = nullptr;
        TSessao::liberarInstancias();
        pedidos = Exemplo::novaListaPedidos();
        pedidos->visualizar();
        lista = dynamic_cast<TVisualizacaoGridObjeto*>(pedidos->getVisualizacao());
        ASSERT_NE(lista, nullptr);
    }
    // Runs the script from a key of the list window; the modal windows close before it returns.
    void executar(TRoteiro& roteiro, Qt::Key tecla)
    {
        roteiro.iniciar();
        QTest::keyClick(lista->gridVisualizacao, tecla);
        EXPECT_TRUE(roteiro.terminou()) << "step left: " << roteiro.pendente().toStdString();
    }
    // Runs the script from a double click on a row of the list window.
    void executarNaLinha(TRoteiro& roteiro, int linha)
    {
        QTableView* grade = lista->gridVisualizacao;
        const QPoint ponto = grade->visualRect(lista->getModelo()->index(linha, 1)).center();
        roteiro.iniciar();
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
        EXPECT_TRUE(roteiro.terminou()) << "step left: " << roteiro.pendente().toStdString();
    }

    std::unique_ptr<TControladorGrid<TObject>> pedidos;
    TVisualizacaoGridObjeto* lista = nullptr;
};

const QString CADASTRO_PEDIDO = QStringLiteral("Cadastro de Pedido");

TEST_F(CadastroExemplo, IncluiMestreComDoisContatosEUmItemQueOutraConexaoLe)
{
    TRoteiro roteiro;
    roteiro.passo("pedido", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_EQ(campo(j, QStringLiteral("btnGravar"))->property("Caption").toString(), QStringLiteral("Salvar"));
        preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pedido da feira"));
        preencher(j, QStringLiteral("PedidoExemploSituacao"), 1);
        preencher(j, QStringLiteral("PedidoExemploValor"), 99.5);
        preencher(j, QStringLiteral("ContatoPedidoExemploNome"), QStringLiteral("Rita"));
        preencher(j, QStringLiteral("ContatoPedidoExemploTelefone"), QStringLiteral("1111"));
        clicar(j, QStringLiteral("ItemPedidoExemploInclusao"));
    });
    roteiro.passo("item", janela(QStringLiteral("Cadastro de Item")), [](QWidget* j) {
        preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Caqui"));
        preencher(j, QStringLiteral("ItemPedidoExemploQuantidade"), 4);
        clicar(j, QStringLiteral("btnGravar"));
    });
    roteiro.passo("lista de contatos", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        auto* itens = qobject_cast<QTableView*>(campo(j, QStringLiteral("TableViewTItemPedidoExemplo")));
        EXPECT_EQ(itens ? itens->model()->rowCount() : -1, 1);
        clicar(j, QStringLiteral("btnListaTContatoPedidoExemplo"));
    });
    roteiro.passo("segundo contato", listaCom(QStringLiteral("Lista de Contato"), 1),
                  [](QWidget* j) { QTest::keyClick(static_cast<TVisualizacaoGridObjeto*>(j)->gridVisualizacao, Qt::Key_F2); });
    roteiro.passo("contato", janela(QStringLiteral("Cadastro de Contato")), [](QWidget* j) {
        preencher(j, QStringLiteral("ContatoPedidoExemploNome"), QStringLiteral("Otávio"));
        preencher(j, QStringLiteral("ContatoPedidoExemploTelefone"), QStringLiteral("2222"));
        clicar(j, QStringLiteral("btnGravar"));
    });
    roteiro.passo("fecha a lista de contatos", listaCom(QStringLiteral("Lista de Contato"), 2),
                  [](QWidget* j) { QTest::keyClick(static_cast<TVisualizacaoGridObjeto*>(j)->gridVisualizacao, Qt::Key_Escape); });
    roteiro.passo("salvar", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        // the fields show the main contact again
        EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("ContatoPedidoExemploNome")))->editValue().toString(),
                  QStringLiteral("Rita"));
        clicar(j, QStringLiteral("btnGravar"));
    });
    executar(roteiro, Qt::Key_F2);

    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_TRUE(dialogos->textos().isEmpty()) << dialogos->textos().join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where DESCRICAO = 'Pedido da feira' and "
                                    "SITUACAO = 1 and VALOR = 99.5 and ID = 1501")),
              1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CONTATO_PEDIDO_EXEMPLO where ID_PEDIDO = 1501 and "
                                    "((NOME = 'Rita' and TELEFONE = '1111') or (NOME = 'Otávio' and TELEFONE = '2222'))")),
              2);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1501 and "
                                    "PRODUTO = 'Caqui' and QUANTIDADE = 4")),
              1);
    // the list shows the new order, focused
    EXPECT_EQ(lista->getModelo()->getRecordCount(), 1001);
    EXPECT_EQ(lista->gridVisualizacao->currentIndex().row(), 1000);
}

TEST_F(CadastroExemplo, CampoObrigatorioVazioAvisaFocaENadaGrava)
{
    TRoteiro roteiro;
    roteiro.passo("salvar sem descrição", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        QApplication::setActiveWindow(j);
        preencher(j, QStringLiteral("PedidoExemploValor"), 10);
        clicar(j, QStringLiteral("btnGravar"));
        EXPECT_TRUE(j->isVisible()) << "the window stays open";
        EXPECT_EQ(j->focusWidget(), campo(j, QStringLiteral("PedidoExemploDescricao")));
        QTest::keyClick(j, Qt::Key_Escape);
    });
    executar(roteiro, Qt::Key_F2);
    EXPECT_EQ(dialogos->textos(), QStringList{QStringLiteral("O campo \"Descrição\" é obrigatório.")});
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO")), PEDIDOS);
    EXPECT_EQ(lista->getModelo()->getRecordCount(), 1000);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(CadastroExemplo, EscOuCaixaDeFecharDepoisDeEditarNadaGrava)
{
    struct Caso {
        const char* nome;
        std::function<void(QWidget*)> fechar;
    };
    const std::vector<Caso> casos = {
        {"Esc", [](QWidget* j) { QTest::keyClick(campo(j, QStringLiteral("PedidoExemploDescricao")), Qt::Key_Escape); }},
        {"caixa de fechar", [](QWidget* j) { j->close(); }},
        {"Cancelar", [](QWidget* j) { clicar(j, QStringLiteral("btnCancelar")); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TRoteiro roteiro;
        roteiro.passo("editar e fechar", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploDescricao")))->editValue().toString(),
                      QStringLiteral("Pêra 1"));
            preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Abacaxi"));
            preencher(j, QStringLiteral("ContatoPedidoExemploNome"), QStringLiteral("Zé"));
            caso.fechar(j);
            EXPECT_FALSE(j->isVisible());
        });
        lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
        executar(roteiro, Qt::Key_Return);
        EXPECT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(0)->fDescricao, QStringLiteral("Pêra 1"));
        EXPECT_EQ(lista->getModelo()->getValue(0, 1).toString(), QStringLiteral("Pêra 1"));
        EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1 and DESCRICAO = 'Pêra 1'")),
                  1);
        EXPECT_EQ(contar(QStringLiteral("select count(*) from CONTATO_PEDIDO_EXEMPLO")), 0);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(CadastroExemplo, AlteraUmDetalheExcluiOutroEDepoisOMestreComConfirmacao)
{
    for (const char* sql : {"insert into CONTATO_PEDIDO_EXEMPLO (ID_PEDIDO, NOME) values (1, 'Rita')",
                            "insert into CONTATO_PEDIDO_EXEMPLO (ID_PEDIDO, NOME) values (1, 'Caio')",
                            "insert into ITEM_PEDIDO_EXEMPLO (ID_PEDIDO, PRODUTO, QUANTIDADE) values (1, 'Caqui', 1)",
                            "insert into ITEM_PEDIDO_EXEMPLO (ID_PEDIDO, PRODUTO, QUANTIDADE) values (1, 'Kiwi', 2)"}) {
        ServidorDao::executar(conexao.get(), QString::fromUtf8(sql));
    }
    conexao->commit();
    const auto* mapa = pedidos->getMapaDetalheCadastro();
    ASSERT_NE(mapa, nullptr);
    TControladorGrid<TObject>* contatos = mapa->at(&TContatoPedidoExemplo::classeEstatica()).controlador;
    auto selecionar = [](QWidget* j, const QString& grade, int linha) {
        auto* t = qobject_cast<QTableView*>(campo(j, grade));
        ASSERT_NE(t, nullptr);
        t->setCurrentIndex(t->model()->index(linha, 0));
    };
    TRoteiro roteiro;
    roteiro.passo("altera o primeiro item", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        auto* itens = qobject_cast<QTableView*>(campo(j, QStringLiteral("TableViewTItemPedidoExemplo")));
        EXPECT_EQ(itens ? itens->model()->rowCount() : -1, 2);
        selecionar(j, QStringLiteral("TableViewTItemPedidoExemplo"), 0);
        clicar(j, QStringLiteral("ItemPedidoExemploAlteracao"));
    });
    roteiro.passo("item", janela(QStringLiteral("Cadastro de Item")), [](QWidget* j) {
        EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("ItemPedidoExemploProduto")))->editValue().toString(),
                  QStringLiteral("Caqui"));
        preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Caqui maduro"));
        clicar(j, QStringLiteral("btnGravar"));
    });
    roteiro.passo("exclui o segundo item e abre os contatos", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        selecionar(j, QStringLiteral("TableViewTItemPedidoExemplo"), 1);
        dialogos->responder(Dialogos::TResposta::Sim);
        clicar(j, QStringLiteral("ItemPedidoExemploExclusao"));
        auto* itens = qobject_cast<QTableView*>(campo(j, QStringLiteral("TableViewTItemPedidoExemplo")));
        EXPECT_EQ(itens ? itens->model()->rowCount() : -1, 1);
        // a change not saved yet: the list of contacts must show it, not the stored row
        preencher(j, QStringLiteral("ContatoPedidoExemploNome"), QStringLiteral("Rita Lee"));
        clicar(j, QStringLiteral("btnListaTContatoPedidoExemplo"));
    });
    roteiro.passo("exclui um contato na lista", listaCom(QStringLiteral("Lista de Contato"), 2), [&](QWidget* j) {
        auto* l = static_cast<TVisualizacaoGridObjeto*>(j);
        EXPECT_EQ(l->getModelo()->getObjeto<TContatoPedidoExemplo>(0)->fNome, QStringLiteral("Rita Lee"));
        EXPECT_FALSE(l->pnlPaginacao->isVisibleTo(l));
        l->gridVisualizacao->setCurrentIndex(l->getModelo()->index(1, 0));
        dialogos->responder(Dialogos::TResposta::Sim);
        QTest::keyClick(l->gridVisualizacao, Qt::Key_F4);
        EXPECT_EQ(l->getModelo()->getRecordCount(), 1);
        EXPECT_EQ(contatos->getObjeto()->count(), 1);
        // waiting, once, for the master's update
        EXPECT_EQ(contatos->getListaExclusaoDetalhe().size(), 1u);
        QTest::keyClick(l->gridVisualizacao, Qt::Key_Escape);
    });
    roteiro.passo("salvar", janela(CADASTRO_PEDIDO), [](QWidget* j) { clicar(j, QStringLiteral("btnGravar")); });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_Return);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1")), 1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1 and "
                                    "PRODUTO = 'Caqui maduro' and QUANTIDADE = 1")),
              1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CONTATO_PEDIDO_EXEMPLO where ID_PEDIDO = 1")), 1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CONTATO_PEDIDO_EXEMPLO where NOME = 'Rita Lee'")), 1);

    // the master goes with its details, after the question
    dialogos->limpar();
    dialogos->responder(Dialogos::TResposta::Sim);
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    QTest::keyClick(lista->gridVisualizacao, Qt::Key_F4);
    EXPECT_EQ(dialogos->textos(), QStringList{QStringLiteral("Deseja excluir o registro selecionado?")});
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1")), 0);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO")), 0);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CONTATO_PEDIDO_EXEMPLO")), 0);
    EXPECT_EQ(lista->getModelo()->getRecordCount(), 999);
    EXPECT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(0)->fId, 2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(CadastroExemplo, ItemNovoAlteradoAntesDeSalvarOPedidoGravaUmaLinha)
{
    const QString cadastroItem = QStringLiteral("Cadastro de Item");
    auto linhasItens = [](QWidget* j) {
        auto* itens = qobject_cast<QTableView*>(campo(j, QStringLiteral("TableViewTItemPedidoExemplo")));
        return itens ? itens->model()->rowCount() : -1;
    };
    TRoteiro roteiro;
    roteiro.passo("pedido", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pedido do item mudado"));
        clicar(j, QStringLiteral("ItemPedidoExemploInclusao"));
    });
    roteiro.passo("item", janela(cadastroItem), [](QWidget* j) {
        preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Caqui"));
        preencher(j, QStringLiteral("ItemPedidoExemploQuantidade"), 4);
        clicar(j, QStringLiteral("btnGravar"));
    });
    roteiro.passo("altera o item ainda não gravado", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        EXPECT_EQ(linhasItens(j), 1);
        auto* itens = qobject_cast<QTableView*>(campo(j, QStringLiteral("TableViewTItemPedidoExemplo")));
        ASSERT_NE(itens, nullptr);
        itens->setCurrentIndex(itens->model()->index(0, 0));
        clicar(j, QStringLiteral("ItemPedidoExemploAlteracao"));
    });
    roteiro.passo("item alterado", janela(cadastroItem), [](QWidget* j) {
        EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("ItemPedidoExemploProduto")))->editValue().toString(),
                  QStringLiteral("Caqui"));
        preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Caqui maduro"));
        clicar(j, QStringLiteral("btnGravar"));
    });
    roteiro.passo("salvar", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        EXPECT_EQ(linhasItens(j), 1) << "the changed item is the same row";
        clicar(j, QStringLiteral("btnGravar"));
    });
    executar(roteiro, Qt::Key_F2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1501")), 1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1501 and "
                                    "PRODUTO = 'Caqui maduro' and QUANTIDADE = 4")),
              1);
}

TEST_F(CadastroExemplo, VisualizarAbreSoComCancelarHabilitado)
{
    TRoteiro roteiro;
    roteiro.passo("somente leitura", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_FALSE(campo(j, QStringLiteral("btnGravar"))->isEnabled());
        EXPECT_FALSE(campo(j, QStringLiteral("PedidoExemploDescricao"))->isEnabled());
        EXPECT_FALSE(campo(j, QStringLiteral("ContatoPedidoExemploNome"))->isEnabled());
        // the payment's group too, on every page
        for (const char* nome : {"rdgPagamentoCondicional", "PagamentoCartaoExemploBandeira",
                                 "PagamentoCartaoExemploParcelas", "PagamentoBoletoExemploVencimento"}) {
            QWidget* w = campo(j, QString::fromLatin1(nome));
            EXPECT_TRUE(w && !w->isEnabled()) << nome;
        }
        EXPECT_TRUE(campo(j, QStringLiteral("btnCancelar"))->isEnabled());
        clicar(j, QStringLiteral("btnCancelar"));
    });
    roteiro.iniciar();
    QTest::mouseClick(lista->btnVisualizar, Qt::LeftButton);
    EXPECT_TRUE(roteiro.terminou()) << roteiro.pendente().toStdString();
    EXPECT_EQ(lista->getModelo()->getRecordCount(), 1000);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// Opened to view, the window still switches the pages of its details by clicking their
// tabs; the fields on them stay disabled.
TEST_F(CadastroExemplo, VisualizarTrocaAsPaginasDosDetalhesPeloClique)
{
    TRoteiro roteiro;
    roteiro.passo("troca as páginas", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        // clicks reach the window only once it has opened (its details listed, no wait
        // window in front of it)
        const bool aberta = aguardarAberta(j);
        EXPECT_TRUE(aberta);
        auto* paginas = j->findChild<QTabWidget*>(QStringLiteral("pgcDetalhes"));
        if (aberta && paginas && paginas->count() == 2) {
            QTabBar* barra = paginas->tabBar();
            const int inicial = paginas->currentIndex();
            const int outra = 1 - inicial;
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(outra).center());
            EXPECT_EQ(paginas->currentIndex(), outra);
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(inicial).center());
            EXPECT_EQ(paginas->currentIndex(), inicial);
        } else {
            ADD_FAILURE() << "the window has no page control with the two details";
        }
        EXPECT_FALSE(campo(j, QStringLiteral("ContatoPedidoExemploNome"))->isEnabled());
        // the window closes in every case, so that the test goes on
        clicar(j, QStringLiteral("btnCancelar"));
    });
    roteiro.iniciar();
    QTest::mouseClick(lista->btnVisualizar, Qt::LeftButton);
    EXPECT_TRUE(roteiro.terminou()) << roteiro.pendente().toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(CadastroExemplo, PesquisaDaReferenciaEPaginaDoPagamentoEscolhido)
{
    TRoteiro roteiro;
    roteiro.passo("pesquisa o cliente", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        // the payment's choice shows the page of the chosen class
        auto* escolha = qobject_cast<TmcRadioGroup*>(campo(j, QStringLiteral("rdgPagamentoCondicional")));
        auto* paginas = qobject_cast<QTabWidget*>(campo(j, QStringLiteral("pgcPagamentoCondicional")));
        ASSERT_TRUE(escolha && paginas);
        EXPECT_EQ(paginas->currentIndex(), 0);
        escolha->botao(1)->click();
        EXPECT_EQ(paginas->currentIndex(), 1);
        preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pedido pesquisado"));
        clicar(j, QStringLiteral("PedidoExemploClientePesquisa"));
    });
    roteiro.passo("escolhe Diego", listaCom(QStringLiteral("Lista de Cliente"), 5), [](QWidget* j) {
        auto* l = static_cast<TVisualizacaoGridObjeto*>(j);
        EXPECT_TRUE(l->isModoSelecao());
        l->gridVisualizacao->setCurrentIndex(l->getModelo()->index(3, 0));
        QTest::keyClick(l->gridVisualizacao, Qt::Key_Return);
    });
    roteiro.passo("pesquisa de novo", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploCliente")))->editValue().toInt(), 4);
        // the second search in a row reloads the list the first one loaded
        clicar(j, QStringLiteral("PedidoExemploClientePesquisa"));
    });
    roteiro.passo("escolhe Elisa", listaCom(QStringLiteral("Lista de Cliente"), 5), [](QWidget* j) {
        auto* l = static_cast<TVisualizacaoGridObjeto*>(j);
        l->gridVisualizacao->setCurrentIndex(l->getModelo()->index(4, 0));
        QTest::keyClick(l->gridVisualizacao, Qt::Key_Return);
    });
    roteiro.passo("nada escolhido na terceira", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploCliente")))->editValue().toInt(), 5);
        clicar(j, QStringLiteral("PedidoExemploClientePesquisa"));
    });
    roteiro.passo("fecha sem escolher", listaCom(QStringLiteral("Lista de Cliente"), 5), [](QWidget* j) {
        QTest::keyClick(static_cast<TVisualizacaoGridObjeto*>(j)->gridVisualizacao, Qt::Key_Escape);
    });
    roteiro.passo("salvar", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        // nothing chosen: the customer is still in the reloaded list and stays
        EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploCliente")))->editValue().toInt(), 5);
        clicar(j, QStringLiteral("btnGravar"));
    });
    executar(roteiro, Qt::Key_F2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where DESCRICAO = 'Pedido pesquisado' and "
                                    "ID_CLIENTE = 5")),
              1);
}

// Keys in a combo, Down opening its list, Tab moving the focus on while the list is open,
// keys in the open list, Esc closing it, then Salvar: what is stored is what the combo shows.
TEST_F(CadastroExemplo, ComboDeixadoComAListaAbertaGravaOQueMostra)
{
    struct Caso {
        const char* nome;
        Qt::Key abrir;  // F2: a new order; F3: order 1 (customer 2, situation 1)
        const char* campo;
        const char* letras;
        const char* coluna;
    };
    const std::vector<Caso> casos = {
        {"cliente sem linha com as letras", Qt::Key_F3, "PedidoExemploCliente", "z", "ID_CLIENTE"},
        {"cliente achado pelas letras", Qt::Key_F3, "PedidoExemploCliente", "ca", "ID_CLIENTE"},
        {"situação de um pedido novo", Qt::Key_F2, "PedidoExemploSituacao", "x", "SITUACAO"},
        {"situação achada pelas letras", Qt::Key_F2, "PedidoExemploSituacao", "fat", "SITUACAO"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QVariant mostrado;
        qint32 id = 0;
        TRoteiro roteiro;
        roteiro.passo("combo", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            QApplication::setActiveWindow(j);
            preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pedido do combo"));
            QWidget* combo = campo(j, QString::fromUtf8(caso.campo));
            ASSERT_NE(combo, nullptr);
            QTest::mouseClick(combo, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), combo);
            for (const QChar letra : QString::fromUtf8(caso.letras)) {
                QTest::sendKeyEvent(QTest::Click, combo, Qt::Key_unknown, QString(letra), Qt::NoModifier);
            }
            QTest::keyClick(combo, Qt::Key_Down);
            QWidget* lista = QApplication::activePopupWidget();
            ASSERT_NE(lista, nullptr) << "Down opened no list";
            QTest::keyClick(j->focusWidget(), Qt::Key_Tab);
            EXPECT_NE(j->focusWidget(), combo) << "Tab left the focus in the combo";
            QWidget* linhas = lista->focusWidget() ? lista->focusWidget() : lista;
            QTest::keyClick(linhas, Qt::Key_Down);
            QTest::keyClick(linhas, Qt::Key_Escape);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            clicar(j, QStringLiteral("btnGravar"));
            EXPECT_FALSE(j->isVisible()) << "not saved";
            auto* cadastro = qobject_cast<TVisualizacaoCadastroObjeto*>(j);
            id = static_cast<TPedidoExemplo*>(cadastro->getControlador()->getObjeto())->fId;
            mostrado = Mc::edicao(combo)->editValue();
        });
        lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
        executar(roteiro, caso.abrir);
        ASSERT_NE(id, 0);
        auto outra = novaConexao();  // what another user of the database reads
        const QVariant guardado = ServidorDao::valor(
            outra.get(),
            QStringLiteral("select %1 from PEDIDO_EXEMPLO where ID = %2").arg(QString::fromUtf8(caso.coluna)).arg(id));
        EXPECT_EQ(guardado.isNull(), mostrado.isNull()) << "shown " << mostrado.toString().toStdString();
        if (!guardado.isNull() && !mostrado.isNull()) {
            EXPECT_EQ(guardado.toInt(), mostrado.toInt());
        }
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(CadastroExemplo, OperacoesDaJanelaSobreOsCamposDeUmAtributo)
{
    TRoteiro roteiro;
    roteiro.passo("campos", janela(CADASTRO_PEDIDO), [](QWidget* w) {
        auto* j = qobject_cast<TVisualizacaoCadastroObjeto*>(w);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->getValor(QStringLiteral("descricao"), QString(), nullptr).toString(), QStringLiteral("Pêra 1"));
        EXPECT_EQ(j->getComponente(QStringLiteral("descricao"), nullptr), campo(j, QStringLiteral("PedidoExemploDescricao")));
        EXPECT_EQ(j->getComponente(QStringLiteral("inexistente"), nullptr), nullptr);
        j->setEnabled(QStringLiteral("cliente"), false, nullptr);
        EXPECT_FALSE(campo(j, QStringLiteral("PedidoExemploCliente"))->isEnabled());
        EXPECT_FALSE(campo(j, QStringLiteral("PedidoExemploClientePesquisa"))->isEnabled()) << "its search button too";
        j->setLabel(QStringLiteral("descricao"), QStringLiteral("Resumo"), nullptr);
        EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploDescricao")))->caption(), QStringLiteral("Resumo"));
        j->setReadOnly(QStringLiteral("descricao"), true, nullptr);
        EXPECT_TRUE(Mc::edicao(campo(j, QStringLiteral("PedidoExemploDescricao")))->isReadOnly());
        j->setVisible(QStringLiteral("nome"), false, &TContatoPedidoExemplo::classeEstatica());
        EXPECT_TRUE(campo(j, QStringLiteral("ContatoPedidoExemploNome"))->isHidden());
        // the configuration reaches the same operations
        ASSERT_NE(j->getConfiguracao(), nullptr);
        QTest::keyClick(j, Qt::Key_Escape);
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

const QString BANDEIRA = QStringLiteral("PagamentoCartaoExemploBandeira");
const QString PARCELAS = QStringLiteral("PagamentoCartaoExemploParcelas");
const QString VENCIMENTO = QStringLiteral("PagamentoBoletoExemploVencimento");

int pagina(QWidget* j)
{
    auto* paginas = qobject_cast<QTabWidget*>(campo(j, QStringLiteral("pgcPagamentoCondicional")));
    return paginas ? paginas->currentIndex() : -1;
}
TmcRadioGroup* escolha(QWidget* j)
{
    return qobject_cast<TmcRadioGroup*>(campo(j, QStringLiteral("rdgPagamentoCondicional")));
}

TEST_F(CadastroExemplo, PagamentoDigitadoGravadoELidoPorOutraConexao)
{
    TRoteiro roteiro;
    roteiro.passo("boleto", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        ASSERT_NE(escolha(j), nullptr);
        escolha(j)->botao(1)->click();
        // another field edited before any of the slip's: the slip stays chosen
        preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pedido pago"));
        EXPECT_EQ(escolha(j)->itemIndex(), 1);
        EXPECT_EQ(pagina(j), 1);
        preencher(j, VENCIMENTO, QDate(2026, 3, 10));
        preencher(j, QStringLiteral("PedidoExemploValor"), 80);
        EXPECT_EQ(escolha(j)->itemIndex(), 1);
        EXPECT_EQ(Mc::edicao(campo(j, VENCIMENTO))->editValue().toDate(), QDate(2026, 3, 10));
    });
    roteiro.passo("cartão", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        // the card replaces the slip as soon as one of its fields holds a value
        escolha(j)->botao(0)->click();
        EXPECT_EQ(pagina(j), 0);
        preencher(j, BANDEIRA, QStringLiteral("Visa"));
        preencher(j, PARCELAS, 3);
        preencher(j, QStringLiteral("PedidoExemploValor"), 90);
        EXPECT_EQ(escolha(j)->itemIndex(), 0);
        EXPECT_EQ(Mc::edicao(campo(j, BANDEIRA))->editValue().toString(), QStringLiteral("Visa"));
        EXPECT_EQ(Mc::edicao(campo(j, PARCELAS))->editValue().toInt(), 3);
        EXPECT_TRUE(Mc::edicao(campo(j, VENCIMENTO))->editValue().isNull()) << "the slip went";
        clicar(j, QStringLiteral("btnGravar"));
    });
    executar(roteiro, Qt::Key_F2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1501 and DESCRICAO = 'Pedido pago' "
                                    "and VALOR = 90")),
              1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PAGAMENTO_CARTAO_EXEMPLO where ID = 1501 and "
                                    "BANDEIRA = 'Visa' and PARCELAS = 3")),
              1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PAGAMENTO_BOLETO_EXEMPLO")), 0);
}

TEST_F(CadastroExemplo, PagamentoGuardadoApareceAoAbrirEVaiComOPedido)
{
    ServidorDao::executar(conexao.get(),
                          QStringLiteral("insert into PAGAMENTO_BOLETO_EXEMPLO (ID, VENCIMENTO) values (1, '2026-05-20')"));
    conexao->commit();
    TRoteiro roteiro;
    roteiro.passo("mostra o boleto", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_EQ(escolha(j)->itemIndex(), 1);
        EXPECT_EQ(pagina(j), 1);
        EXPECT_EQ(Mc::edicao(campo(j, VENCIMENTO))->editValue().toDate(), QDate(2026, 5, 20));
        EXPECT_TRUE(Mc::edicao(campo(j, BANDEIRA))->editValue().toString().isEmpty());
        QTest::keyClick(j, Qt::Key_Escape);
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();

    // deleting the order deletes its payment first
    dialogos->responder(Dialogos::TResposta::Sim);
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    QTest::keyClick(lista->gridVisualizacao, Qt::Key_F4);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1")), 0);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PAGAMENTO_BOLETO_EXEMPLO")), 0);
}

// Alterar of an order that holds a payment: the window edits a copy with a payment of its
// own, so Cancelar after choosing the card leaves the listed order's slip as it was, and
// Salvar gives the listed order the card (and the database the card alone).
TEST_F(CadastroExemplo, PagamentoAlteradoComF3CanceladoESalvo)
{
    ServidorDao::executar(conexao.get(),
                          QStringLiteral("insert into PAGAMENTO_BOLETO_EXEMPLO (ID, VENCIMENTO) values (1, '2026-05-20')"));
    conexao->commit();
    for (const bool salvar : {false, true}) {
        SCOPED_TRACE(salvar ? "Salvar" : "Cancelar");
        TRoteiro roteiro;
        roteiro.passo("troca o boleto pelo cartão", janela(CADASTRO_PEDIDO), [salvar](QWidget* j) {
            EXPECT_EQ(escolha(j)->itemIndex(), 1);
            EXPECT_EQ(Mc::edicao(campo(j, VENCIMENTO))->editValue().toDate(), QDate(2026, 5, 20));
            escolha(j)->botao(0)->click();
            preencher(j, BANDEIRA, QStringLiteral("Elo"));
            preencher(j, PARCELAS, 2);
            clicar(j, salvar ? QStringLiteral("btnGravar") : QStringLiteral("btnCancelar"));
        });
        lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
        executar(roteiro, Qt::Key_F3);
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        EXPECT_EQ(contar(QStringLiteral("select count(*) from PAGAMENTO_BOLETO_EXEMPLO where ID = 1")), salvar ? 0 : 1);
        EXPECT_EQ(contar(QStringLiteral("select count(*) from PAGAMENTO_CARTAO_EXEMPLO where ID = 1 and "
                                        "BANDEIRA = 'Elo' and PARCELAS = 2")),
                  salvar ? 1 : 0);
    }

    // opened again, the listed order shows what was saved
    TRoteiro roteiro;
    roteiro.passo("mostra o cartão", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_EQ(escolha(j)->itemIndex(), 0);
        EXPECT_EQ(Mc::edicao(campo(j, BANDEIRA))->editValue().toString(), QStringLiteral("Elo"));
        EXPECT_TRUE(Mc::edicao(campo(j, VENCIMENTO))->editValue().isNull());
        QTest::keyClick(j, Qt::Key_Escape);
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// A window too short for its contacts: their page scrolls.
void encurtarAteOsContatosRolarem(QWidget* j)
{
    TScrollBox* contatos = caixaDe(campo(j, QStringLiteral("ContatoPedidoExemploNome")));
    ASSERT_NE(contatos, nullptr);
    j->resize(j->width(), j->height() - contatos->alturaCliente() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return contatos->verticalScrollBar()->maximum() >= 40; }, Espera::LIMITE_MS))
        << "client " << contatos->alturaCliente() << " content " << contatos->conteudo()->height();
}

// The mouse wheel over every kind of field of a generated registration window: the combos and
// the currency edit of the order, the edits of its contacts (in a scroll box that scrolls once
// the window is short), the payment's choice and the edit, currency and date edits of its
// pages (scroll boxes with nothing to scroll). With the focus elsewhere, the turns scroll the
// box under the pointer and change no field, nor what Salvar stores; focused, a combo steps by
// the wheel and Salvar stores the value it shows, and the other fields do not step.
TEST_F(CadastroExemplo, RodaRolaAsCaixasESoPassaOCampoFocado)
{
    for (const char* sql : {
             "insert into CONTATO_PEDIDO_EXEMPLO (ID_PEDIDO, NOME, TELEFONE) values (1, 'Rita', '1111')",
             "insert into PAGAMENTO_BOLETO_EXEMPLO (ID, VENCIMENTO) values (1, '2026-05-20')",
             "insert into CONTATO_PEDIDO_EXEMPLO (ID_PEDIDO, NOME, TELEFONE) values (2, 'Caio', '2222')",
             "insert into PAGAMENTO_CARTAO_EXEMPLO (ID, BANDEIRA, PARCELAS) values (2, 'Visa', 3)",
         }) {
        ServidorDao::executar(conexao.get(), QString::fromUtf8(sql));
    }
    conexao->commit();
    const QStringList mestre = {QStringLiteral("PedidoExemploCliente"), QStringLiteral("PedidoExemploSituacao"),
                                QStringLiteral("PedidoExemploValor")};
    const QStringList contato = {QStringLiteral("ContatoPedidoExemploNome"),
                                 QStringLiteral("ContatoPedidoExemploTelefone")};
    const struct {
        int linha;
        QStringList pagamento;  // the fields on the page of its payment
    } casos[] = {
        {0, {QStringLiteral("rdgPagamentoCondicional"), VENCIMENTO}},
        {1, {QStringLiteral("rdgPagamentoCondicional"), BANDEIRA, PARCELAS}},
    };
    for (const auto& pedido : casos) {
        SCOPED_TRACE(pedido.linha);
        const QStringList campos = mestre + contato + pedido.pagamento;
        TRoteiro roteiro;
        const auto girarSemFoco = [&](QWidget* j) {
            ASSERT_TRUE(aguardarAberta(j));
            encurtarAteOsContatosRolarem(j);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            QWidget* foco = campo(j, QStringLiteral("PedidoExemploDescricao"));
            foco->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return foco->hasFocus(); }, Espera::LIMITE_MS));
            int rolados = 0;
            for (const QString& nome : campos) {
                SCOPED_TRACE(nome.toStdString());
                QWidget* w = campo(j, nome);
                ASSERT_TRUE(w && w->isVisible());
                const QVariant antes = Mc::edicao(w)->editValue();
                TScrollBox* caixa = caixaDe(w);
                for (int volta = 0; volta < 3; ++volta) {
                    if (caixa) {
                        caixa->ensureWidgetVisible(w, 0, 10);
                    }
                    QScrollBar* barra = caixa ? caixa->verticalScrollBar() : nullptr;
                    const int posicao = barra ? barra->value() : 0;
                    const bool paraBaixo = barra && posicao < barra->maximum();
                    girarRodaSobre(w, paraBaixo ? -120 : 120);
                    if (barra && barra->maximum() > 0) {
                        EXPECT_NE(barra->value(), posicao) << "the box under the field did not scroll";
                        ++rolados;
                    }
                    const QVariant depois = Mc::edicao(w)->editValue();
                    EXPECT_EQ(depois, antes) << depois.toString().toStdString() << " was "
                                             << antes.toString().toStdString();
                    EXPECT_TRUE(foco->hasFocus()) << "the wheel moved the focus";
                }
            }
            EXPECT_EQ(rolados, 3 * contato.size()) << "the contacts' page scrolls under each of its fields";
        };
        roteiro.passo("gira a roda sobre cada campo", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            girarSemFoco(j);
            clicar(j, QStringLiteral("btnGravar"));
        });
        lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(pedido.linha, 0));
        executar(roteiro, Qt::Key_F3);
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    }
    // what Salvar stored is what was there before the wheel
    const auto umaLinhaCada = [this](std::initializer_list<const char*> consultas) {
        for (const char* sql : consultas) {
            EXPECT_EQ(contar(QString::fromUtf8(sql)), 1) << sql;
        }
    };
    umaLinhaCada({
        "select count(*) from PEDIDO_EXEMPLO where ID = 1 and ID_CLIENTE = 2 and SITUACAO = 1 and VALOR = 1.5",
        "select count(*) from PEDIDO_EXEMPLO where ID = 2 and ID_CLIENTE = 3 and SITUACAO = 2 and VALOR = 3",
        "select count(*) from CONTATO_PEDIDO_EXEMPLO where ID_PEDIDO = 1 and NOME = 'Rita' and TELEFONE = '1111'",
        "select count(*) from CONTATO_PEDIDO_EXEMPLO where ID_PEDIDO = 2 and NOME = 'Caio' and TELEFONE = '2222'",
        "select count(*) from PAGAMENTO_BOLETO_EXEMPLO where ID = 1 and VENCIMENTO = '2026-05-20'",
        "select count(*) from PAGAMENTO_CARTAO_EXEMPLO where ID = 2 and BANDEIRA = 'Visa' and PARCELAS = 3",
    });
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CONTATO_PEDIDO_EXEMPLO")), 2);

    // focused, each combo takes the turn (a notch toward the user: the next item) and its box
    // stays; the other fields do not step
    const auto girarComFoco = [](QWidget* j) {
        ASSERT_TRUE(aguardarAberta(j));
        encurtarAteOsContatosRolarem(j);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const struct {
            QString nome;
            QVariant depois;  // null: the field does not step
        } casos[] = {
            {QStringLiteral("PedidoExemploCliente"), 3},
            {QStringLiteral("PedidoExemploSituacao"), 2},
            {QStringLiteral("PedidoExemploValor"), QVariant()},
            {QStringLiteral("ContatoPedidoExemploTelefone"), QVariant()},
            {VENCIMENTO, QVariant()},
        };
        for (const auto& caso : casos) {
            SCOPED_TRACE(caso.nome.toStdString());
            QWidget* w = campo(j, caso.nome);
            ASSERT_NE(w, nullptr);
            TScrollBox* caixa = caixaDe(w);
            if (caixa) {
                caixa->ensureWidgetVisible(w, 0, 10);
            }
            w->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->hasFocus(); }, Espera::LIMITE_MS));
            const QVariant antes = Mc::edicao(w)->editValue();
            const int posicao = caixa ? caixa->verticalScrollBar()->value() : 0;
            const bool tomou = girarRodaSobre(w, -120);
            if (caso.depois.isNull()) {
                EXPECT_EQ(Mc::edicao(w)->editValue(), antes) << antes.toString().toStdString();
            } else {
                EXPECT_TRUE(tomou);
                EXPECT_EQ(Mc::edicao(w)->editValue().toInt(), caso.depois.toInt());
                if (caixa) {
                    EXPECT_EQ(caixa->verticalScrollBar()->value(), posicao) << "a focused combo's turn scrolled";
                }
            }
            EXPECT_TRUE(w->hasFocus());
        }
    };
    TRoteiro roteiro;
    roteiro.passo("gira a roda sobre o campo focado", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        girarComFoco(j);
        clicar(j, QStringLiteral("btnGravar"));
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    // the turns of the focused combos are the user's choices: Salvar stores them
    umaLinhaCada({
        "select count(*) from PEDIDO_EXEMPLO where ID = 1 and ID_CLIENTE = 3 and SITUACAO = 2 and VALOR = 1.5",
        "select count(*) from CONTATO_PEDIDO_EXEMPLO where ID_PEDIDO = 1 and NOME = 'Rita' and TELEFONE = '1111'",
        "select count(*) from PAGAMENTO_BOLETO_EXEMPLO where ID = 1 and VENCIMENTO = '2026-05-20'",
    });
}

// The context's cached order, kept in step by Salvar, holds a payment of its own and the
// context's customer: both outlive the listed page (the order frees its payment once, with
// itself), and an object completed from it gets a payment of its own and the context's copy of
// the customer.
TEST_F(CadastroExemplo, PedidoGuardadoNoContextoTemPagamentoEClienteProprios)
{
    const TClasse* classe = &TPedidoExemplo::classeEstatica();
    TSessao* sessao = pedidos->getSessao();
    ASSERT_EQ(sessao->getLista(classe).size(), PEDIDOS);
    TRoteiro roteiro;
    roteiro.passo("escolhe o cartão", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        escolha(j)->botao(0)->click();
        preencher(j, BANDEIRA, QStringLiteral("Elo"));
        preencher(j, PARCELAS, 3);
        preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pêra paga"));
        clicar(j, QStringLiteral("btnGravar"));
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    ASSERT_EQ(contar(QStringLiteral("select count(*) from PAGAMENTO_CARTAO_EXEMPLO where ID = 1")), 1);

    // the next page frees the listed orders and the customers they refer to
    QTest::mouseClick(lista->btnProximaPagina, Qt::LeftButton);
    ASSERT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(0)->fId, 1001);
    const auto* guardado = static_cast<const TPedidoExemplo*>(sessao->getObjeto(classe, 1));
    ASSERT_NE(guardado, nullptr);
    EXPECT_EQ(guardado->fDescricao, QStringLiteral("Pêra paga"));
    ASSERT_NE(guardado->fCliente, nullptr);
    EXPECT_EQ(guardado->fCliente->fId, 2);
    EXPECT_EQ(guardado->fCliente->fNome, QStringLiteral("Bruno Lima"));
    EXPECT_EQ(guardado->fCliente, sessao->getObjeto(&TClienteExemplo::classeEstatica(), 2));
    ASSERT_NE(guardado->fPagamento, nullptr);
    ASSERT_EQ(&guardado->fPagamento->getClasse(), &TPagamentoCartaoExemplo::classeEstatica());

    // an order of the key alone, completed from the cached one, then freed with its payment
    {
        TPedidoExemplo completado;
        completado.fId = 1;
        sessao->atualizarAtributos(&completado);
        EXPECT_EQ(completado.fDescricao, QStringLiteral("Pêra paga"));
        // the customer is the context's copy of the cached one's values: a delete may free the cached one
        ASSERT_NE(completado.fCliente, nullptr);
        EXPECT_NE(completado.fCliente, guardado->fCliente);
        EXPECT_EQ(completado.fCliente->fId, 2);
        EXPECT_EQ(completado.fCliente->fNome, QStringLiteral("Bruno Lima"));
        ASSERT_NE(completado.fPagamento, nullptr);
        EXPECT_NE(completado.fPagamento, guardado->fPagamento);
        EXPECT_EQ(static_cast<const TPagamentoCartaoExemplo*>(completado.fPagamento)->fBandeira, QStringLiteral("Elo"));
        // completed again: the payment it had goes, the new one is its own as well
        sessao->atualizarAtributos(&completado);
        EXPECT_NE(completado.fPagamento, guardado->fPagamento);
    }
    {
        // completed from a cached order without payment: the one it held goes
        ASSERT_EQ(static_cast<const TPedidoExemplo*>(sessao->getObjeto(classe, 2))->fPagamento, nullptr);
        TPedidoExemplo completado;
        completado.fId = 2;
        completado.fPagamento = new TPagamentoBoletoExemplo;
        sessao->atualizarAtributos(&completado);
        EXPECT_EQ(completado.fPagamento, nullptr);
        EXPECT_EQ(completado.fDescricao, QStringLiteral("Uva 2"));
    }
    pedidos.reset();  // the window, its page and its orders go
    lista = nullptr;
    const auto* cartao = static_cast<const TPagamentoCartaoExemplo*>(guardado->fPagamento);
    EXPECT_EQ(cartao->fBandeira, QStringLiteral("Elo"));
    EXPECT_EQ(cartao->fParcelas, 3);
    EXPECT_EQ(guardado->fCliente->fNome, QStringLiteral("Bruno Lima"));
}

// An item added in Alterar points at the order's edit copy while the window is open; once
// the window goes, the listed item points at the listed order, and its copy in the context at
// the context's order (with or without a cached list of orders), which outlives the page.
TEST_F(CadastroExemplo, ItemNovoNoAlterarApontaParaOPedidoListadoEOGuardadoParaODoContexto)
{
    const TClasse* classeItem = &TItemPedidoExemplo::classeEstatica();
    const TClasse* classePedido = &TPedidoExemplo::classeEstatica();
    for (const bool pedidosGuardados : {false, true}) {
        SCOPED_TRACE(pedidosGuardados ? "pedidos na sessão" : "sem pedidos na sessão");
        reabrir();
        ASSERT_NE(lista, nullptr);
        TSessao* sessao = pedidos->getSessao();
        sessao->getLista(classeItem);
        if (pedidosGuardados) {
            sessao->getLista(classePedido);
        }
        const QString produto = pedidosGuardados ? QStringLiteral("Caju") : QStringLiteral("Cajá");
        TRoteiro roteiro;
        roteiro.passo("pedido", janela(CADASTRO_PEDIDO),
                      [](QWidget* j) { clicar(j, QStringLiteral("ItemPedidoExemploInclusao")); });
        roteiro.passo("item", janela(QStringLiteral("Cadastro de Item")), [&](QWidget* j) {
            preencher(j, QStringLiteral("ItemPedidoExemploProduto"), produto);
            preencher(j, QStringLiteral("ItemPedidoExemploQuantidade"), 2);
            clicar(j, QStringLiteral("btnGravar"));
        });
        roteiro.passo("salvar", janela(CADASTRO_PEDIDO), [](QWidget* j) {
            preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pêra com item"));
            clicar(j, QStringLiteral("btnGravar"));
        });
        lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
        executar(roteiro, Qt::Key_F3);
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        ASSERT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1 and PRODUTO = '%1'")
                             .arg(produto)),
                  1);
        const auto* listado = static_cast<const TPedidoExemplo*>(lista->getObjetoSelecionado());
        ASSERT_NE(listado, nullptr);

        const TItemPedidoExemplo* novo = nullptr;
        for (TControladorGrid<TObject>* detalhe : pedidos->getControladorCadastro()->getDetalhes()) {
            if (detalhe->getTipoParametrizadoObjeto() == classeItem && detalhe->temObjeto()) {
                for (TObject* item : *detalhe->getObjeto()) {
                    if (static_cast<TItemPedidoExemplo*>(item)->fProduto == produto) {
                        novo = static_cast<TItemPedidoExemplo*>(item);
                    }
                }
            }
        }
        ASSERT_NE(novo, nullptr);
        EXPECT_EQ(novo->fPedido, listado);
        const auto* guardado = static_cast<const TItemPedidoExemplo*>(sessao->getObjeto(classeItem, novo->fId));
        ASSERT_NE(guardado, nullptr);
        ASSERT_NE(guardado->fPedido, nullptr);
        EXPECT_NE(guardado->fPedido, listado);
        if (pedidosGuardados) {
            EXPECT_EQ(guardado->fPedido, sessao->getObjeto(classePedido, 1));
        }

        // the next page frees the listed order; the context's stays
        QTest::mouseClick(lista->btnProximaPagina, Qt::LeftButton);
        ASSERT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(0)->fId, 1001);
        EXPECT_EQ(guardado->fPedido->fId, 1);
        EXPECT_EQ(guardado->fPedido->fDescricao, QStringLiteral("Pêra com item"));
        pedidos.reset();
        lista = nullptr;
        EXPECT_EQ(guardado->fPedido->fDescricao, QStringLiteral("Pêra com item"));
    }
}

// A customer deleted in the order's "..." search while the order being edited holds it (chosen
// in the combo): the order's customer stays readable until the window lets go of it (the context
// keeps it while the window is open and frees it once the window has closed); closing the search
// empties the combo (the customer is gone), choosing another one stores that one.
TEST_F(CadastroExemplo, ClienteExcluidoNaPesquisaEnquantoOPedidoOSegura)
{
    struct Caso {
        const char* nome;
        bool escolherOutro;
        const char* clienteGravado;
    };
    const std::vector<Caso> casos = {
        {"Esc na pesquisa", false, "ID_CLIENTE is null"},
        {"Enter em outro cliente", true, "ID_CLIENTE = 3"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ServidorDao::executar(conexao.get(), QStringLiteral("insert into CLIENTE_EXEMPLO (NOME) values ('Fábio Reis')"));
        conexao->commit();
        const int cliente = contar(QStringLiteral("select max(ID) from CLIENTE_EXEMPLO"));
        reabrir();  // the context lists the customers with the new one
        ASSERT_NE(lista, nullptr);
        const QString descricao = QStringLiteral("Pedido de %1").arg(cliente);
        TRoteiro roteiro;
        roteiro.passo("escolhe o cliente novo no combo", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            preencher(j, QStringLiteral("PedidoExemploDescricao"), descricao);
            preencher(j, QStringLiteral("PedidoExemploCliente"), cliente);
            EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploCliente")))->editValue().toInt(), cliente);
            clicar(j, QStringLiteral("PedidoExemploClientePesquisa"));
        });
        roteiro.passo("exclui o cliente na pesquisa", listaCom(QStringLiteral("Lista de Cliente"), 6), [&](QWidget* j) {
            auto* l = static_cast<TVisualizacaoGridObjeto*>(j);
            l->gridVisualizacao->setCurrentIndex(l->getModelo()->index(5, 0));
            ASSERT_EQ(l->getModelo()->getObjeto<TClienteExemplo>(5)->fId, cliente);
            dialogos->responder(Dialogos::TResposta::Sim);
            QTest::keyClick(l->gridVisualizacao, Qt::Key_F4);
            EXPECT_EQ(l->getModelo()->getRecordCount(), 5);
            EXPECT_EQ(pedidos->getSessao()->getQuantidadeExcluidosGuardados(), 1) << "the order still holds it";
            if (caso.escolherOutro) {
                l->gridVisualizacao->setCurrentIndex(l->getModelo()->index(2, 0));
                QTest::keyClick(l->gridVisualizacao, Qt::Key_Return);
            } else {
                QTest::keyClick(l->gridVisualizacao, Qt::Key_Escape);
            }
        });
        roteiro.passo("salvar", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            const QVariant mostrado = Mc::edicao(campo(j, QStringLiteral("PedidoExemploCliente")))->editValue();
            if (caso.escolherOutro) {
                EXPECT_EQ(mostrado.toInt(), 3);
            } else {
                EXPECT_TRUE(mostrado.isNull()) << mostrado.toString().toStdString();
            }
            EXPECT_EQ(pedidos->getSessao()->getQuantidadeExcluidosGuardados(), 1) << "the window is still open";
            clicar(j, QStringLiteral("btnGravar"));
        });
        executar(roteiro, Qt::Key_F2);
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        EXPECT_EQ(pedidos->getSessao()->getQuantidadeExcluidosGuardados(), 0) << "freed once the window closed";
        EXPECT_EQ(contar(QStringLiteral("select count(*) from CLIENTE_EXEMPLO where ID = %1").arg(cliente)), 0);
        EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where DESCRICAO = '%1' and %2")
                             .arg(descricao, QString::fromLatin1(caso.clienteGravado))),
                  1);
    }
}

// While the "..." search opens its list and loads the list's first page, the order window behind
// it takes no input: a second click on "..." opens no second list inside the first, and a Salvar
// neither saves nor closes the order window under the search that is opening over it.
TEST_F(CadastroExemplo, JanelaAtrasDaPesquisaQueAbreNaoRecebeEntrada)
{
    const QString descricao = QStringLiteral("Pedido com a pesquisa abrindo");
    QPointer<QWidget> pedido;
    bool clicouDuranteACarga = false;
    QTimer durante;
    durante.setInterval(0);
    QObject::connect(&durante, &QTimer::timeout, [&] {
        if (!clicouDuranteACarga && frmAguardando && pedido) {
            clicouDuranteACarga = true;
            clicar(pedido, QStringLiteral("PedidoExemploClientePesquisa"));
            clicar(pedido, QStringLiteral("btnGravar"));
        }
    });
    auto listasDeCliente = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            n += w->isVisible() && w->windowTitle() == QStringLiteral("Lista de Cliente") ? 1 : 0;
        }
        return n;
    };
    TRoteiro roteiro;
    roteiro.passo("abre a pesquisa e clica de novo durante a carga", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        pedido = j;
        preencher(j, QStringLiteral("PedidoExemploDescricao"), descricao);
        durante.start();
        clicar(j, QStringLiteral("PedidoExemploClientePesquisa"));
    });
    roteiro.passo("uma só lista, o pedido aberto atrás dela", listaCom(QStringLiteral("Lista de Cliente"), 5),
                  [&](QWidget* j) {
                      durante.stop();
                      EXPECT_TRUE(clicouDuranteACarga);
                      EXPECT_EQ(listasDeCliente(), 1);
                      EXPECT_TRUE(pedido && pedido->isVisible());
                      QTest::keyClick(static_cast<TVisualizacaoGridObjeto*>(j)->gridVisualizacao, Qt::Key_Escape);
                  });
    roteiro.passo("cancela o pedido", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        EXPECT_EQ(listasDeCliente(), 0);
        clicar(j, QStringLiteral("btnCancelar"));
    });
    executar(roteiro, Qt::Key_F2);
    durante.stop();
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where DESCRICAO = '%1'").arg(descricao)), 0);
}

// Runs `acao` once, as the watched window hides: the user's input that lands as a window goes.
class TAoEsconder : public QObject {
public:
    TAoEsconder(QWidget* janela, std::function<void()> acao) : fAcao(std::move(acao)) { janela->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::Hide && fAcao) {
            const auto acao = std::move(fAcao);
            fAcao = nullptr;
            acao();
        }
        return false;
    }

private:
    std::function<void()> fAcao;
};

// The path the random input found: an order opened from page 1 with a double click, its customer
// changed and saved; a click on the next page lands on the list as the registration window closes,
// still inside the list's handler that opened it. It is dropped: the row the edit came from takes
// the saved values and refers to a customer the page owns, and the next click works. Another
// window deletes the new customer as the window closes: the merge still reads it, and it is freed
// once the merge is done.
TEST_F(CadastroExemplo, CliqueQueChegaQuandoOCadastroFechaNaoMudaAPagina)
{
    TSessao* sessao = pedidos->getSessao();
    const TClasse* clientes = &TClienteExemplo::classeEstatica();
    std::unique_ptr<TAoEsconder> aoEsconder;
    int guardadosAoEsconder = -1;
    TRoteiro roteiro;
    roteiro.passo("muda o cliente e salva", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploCliente")))->editValue().toInt(), 5);
        preencher(j, QStringLiteral("PedidoExemploCliente"), 2);
        aoEsconder = std::make_unique<TAoEsconder>(j, [&] {
            QTest::mouseClick(lista->btnProximaPagina, Qt::LeftButton);
            // what a delete through another window does to the context
            TClienteExemplo outro;
            outro.fId = 2;
            sessao->atualizar(&outro, true);
            guardadosAoEsconder = sessao->getQuantidadeExcluidosGuardados();
        });
        clicar(j, QStringLiteral("btnGravar"));
    });
    executarNaLinha(roteiro, 3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(guardadosAoEsconder, 1) << "the edit still holds the customer";
    EXPECT_EQ(sessao->getQuantidadeExcluidosGuardados(), 0) << "freed once the merge was done";
    EXPECT_EQ(sessao->getObjeto(clientes, 2), nullptr);
    EXPECT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    ASSERT_EQ(lista->getModelo()->getRecordCount(), 1000);
    auto* pedido = lista->getModelo()->getObjeto<TPedidoExemplo>(3);
    EXPECT_EQ(pedido->fId, 4);
    ASSERT_NE(pedido->fCliente, nullptr);
    EXPECT_EQ(pedido->fCliente->fId, 2);
    EXPECT_EQ(pedido->fCliente->fNome, QStringLiteral("Bruno Lima"));
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 4 and ID_CLIENTE = 2")), 1);
    QTest::mouseClick(lista->btnProximaPagina, Qt::LeftButton);
    EXPECT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
}

// The orders the page shown and the context's cache hold.
int pedidosDaPaginaEDoContexto(TControladorGrid<TObject>* pedidos)
{
    const TClasse* classe = &TPedidoExemplo::classeEstatica();
    TSessao* sessao = pedidos->getSessao();
    const int cacheados = sessao->temLista(classe) ? int(sessao->getLista(classe).size()) : 0;
    return pedidos->getObjeto()->count() + cacheados;
}
// The orders alive beyond those, when the test starts (what earlier tests of the run left).
int pedidosAlheios(TControladorGrid<TObject>* pedidos)
{
    return TPedidoExemplo::instancias() - pedidosDaPaginaEDoContexto(pedidos);
}
// The orders alive are the page shown and the context's cached ones: nothing of a page replaced
// during an edit is left once the edit has ended.
void esperarSoAPaginaEOContexto(TControladorGrid<TObject>* pedidos, int alheios)
{
    EXPECT_EQ(TPedidoExemplo::instancias(), pedidosDaPaginaEDoContexto(pedidos) + alheios);
}

// A program refreshes the list (page 1) while the user edits or views an order of page 2 that a
// double click, F3 or Visualizar opened: the copy the window edits and the customer it refers to
// stay readable until the window has closed and the merge is done; the saved values reach the
// database and the page shown; every row still reads its customer.
TEST_F(CadastroExemplo, ListaRelidaDuranteOCadastroNaoLiberaOQueAEdicaoUsa)
{
    const int alheios = pedidosAlheios(pedidos.get());
    struct Caso {
        const char* nome;
        std::function<void()> abrir;
        bool salvar;
    };
    const std::vector<Caso> casos = {
        {"F3 e Salvar", [this] { QTest::keyClick(lista->gridVisualizacao, Qt::Key_F3); }, true},
        {"duplo clique e Esc", [this] {
             const QPoint ponto = lista->gridVisualizacao->visualRect(lista->getModelo()->index(0, 1)).center();
             QTest::mouseClick(lista->gridVisualizacao->viewport(), Qt::LeftButton, {}, ponto);
             QTest::mouseDClick(lista->gridVisualizacao->viewport(), Qt::LeftButton, {}, ponto);
         }, false},
        {"Visualizar", [this] { QTest::mouseClick(lista->btnVisualizar, Qt::LeftButton); }, false},
    };
    int vez = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTest::mouseClick(lista->btnUltimaPagina, Qt::LeftButton);
        ASSERT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
        lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 1));
        auto* listado = lista->getModelo()->getObjeto<TPedidoExemplo>(0);
        ASSERT_EQ(listado->fId, 1001);
        const QString descricao = QStringLiteral("Relida durante a edição %1").arg(++vez);
        TRoteiro roteiro;
        roteiro.passo("a lista é relida; edita", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            lista->listar(1);
            EXPECT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
            auto* editado = static_cast<TPedidoExemplo*>(
                static_cast<TVisualizacaoCadastroObjeto*>(j)->getControlador()->getObjeto());
            ASSERT_NE(editado->fCliente, nullptr);
            EXPECT_EQ(editado->fCliente->fId, 1 + 1001 % 5) << "the copy's customer, of the replaced page";
            if (caso.salvar) {
                preencher(j, QStringLiteral("PedidoExemploDescricao"), descricao);
                clicar(j, QStringLiteral("btnGravar"));
            } else {
                QTest::keyClick(j, Qt::Key_Escape);
            }
        });
        roteiro.iniciar();
        caso.abrir();
        EXPECT_TRUE(roteiro.terminou()) << "step left: " << roteiro.pendente().toStdString();
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1001 and DESCRICAO = '%1'")
                             .arg(descricao)),
                  caso.salvar ? 1 : 0);
        EXPECT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
        Grids::TModeloGrade* modelo = lista->getModelo();
        int salvos = 0;
        for (int i = 0; i < modelo->getRecordCount(); ++i) {
            const auto* pedido = modelo->getObjeto<TPedidoExemplo>(i);
            ASSERT_NE(pedido->fCliente, nullptr) << pedido->fId;
            EXPECT_EQ(pedido->fCliente->fId, 1 + pedido->fId % 5) << pedido->fId;
            salvos += pedido->fId == 1001 && pedido->fDescricao == descricao ? 1 : 0;
        }
        // the saved order is not of page 1: the list takes it as the merge of a key it does not hold
        EXPECT_EQ(salvos, caso.salvar ? 1 : 0);
        esperarSoAPaginaEOContexto(pedidos.get(), alheios);
    }
}

// The path the random input found, with the list closed on it: an order of page 1 opened with a
// double click, its description changed and saved; as the registration window closes, the page-2 button
// is clicked (dropped: the list's handler still waits), or a program loads page 2 anyway and the list
// (an MDI child: its close box works during a wait) is closed twice during that load. The merge reads
// the edit's customer, whatever page went; the list closes once, after its handler; nothing of a
// replaced page is left. Opened again, the list shows the order with its customer, and F3 and
// Salvar on that row merge again.
TEST_F(CadastroExemplo, ListaFechadaDuranteACargaQuandoOCadastroFechaNaoLiberaOQueAEdicaoUsa)
{
    const int alheios = pedidosAlheios(pedidos.get());
    struct Caso {
        const char* nome;
        bool filhaMdi;
        std::function<void()> aoFecharCadastro;
        const char* descricao;
    };
    const std::vector<Caso> casos = {
        {"botão da página 2", false, [this] { QTest::mouseClick(lista->btnProximaPagina, Qt::LeftButton); },
         "Fechada ao fechar o cadastro"},
        {"página 2 carregada por um programa", true, [this] { lista->listar(2); },
         "Fechada durante a carga"},
    };
    QWidget principal;
    principal.resize(1000, 700);
    auto* area = new QMdiArea(&principal);
    area->setGeometry(0, 0, 1000, 700);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.filhaMdi) {
            FormPrincipal::definir(&principal);
            principal.show();
            reabrir();
            ASSERT_TRUE(lista->isFilhaMdi());
        }
        QPointer<TVisualizacaoGridObjeto> janelaLista(lista);
        const auto fecharLista = [&] {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(janelaLista->parentWidget())) {
                sub->close();  // what the sub-window's close box does
            } else {
                janelaLista->close();
            }
        };
        const auto fechada = [&] { return janelaLista.isNull() || !janelaLista->isVisible(); };
        ASSERT_TRUE(Espera::aguardarAte([&] { return lista->isVisible() && !frmAguardando; }));
        ASSERT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
        int fechamentosNaCarga = 0;
        bool fechouSobACarga = false;
        QTimer durante;
        durante.setInterval(0);
        QObject::connect(&durante, &QTimer::timeout, [&] {
            if (fechamentosNaCarga < 2 && frmAguardando &&
                frmAguardando->GetMensagem() == QStringLiteral("Buscando dados...")) {
                ++fechamentosNaCarga;
                fecharLista();
                fechouSobACarga = fechouSobACarga || fechada();
            }
        });
        std::unique_ptr<TAoEsconder> aoEsconder;
        bool fechouSobOCadastro = false;
        TRoteiro roteiro;
        // the customer stays the one of the page's row that the edit copied
        roteiro.passo("muda a descrição e salva", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            preencher(j, QStringLiteral("PedidoExemploDescricao"), QString::fromUtf8(caso.descricao));
            aoEsconder = std::make_unique<TAoEsconder>(j, [&] {
                durante.start();
                caso.aoFecharCadastro();
                durante.stop();
                for (int vez = fechamentosNaCarga; vez < 2; ++vez) {
                    fecharLista();
                }
                fechouSobOCadastro = fechada();
            });
            clicar(j, QStringLiteral("btnGravar"));
        });
        executarNaLinha(roteiro, 3);
        EXPECT_EQ(fechamentosNaCarga, caso.filhaMdi ? 2 : 0);
        EXPECT_FALSE(fechouSobACarga) << "closed under its own load";
        EXPECT_FALSE(fechouSobOCadastro) << "closed under the handler that opened the registration window";
        EXPECT_TRUE(Espera::aguardarAte(fechada)) << "the list never closed";
        lista = nullptr;
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 4 and ID_CLIENTE = 5 and "
                                        "DESCRICAO = '%1'")
                             .arg(QString::fromUtf8(caso.descricao))),
                  1);
        // the page the controller kept holds the saved values (page 1's row, or appended to page 2)
        ASSERT_NE(pedidos->getObjeto(), nullptr);
        const TPedidoExemplo* salvo = nullptr;
        for (TObject* o : *pedidos->getObjeto()) {
            salvo = static_cast<TPedidoExemplo*>(o)->fId == 4 ? static_cast<TPedidoExemplo*>(o) : salvo;
        }
        ASSERT_NE(salvo, nullptr);
        EXPECT_EQ(salvo->fDescricao, QString::fromUtf8(caso.descricao));
        ASSERT_NE(salvo->fCliente, nullptr);
        EXPECT_EQ(salvo->fCliente->fId, 5);
        EXPECT_EQ(salvo->fCliente->fNome, QStringLiteral("Elisa Prado"));
        esperarSoAPaginaEOContexto(pedidos.get(), alheios);

        pedidos->visualizar();
        lista = dynamic_cast<TVisualizacaoGridObjeto*>(pedidos->getVisualizacao());
        ASSERT_NE(lista, nullptr);
        ASSERT_TRUE(Espera::aguardarAte([&] { return lista->isVisible() && !frmAguardando; }));
        EXPECT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
        auto* listado = lista->getModelo()->getObjeto<TPedidoExemplo>(3);
        ASSERT_EQ(listado->fId, 4);
        EXPECT_EQ(listado->fDescricao, QString::fromUtf8(caso.descricao));
        ASSERT_NE(listado->fCliente, nullptr);
        EXPECT_EQ(listado->fCliente->fNome, QStringLiteral("Elisa Prado"));
        TRoteiro deNovo;
        deNovo.passo("salva sem mudar", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploCliente")))->editValue().toInt(), 5);
            clicar(j, QStringLiteral("btnGravar"));
        });
        deNovo.iniciar();
        lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(3, 1));
        QTest::keyClick(lista->gridVisualizacao, Qt::Key_F3);
        EXPECT_TRUE(deNovo.terminou()) << "step left: " << deNovo.pendente().toStdString();
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        ASSERT_NE(lista->getModelo()->getObjeto<TPedidoExemplo>(3)->fCliente, nullptr);
        EXPECT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(3)->fCliente->fId, 5);
        esperarSoAPaginaEOContexto(pedidos.get(), alheios);
    }
    // the list window goes before the main window it lives in
    pedidos.reset();
    lista = nullptr;
    FormPrincipal::definir(nullptr);
}

// Another handler waits with the list's row in hand: the question of a delete. A program refreshes
// the list meanwhile; the row asked about is the row deleted, once, and nothing else.
TEST_F(CadastroExemplo, ExclusaoConfirmadaDepoisDeUmaReleituraExcluiALinhaPerguntada)
{
    const int alheios = pedidosAlheios(pedidos.get());
    class TDialogosQueAgem : public TDialogosTeste {
    public:
        Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override
        {
            if (acao) {
                const auto agir = std::move(acao);
                acao = nullptr;
                agir();
            }
            return TDialogosTeste::exibir(pedido);
        }
        std::function<void()> acao;
    };
    auto perguntas = std::make_shared<TDialogosQueAgem>();
    Dialogos::instalar(perguntas);
    perguntas->padrao = Dialogos::TResposta::Sim;
    perguntas->acao = [this] { lista->listar(1); };
    QTest::mouseClick(lista->btnUltimaPagina, Qt::LeftButton);
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(5, 1));
    ASSERT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(5)->fId, 1006);
    QTest::keyClick(lista->gridVisualizacao, Qt::Key_F4);
    Dialogos::instalar(dialogos.servico);
    EXPECT_EQ(perguntas->textos(), QStringList{QStringLiteral("Deseja excluir o registro selecionado?")});
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1006")), 0);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID in (1005, 1007)")), 2);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO")), PEDIDOS - 1);
    EXPECT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    EXPECT_EQ(lista->getModelo()->getRecordCount(), 1000);
    esperarSoAPaginaEOContexto(pedidos.get(), alheios);
}

// Restoring a minimised window is no new showing: the list keeps its page and the rows a handler
// holds, the order's window keeps an item added and not yet saved.
TEST_F(CadastroExemplo, JanelaRestauradaDepoisDeMinimizadaNaoRecarrega)
{
    QTest::mouseClick(lista->btnUltimaPagina, Qt::LeftButton);
    ASSERT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
    const TObject* primeira = lista->getModelo()->getObjeto<TObject>(0);
    lista->showMinimized();
    lista->showNormal();
    EXPECT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
    EXPECT_EQ(lista->getModelo()->getObjeto<TObject>(0), primeira) << "the page was loaded again";

    TRoteiro roteiro;
    roteiro.passo("inclui um item", janela(CADASTRO_PEDIDO),
                  [](QWidget* j) { clicar(j, QStringLiteral("ItemPedidoExemploInclusao")); });
    roteiro.passo("item", janela(QStringLiteral("Cadastro de Item")), [](QWidget* j) {
        preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Caqui"));
        preencher(j, QStringLiteral("ItemPedidoExemploQuantidade"), 4);
        clicar(j, QStringLiteral("btnGravar"));
    });
    roteiro.passo("minimiza e restaura; o item fica", janela(CADASTRO_PEDIDO), [this](QWidget* j) {
        lista->showMinimized();
        lista->showNormal();
        j->showMinimized();
        j->showNormal();
        auto* itens = qobject_cast<QTableView*>(campo(j, QStringLiteral("TableViewTItemPedidoExemplo")));
        EXPECT_EQ(itens ? itens->model()->rowCount() : -1, 1);
        clicar(j, QStringLiteral("btnGravar"));
    });
    executar(roteiro, Qt::Key_F3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1001 and "
                                    "PRODUTO = 'Caqui'")),
              1);
    EXPECT_EQ(lista->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
}

// The window of that title once the window system has minimised it (or restored it: `minimizada` false).
TRoteiro::TJanela janelaMinimizada(const QString& titulo, bool minimizada = true)
{
    return [titulo, minimizada]() -> QWidget* {
        QWidget* j = janela(titulo)();
        return j && j->isMinimized() == minimizada ? j : nullptr;
    };
}
// A window of `janelas` still alive, once every one of them is minimised (or restored).
TRoteiro::TJanela quandoTodas(const QList<QPointer<QWidget>>* janelas, bool minimizadas)
{
    return [janelas, minimizadas]() -> QWidget* {
        if (!JanelasSistema::todasMinimizadas(*janelas, minimizadas)) {
            return nullptr;
        }
        const auto viva = std::find_if(janelas->cbegin(), janelas->cend(), [](const QPointer<QWidget>& w) { return !w.isNull(); });
        return viva != janelas->cend() ? viva->data() : nullptr;
    };
}

// The window system minimises a registration window (the user's minimise, "minimise all" or "show
// desktop": the program removes only the button) and restores it: the window is still open to
// whoever opened it, and its Salvar stores the edit and shows it. An order from the list, every window
// at once during an edit, every window at once while the customer search loads its page behind the
// wait window, and an item from the order's detail button (last: the order then holds it).
TEST_F(CadastroExemplo, CadastroMinimizadoPeloSistemaContinuaAbertoESalva)
{
    QList<QPointer<QWidget>> todas;
    const QString cadastroItem = QStringLiteral("Cadastro de Item");
    struct Caso {
        const char* nome;
        std::function<void(TRoteiro&)> passos;
        const char* descricao;
        int cliente;
        int itensJaca;
    };
    const std::vector<Caso> casos = {
        {"pedido minimizado", [&](TRoteiro& r) {
             r.passo("edita e minimiza", janela(CADASTRO_PEDIDO), [](QWidget* j) {
                 preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Minimizado e salvo"));
                 JanelasSistema::minimizar(j);
             });
             r.passo("restaura", janelaMinimizada(CADASTRO_PEDIDO), [](QWidget* j) { JanelasSistema::restaurar(j); });
         }, "Minimizado e salvo", 2, 0},
        {"todas minimizadas durante a edição", [&](TRoteiro& r) {
             r.passo("edita e minimiza todas", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
                 preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Mostrar a área de trabalho"));
                 todas = JanelasSistema::minimizarTodas();
                 EXPECT_TRUE(todas.contains(j) && todas.contains(lista));
             });
             r.passo("restaura todas", quandoTodas(&todas, true), [&](QWidget*) { JanelasSistema::restaurarTodas(todas); });
         }, "Mostrar a área de trabalho", 2, 0},
        {"todas minimizadas enquanto a pesquisa carrega", [&](TRoteiro& r) {
             r.passo("edita e pesquisa o cliente", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
                 preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Minimizado na espera"));
                 // the user's "minimise all" lands while the search list loads behind the wait window
                 auto* durante = new QTimer(j);
                 QObject::connect(durante, &QTimer::timeout, [&, durante] {
                     if (frmAguardando && frmAguardando->GetMensagem() == QStringLiteral("Buscando dados...")) {
                         durante->stop();
                         todas = JanelasSistema::minimizarTodas();
                     }
                 });
                 durante->start(0);
                 clicar(j, QStringLiteral("PedidoExemploClientePesquisa"));
             });
             r.passo("restaura todas depois da carga", quandoTodas(&todas, true), [&](QWidget*) {
                 EXPECT_TRUE(std::any_of(todas.cbegin(), todas.cend(), [](const QPointer<QWidget>& w) {
                     return w && w->windowTitle() == CADASTRO_PEDIDO;
                 })) << "the order's window was not minimised during the search's load";
                 JanelasSistema::restaurarTodas(todas);
             });
             r.passo("escolhe Carla", [] {
                 QWidget* l = listaCom(QStringLiteral("Lista de Cliente"), 5)();
                 return l && !l->isMinimized() ? l : nullptr;
             }, [](QWidget* j) {
                 auto* l = static_cast<TVisualizacaoGridObjeto*>(j);
                 l->gridVisualizacao->setCurrentIndex(l->getModelo()->index(2, 0));
                 QTest::keyClick(l->gridVisualizacao, Qt::Key_Return);
             });
         }, "Minimizado na espera", 3, 0},
        {"item minimizado", [&](TRoteiro& r) {
             r.passo("inclui um item", janela(CADASTRO_PEDIDO), [](QWidget* j) {
                 preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Item minimizado"));
                 clicar(j, QStringLiteral("ItemPedidoExemploInclusao"));
             });
             r.passo("preenche o item e minimiza", janela(cadastroItem), [](QWidget* j) {
                 preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Jaca"));
                 preencher(j, QStringLiteral("ItemPedidoExemploQuantidade"), 7);
                 JanelasSistema::minimizar(j);
             });
             r.passo("restaura o item", janelaMinimizada(cadastroItem), [](QWidget* j) { JanelasSistema::restaurar(j); });
             r.passo("salva o item", janelaMinimizada(cadastroItem, false), [](QWidget* j) {
                 EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("ItemPedidoExemploProduto")))->editValue().toString(),
                           QStringLiteral("Jaca"));
                 clicar(j, QStringLiteral("btnGravar"));
                 EXPECT_FALSE(j->isVisible());
             });
         }, "Item minimizado", 3, 1},
    };
    const int alheios = pedidosAlheios(pedidos.get());
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        todas.clear();
        TRoteiro roteiro;
        caso.passos(roteiro);
        roteiro.passo("salva o pedido", janelaMinimizada(CADASTRO_PEDIDO, false), [&](QWidget* j) {
            ASSERT_TRUE(aguardarAberta(j));
            EXPECT_EQ(Mc::edicao(campo(j, QStringLiteral("PedidoExemploDescricao")))->editValue().toString(),
                      QString::fromUtf8(caso.descricao));
            auto* itens = qobject_cast<QTableView*>(campo(j, QStringLiteral("TableViewTItemPedidoExemplo")));
            EXPECT_EQ(itens ? itens->model()->rowCount() : -1, caso.itensJaca);
            clicar(j, QStringLiteral("btnGravar"));
            EXPECT_FALSE(j->isVisible()) << "Salvar left the window open";
        });
        lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 1));
        executar(roteiro, Qt::Key_F3);
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
        EXPECT_TRUE(dialogos->textos().isEmpty()) << dialogos->textos().join('\n').toStdString();
        EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1 and DESCRICAO = '%1' and "
                                        "ID_CLIENTE = %2")
                             .arg(QString::fromUtf8(caso.descricao))
                             .arg(caso.cliente)),
                  1);
        EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1 and "
                                        "PRODUTO = 'Jaca' and QUANTIDADE = 7")),
                  caso.itensJaca);
        // the list shows what was stored, in the row it came from
        EXPECT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(0)->fId, 1);
        EXPECT_EQ(lista->getModelo()->getValue(0, 1).toString(), QString::fromUtf8(caso.descricao));
        ASSERT_NE(lista->getModelo()->getObjeto<TPedidoExemplo>(0)->fCliente, nullptr);
        EXPECT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(0)->fCliente->fId, caso.cliente);
        EXPECT_FALSE(pedidos->isCadastroAberto());
        EXPECT_TRUE(Espera::aguardarAte([this] { return !lista->isMinimized(); }));
        esperarSoAPaginaEOContexto(pedidos.get(), alheios);
    }
}

// Another window deletes the sixth customer (the one a test added) through a list of its own.
void excluirSextoClientePorOutraLista()
{
    TControladorGrid<TObject> outra(&TClienteExemplo::classeEstatica());
    outra.listar(0);
    ASSERT_EQ(outra.getObjeto()->count(), 6);
    outra.excluir((*outra.getObjeto())[5]);
}

// A registration window a program opens without a list: while it is open the context keeps a
// customer its edit holds (chosen in the combo) when another window deletes it, and the edit still
// reads it; once the window has closed the context frees it.
TEST_F(CadastroExemplo, CadastroAbertoSemListaGuardaOExcluidoEnquantoAberto)
{
    ServidorDao::executar(conexao.get(), QStringLiteral("insert into CLIENTE_EXEMPLO (NOME) values ('Zeca Sem Pedido')"));
    conexao->commit();
    reabrir();
    TSessao* sessao = pedidos->getSessao();
    const TClasse* clientes = &TClienteExemplo::classeEstatica();
    auto cadastro = TControladorCadastro<TObject>::newInstancia(&TPedidoExemplo::classeEstatica());
    TPedidoExemplo pedido;
    cadastro->setModoInclusao(true);
    cadastro->setObjeto(&pedido);
    TRoteiro roteiro;
    roteiro.passo("escolhe o cliente novo, excluído por outra janela", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        preencher(j, QStringLiteral("PedidoExemploCliente"), 6);
        ASSERT_NE(pedido.fCliente, nullptr);
        EXPECT_EQ(pedido.fCliente, sessao->getObjeto(clientes, 6));
        excluirSextoClientePorOutraLista();
        EXPECT_EQ(sessao->getObjeto(clientes, 6), nullptr);
        EXPECT_EQ(sessao->getQuantidadeExcluidosGuardados(), 1) << "the open window's edit holds it";
        EXPECT_EQ(pedido.fCliente->fNome, QStringLiteral("Zeca Sem Pedido"));
        QTest::keyClick(j, Qt::Key_Escape);
    });
    roteiro.iniciar();
    cadastro->visualizarExclusivo();
    EXPECT_TRUE(roteiro.terminou()) << "step left: " << roteiro.pendente().toStdString();
    EXPECT_EQ(sessao->getQuantidadeExcluidosGuardados(), 0) << "freed once the window closed";
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CLIENTE_EXEMPLO where ID = 6")), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// A registration window open as an MDI child while the main form goes to the notification area: it
// is still open, hidden with the main form, so the context keeps a customer its edit holds when
// another window deletes it, and the edit still reads it; shown again and closed, the context frees it.
TEST_F(CadastroExemplo, CadastroFilhaMdiEscondidoComAPrincipalGuardaOExcluido)
{
    ServidorDao::executar(conexao.get(), QStringLiteral("insert into CLIENTE_EXEMPLO (NOME) values ('Zeca Sem Pedido')"));
    conexao->commit();
    QWidget principal;
    principal.resize(1000, 700);
    (new QMdiArea(&principal))->setGeometry(0, 0, 1000, 700);
    FormPrincipal::definir(&principal);
    principal.show();
    reabrir();
    TSessao* sessao = pedidos->getSessao();
    const TClasse* clientes = &TClienteExemplo::classeEstatica();
    auto cadastro = TControladorCadastro<TObject>::newInstancia(&TPedidoExemplo::classeEstatica());
    TPedidoExemplo pedido;
    cadastro->setModoInclusao(true);
    cadastro->setObjeto(&pedido);
    cadastro->visualizar();
    auto* j = dynamic_cast<TVisualizacaoCadastroObjeto*>(cadastro->getVisualizacao());
    ASSERT_TRUE(j && j->isFilhaMdi());
    ASSERT_TRUE(Espera::aguardarAte([&] { return j->isCriadoCampos() && !j->isAbrindoTela() && !frmAguardando; }));
    preencher(j, QStringLiteral("PedidoExemploCliente"), 6);
    ASSERT_NE(pedido.fCliente, nullptr);
    Aplicacao::hide();
    ASSERT_FALSE(j->isVisible());
    excluirSextoClientePorOutraLista();
    EXPECT_EQ(sessao->getObjeto(clientes, 6), nullptr);
    EXPECT_EQ(sessao->getQuantidadeExcluidosGuardados(), 1) << "the hidden window's edit holds it";
    EXPECT_EQ(pedido.fCliente->fNome, QStringLiteral("Zeca Sem Pedido"));
    Aplicacao::show();
    ASSERT_TRUE(j->isVisible());
    QTest::keyClick(j, Qt::Key_Escape);
    EXPECT_EQ(sessao->getQuantidadeExcluidosGuardados(), 0) << "freed once the window closed";
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    cadastro.reset();
    pedidos.reset();
    lista = nullptr;
    FormPrincipal::definir(nullptr);
}

// An invalid due date typed in the slip, then at once a button that opens a list: the date field
// tells "Data inválida." once the focus has moved on, which is while that list loads its first
// page behind the wait window. The box takes the user's answer (a click on Ok, or Esc, through
// its window), the list then opens and nothing hangs.
TEST_F(CadastroExemplo, DataInvalidaEBotaoDeUmaListaRespondidaDuranteACarga)
{
    struct Caso {
        const char* nome;
        QString data;
        QString botao;
        QString lista;
        TEntradaCaixa entrada;
    };
    const QString contatos = QStringLiteral("btnListaTContatoPedidoExemplo");
    const QString pesquisa = QStringLiteral("PedidoExemploClientePesquisa");
    const std::vector<Caso> casos = {
        {"lista dos contatos, Ok", QStringLiteral("8--Ei."), contatos, QStringLiteral("Lista de Contato"),
         TEntradaCaixa::Clique},
        {"lista dos contatos, Esc", QStringLiteral("31/02/2024"), contatos, QStringLiteral("Lista de Contato"),
         TEntradaCaixa::Esc},
        {"pesquisa do cliente, Ok", QStringLiteral("%_"), pesquisa, QStringLiteral("Lista de Cliente"),
         TEntradaCaixa::Clique},
        {"pesquisa do cliente, Esc", QStringLiteral("8--Ei."), pesquisa, QStringLiteral("Lista de Cliente"),
         TEntradaCaixa::Esc},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TDialogosNaTelaInstalados naTela;
        TRespondedorCaixas respondedor(caso.entrada);
        bool listaAberta = false;
        TRoteiro roteiro;
        roteiro.passo("data inválida e, em seguida, o botão", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
            auto* escolha = qobject_cast<TmcRadioGroup*>(campo(j, QStringLiteral("rdgPagamentoCondicional")));
            ASSERT_NE(escolha, nullptr);
            QRadioButton* boleto = escolha->botao(1);
            QTest::mouseClick(boleto, Qt::LeftButton, {}, QPoint(std::min(boleto->width(), boleto->sizeHint().width()) / 2, boleto->height() / 2));
            ASSERT_TRUE(boleto->isChecked());
            if (caso.botao == contatos) {
                auto* paginas = j->findChild<QTabWidget*>(QStringLiteral("pgcDetalhes"));
                ASSERT_NE(paginas, nullptr);
                for (int i = 0; i < paginas->count(); ++i) {
                    if (paginas->tabText(i) == QStringLiteral("Contato")) {
                        QTest::mouseClick(paginas->tabBar(), Qt::LeftButton, {}, paginas->tabBar()->tabRect(i).center());
                    }
                }
            }
            QWidget* data = campo(j, QStringLiteral("PagamentoBoletoExemploVencimento"));
            QApplication::setActiveWindow(j);
            QTest::mouseClick(data, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), data);
            for (const QChar letra : caso.data) {
                QTest::sendKeyEvent(QTest::Click, data, Qt::Key_unknown, QString(letra), Qt::NoModifier);
            }
            clicar(j, caso.botao);
        });
        roteiro.passo("a lista abriu", janela(caso.lista), [&](QWidget* l) {
            listaAberta = true;
            QTest::keyClick(static_cast<TVisualizacaoGridObjeto*>(l)->gridVisualizacao, Qt::Key_Escape);
        });
        roteiro.passo("cancela o pedido", janela(CADASTRO_PEDIDO), [](QWidget* j) { clicar(j, QStringLiteral("btnCancelar")); });
        executar(roteiro, Qt::Key_F2);
        EXPECT_TRUE(respondedor.falhas().isEmpty()) << respondedor.falhas().join('\n').toStdString();
        EXPECT_EQ(respondedor.respondidas().join('|').toStdString(), "Data inválida.");
        const auto perguntas = naTela->perguntas();
        ASSERT_EQ(perguntas.size(), 1);
        EXPECT_TRUE(perguntas.first().duranteEspera) << "the message came outside the list's load";
        EXPECT_TRUE(perguntas.first().respondida);
        EXPECT_TRUE(listaAberta);
        EXPECT_FALSE(frmAguardando);
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    }
}

// Input posted as the window system delivers it, in one batch: the close box of `fechada` (if
// any), then the key `tecla` on `alvo`, or a click on it (Qt::Key_unknown).
void postarEntrada(QWidget* fechada, QWidget* alvo, Qt::Key tecla)
{
    if (fechada) {
        QMetaObject::invokeMethod(fechada, &QWidget::close, Qt::QueuedConnection);
    }
    if (tecla != Qt::Key_unknown) {
        for (QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QCoreApplication::postEvent(alvo, new QKeyEvent(tipo, tecla, Qt::NoModifier));
        }
        return;
    }
    const QPointF local(alvo->rect().center());
    const QPointF global(alvo->mapToGlobal(alvo->rect().center()));
    for (QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons botoes = tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(alvo, new QMouseEvent(tipo, local, global, Qt::LeftButton, botoes, Qt::NoModifier));
    }
}

// Once the input posted before `iniciar` has arrived, the first registration window of that title
// that takes the user's input is filled and saved (the window that input opened, if it opened one).
class TSalvaQuemAbrir {
public:
    TSalvaQuemAbrir(const QString& titulo, std::function<void(QWidget*)> preencherJanela)
    {
        fVigia.setInterval(0);
        QObject::connect(&fVigia, &QTimer::timeout, [this, titulo, preencherJanela] {
            auto* aberto = qobject_cast<TVisualizacaoCadastroObjeto*>(janela(titulo)());
            if (fSalvos > 0 || !aberto || frmAguardando || QApplication::activeModalWidget() != aberto) {
                return;
            }
            ++fSalvos;
            preencherJanela(aberto);
            clicar(aberto, QStringLiteral("btnGravar"));
        });
    }
    void iniciar() { QMetaObject::invokeMethod(&fVigia, qOverload<>(&QTimer::start), Qt::QueuedConnection); }
    void parar() { fVigia.stop(); }
    int salvos() const { return fSalvos; }

private:
    QTimer fVigia;
    int fSalvos = 0;
};

// The close box of a registration window and the user's next input arrive together: the input
// runs while the closed window's call has not yet answered. Whatever it opens saves in a
// registration window of the same list, the closed window is answered as closed: its new
// object, never saved, stays out of the list, and every listed row is a stored one with its key.
TEST_F(CadastroExemplo, PedidoNovoFechadoComEnterNaListaJuntoNaoFicaNaLista)
{
    // the order the Enter would open
    TSalvaQuemAbrir durante(CADASTRO_PEDIDO, [](QWidget* j) {
        preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pêra 1 alterada"));
    });
    TRoteiro roteiro;
    roteiro.passo("pedido novo: caixa de fechar e Enter na lista", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pedido nunca salvo"));
        postarEntrada(j, lista->gridVisualizacao, Qt::Key_Return);
        durante.iniciar();
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F2);
    ASSERT_TRUE(Espera::aguardarAte([&] { return !QApplication::activeModalWidget(); }));
    durante.parar();

    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO")), PEDIDOS);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where DESCRICAO = 'Pedido nunca salvo'")), 0);
    Grids::TModeloGrade* m = lista->getModelo();
    EXPECT_EQ(m->getRecordCount(), 1000);
    for (int i = 0; i < m->getRecordCount(); ++i) {
        EXPECT_GT(m->getObjeto<TPedidoExemplo>(i)->fId, 0) << "row " << i << ": "
                                                           << m->getObjeto<TPedidoExemplo>(i)->fDescricao.toStdString();
    }
    const int focada = lista->gridVisualizacao->currentIndex().row();
    ASSERT_GE(focada, 0);
    EXPECT_GT(m->getObjeto<TPedidoExemplo>(focada)->fId, 0);
    // an order the Enter opened and saved went into its own row, with its key
    if (durante.salvos() > 0) {
        EXPECT_EQ(m->getObjeto<TPedidoExemplo>(0)->fDescricao, QStringLiteral("Pêra 1 alterada"));
    }
}

TEST_F(CadastroExemplo, ItemNovoFechadoComIncluirItemJuntoNaoFicaNoPedido)
{
    // the item the second Incluir item would open
    TSalvaQuemAbrir durante(QStringLiteral("Cadastro de Item"), [](QWidget* j) {
        preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Kiwi"));
        preencher(j, QStringLiteral("ItemPedidoExemploQuantidade"), 1);
    });
    QPointer<QWidget> pedido;
    TRoteiro roteiro;
    roteiro.passo("Incluir item", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        pedido = j;
        clicar(j, QStringLiteral("ItemPedidoExemploInclusao"));
    });
    roteiro.passo("item novo: caixa de fechar e Incluir item", janela(QStringLiteral("Cadastro de Item")),
                  [&](QWidget* j) {
                      preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Caqui"));
                      postarEntrada(j, campo(pedido, QStringLiteral("ItemPedidoExemploInclusao")),
                                                 Qt::Key_unknown);
                      durante.iniciar();
                  });
    roteiro.passo("os itens do pedido", [&]() -> QWidget* {
        return pedido && QApplication::activeModalWidget() == pedido ? pedido.data() : nullptr;
    }, [&](QWidget* j) {
        durante.parar();
        auto* itens = qobject_cast<QTableView*>(campo(j, QStringLiteral("TableViewTItemPedidoExemplo")));
        ASSERT_NE(itens, nullptr);
        auto* m = static_cast<Grids::TModeloGrade*>(itens->model());
        QStringList produtos;
        for (int i = 0; i < m->getRecordCount(); ++i) {
            produtos << m->getObjeto<TItemPedidoExemplo>(i)->fProduto;
        }
        // only what a registration window saved: the closed item never
        EXPECT_FALSE(produtos.contains(QStringLiteral("Caqui"))) << produtos.join(',').toStdString();
        EXPECT_EQ(produtos.size(), durante.salvos()) << produtos.join(',').toStdString();
        clicar(j, QStringLiteral("btnCancelar"));
    });
    executar(roteiro, Qt::Key_F2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO")), PEDIDOS);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO")), 0);
}

// F4 on the list as the order window closes after its save: no question, the order keeps its row
// with the saved values, and nothing is deleted.
TEST_F(CadastroExemplo, F4NaListaJuntoComOSalvarDoPedidoNaoExclui)
{
    TRoteiro roteiro;
    roteiro.passo("Salvar o pedido e F4 na lista juntos", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        preencher(j, QStringLiteral("PedidoExemploDescricao"), QStringLiteral("Pêra 1 salva"));
        dialogos->responder(Dialogos::TResposta::Sim);
        postarEntrada(nullptr, campo(j, QStringLiteral("btnGravar")), Qt::Key_unknown);
        postarEntrada(nullptr, lista->gridVisualizacao, Qt::Key_F4);
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_Return);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_TRUE(dialogos->textos().isEmpty()) << dialogos->textos().join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1 and DESCRICAO = 'Pêra 1 salva'")),
              1);
    ASSERT_EQ(lista->getModelo()->getRecordCount(), 1000);
    EXPECT_EQ(lista->getModelo()->getObjeto<TPedidoExemplo>(0)->fDescricao, QStringLiteral("Pêra 1 salva"));
}

// Excluir item clicked as the window of that item closes after its save: no question, the item
// keeps its row with the saved values, and the order's save stores them.
TEST_F(CadastroExemplo, ExcluirItemJuntoComOSalvarDoItemNaoApagaOQueFoiSalvo)
{
    for (const char* sql : {"insert into ITEM_PEDIDO_EXEMPLO (ID_PEDIDO, PRODUTO, QUANTIDADE) values (1, 'Caqui', 1)",
                            "insert into ITEM_PEDIDO_EXEMPLO (ID_PEDIDO, PRODUTO, QUANTIDADE) values (1, 'Kiwi', 2)"}) {
        ServidorDao::executar(conexao.get(), QString::fromUtf8(sql));
    }
    conexao->commit();
    QPointer<QWidget> pedido;
    auto itens = [&pedido] { return qobject_cast<QTableView*>(campo(pedido, QStringLiteral("TableViewTItemPedidoExemplo"))); };
    TRoteiro roteiro;
    roteiro.passo("altera o primeiro item", janela(CADASTRO_PEDIDO), [&](QWidget* j) {
        pedido = j;
        ASSERT_NE(itens(), nullptr);
        itens()->setCurrentIndex(itens()->model()->index(0, 0));
        clicar(j, QStringLiteral("ItemPedidoExemploAlteracao"));
    });
    roteiro.passo("Salvar o item e Excluir item juntos", janela(QStringLiteral("Cadastro de Item")), [&](QWidget* j) {
        preencher(j, QStringLiteral("ItemPedidoExemploProduto"), QStringLiteral("Caqui maduro"));
        dialogos->responder(Dialogos::TResposta::Sim);
        postarEntrada(nullptr, campo(j, QStringLiteral("btnGravar")), Qt::Key_unknown);
        postarEntrada(nullptr, campo(pedido, QStringLiteral("ItemPedidoExemploExclusao")), Qt::Key_unknown);
    });
    roteiro.passo("salvar o pedido", [&]() -> QWidget* {
        return pedido && QApplication::activeModalWidget() == pedido ? pedido.data() : nullptr;
    }, [&](QWidget* j) {
        auto* m = static_cast<Grids::TModeloGrade*>(itens()->model());
        QStringList produtos;
        for (int i = 0; i < m->getRecordCount(); ++i) {
            produtos << m->getObjeto<TItemPedidoExemplo>(i)->fProduto;
        }
        EXPECT_EQ(produtos, (QStringList{QStringLiteral("Caqui maduro"), QStringLiteral("Kiwi")}));
        clicar(j, QStringLiteral("btnGravar"));
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_Return);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_TRUE(dialogos->textos().isEmpty()) << dialogos->textos().join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1")), 2);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from ITEM_PEDIDO_EXEMPLO where ID_PEDIDO = 1 and "
                                    "PRODUTO = 'Caqui maduro' and QUANTIDADE = 1")),
              1);
}

}  // namespace

// A designed registration window of the order that asks for the generated fields and holds a
// combo of its own for the customer, with its own search button.
class TVisualizacaoCadastroPedidoExemplo : public TVisualizacaoCadastroObjeto {
    Q_OBJECT
    Q_CLASSINFO("CriarCampos", "")

public:
    explicit TVisualizacaoCadastroPedidoExemplo(QWidget* owner = nullptr) : TVisualizacaoCadastroObjeto(owner)
    {
        cmbCliente = new TmcDbComboBox(this);
        cmbCliente->setObjectName(QStringLiteral("cmbCliente"));
        cmbCliente->setGeometry(500, 8, 160, 21);
        auto* pesquisa = new TmcBtn(QStringLiteral("..."), this);
        pesquisa->setObjectName(QStringLiteral("btnClientePesquisa"));
        pesquisa->setGeometry(664, 8, 21, 21);
        const TAtributo* cliente =
            TAnalisador::getInstancia(&TPedidoExemplo::classeEstatica())->getAtributo(QStringLiteral("Cliente"));
        for (QWidget* w : {static_cast<QWidget*>(cmbCliente), static_cast<QWidget*>(pesquisa)}) {
            TDados* dados = TComponentHelper::getDados(w).get();
            dados->classe = &TPedidoExemplo::classeEstatica();
            dados->atributo = cliente;
        }
        TComponentHelper::getDados(pesquisa)->nomeComponenteLista = cmbCliente->objectName();
    }
    TmcDbComboBox* cmbCliente = nullptr;
};

// The same designed window without the annotation: the window's own, no generated field.
class TVisualizacaoCadastroPedidoProjetada : public TVisualizacaoCadastroObjeto {
    Q_OBJECT

public:
    explicit TVisualizacaoCadastroPedidoProjetada(QWidget* owner = nullptr) : TVisualizacaoCadastroObjeto(owner)
    {
        setWindowTitle(QStringLiteral("Pedido projetado"));
    }
};

namespace {

const QString JANELA_PEDIDO = QStringLiteral("UVisualizacaoCadastroPedidoExemplo.TVisualizacaoCadastroPedidoExemplo");

// The customer's key the combo shows (null for none).
QVariant clienteDoCombo(QWidget* j)
{
    auto* combo = static_cast<TVisualizacaoCadastroPedidoExemplo*>(j)->cmbCliente;
    return Componentes::valorChave(Componentes::getObjetoItem(combo, combo->currentIndex()));
}

class CadastroProjetado : public CadastroExemplo {
protected:
    void TearDown() override
    {
        RegistroVisualizacoes::remover(JANELA_PEDIDO);
        CadastroExemplo::TearDown();
    }
};

TEST_F(CadastroProjetado, CriarCamposNaClasseDaJanelaEPesquisaNoComboDuasVezes)
{
    RegistroVisualizacoes::registrar<TVisualizacaoCadastroPedidoExemplo>(JANELA_PEDIDO);
    TRoteiro roteiro;
    roteiro.passo("campos gerados e pesquisa no combo", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        ASSERT_NE(qobject_cast<TVisualizacaoCadastroPedidoExemplo*>(j), nullptr);
        EXPECT_NE(campo(j, QStringLiteral("PedidoExemploDescricao")), nullptr);
        EXPECT_TRUE(clienteDoCombo(j).isNull());
        clicar(j, QStringLiteral("btnClientePesquisa"));
    });
    roteiro.passo("escolhe Diego", listaCom(QStringLiteral("Lista de Cliente"), 5), [](QWidget* j) {
        auto* l = static_cast<TVisualizacaoGridObjeto*>(j);
        l->gridVisualizacao->setCurrentIndex(l->getModelo()->index(3, 0));
        QTest::keyClick(l->gridVisualizacao, Qt::Key_Return);
    });
    roteiro.passo("pesquisa de novo", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_EQ(clienteDoCombo(j).toInt(), 4);
        clicar(j, QStringLiteral("btnClientePesquisa"));
    });
    roteiro.passo("fecha sem escolher", listaCom(QStringLiteral("Lista de Cliente"), 5), [](QWidget* j) {
        QTest::keyClick(static_cast<TVisualizacaoGridObjeto*>(j)->gridVisualizacao, Qt::Key_Escape);
    });
    roteiro.passo("o escolhido antes fica", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_EQ(clienteDoCombo(j).toInt(), 4);
        QTest::keyClick(j, Qt::Key_Escape);
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// The designed window's customer combo, loaded from the context by its search, outlives the
// window's opening; a customer of the combo deleted while no window is open is freed at once. The
// combo holds keys, not customers: opened again, it still shows the deleted customer's name, which
// chooses none, and Salvar stores no deleted customer.
TEST_F(CadastroProjetado, ClienteDoComboExcluidoComAJanelaFechadaNaoEhLido)
{
    ServidorDao::executar(conexao.get(), QStringLiteral("insert into CLIENTE_EXEMPLO (NOME) values ('Zeca Sem Pedido')"));
    conexao->commit();
    reabrir();
    RegistroVisualizacoes::registrar<TVisualizacaoCadastroPedidoExemplo>(JANELA_PEDIDO);
    TRoteiro roteiro;
    roteiro.passo("pesquisa", janela(CADASTRO_PEDIDO), [](QWidget* j) { clicar(j, QStringLiteral("btnClientePesquisa")); });
    roteiro.passo("escolhe o cliente novo", listaCom(QStringLiteral("Lista de Cliente"), 6), [](QWidget* j) {
        auto* l = static_cast<TVisualizacaoGridObjeto*>(j);
        l->gridVisualizacao->setCurrentIndex(l->getModelo()->index(5, 0));
        QTest::keyClick(l->gridVisualizacao, Qt::Key_Return);
    });
    roteiro.passo("cancela", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        EXPECT_EQ(clienteDoCombo(j).toInt(), 6);
        QTest::keyClick(j, Qt::Key_Escape);
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F3);

    // deleted through a list of the customers, no window open: freed at once
    TSessao* sessao = pedidos->getSessao();
    excluirSextoClientePorOutraLista();
    EXPECT_EQ(sessao->getObjeto(&TClienteExemplo::classeEstatica(), 6), nullptr);
    EXPECT_EQ(sessao->getQuantidadeExcluidosGuardados(), 0);

    TRoteiro deNovo;
    deNovo.passo("o combo ainda mostra o excluído; salva", janela(CADASTRO_PEDIDO), [](QWidget* j) {
        auto* combo = static_cast<TVisualizacaoCadastroPedidoExemplo*>(j)->cmbCliente;
        ASSERT_EQ(combo->count(), 6);
        QTest::mouseClick(combo, Qt::LeftButton);
        QTest::keyClick(combo, Qt::Key_End);
        EXPECT_EQ(combo->currentText(), QStringLiteral("Zeca Sem Pedido"));
        EXPECT_TRUE(clienteDoCombo(j).isNull()) << "the deleted customer is none";
        EXPECT_EQ(Componentes::getIndex(combo, Componentes::getObjetoItem(combo, 2)), 2);
        clicar(j, QStringLiteral("btnGravar"));
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(1, 0));
    deNovo.iniciar();
    QTest::keyClick(lista->gridVisualizacao, Qt::Key_F3);
    EXPECT_TRUE(deNovo.terminou()) << "step left: " << deNovo.pendente().toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID_CLIENTE = 6")), 0);
}

TEST_F(CadastroProjetado, JanelaProjetadaSemCriarCamposFicaComOQueTem)
{
    RegistroVisualizacoes::registrar<TVisualizacaoCadastroPedidoProjetada>(JANELA_PEDIDO);
    TRoteiro roteiro;
    roteiro.passo("nenhum campo gerado", janela(QStringLiteral("Pedido projetado")), [](QWidget* j) {
        auto* projetada = qobject_cast<TVisualizacaoCadastroPedidoProjetada*>(j);
        ASSERT_NE(projetada, nullptr);
        EXPECT_FALSE(projetada->isCriadoCampos());
        EXPECT_EQ(Visualizacoes::getComponente(j, QStringLiteral("PedidoExemploDescricao")), nullptr);
        QTest::keyClick(j, Qt::Key_Escape);
    });
    lista->gridVisualizacao->setCurrentIndex(lista->getModelo()->index(0, 0));
    executar(roteiro, Qt::Key_F3);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}

#include "test_UVisualizacaoCadastroObjeto.moc"
