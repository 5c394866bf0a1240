#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "AnexosServidor.h"
#include "AplicacaoOffscreen.h"
#include "EntidadesExemplo.h"
#include "ServidorExemplo.h"
#include "UControladorCadastro.h"
#include "UConexao.h"
#include "UControladorGrid.h"
#include "UFbConexao.h"
#include "UGrids.h"
#include "UImageList.h"
#include "UJanelaAplicacao.h"
#include "USessao.h"
#include "UVisualizacaoGridObjeto.h"
#include "UfrmAguardando.h"
#include "comum/Espera.h"
#include "desktop/CaixasNaTela.h"
#include "comum/JanelasSistema.h"
#include "desktop/VisualizacoesGravadoras.h"
#include "mcBarraStatus.h"
#include "mcBtn.h"
#include "mcEdit.h"

namespace {

// Key by key, accented letters too (as a keyboard with dead keys delivers them).
void digitar(QWidget* campo, const QString& texto)
{
    for (const QChar letra : texto) {
        QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QString(letra), Qt::NoModifier);
    }
}

// A click posted as the window system delivers one.
void postarClique(QWidget* botao)
{
    const QPointF local(botao->rect().center());
    const QPointF global(botao->mapToGlobal(botao->rect().center()));
    for (QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons botoes = tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(botao, new QMouseEvent(tipo, local, global, Qt::LeftButton, botoes, Qt::NoModifier));
    }
}

class ListaExemplo : public ServidorExemplo {
protected:
    void SetUp() override
    {
        ServidorExemplo::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        controlador = std::make_unique<TControladorGrid<TObject>>(&TPedidoExemplo::classeEstatica());
    }
    void TearDown() override
    {
        controlador.reset();
        FormPrincipal::definir(nullptr);
        principal.reset();
        TControladorCadastro<TObject>::setFabricaVisualizacao(nullptr);
        ServidorExemplo::TearDown();
    }

    // The main form with an MDI area, shown: the list opens as an MDI child of it.
    QMdiArea* mostrarPrincipalMdi()
    {
        principal = std::make_unique<QWidget>();
        principal->resize(900, 600);
        auto* area = new QMdiArea(principal.get());
        area->setGeometry(0, 0, 900, 600);
        FormPrincipal::definir(principal.get());
        principal->show();
        return area;
    }

    // The list window of the orders, open as the program opens it.
    TVisualizacaoGridObjeto* abrir()
    {
        controlador->visualizar();
        auto* janela = dynamic_cast<TVisualizacaoGridObjeto*>(controlador->getVisualizacao());
        if (janela) {
            janela->setAtrasoBusca(20);
        }
        return janela;
    }
    Grids::TModeloGrade& modelo(TVisualizacaoGridObjeto* janela) { return *janela->getModelo(); }
    int linhas(TVisualizacaoGridObjeto* janela) { return modelo(janela).getRecordCount(); }
    // Types the search text and waits until the search's wait has passed: the grid then
    // shows what the filter made of the text.
    void buscar(TVisualizacaoGridObjeto* janela, const QString& texto)
    {
        janela->edtBusca->selectAll();
        QTest::keyClick(janela->edtBusca, Qt::Key_Delete);
        digitar(janela->edtBusca, texto);
        ASSERT_TRUE(Espera::aguardarTemporizadores(janela->getAtrasoBusca()));
    }
    // The descriptions the rows show, each checked against the object of its row.
    QStringList descricoes(TVisualizacaoGridObjeto* janela)
    {
        Grids::TModeloGrade& m = modelo(janela);
        const int coluna = m.getIndiceColuna(QStringLiteral("Descricao"));
        QStringList r;
        EXPECT_EQ(m.getLista().size(), m.getRecordCount()) << "rows and objects out of step";
        for (int i = 0; i < m.getRecordCount(); ++i) {
            const QString texto = m.getValue(i, coluna).toString();
            EXPECT_EQ(m.getObjeto<TPedidoExemplo>(i)->fDescricao, texto) << "row " << i;
            r << texto;
        }
        return r;
    }
    void clicar(QWidget* botao) { QTest::mouseClick(botao, Qt::LeftButton); }
    // The registration window of the orders is what the user of the test does.
    void registroFaz(std::function<void(TControladorCadastro<TObject>&)> usuario)
    {
        TControladorCadastro<TObject>::setFabricaVisualizacao([this, usuario](const TClasse*) {
            auto* v = new TVisualizacaoCadastroGravadora(&registro);
            v->usuario = usuario;
            return v;
        });
    }

    std::unique_ptr<QWidget> principal;
    std::unique_ptr<TControladorGrid<TObject>> controlador;
    std::vector<QString> registro;
};

TEST_F(ListaExemplo, PaginasDe1500PedidosEBarraDePaginas)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Lista de Pedido"));
    EXPECT_EQ(janela->btnIncluir->text(), QStringLiteral("Incluir [F2]"));
    EXPECT_EQ(janela->btnFechar->text(), QStringLiteral("Fechar [Esc]"));
    EXPECT_EQ(linhas(janela), 1000);
    EXPECT_TRUE(janela->pnlPaginacao->isVisibleTo(janela));
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    EXPECT_FALSE(janela->btnPrimeiraPagina->isEnabled());
    EXPECT_FALSE(janela->btnPaginaAnterior->isEnabled());
    EXPECT_TRUE(janela->btnProximaPagina->isEnabled());
    EXPECT_TRUE(janela->btnUltimaPagina->isEnabled());
    EXPECT_TRUE(janela->btnAlterar->isEnabled());

    clicar(janela->btnProximaPagina);
    EXPECT_EQ(linhas(janela), 500);
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
    EXPECT_TRUE(janela->btnPrimeiraPagina->isEnabled());
    EXPECT_FALSE(janela->btnProximaPagina->isEnabled());
    EXPECT_FALSE(janela->btnUltimaPagina->isEnabled());
    EXPECT_EQ(modelo(janela).getObjeto<TPedidoExemplo>(0)->fId, 1001);

    clicar(janela->btnPaginaAnterior);
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    EXPECT_EQ(modelo(janela).getObjeto<TPedidoExemplo>(0)->fId, 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();

    // a listing of one page hides the bar
    controlador->adicionarAtributoPadrao(QStringLiteral("situacao"), TValorImplicito(QVariant(2)), true);
    janela->close();
    controlador->visualizar();
    EXPECT_EQ(linhas(janela), PEDIDOS / 3);
    EXPECT_FALSE(janela->pnlPaginacao->isVisibleTo(janela));
}

// Another user deletes and adds orders between two clicks on the page buttons: each click shows
// the page it asked for within the rows there are now, never an empty page past the end, and a
// label that counts them. A full page before the last cannot tell the rows changed, so its label
// keeps the count until a page that disagrees with it. Each step clicks from where the step
// before left the window.
TEST_F(ListaExemplo, PaginasCertasDepoisDeExclusoesDeOutroUsuario)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    ASSERT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    auto outroUsuario = [this](const char* sql) {
        auto outra = novaConexao();
        executar(outra.get(), QString::fromUtf8(sql));
        outra->commit();
    };
    struct Passo {
        const char* nome;
        const char* outroUsuario;  // committed before the click
        TmcBtn* TVisualizacaoGridObjeto::*botao;
        int linhas;
        const char* rotulo;  // none: the page bar hidden (one page)
        qint32 primeiro;
    };
    const std::vector<Passo> passos = {
        {"1.500 incluídos, próxima", "execute block as declare i integer = 1501; begin while (i <= 3000) do begin "
                                     "insert into PEDIDO_EXEMPLO (ID, DESCRICAO, ID_CLIENTE, SITUACAO, VALOR) values "
                                     "(:i, 'Outro ' || :i, 1, 0, 1); i = i + 1; end end",
         &TVisualizacaoGridObjeto::btnProximaPagina, 1000, "Página 2 de 3", 1001},
        {"excluídos os acima de 2.000, última", "delete from PEDIDO_EXEMPLO where ID > 2000",
         &TVisualizacaoGridObjeto::btnUltimaPagina, 1000, "Página 2 de 2", 1001},
        {"excluídos 1.001 a 1.300, anterior", "delete from PEDIDO_EXEMPLO where ID between 1001 and 1300",
         &TVisualizacaoGridObjeto::btnPaginaAnterior, 1000, "Página 1 de 2", 1},
        {"próxima", nullptr, &TVisualizacaoGridObjeto::btnProximaPagina, 700, "Página 2 de 2", 1301},
        {"primeira", nullptr, &TVisualizacaoGridObjeto::btnPrimeiraPagina, 1000, "Página 1 de 2", 1},
        {"excluídos os acima de 900, próxima", "delete from PEDIDO_EXEMPLO where ID > 900",
         &TVisualizacaoGridObjeto::btnProximaPagina, 900, nullptr, 1},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        if (passo.outroUsuario) {
            outroUsuario(passo.outroUsuario);
        }
        TmcBtn* botao = janela->*passo.botao;
        ASSERT_TRUE(botao->isEnabled());
        clicar(botao);
        EXPECT_EQ(linhas(janela), passo.linhas);
        EXPECT_EQ(janela->pnlPaginacao->isVisibleTo(janela), passo.rotulo != nullptr);
        if (passo.rotulo) {
            EXPECT_EQ(janela->lblDadosPaginas->text(), QString::fromUtf8(passo.rotulo));
        }
        ASSERT_GT(linhas(janela), 0);
        EXPECT_EQ(modelo(janela).getObjeto<TPedidoExemplo>(0)->fId, passo.primeiro);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// The list's attachment dies while the list waits for the user (killed from another attachment,
// or every attachment ended as a server restart ends them): the first click on a page button
// shows that page.
TEST_F(ListaExemplo, PrimeiroCliqueDepoisDeOAnexoDaListaCairMostraAPagina)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    const struct {
        const char* nome;
        bool todos;
        TmcBtn* TVisualizacaoGridObjeto::*botao;
        const char* rotulo;
        int linhas;
    } casos[] = {
        {"anexo da lista derrubado", false, &TVisualizacaoGridObjeto::btnProximaPagina, "Página 2 de 2", 500},
        {"todos os anexos derrubados", true, &TVisualizacaoGridObjeto::btnPrimeiraPagina, "Página 1 de 2", 1000},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.todos) {
            EXPECT_GE(AnexosServidor::derrubarOutros(conexao.get()), 1);
        } else {
            AnexosServidor::derrubar(conexao.get(), controlador->getConexaoListagem()->getConexaoBanco());
        }
        clicar(janela->*caso.botao);
        EXPECT_EQ(linhas(janela), caso.linhas);
        EXPECT_EQ(janela->lblDadosPaginas->text(), QString::fromUtf8(caso.rotulo));
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    }
}

// A page load that fails (the list's attachment lost and no new one to be had) is told with the
// sentence, and the page bar then shows what the grid shows: nothing. Opening the list again
// once the server answers shows page 1.
TEST_F(ListaExemplo, CargaQueFalhaDeixaABarraDePaginasComoAGrade)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    ASSERT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    const QString servidor = configuracao->getServidor();
    AnexosServidor::derrubar(conexao.get(), controlador->getConexaoListagem()->getConexaoBanco());
    configuracao->setServidor(QStringLiteral("127.0.0.1/1"));
    clicar(janela->btnProximaPagina);
    configuracao->setServidor(servidor);
    EXPECT_EQ(erros, QStringList{QStringLiteral("Falha ao criar a conexão com o banco de dados para a configuração "
                                                "\"%1\".")
                                     .arg(configuracao->getNome())});
    EXPECT_EQ(linhas(janela), 0);
    EXPECT_FALSE(janela->pnlPaginacao->isVisibleTo(janela)) << janela->lblDadosPaginas->text().toStdString();
    EXPECT_FALSE(janela->btnAlterar->isEnabled());
    EXPECT_FALSE(frmAguardando);

    erros.clear();
    QTest::keyClick(janela->gridVisualizacao, Qt::Key_Escape);
    ASSERT_FALSE(janela->isVisible());
    controlador->visualizar();
    EXPECT_EQ(linhas(janela), 1000);
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(ListaExemplo, CadaBotaoComOGlifoDaSuaAcaoECabecalhosInteiros)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    const struct {
        QToolButton* botao;
        ImageList::TIcone icone;
    } botoes[] = {
        {janela->btnIncluir, ImageList::icIncluir},     {janela->btnAlterar, ImageList::icAlterar},
        {janela->btnExcluir, ImageList::icExcluir},     {janela->btnVisualizar, ImageList::icVisualizar},
        {janela->btnFechar, ImageList::icFechar},
    };
    for (const auto& b : botoes) {
        SCOPED_TRACE(b.botao->text().toStdString());
        ASSERT_FALSE(b.botao->icon().isNull());
        EXPECT_EQ(b.botao->icon().pixmap(16, 16).toImage(), ImageList::desenharIcone(b.icone, 16).toImage());
    }
    // every column at least as wide as its title ("Código" whole, not "Códig")
    QHeaderView* cabecalho = janela->gridVisualizacao->horizontalHeader();
    for (int c = 0; c < cabecalho->count(); ++c) {
        SCOPED_TRACE(modelo(janela).headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(cabecalho->sectionSize(c), cabecalho->sectionSizeHint(c));
    }
}

TEST_F(ListaExemplo, BuscaFiltraSoAPaginaCarregadaSemAcentoNemCaixa)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    struct Caso {
        const char* texto;
        int linhas;
        const char* primeira;
    };
    // page 1 holds orders 1 to 1000: "Maçã verde" every id multiple of 3, "Pêra" every id of remainder 1
    const std::vector<Caso> casos = {
        {"MAÇÃ", 333, "Maçã verde 3"},
        {"maca VERDE", 333, "Maçã verde 3"},
        {"pera", 334, "Pêra 1"},
        {"PÊRA 1000", 1, "Pêra 1000"},
        {"especial", 0, nullptr},  // order 1234 lies on page 2
        {"", 1000, "Pêra 1"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        buscar(janela, QString::fromUtf8(caso.texto));
        const QStringList vistas = descricoes(janela);
        EXPECT_EQ(vistas.size(), caso.linhas);
        if (caso.primeira) {
            ASSERT_FALSE(vistas.isEmpty());
            EXPECT_EQ(vistas.first(), QString::fromUtf8(caso.primeira));
        }
        // a search that matches nothing leaves nothing to change or delete
        EXPECT_EQ(janela->btnAlterar->isEnabled(), caso.linhas > 0);
        EXPECT_EQ(janela->btnExcluir->isEnabled(), caso.linhas > 0);
    }
    EXPECT_EQ(controlador->getObjeto()->count(), 1000) << "the search never changes the loaded page";

    // the search survives paging: page 2 shows only its own matches
    buscar(janela, QStringLiteral("Especial"));
    EXPECT_EQ(linhas(janela), 0);
    clicar(janela->btnProximaPagina);
    EXPECT_EQ(descricoes(janela), QStringList{QStringLiteral("Pedido especial 1234")});
    EXPECT_TRUE(janela->btnAlterar->isEnabled());
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(ListaExemplo, BuscaEsperaSeiscentosMilissegundosDepoisDaUltimaLetra)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    constexpr int ATRASO = TVisualizacaoGridObjeto::ATRASO_BUSCA_MS;
    janela->setAtrasoBusca(ATRASO);
    // when the filter refills the grid, in time since the last letter began
    QElapsedTimer relogio;
    QList<qint64> filtros;
    QObject::connect(&modelo(janela), &QAbstractItemModel::modelAboutToBeReset, [&] { filtros << relogio.elapsed(); });
    for (const char* letra : {"u", "v", "a"}) {
        if (relogio.isValid()) {
            // time passes between the letters as it does for a typing user, within the search's wait;
            // no event runs meanwhile, so no timer can fall between the letters however slow the machine
            QThread::msleep(100);
        }
        relogio.start();
        digitar(janela->edtBusca, QString::fromLatin1(letra));
    }
    ASSERT_TRUE(Espera::aguardarAte([&] { return !filtros.isEmpty(); }));
    ASSERT_TRUE(Espera::aguardarTemporizadores(ATRASO));
    // once, at the wait after the last letter (Qt's coarse timers may fall due up to 5% early)
    EXPECT_EQ(filtros.size(), 1);
    EXPECT_GE(filtros.first(), ATRASO - ATRASO / 20);
    EXPECT_EQ(linhas(janela), 333);

    // a letter typed and deleted within the wait filters nothing
    filtros.clear();
    bool preenchida = false;
    QObject::connect(&modelo(janela), &QAbstractItemModel::rowsRemoved, [&] { preenchida = true; });
    digitar(janela->edtBusca, QStringLiteral("x"));
    QTest::keyClick(janela->edtBusca, Qt::Key_Backspace);
    ASSERT_TRUE(Espera::aguardarTemporizadores(ATRASO));
    EXPECT_FALSE(preenchida);
    EXPECT_TRUE(filtros.isEmpty());
    EXPECT_EQ(linhas(janela), 333);
}

TEST_F(ListaExemplo, FecharDuranteAEsperaDaBuscaNaoFiltraAJanelaFechada)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    janela->setAtrasoBusca(60);
    digitar(janela->edtBusca, QStringLiteral("uva"));
    QTest::keyClick(janela->edtBusca, Qt::Key_Escape);
    EXPECT_FALSE(janela->isVisible());
    ASSERT_TRUE(Espera::aguardarTemporizadores(janela->getAtrasoBusca()));
    EXPECT_EQ(linhas(janela), 1000) << "the search ran on the closed window";
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();

    // showing again reloads page 1 and keeps the text of the search box, which filters it
    controlador->visualizar();
    EXPECT_EQ(janela->edtBusca->text(), QStringLiteral("uva"));
    EXPECT_EQ(linhas(janela), 333);
}

TEST_F(ListaExemplo, ExcluirComBuscaAtivaTiraDasDuasListasELiberaUmaVez)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    buscar(janela, QStringLiteral("pêra 1000"));
    ASSERT_EQ(linhas(janela), 1);

    // No changes nothing
    dialogos->responder(Dialogos::TResposta::Nao);
    QTest::keyClick(janela->gridVisualizacao, Qt::Key_F4);
    EXPECT_EQ(linhas(janela), 1);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1000")), 1);

    const int vivos = TPedidoExemplo::instancias();
    dialogos->responder(Dialogos::TResposta::Sim);
    QTest::keyClick(janela->gridVisualizacao, Qt::Key_F4);
    ASSERT_EQ(dialogos->pedidos().size(), 2);
    EXPECT_EQ(dialogos->pedidos().at(1).texto, QStringLiteral("Deseja excluir o registro selecionado?"));
    EXPECT_TRUE(dialogos->pedidos().at(1).confirmacao);
    const QString titulo = dialogos->pedidos().at(1).titulo;
    EXPECT_TRUE(titulo.isEmpty() || titulo == Dialogos::tituloAplicacao()) << titulo.toStdString();
    EXPECT_EQ(linhas(janela), 0);
    EXPECT_FALSE(janela->btnExcluir->isEnabled());
    EXPECT_EQ(TPedidoExemplo::instancias(), vivos - 1) << "the deleted order is freed exactly once";
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 1000")), 0);

    // without the search the page no longer holds it
    buscar(janela, QString());
    EXPECT_EQ(linhas(janela), 999);
    for (TObject* o : *controlador->getObjeto()) {
        EXPECT_NE(static_cast<TPedidoExemplo*>(o)->fId, 1000);
    }
    EXPECT_EQ(descricoes(janela).size(), 999);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(ListaExemplo, IncluirComBuscaAtivaMantemLinhasEObjetosJuntos)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    buscar(janela, QStringLiteral("especial"));
    ASSERT_EQ(linhas(janela), 0);
    QString descricao;
    registroFaz([&](TControladorCadastro<TObject>& cadastro) {
        cadastro.alterarValor(QStringLiteral("descricao"), TValorImplicito(QVariant(descricao)));
        cadastro.incluir();
    });

    descricao = QStringLiteral("Especial da casa");
    QTest::keyClick(janela->edtBusca, Qt::Key_F2);
    EXPECT_EQ(descricoes(janela), QStringList{descricao});
    EXPECT_EQ(janela->gridVisualizacao->currentIndex().row(), 0);
    EXPECT_TRUE(janela->btnAlterar->isEnabled());

    // one the search does not match joins the page but not the grid
    descricao = QStringLiteral("Uva rosada");
    clicar(janela->btnIncluir);
    EXPECT_EQ(descricoes(janela), QStringList{QStringLiteral("Especial da casa")});
    EXPECT_EQ(controlador->getObjeto()->count(), 1002);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where DESCRICAO in ('Especial da casa', "
                                    "'Uva rosada')")),
              2);
    buscar(janela, QString());
    const QStringList todas = descricoes(janela);
    EXPECT_EQ(todas.size(), 1002);
    EXPECT_EQ(todas.mid(1000), (QStringList{QStringLiteral("Especial da casa"), QStringLiteral("Uva rosada")}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(ListaExemplo, EntradaQueChegaDuranteACargaDaPaginaNaoUsaAPaginaLiberada)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    int abertos = 0;
    registroFaz([&abertos](TControladorCadastro<TObject>&) { ++abertos; });
    dialogos->responder(Dialogos::TResposta::Sim);  // a delete would be confirmed
    QTableView* grade = janela->gridVisualizacao;
    grade->setCurrentIndex(modelo(janela).index(3, 1));
    const QPoint ponto = grade->visualRect(modelo(janela).index(3, 1)).center();
    // the user's keys and double click arrive while the next page is read: the wait window lets them through
    bool enfileirado = false;
    QTimer durante;
    durante.setInterval(0);
    QObject::connect(&durante, &QTimer::timeout, [&] {
        if (enfileirado || !frmAguardando) {
            return;
        }
        enfileirado = true;
        for (Qt::Key tecla : {Qt::Key_F3, Qt::Key_Return, Qt::Key_F4}) {
            QCoreApplication::postEvent(grade, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier));
        }
        const QPointF local(ponto);
        const QPointF global(grade->viewport()->mapToGlobal(ponto));
        for (QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons botoes = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QCoreApplication::postEvent(grade->viewport(),
                                        new QMouseEvent(tipo, local, global, Qt::LeftButton, botoes, Qt::NoModifier));
        }
    });
    durante.start();
    clicar(janela->btnProximaPagina);
    durante.stop();
    // what the input posted during the load left pending runs now
    ASSERT_TRUE(Espera::aguardarTemporizadores(50));
    ASSERT_TRUE(enfileirado);
    EXPECT_EQ(abertos, 0) << "a registration window opened over the page being loaded";
    EXPECT_TRUE(dialogos->pedidos().isEmpty()) << "a delete was asked for during the load";
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO")), PEDIDOS);
    EXPECT_EQ(linhas(janela), 500);
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();

    // once the page shows, the keys work again, on the new page
    grade->setCurrentIndex(modelo(janela).index(3, 0));
    QTest::keyClick(grade, Qt::Key_F3);
    EXPECT_EQ(abertos, 1);
}

// What arrives during a page load: F2 (Incluir is never disabled) and a page button, posted
// while the wait window is up, do nothing; the page asked for is the page shown.
TEST_F(ListaExemplo, F2EBotaoDePaginaDuranteACargaNaoAgem)
{
    struct Caso {
        const char* nome;
        std::function<void(TVisualizacaoGridObjeto*)> durante;
    };
    const std::vector<Caso> casos = {
        {"F2", [](TVisualizacaoGridObjeto* j) {
             QCoreApplication::postEvent(j->gridVisualizacao, new QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier));
         }},
        {"página anterior", [](TVisualizacaoGridObjeto* j) { postarClique(j->btnPaginaAnterior); }},
        {"letra na busca", [](TVisualizacaoGridObjeto* j) {
             QCoreApplication::postEvent(j->edtBusca, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                                                                    QStringLiteral("u")));
         }},
    };
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    int abertos = 0;
    registroFaz([&abertos](TControladorCadastro<TObject>&) { ++abertos; });
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        clicar(janela->btnProximaPagina);
        ASSERT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
        // back to page 1 (from page 2 "previous" is on); the input comes while it loads
        bool postado = false;
        QTimer durante;
        durante.setInterval(0);
        QObject::connect(&durante, &QTimer::timeout, [&] {
            if (!postado && frmAguardando) {
                postado = true;
                caso.durante(janela);
            }
        });
        durante.start();
        clicar(janela->btnPrimeiraPagina);
        durante.stop();
        // what the input posted during the load left pending runs now
        ASSERT_TRUE(Espera::aguardarTemporizadores(50));
        ASSERT_TRUE(postado);
        EXPECT_EQ(abertos, 0) << "a registration window opened over the page being loaded";
        EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
        EXPECT_EQ(modelo(janela).getObjeto<TPedidoExemplo>(0)->fId, 1);
        EXPECT_EQ(linhas(janela), 1000);
        EXPECT_TRUE(janela->edtBusca->text().isEmpty()) << "a key reached the search box during the load";
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    // once the page shows, F2 works again
    QTest::keyClick(janela->gridVisualizacao, Qt::Key_F2);
    EXPECT_EQ(abertos, 1);
}

// The search box's filter lets events through its wait window too: F3, Enter and F2 that
// come then open nothing inside the filter; after it they work.
TEST_F(ListaExemplo, TeclasDuranteOFiltroDaBuscaNaoAbremOCadastro)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    int abertos = 0;
    registroFaz([&abertos](TControladorCadastro<TObject>&) { ++abertos; });
    janela->setAtrasoBusca(10);
    bool postado = false;
    QTimer durante;
    durante.setInterval(0);
    QObject::connect(&durante, &QTimer::timeout, [&] {
        if (!postado && frmAguardando && frmAguardando->GetMensagem() == QStringLiteral("Atualizando Lista...")) {
            postado = true;
            // handled inside the filter's own event processing, as the user's keys were
            for (Qt::Key tecla : {Qt::Key_F3, Qt::Key_Return, Qt::Key_F2}) {
                QTest::keyClick(janela->gridVisualizacao, tecla);
            }
        }
    });
    durante.start();
    digitar(janela->edtBusca, QStringLiteral("uva"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return linhas(janela) == 333 && !frmAguardando; }, Espera::LIMITE_MS));
    durante.stop();
    // what the keys left pending runs now
    ASSERT_TRUE(Espera::aguardarTemporizadores(50));
    ASSERT_TRUE(postado);
    EXPECT_EQ(abertos, 0) << "a registration window opened inside the filter";
    EXPECT_FALSE(frmAguardando);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    janela->gridVisualizacao->setCurrentIndex(modelo(janela).index(0, 0));
    QTest::keyClick(janela->gridVisualizacao, Qt::Key_F3);
    EXPECT_EQ(abertos, 1);
}

// As an MDI child the list window frees itself on closing: closed while it loads a page or
// filters, it closes once that work has ended, never under it.
TEST_F(ListaExemplo, FilhaMdiFechadaDuranteACargaFechaDepoisDela)
{
    mostrarPrincipalMdi();
    struct Caso {
        const char* nome;
        QString mensagem;
        std::function<void(TVisualizacaoGridObjeto*)> trabalho;
    };
    const std::vector<Caso> casos = {
        {"carga da página", QStringLiteral("Buscando dados..."),
         [this](TVisualizacaoGridObjeto* j) { clicar(j->btnProximaPagina); }},
        {"filtro da busca", QStringLiteral("Atualizando Lista..."),
         [](TVisualizacaoGridObjeto* j) {
             j->setAtrasoBusca(10);
             digitar(j->edtBusca, QStringLiteral("pêra"));
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QPointer<TVisualizacaoGridObjeto> janela = abrir();
        ASSERT_TRUE(janela && janela->isFilhaMdi());
        auto* sub = qobject_cast<QMdiSubWindow*>(janela->parentWidget());
        bool fechou = false;
        bool aberta = false;
        QTimer durante;
        durante.setInterval(0);
        QObject::connect(&durante, &QTimer::timeout, [&] {
            if (!fechou && frmAguardando && frmAguardando->GetMensagem() == caso.mensagem) {
                fechou = true;
                sub->close();  // what the sub-window's close box and the area's "close all" do
                aberta = !janela.isNull() && janela->isVisible();
            }
        });
        durante.start();
        caso.trabalho(janela);
        EXPECT_TRUE(QTest::qWaitFor([&] { return janela.isNull(); }, Espera::LIMITE_MS)) << "the window never closed";
        durante.stop();
        EXPECT_TRUE(fechou);
        EXPECT_TRUE(aberta) << "closed under its own work";
        EXPECT_EQ(controlador->getVisualizacao(), nullptr);
        EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    }
}

// Closed during its work, the list closes once the work has ended, and its sub-window goes when the
// events next reach it. Opened again before that (the user's menu at once, a program), the list is
// a new window that lists its page: the closed one is nobody's to show again (shown, it would be
// freed with its sub-window under its own first page load), and the MDI area no longer lists it.
TEST_F(ListaExemplo, FilhaMdiFechadaDuranteACargaEAbertaDeNovoAntesDeLiberadaListaAPagina)
{
    QMdiArea* area = mostrarPrincipalMdi();
    QPointer<TVisualizacaoGridObjeto> fechada = abrir();
    ASSERT_TRUE(fechada && fechada->isFilhaMdi());
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(fechada->parentWidget());
    QTimer durante;
    durante.setInterval(0);
    QObject::connect(&durante, &QTimer::timeout, [&] {
        if (frmAguardando && frmAguardando->GetMensagem() == QStringLiteral("Buscando dados...")) {
            durante.stop();
            sub->close();  // the close box: the close waits for the load
        }
    });
    durante.start();
    clicar(fechada->btnProximaPagina);
    ASSERT_TRUE(fechada && fechada->isVisible()) << "closed under its own load";
    // the close the load kept runs now; the sub-window's deletion is left pending
    QCoreApplication::sendPostedEvents(fechada, QEvent::MetaCall);
    ASSERT_FALSE(fechada.isNull()) << "freed already: nothing left to show again";
    ASSERT_FALSE(fechada->isVisible());
    EXPECT_EQ(fechada->getModelo()->getRecordCount(), 0) << "its grid still shows the page the controller goes on to free";
    EXPECT_EQ(controlador->getVisualizacao(), nullptr);
    EXPECT_FALSE(area->subWindowList().contains(sub));

    TVisualizacaoGridObjeto* nova = abrir();
    ASSERT_NE(nova, nullptr);
    const QPointer<TVisualizacaoGridObjeto> guarda(nova);
    EXPECT_NE(nova, fechada.data());
    ASSERT_TRUE(Espera::aguardarAte([&] { return fechada.isNull() && sub.isNull(); })) << "the closed list was never freed";
    ASSERT_FALSE(guarda.isNull()) << "the new list went with the closed one's sub-window";
    EXPECT_TRUE(nova->isFilhaMdi());
    EXPECT_TRUE(nova->isVisible());
    EXPECT_EQ(linhas(nova), 1000);
    EXPECT_EQ(nova->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    EXPECT_EQ(area->subWindowList().size(), 1);
    clicar(nova->btnProximaPagina);
    EXPECT_EQ(linhas(nova), 500);
    EXPECT_EQ(modelo(nova).getObjeto<TPedidoExemplo>(0)->fId, 1001);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// The list comes back as it was, with its page, its search and the objects of its rows, when the
// window that holds it comes back: the main form hidden to the notification area and shown again,
// the main form minimised and restored by the window system, the list's MDI sub-window minimised
// and restored in the area. None of these is a new showing.
TEST_F(ListaExemplo, FilhaMdiDeVoltaComAJanelaQueASeguraFicaNaPagina)
{
    mostrarPrincipalMdi();
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_TRUE(janela && janela->isFilhaMdi());
    auto* sub = qobject_cast<QMdiSubWindow*>(janela->parentWidget());
    clicar(janela->btnProximaPagina);
    buscar(janela, QStringLiteral("uva"));
    ASSERT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
    const QStringList filtradas = descricoes(janela);
    ASSERT_FALSE(filtradas.isEmpty());
    ASSERT_LT(filtradas.size(), 500);
    const TObject* primeira = modelo(janela).getObjeto<TObject>(0);
    struct Caso {
        const char* nome;
        std::function<void()> esconder;
        std::function<void()> mostrar;
    };
    const std::vector<Caso> casos = {
        {"janela principal para a área de notificação", [] { Aplicacao::hide(); }, [] { Aplicacao::show(); }},
        {"janela principal minimizada pelo sistema",
         [&] {
             JanelasSistema::minimizar(principal.get());
             ASSERT_TRUE(Espera::aguardarAte([&] { return principal->isMinimized(); }));
         },
         [&] {
             JanelasSistema::restaurar(principal.get());
             ASSERT_TRUE(Espera::aguardarAte([&] { return !principal->isMinimized(); }));
         }},
        {"subjanela minimizada na área", [&] { sub->showMinimized(); }, [&] { sub->showNormal(); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.esconder();
        caso.mostrar();
        ASSERT_TRUE(janela->isVisible());
        EXPECT_FALSE(frmAguardando) << "a page load began";
        EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
        EXPECT_EQ(janela->edtBusca->text(), QStringLiteral("uva"));
        EXPECT_EQ(descricoes(janela), filtradas);
        EXPECT_EQ(modelo(janela).getObjeto<TObject>(0), primeira) << "the page was loaded again";
    }
    // a showing after a close is a new one: page 1 again, the search kept in its box
    janela->close();
    ASSERT_TRUE(Espera::aguardarAte([&] { return controlador->getVisualizacao() == nullptr; }));
    janela = abrir();
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// A list opened modally during another list's page load (a window a timer opens: the user's input
// reaches it) fails to load its next page: the failure ends its own wait, once, and the outer wait,
// with its window and its cursor, stays until the outer load ends.
TEST_F(ListaExemplo, CargaQueFalhaDentroDaEsperaDeOutraDeixaAEsperaDeFora)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    TControladorGrid<TObject> outra(&TPedidoExemplo::classeEstatica());
    QPointer<TfrmAguardando> deFora;
    struct {
        bool interna = false;
        bool falhou = false;
        bool esperaDepoisDaFalha = false;
        bool cursorDepoisDaFalha = false;
        bool filtroNaMesmaEspera = false;
    } visto;
    const QString servidor = configuracao->getServidor();
    // the user, in the inner list once it shows its first page: the next page, whose load fails, then Esc
    QTimer usuario;
    usuario.setInterval(0);
    QObject::connect(&usuario, &QTimer::timeout, [&] {
        auto* interna = dynamic_cast<TVisualizacaoGridObjeto*>(outra.getVisualizacao());
        if (!interna || !interna->isVisible() || interna->isTrabalhando() || !interna->getModelo() ||
            linhas(interna) != 1000 || frmAguardando != deFora.data()) {
            return;
        }
        usuario.stop();
        AnexosServidor::derrubar(conexao.get(), outra.getConexaoListagem()->getConexaoBanco());
        configuracao->setServidor(QStringLiteral("127.0.0.1/1"));
        QTest::mouseClick(interna->btnProximaPagina, Qt::LeftButton);
        configuracao->setServidor(servidor);
        visto.falhou = linhas(interna) == 0;
        visto.esperaDepoisDaFalha = frmAguardando && frmAguardando == deFora.data();
        visto.cursorDepoisDaFalha = QApplication::overrideCursor() != nullptr;
        QTest::keyClick(interna->gridVisualizacao, Qt::Key_Escape);
    });
    QTimer durante;
    durante.setInterval(0);
    QObject::connect(&durante, &QTimer::timeout, [&] {
        if (!frmAguardando) {
            return;
        }
        if (!visto.interna && frmAguardando->GetMensagem() == QStringLiteral("Buscando dados...")) {
            visto.interna = true;
            deFora = frmAguardando;
            usuario.start();
            outra.visualizarExclusivo();
        } else if (visto.interna && frmAguardando->GetMensagem() == QStringLiteral("Atualizando Lista...")) {
            durante.stop();
            visto.filtroNaMesmaEspera = frmAguardando == deFora.data();
        }
    });
    durante.start();
    clicar(janela->btnProximaPagina);
    durante.stop();
    usuario.stop();
    EXPECT_TRUE(visto.interna);
    EXPECT_TRUE(visto.falhou);
    EXPECT_TRUE(visto.esperaDepoisDaFalha) << "the inner failure took the outer wait's window away";
    EXPECT_TRUE(visto.cursorDepoisDaFalha);
    EXPECT_TRUE(visto.filtroNaMesmaEspera) << "the outer load went on without its wait";
    EXPECT_EQ(erros, QStringList{QStringLiteral("Falha ao criar a conexão com o banco de dados para a configuração "
                                                "\"%1\".")
                                     .arg(configuracao->getNome())});
    EXPECT_FALSE(frmAguardando);
    EXPECT_TRUE(deFora.isNull());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
    EXPECT_EQ(linhas(janela), 500);
}

// Deletes through the list with every order cached in the context and no window open: each
// deleted order leaves the page and the context and is freed at once; none is kept.
TEST_F(ListaExemplo, ExclusoesPelaListaNaoGuardamOsPedidosDoContexto)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    TSessao* sessao = controlador->getSessao();
    const TClasse* classe = &TPedidoExemplo::classeEstatica();
    ASSERT_EQ(sessao->getLista(classe).size(), PEDIDOS);
    const int antes = TPedidoExemplo::instancias();
    dialogos->padrao = Dialogos::TResposta::Sim;
    for (int vez = 1; vez <= 30; ++vez) {
        janela->gridVisualizacao->setCurrentIndex(modelo(janela).index(0, 1));
        const int id = modelo(janela).getObjeto<TPedidoExemplo>(0)->fId;
        QTest::keyClick(janela->gridVisualizacao, Qt::Key_F4);
        ASSERT_EQ(sessao->getObjeto(classe, id), nullptr) << id;
        EXPECT_EQ(sessao->getQuantidadeExcluidosGuardados(), 0) << id;
        EXPECT_EQ(TPedidoExemplo::instancias(), antes - 2 * vez) << "the row and the cached order go, " << id;
    }
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO")), PEDIDOS - 30);
    EXPECT_EQ(linhas(janela), 970);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// A search typed just before F3: its filter comes due while the registration window is open (the
// list's handler waits for it) and runs then, on the page the list holds; the grid shows the
// filtered page when the window closes.
// Input that reaches the list while one of its handlers waits (its registration window open, or
// closing: the window's last events run inside that handler) is dropped: F2, F3, Enter, F4 and the
// page buttons open no second window inside the first one's handler and load no page under it.
TEST_F(ListaExemplo, EntradaDuranteOCadastroAbertoPelaListaNaoAge)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    int abertos = 0;
    registroFaz([&](TControladorCadastro<TObject>&) {
        if (++abertos > 1) {
            return;
        }
        for (Qt::Key tecla : {Qt::Key_F2, Qt::Key_F3, Qt::Key_Return, Qt::Key_F4}) {
            QTest::keyClick(janela->gridVisualizacao, tecla);
        }
        clicar(janela->btnProximaPagina);
        clicar(janela->btnUltimaPagina);
    });
    dialogos->padrao = Dialogos::TResposta::Sim;
    janela->gridVisualizacao->setCurrentIndex(modelo(janela).index(3, 1));
    QTest::keyClick(janela->gridVisualizacao, Qt::Key_F3);
    EXPECT_EQ(abertos, 1) << "a registration window opened inside the first one's handler";
    EXPECT_TRUE(dialogos->pedidos().isEmpty()) << "a delete was asked for inside the handler";
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 1 de 2"));
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO")), PEDIDOS);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    // once the handler has ended, the input works again
    clicar(janela->btnProximaPagina);
    EXPECT_EQ(janela->lblDadosPaginas->text(), QStringLiteral("Página 2 de 2"));
}

TEST_F(ListaExemplo, BuscaDigitadaAntesDoCadastroFiltraDuranteEle)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    janela->setAtrasoBusca(10);
    bool filtrou = false;
    registroFaz([&](TControladorCadastro<TObject>&) {
        filtrou = Espera::aguardarAte([&] { return linhas(janela) == 333; });
    });
    janela->gridVisualizacao->setCurrentIndex(modelo(janela).index(0, 1));
    digitar(janela->edtBusca, QStringLiteral("uva"));
    QTest::keyClick(janela->gridVisualizacao, Qt::Key_F3);
    EXPECT_TRUE(filtrou) << "the filter never ran while the window was open";
    EXPECT_EQ(linhas(janela), 333);
    EXPECT_EQ(descricoes(janela).first(), QStringLiteral("Uva 2"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(ListaExemplo, EnterForaDaSelecaoAbreOObjetoFocadoParaAlterar)
{
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    TPedidoExemplo* listado = modelo(janela).getObjeto<TPedidoExemplo>(4);
    const TObject* editado = nullptr;
    registroFaz([&](TControladorCadastro<TObject>& cadastro) {
        editado = cadastro.getObjeto();
        cadastro.alterarValor(QStringLiteral("descricao"), TValorImplicito(QVariant(QStringLiteral("Uva passa 5"))));
        cadastro.alterar();
    });
    janela->gridVisualizacao->setCurrentIndex(modelo(janela).index(4, 0));
    QTest::keyClick(janela->gridVisualizacao, Qt::Key_Return);
    EXPECT_NE(editado, nullptr);
    EXPECT_NE(editado, listado) << "a copy is edited";
    EXPECT_EQ(listado->fDescricao, QStringLiteral("Uva passa 5"));
    EXPECT_EQ(descricoes(janela).at(4), QStringLiteral("Uva passa 5"));
    EXPECT_EQ(contar(QStringLiteral("select count(*) from PEDIDO_EXEMPLO where ID = 5 and DESCRICAO = 'Uva passa 5'")),
              1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// The contacts of an order being edited, none stored yet (no key), in their list window: each
// change rewrites the row of the contact it changed, and a delete takes that contact's row.
TEST_F(ListaExemplo, DetalhesSemChaveCadaLinhaComOSeuObjeto)
{
    TPedidoExemplo pedido;
    TControladorCadastro<TObject> mestre(&TPedidoExemplo::classeEstatica());
    mestre.setObjeto(&pedido);
    TControladorGrid<TObject> contatos(&TContatoPedidoExemplo::classeEstatica());
    contatos.setModoDetalhe(true);
    contatos.setMestre(&mestre);
    contatos.criarObjeto();
    std::vector<TContatoPedidoExemplo*> novos;
    for (const char* nome : {"Ana", "Bia", "Caio"}) {
        novos.push_back(new TContatoPedidoExemplo());
        novos.back()->fNome = QString::fromUtf8(nome);
        contatos.getObjeto()->adicionar(novos.back());
    }
    // the registration window: the user puts " 2" after the name and saves (a detail waits for its master)
    registroFaz([](TControladorCadastro<TObject>& cadastro) {
        const QString nome = static_cast<TContatoPedidoExemplo*>(cadastro.getObjeto())->fNome;
        cadastro.alterarValor(QStringLiteral("nome"), TValorImplicito(QVariant(nome + QStringLiteral(" 2"))));
        cadastro.alterar();
    });
    contatos.visualizar();
    auto* janela = dynamic_cast<TVisualizacaoGridObjeto*>(contatos.getVisualizacao());
    ASSERT_NE(janela, nullptr);
    const int coluna = modelo(janela).getIndiceColuna(QStringLiteral("Nome"));
    // each row: its object's name, shown
    auto linhas = [&] {
        QStringList r;
        for (int i = 0; i < modelo(janela).getRecordCount(); ++i) {
            const auto* contato = modelo(janela).getObjeto<TContatoPedidoExemplo>(i);
            EXPECT_EQ(modelo(janela).getValue(i, coluna).toString(), contato->fNome) << "row " << i;
            r << contato->fNome;
        }
        return r;
    };
    struct Passo {
        int linha;
        Qt::Key tecla;
        QStringList esperadas;
    };
    const std::vector<Passo> passos = {
        {1, Qt::Key_F3, {"Ana", "Bia 2", "Caio"}},
        {2, Qt::Key_F3, {"Ana", "Bia 2", "Caio 2"}},
        {0, Qt::Key_F3, {"Ana 2", "Bia 2", "Caio 2"}},
        {1, Qt::Key_F4, {"Ana 2", "Caio 2"}},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.esperadas.join(", ").toStdString());
        janela->gridVisualizacao->setCurrentIndex(modelo(janela).index(passo.linha, 0));
        if (passo.tecla == Qt::Key_F4) {
            dialogos->responder(Dialogos::TResposta::Sim);
        }
        QTest::keyClick(janela->gridVisualizacao, passo.tecla);
        EXPECT_EQ(linhas(), passo.esperadas);
    }
    // the rows hold the contacts themselves; the deleted one, never stored, goes without waiting
    EXPECT_EQ(modelo(janela).getObjeto(0), novos[0]);
    EXPECT_EQ(modelo(janela).getObjeto(1), novos[2]);
    EXPECT_TRUE(contatos.getListaExclusaoDetalhe().empty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(ListaExemplo, ModoSelecaoDevolveUmaCopiaOuNada)
{
    struct Caso {
        const char* nome;
        std::function<void(TVisualizacaoGridObjeto*)> usuario;
        qint32 escolhido;  // 0: nothing
        const char* descricao;
    };
    const std::vector<Caso> casos = {
        {"duplo clique na terceira linha",
         [](TVisualizacaoGridObjeto* j) {
             const QModelIndex celula = j->getModelo()->index(2, 1);
             j->gridVisualizacao->setCurrentIndex(celula);
             const QPoint ponto = j->gridVisualizacao->visualRect(celula).center();
             QTest::mouseClick(j->gridVisualizacao->viewport(), Qt::LeftButton, {}, ponto);
             QTest::mouseDClick(j->gridVisualizacao->viewport(), Qt::LeftButton, {}, ponto);
         },
         3, "Maçã verde 3"},
        {"Enter na quinta linha",
         [](TVisualizacaoGridObjeto* j) {
             j->gridVisualizacao->setCurrentIndex(j->getModelo()->index(4, 0));
             QTest::keyClick(j->gridVisualizacao, Qt::Key_Return);
         },
         5, "Uva 5"},
        {"Esc", [](TVisualizacaoGridObjeto* j) { QTest::keyClick(j->gridVisualizacao, Qt::Key_Escape); }, 0, nullptr},
        {"Fechar", [](TVisualizacaoGridObjeto* j) { QTest::mouseClick(j->btnFechar, Qt::LeftButton); }, 0, nullptr},
        {"Enter numa grade vazia não escolhe nada",
         [](TVisualizacaoGridObjeto* j) {
             j->setAtrasoBusca(0);
             digitar(j->edtBusca, QStringLiteral("nenhum pedido assim"));
             EXPECT_TRUE(QTest::qWaitFor([&] { return j->getModelo()->getRecordCount() == 0; }, Espera::LIMITE_MS));
             QTest::keyClick(j->gridVisualizacao, Qt::Key_Return);
             EXPECT_TRUE(j->isVisible()) << "Enter on an empty grid closed the window";
             EXPECT_FALSE(j->isSelecionado());
             QTest::keyClick(j->gridVisualizacao, Qt::Key_Escape);
         },
         0, nullptr},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        bool agiu = false;
        // the user acts once the window shows its first page and no wait window is left
        QTimer vigia;
        vigia.setInterval(20);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            TVisualizacaoGridObjeto* janela = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* j = qobject_cast<TVisualizacaoGridObjeto*>(w); j && j->isVisible()) {
                    janela = j;
                }
            }
            if (!janela || frmAguardando || !janela->getModelo() || janela->getModelo()->getRecordCount() == 0) {
                return;
            }
            vigia.stop();
            EXPECT_TRUE(janela->isModoSelecao());
            EXPECT_TRUE(janela->isAbrirExclusivo());
            caso.usuario(janela);
            agiu = true;
            if (janela->isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                janela->close();
            }
        });
        vigia.start();
        std::unique_ptr<TObject> escolhido = TControladorGrid<TObject>::selecionar(&TPedidoExemplo::classeEstatica());
        EXPECT_TRUE(agiu);
        if (caso.escolhido == 0) {
            EXPECT_EQ(escolhido, nullptr);
        } else {
            // the list and its window are gone: the answer is a copy the caller owns
            auto* pedido = dynamic_cast<TPedidoExemplo*>(escolhido.get());
            ASSERT_NE(pedido, nullptr);
            EXPECT_EQ(pedido->fId, caso.escolhido);
            EXPECT_EQ(pedido->fDescricao, QString::fromUtf8(caso.descricao));
        }
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// A box opened by a timer while a page loads or while the search filters (a window's own timer,
// a task's message handed to the main thread): the user answers it through its window, with a
// click, Esc or the close box, and the work under it then ends with what was asked of it.
TEST_F(ListaExemplo, CaixaDeUmTimerDuranteACargaOuOFiltroERespondida)
{
    struct Caso {
        const char* nome;
        QString espera;  // the wait window's message while the box opens
        bool pergunta;
        TEntradaCaixa entrada;
        QMessageBox::StandardButton botao;
        Dialogos::TResposta resposta;
        std::function<void(TVisualizacaoGridObjeto*)> trabalho;
        std::function<bool(TVisualizacaoGridObjeto*)> terminou;
    };
    const QString carga = QStringLiteral("Buscando dados...");
    const QString filtro = QStringLiteral("Atualizando Lista...");
    const auto pagina = [this](const char* texto, int linhasEsperadas) {
        return [texto, linhasEsperadas, this](TVisualizacaoGridObjeto* j) {
            return j->lblDadosPaginas->text() == QString::fromUtf8(texto) && linhas(j) == linhasEsperadas;
        };
    };
    const auto busca = [](const char* texto) {
        return [texto](TVisualizacaoGridObjeto* j) {
            j->edtBusca->selectAll();
            QTest::keyClick(j->edtBusca, Qt::Key_Delete);
            digitar(j->edtBusca, QString::fromUtf8(texto));
        };
    };
    // the page's 333 orders of that kind, and only them
    const auto filtrada = [this](const char* inicio) {
        return [inicio, this](TVisualizacaoGridObjeto* j) {
            return linhas(j) == 333 && modelo(j).getObjeto<TPedidoExemplo>(0)->fDescricao.startsWith(QString::fromUtf8(inicio));
        };
    };
    const std::vector<Caso> casos = {
        {"carga da página, aviso com Ok", carga, false, TEntradaCaixa::Clique, QMessageBox::Ok, Dialogos::TResposta::Ok,
         [this](TVisualizacaoGridObjeto* j) { clicar(j->btnProximaPagina); }, pagina("Página 2 de 2", 500)},
        {"carga da página, pergunta com Sim", carga, true, TEntradaCaixa::Clique, QMessageBox::Yes,
         Dialogos::TResposta::Sim, [this](TVisualizacaoGridObjeto* j) { clicar(j->btnPrimeiraPagina); },
         pagina("Página 1 de 2", 1000)},
        {"filtro da busca, aviso com Esc", filtro, false, TEntradaCaixa::Esc, QMessageBox::NoButton,
         Dialogos::TResposta::Ok, busca("uva"), filtrada("Uva")},
        {"filtro da busca, pergunta com a caixa de fechar", filtro, true, TEntradaCaixa::CaixaDeFechar,
         QMessageBox::NoButton, Dialogos::TResposta::Nao, busca("maçã"), filtrada("Maçã")},
    };
    TVisualizacaoGridObjeto* janela = abrir();
    ASSERT_NE(janela, nullptr);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TDialogosNaTelaInstalados naTela;
        TRespondedorCaixas respondedor(caso.entrada, caso.botao);
        const QString texto = QStringLiteral("Aviso de um temporizador");
        bool aberta = false;
        QTimer durante;
        durante.setInterval(0);
        QObject::connect(&durante, &QTimer::timeout, [&] {
            if (aberta || !frmAguardando || frmAguardando->GetMensagem() != caso.espera) {
                return;
            }
            aberta = true;
            durante.stop();
            if (caso.pergunta) {
                Dialogos::confirmar(texto);
            } else {
                Dialogos::aviso(texto);
            }
        });
        durante.start();
        caso.trabalho(janela);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frmAguardando && caso.terminou(janela); }, Espera::LIMITE_MS))
            << janela->lblDadosPaginas->text().toStdString() << ", " << linhas(janela) << " rows";
        durante.stop();
        EXPECT_TRUE(aberta);
        EXPECT_TRUE(respondedor.falhas().isEmpty()) << respondedor.falhas().join('\n').toStdString();
        EXPECT_EQ(respondedor.respondidas().join('|').toStdString(), texto.toStdString());
        const auto perguntas = naTela->perguntas();
        ASSERT_EQ(perguntas.size(), 1);
        EXPECT_TRUE(perguntas.first().duranteEspera);
        EXPECT_TRUE(perguntas.first().respondida);
        EXPECT_EQ(perguntas.first().resposta, caso.resposta);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    return executarTestesOffscreen(argc, argv);
}
