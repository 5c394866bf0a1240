#include <gtest/gtest.h>

#include "AnexosServidor.h"
#include "PedidosServidor.h"
#include "UAnotacao.h"
#include "UConexao.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UControladorRelatorio.h"
#include "UCopiaEdicao.h"
#include "UFbConexao.h"
#include "USessao.h"
#include "comum/LogTeste.h"
#include "desktop/VisualizacoesGravadoras.h"

#include <algorithm>

// Notes of several companies and days, listed for the context's company and period.
class TNotaSrv : public TObject {
    KESTRO_CLASSE(TNotaSrv)
public:
    qint32 fId = 0;
    qint32 fEmpresa = 0;
    TDateTime fEmissao;
};
KESTRO_DESCREVER(TNotaSrv, "UNotaSrv.TNotaSrv", TObject)
{
    c.anotar(NomeBanco("NOTA_SRV"), FiltrarEmpresaSelecionada("empresa", false), FiltrarPeriodoSelecionado("emissao"));
    c.campo("fId", &TNotaSrv::fId, ChavePrimaria());
    c.campo("fEmpresa", &TNotaSrv::fEmpresa);
    c.campo("fEmissao", &TNotaSrv::fEmissao);
}

namespace {

constexpr int PEDIDOS = 1600;

class ControladorServidor : public PedidosServidor {
protected:
    void SetUp() override
    {
        PedidosServidor::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // 1,600 orders, situation id mod 4; order 1 has three items and two instalments, order 2 one item
        executar(conexao.get(), QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                               "insert into PEDIDO_SRV (ID, SITUACAO, CLIENTE) values (:i, mod(:i, 4), "
                                               "'cliente ' || :i); i = i + 1; end end")
                                    .arg(PEDIDOS));
        // notes 1..60: company 1 + id mod 3, issued on day id of 2026
        executar(conexao.get(), QStringLiteral("create table NOTA_SRV (ID integer not null primary key, EMPRESA integer, "
                                               "EMISSAO timestamp)"));
        executar(conexao.get(), QStringLiteral("execute block as declare i integer = 1; begin while (i <= 60) do begin "
                                               "insert into NOTA_SRV values (:i, 1 + mod(:i, 3), "
                                               "dateadd(:i - 1 day to timestamp '2026-01-01 10:00:00')); i = i + 1; end end"));
        executar(conexao.get(), QStringLiteral("insert into ITEM_PEDIDO_SRV values (1, 1, 'a')"));
        executar(conexao.get(), QStringLiteral("insert into ITEM_PEDIDO_SRV values (2, 1, 'b')"));
        executar(conexao.get(), QStringLiteral("insert into ITEM_PEDIDO_SRV values (3, 1, 'c')"));
        executar(conexao.get(), QStringLiteral("insert into ITEM_PEDIDO_SRV values (4, 2, 'd')"));
        executar(conexao.get(), QStringLiteral("insert into PARCELA_PEDIDO_SRV values (1, 1, 10.5)"));
        executar(conexao.get(), QStringLiteral("insert into PARCELA_PEDIDO_SRV values (2, 1, 20)"));
        conexao->commit();
    }
};

QList<qint32> ids(const TList<TObject*>* lista)
{
    QList<qint32> r;
    for (TObject* o : *lista) {
        if (auto* p = dynamic_cast<TPedidoSrv*>(o)) {
            r << p->fId;
        } else if (auto* i = dynamic_cast<TItemPedidoSrv*>(o)) {
            r << i->fId;
        } else if (auto* pa = dynamic_cast<TParcelaPedidoSrv*>(o)) {
            r << pa->fId;
        }
    }
    return r;
}

TEST_F(ControladorServidor, CondicaoDaListagemELinhasPorCaso)
{
    TPedidoSrv mestre;
    mestre.fId = 1;
    TControladorCadastro<TObject> cadastroMestre(&TPedidoSrv::classeEstatica());
    cadastroMestre.setObjeto(&mestre);
    struct Caso {
        const char* nome;
        const TClasse* classe;
        bool detalhe;
        bool padraoFiltrando;
        bool padraoSemFiltro;
        QString condicao;
        int linhas;
        QList<qint32> primeiros;
    };
    const std::vector<Caso> casos = {
        {"sem restrição", &TPedidoSrv::classeEstatica(), false, false, false, "'1' = '1'", PEDIDOS, {1, 2, 3}},
        {"atributo padrão que filtra", &TPedidoSrv::classeEstatica(), false, true, false,
         "'1' = '1' AND SITUACAO = :PADRAO1", PEDIDOS / 4, {2, 6, 10}},
        {"atributo padrão que só preenche", &TPedidoSrv::classeEstatica(), false, false, true, "'1' = '1'", PEDIDOS,
         {1, 2, 3}},
        {"itens do pedido 1", &TItemPedidoSrv::classeEstatica(), true, false, false,
         "'1' = '1' AND ID_PEDIDO = :MESTRE1", 3, {1, 2, 3}},
        {"parcelas do pedido 1, o padrão não restringe o detalhe", &TParcelaPedidoSrv::classeEstatica(), true, true,
         false, "'1' = '1' AND ID_PEDIDO = :MESTRE1", 2, {1, 2}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TControladorGrid<TObject> controlador(caso.classe);
        if (caso.detalhe) {
            controlador.setModoDetalhe(true);
            controlador.setMestre(&cadastroMestre);
        }
        if (caso.padraoFiltrando) {
            controlador.adicionarAtributoPadrao(caso.detalhe ? "valor" : "situacao",
                                                TValorImplicito(QVariant(caso.detalhe ? 99 : 2)), true);
        }
        if (caso.padraoSemFiltro) {
            controlador.adicionarAtributoPadrao("situacao", TValorImplicito(QVariant(3)), false);
        }
        EXPECT_EQ(controlador.newCondicao()->getCondicao(false), caso.condicao);
        TConexao unidade(configuracao);
        controlador.listar(nullptr, &unidade, 0);
        const QList<qint32> lidos = ids(controlador.getObjeto());
        EXPECT_EQ(lidos.size(), caso.linhas);
        EXPECT_EQ(lidos.mid(0, caso.primeiros.size()), caso.primeiros);
        std::cout << caso.nome << ": WHERE " << controlador.newCondicao()->getCondicao(false).toStdString() << " -> "
                  << lidos.size() << " linhas\n";
    }
}

TEST_F(ControladorServidor, EmpresaEPeriodoDaSessao)
{
    TSessao sessao(QStringLiteral("notas"));
    struct Caso {
        int empresa;
        QDate inicio;
        QDate fim;
        QList<qint32> esperados;
    };
    const std::vector<Caso> casos = {
        // January 1 to 10 are notes 1 to 10; company 2 holds ids with id mod 3 = 1
        {2, QDate(2026, 1, 1), QDate(2026, 1, 10), {1, 4, 7, 10}},
        {1, QDate(2026, 1, 1), QDate(2026, 1, 10), {3, 6, 9}},
        {3, QDate(2026, 2, 1), QDate(2026, 2, 5), {32, 35}},
        {4, QDate(2026, 1, 1), QDate(2026, 12, 31), {}},
    };
    for (const Caso& caso : casos) {
        TControladorGrid<TObject> controlador(&TNotaSrv::classeEstatica());
        controlador.setSessao(&sessao);
        sessao.setIdEmpresaSelecionada(caso.empresa);
        sessao.setPeriodoInicial(QDateTime(caso.inicio, QTime(0, 0)));
        sessao.setPeriodoFinal(QDateTime(caso.fim, QTime(23, 59, 59)));
        const QString texto = controlador.newCondicao()->getCondicao(false);
        EXPECT_EQ(texto, QStringLiteral("'1' = '1' AND EMPRESA = :EMPRESA AND EMISSAO between :PERIODO_INICIAL and "
                                        ":PERIODO_FINAL"));
        TConexao unidade(configuracao);
        controlador.listar(nullptr, &unidade, 0);
        QList<qint32> lidos;
        for (TObject* o : *controlador.getObjeto()) {
            lidos << static_cast<TNotaSrv*>(o)->fId;
        }
        std::sort(lidos.begin(), lidos.end());
        EXPECT_EQ(lidos, caso.esperados) << caso.empresa;
        std::cout << "empresa " << caso.empresa << ", " << caso.inicio.toString("dd/MM/yyyy").toStdString() << " a "
                  << caso.fim.toString("dd/MM/yyyy").toStdString() << ": WHERE " << texto.toStdString() << " -> "
                  << lidos.size() << " linhas\n";
    }
    EXPECT_THROW(TControladorGrid<TObject>(&TNotaSrv::classeEstatica()).setSessao(nullptr), EObjetoNulo);
}

TEST_F(ControladorServidor, PaginasDaListagem)
{
    TControladorGrid<TObject> controlador(&TPedidoSrv::classeEstatica());
    struct Caso {
        int pagina;
        int linhas;
        TDadosListagem dados;
    };
    // pages of 1,000 rows
    const std::vector<Caso> casos = {
        {1, 1000, {2, PEDIDOS, 1, 1000}},
        {2, 600, {2, PEDIDOS, 2, 600}},
        // page 0 lists everything in one go; the total is counted only when paging
        {0, PEDIDOS, {1, -1, 0, PEDIDOS}},
    };
    for (const Caso& caso : casos) {
        TConexao unidade(configuracao);
        controlador.listar(nullptr, &unidade, caso.pagina);
        EXPECT_EQ(controlador.getObjeto()->count(), caso.linhas) << caso.pagina;
        const TDadosListagem& d = controlador.getDadosListagem();
        std::cout << "página " << caso.pagina << ": " << d.quantidadePaginas << " páginas, "
                  << d.quantidadeTotalRegistros << " registros, última " << d.ultimaPaginaListada << ", "
                  << d.quantidadeRegistrosPaginaAtual << " nesta\n";
        EXPECT_EQ(d.quantidadePaginas, caso.dados.quantidadePaginas);
        if (caso.dados.quantidadeTotalRegistros >= 0) {
            EXPECT_EQ(d.quantidadeTotalRegistros, caso.dados.quantidadeTotalRegistros);
        }
        EXPECT_EQ(d.quantidadeRegistrosPaginaAtual, caso.dados.quantidadeRegistrosPaginaAtual);
    }
}

// Clients listed with their city read by its key alone: the city made for each row lives as long as the
// listing that holds the row.
using ReferenciasServidor = CidadesServidor;

TEST_F(ReferenciasServidor, CidadesFeitasParaAsLinhasVivemComALista)
{
    for (const char* sql : {"insert into CLIENTE_SRV values (1, 1)", "insert into CLIENTE_SRV values (2, 2)",
                            "insert into CLIENTE_SRV values (3, 1)"}) {
        executar(conexao.get(), QString::fromUtf8(sql));
    }
    conexao->commit();
    const int antes = TCidadeSrv::vivas;
    {
        TControladorGrid<TObject> controlador(&TClienteSrv::classeEstatica());
        for (int vez = 1; vez <= 3; ++vez) {
            SCOPED_TRACE(vez);
            TConexao unidade(configuracao);
            controlador.listar(nullptr, &unidade, 0);
            ASSERT_EQ(controlador.getObjeto()->count(), 3);
            EXPECT_EQ(TCidadeSrv::vivas, antes + 3) << "the previous listing's cities are gone";
            EXPECT_EQ(static_cast<TClienteSrv*>((*controlador.getObjeto())[1])->fCidade->fId, 2);
        }
        TControladorRelatorio<TObject> relatorio(&TClienteSrv::classeEstatica());
        relatorio.listar();
        relatorio.listar();
        EXPECT_EQ(TCidadeSrv::vivas, antes + 6);
    }
    EXPECT_EQ(TCidadeSrv::vivas, antes);

    // a chosen client outlives the selection's listing: its city is the context's cached one
    class TJanelaPrimeiro : public TVisualizacaoGridGravadora {
    public:
        using TVisualizacaoGridGravadora::TVisualizacaoGridGravadora;
        void abrirExclusivo() override
        {
            TVisualizacaoGridGravadora::abrirExclusivo();
            controlador->listar(0);
        }
        TObject* getObjetoSelecionado() const override { return (*controlador->getObjeto())[1]; }
        bool isSelecionado() const override { return true; }
    };
    std::vector<QString> registro;
    TControladorGrid<TObject>::setFabricaVisualizacao(
        [&registro](const TClasse*) -> IVisualizacaoGrid<TObject>* { return new TJanelaPrimeiro(&registro); });
    std::unique_ptr<TObject> escolhido = TControladorGrid<TObject>::selecionar(&TClienteSrv::classeEstatica());
    TControladorGrid<TObject>::setFabricaVisualizacao({});
    auto* cliente = dynamic_cast<TClienteSrv*>(escolhido.get());
    ASSERT_NE(cliente, nullptr);
    EXPECT_EQ(cliente->fId, 2);
    ASSERT_NE(cliente->fCidade, nullptr);
    EXPECT_EQ(cliente->fCidade, TSessao::getInstanciaPrincipal()->getObjeto(&TCidadeSrv::classeEstatica(), QVariant(2)));
    EXPECT_EQ(cliente->fCidade->fNome, QStringLiteral("Campinas"));
}

// What a context caches of a saved client refers to the context's own city, never to the
// caller's (a page's city, freed with its page): the cached city when the context has the
// cities, else a copy of the city's own values that the context holds. A cached city a delete
// takes out stays readable for whoever holds it while a use of the context lives; the cache finds
// an object by its new key once a search by its old one has found it changed in place.
TEST_F(ReferenciasServidor, SessaoGuardaSoReferenciasSuas)
{
    for (const char* sql : {"insert into CLIENTE_SRV values (1, 1)", "insert into CLIENTE_SRV values (2, 2)",
                            "insert into CLIENTE_SRV values (3, 1)"}) {
        executar(conexao.get(), QString::fromUtf8(sql));
    }
    conexao->commit();
    const TClasse* clientes = &TClienteSrv::classeEstatica();
    const TClasse* cidades = &TCidadeSrv::classeEstatica();
    for (const bool cidadesNaSessao : {true, false}) {
        SCOPED_TRACE(cidadesNaSessao ? "cidades na sessão" : "sem cidades na sessão");
        const int antes = TCidadeSrv::vivas;
        {
            TSessao sessao;
            ASSERT_EQ(sessao.getLista(clientes).size(), 3);
            if (cidadesNaSessao) {
                ASSERT_EQ(sessao.getLista(cidades).size(), 2);
            }
            // a client already cached and a new one, both saved with a city of the caller's
            for (const int id : {2, 9}) {
                auto daPagina = std::make_unique<TCidadeSrv>();
                daPagina->fId = 2;
                daPagina->fNome = QStringLiteral("Campinas da página");
                TClienteSrv salvo;
                salvo.fId = id;
                salvo.fCidade = daPagina.get();
                sessao.atualizar(&salvo, false);
                daPagina.reset();
                const auto* guardado = static_cast<const TClienteSrv*>(sessao.getObjeto(clientes, id));
                ASSERT_NE(guardado, nullptr) << id;
                ASSERT_NE(guardado->fCidade, nullptr) << id;
                EXPECT_EQ(guardado->fCidade->fId, 2);
                if (cidadesNaSessao) {
                    EXPECT_EQ(guardado->fCidade, sessao.getObjeto(cidades, 2));
                    EXPECT_EQ(guardado->fCidade->fNome, QStringLiteral("Campinas"));
                } else {
                    EXPECT_EQ(guardado->fCidade->fNome, QStringLiteral("Campinas da página"));
                    EXPECT_FALSE(sessao.temLista(cidades));
                }
            }
            // both clients refer to one city of the context
            EXPECT_EQ(static_cast<const TClienteSrv*>(sessao.getObjeto(clientes, 2))->fCidade,
                      static_cast<const TClienteSrv*>(sessao.getObjeto(clientes, 9))->fCidade);

            if (cidadesNaSessao) {
                auto* emprestada = static_cast<TCidadeSrv*>(sessao.getObjeto(cidades, 1));
                ASSERT_NE(emprestada, nullptr);
                const TSessao::TUso uso(&sessao);
                sessao.atualizar(emprestada, true);
                EXPECT_EQ(sessao.getObjeto(cidades, 1), nullptr);
                EXPECT_EQ(sessao.getLista(cidades).size(), 1);
                EXPECT_EQ(emprestada->fNome, QStringLiteral("Santos")) << "the holder still reads it while a use lives";
            }

            auto* terceiro = static_cast<TClienteSrv*>(sessao.getObjeto(clientes, 3));
            ASSERT_NE(terceiro, nullptr);
            terceiro->fId = 30;
            EXPECT_EQ(sessao.getObjeto(clientes, 3), nullptr);
            EXPECT_EQ(sessao.getObjeto(clientes, 30), terceiro);
            terceiro->fId = 3;
            EXPECT_EQ(sessao.getObjeto(clientes, 30), nullptr);
            EXPECT_EQ(sessao.getObjeto(clientes, 3), terceiro);
        }
        EXPECT_EQ(TCidadeSrv::vivas, antes) << "the context frees what it kept, the deleted city too";
    }
}

// A cached city a delete takes out is freed once no use of the context lives: when the last use
// ends, at once when none lives. Whoever took it meanwhile still reads it; afterwards the context's
// own client that referred to it refers to the context's copy of its values, and an object
// completed from the cache never held the cached city. Deletes keep nothing once no use lives.
TEST_F(ReferenciasServidor, CidadeExcluidaLiberadaQuandoNenhumUsoVive)
{
    executar(conexao.get(), QStringLiteral("insert into CLIENTE_SRV values (1, 1)"));
    conexao->commit();
    const TClasse* clientes = &TClienteSrv::classeEstatica();
    const TClasse* cidades = &TCidadeSrv::classeEstatica();
    const int semSessao = TCidadeSrv::vivas;
    {
        TSessao sessao;
        ASSERT_EQ(sessao.getLista(cidades).size(), 2);
        ASSERT_EQ(sessao.getLista(clientes).size(), 1);
        auto* santos = static_cast<TCidadeSrv*>(sessao.getObjeto(cidades, 1));
        ASSERT_NE(santos, nullptr);
        // a client saved with the cached city: the context's copy of it refers to that city
        TClienteSrv salvo;
        salvo.fId = 9;
        salvo.fCidade = santos;
        sessao.atualizar(&salvo, false);
        const auto* guardado = static_cast<const TClienteSrv*>(sessao.getObjeto(clientes, 9));
        ASSERT_NE(guardado, nullptr);
        ASSERT_EQ(guardado->fCidade, santos);
        // a client of the key alone completed from the cache (as a page's reference is shown)
        TClienteSrv completado;
        completado.fId = 9;
        sessao.atualizarAtributos(&completado);
        ASSERT_NE(completado.fCidade, nullptr);
        EXPECT_NE(completado.fCidade, santos) << "a cached city a delete may free";
        EXPECT_EQ(completado.fCidade->fNome, QStringLiteral("Santos"));
        const int antes = TCidadeSrv::vivas;

        {
            const TSessao::TUso uso(&sessao);
            {
                const TSessao::TUso outro(&sessao);
                sessao.atualizar(santos, true);
                EXPECT_EQ(sessao.getObjeto(cidades, 1), nullptr);
                EXPECT_EQ(sessao.getQuantidadeExcluidosGuardados(), 1);
            }
            EXPECT_EQ(sessao.getQuantidadeExcluidosGuardados(), 1) << "a use still lives";
            EXPECT_EQ(santos->fNome, QStringLiteral("Santos")) << "who took it still reads it";
            EXPECT_EQ(TCidadeSrv::vivas, antes);
        }
        EXPECT_EQ(sessao.getQuantidadeExcluidosGuardados(), 0);
        EXPECT_EQ(TCidadeSrv::vivas, antes - 1) << "freed with the last use; the context's copy was there";
        ASSERT_NE(guardado->fCidade, nullptr);
        EXPECT_EQ(guardado->fCidade->fId, 1);
        EXPECT_EQ(guardado->fCidade->fNome, QStringLiteral("Santos")) << "the context's client reads its copy";
        EXPECT_EQ(completado.fCidade->fNome, QStringLiteral("Santos"));

        // no use: freed at once, as is every city saved and deleted after it
        auto* campinas = sessao.getObjeto(cidades, 2);
        ASSERT_NE(campinas, nullptr);
        sessao.atualizar(campinas, true);
        EXPECT_EQ(sessao.getQuantidadeExcluidosGuardados(), 0);
        EXPECT_EQ(TCidadeSrv::vivas, antes - 2);
        for (int id = 10; id < 40; ++id) {
            TCidadeSrv nova;
            nova.fId = id;
            nova.fNome = QStringLiteral("Cidade %1").arg(id);
            sessao.atualizar(&nova, false);
            sessao.atualizar(&nova, true);
        }
        EXPECT_EQ(sessao.getQuantidadeExcluidosGuardados(), 0);
        EXPECT_EQ(TCidadeSrv::vivas, antes - 2) << "thirty deletes keep nothing";
        EXPECT_EQ(sessao.getLista(cidades).size(), 0);
    }
    EXPECT_EQ(TCidadeSrv::vivas, semSessao);

    // a use that outlives its context (a window freed after the contexts, at the program's end) does nothing
    auto sessao = std::make_unique<TSessao>();
    auto uso = std::make_unique<TSessao::TUso>(sessao.get());
    sessao.reset();
    uso.reset();
}

// A page loaded while an edit of one of its rows is open (a program refreshing the list, a new
// master): the row the edit came from and the city its copy refers to stay until the edit ends and
// then go; the saved values go into the row of the same key on the page shown, and that row refers
// only to cities the page owns (not the context's, which a delete may free).
TEST_F(ReferenciasServidor, PaginaRelidaDuranteAEdicaoFicaAteOFimDaEdicao)
{
    for (const char* sql : {"insert into CLIENTE_SRV values (1, 1)", "insert into CLIENTE_SRV values (2, 2)",
                            "insert into CLIENTE_SRV values (3, 1)"}) {
        executar(conexao.get(), QString::fromUtf8(sql));
    }
    conexao->commit();
    struct Caso {
        const char* nome;
        bool salvar;
        bool cidadeDaSessao;  // the edit takes the context's city 1, else keeps the row's city 2
        std::function<void(TControladorGrid<TObject>&)> recarga;
    };
    const auto relistar = [](TControladorGrid<TObject>& c) { c.listar(0); };
    const auto novoMestre = [](TControladorGrid<TObject>& c) {
        // what a list does when its master changes: its page goes, then it is listed again
        c.setMestre(nullptr);
        c.listar(0);
    };
    const auto paginaSemSubstituta = [](TControladorGrid<TObject>& c) { c.setMestre(nullptr); };
    const std::vector<Caso> casos = {
        {"salva com a cidade da linha", true, false, relistar},
        {"salva com a cidade da sessão", true, true, relistar},
        {"cancela", false, false, relistar},
        {"salva depois de um novo mestre", true, false, novoMestre},
        {"salva sem página nenhuma", true, false, paginaSemSubstituta},
    };
    const TClasse* cidades = &TCidadeSrv::classeEstatica();
    TSessao* sessao = TSessao::getInstanciaPrincipal();
    ASSERT_EQ(sessao->getLista(cidades).size(), 2);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        executar(conexao.get(), QStringLiteral("update CLIENTE_SRV set ID_CIDADE = 2 where ID = 2"));
        conexao->commit();
        const int semPagina = TCidadeSrv::vivas;
        std::vector<QString> registro;
        TControladorGrid<TObject> controlador(&TClienteSrv::classeEstatica());
        auto* janela = new TVisualizacaoCadastroGravadora(&registro);
        controlador.getControladorCadastro()->setVisualizacao(janela);
        controlador.listar(0);
        ASSERT_EQ(controlador.getObjeto()->count(), 3);
        TObject* original = (*controlador.getObjeto())[1];
        std::unique_ptr<TObject> copia(CopiasEdicao::criar(original));
        janela->usuario = [&](TControladorCadastro<TObject>& cadastro) {
            caso.recarga(controlador);
            auto* editado = static_cast<TClienteSrv*>(cadastro.getObjeto());
            ASSERT_NE(editado->fCidade, nullptr);
            EXPECT_EQ(editado->fCidade->fId, 2) << "the copy's city, of the page the edit came from";
            if (caso.cidadeDaSessao) {
                editado->fCidade = static_cast<TCidadeSrv*>(sessao->getObjeto(cidades, 1));
            }
            if (caso.salvar) {
                cadastro.alterar();
            }
        };
        auto* resposta = static_cast<TClienteSrv*>(controlador.visualizarCadastro(copia.get(), false, original));
        const int cidadeSalva = caso.cidadeDaSessao ? 1 : 2;
        conexao->commit();
        EXPECT_EQ(valor(conexao.get(), QStringLiteral("select ID_CIDADE from CLIENTE_SRV where ID = 2")).toInt(),
                  caso.salvar ? cidadeSalva : 2);
        if (!controlador.getObjeto()) {
            // no page holds the key: the answer is the caller's object, never the row of the page that went
            EXPECT_EQ(resposta, copia.get());
            copia.reset();
            controlador.listar(0);
        } else if (caso.salvar) {
            copia.reset();
            ASSERT_EQ(resposta, (*controlador.getObjeto())[1]) << "the row of the same key takes the values";
            ASSERT_NE(resposta->fCidade, nullptr);
            EXPECT_NE(resposta->fCidade, sessao->getObjeto(cidades, cidadeSalva));
            EXPECT_EQ(resposta->fCidade->fId, cidadeSalva);
        } else {
            copia.reset();
            EXPECT_EQ(resposta, nullptr);
        }
        ASSERT_EQ(controlador.getObjeto()->count(), 3);
        // every row still reads its city, also once the context's city 1 is deleted (and freed: no use lives)
        {
            TCidadeSrv removida;
            removida.fId = 1;
            sessao->atualizar(&removida, true);
        }
        EXPECT_EQ(sessao->getQuantidadeExcluidosGuardados(), 0);
        for (TObject* linha : *controlador.getObjeto()) {
            auto* cliente = static_cast<TClienteSrv*>(linha);
            ASSERT_NE(cliente->fCidade, nullptr);
            EXPECT_EQ(cliente->fCidade->fId, cliente->fId == 2 ? (caso.salvar ? cidadeSalva : 2) : 1);
        }
        // the next page load leaves one page: nothing of the page the edit came from is left over
        controlador.listar(0);
        EXPECT_EQ(TCidadeSrv::vivas, semPagina + 3 - 1);
        controlador.getControladorCadastro()->setVisualizacao(nullptr);
        delete janela;
        TSessao::liberarInstancias();
        sessao = TSessao::getInstanciaPrincipal();
        ASSERT_EQ(sessao->getLista(cidades).size(), 2);
    }
}

// The pages of a list are read through one unit of work of the list's own, with no transaction
// left open between page loads. Its attachment lost while the list waits for the user (killed
// from another attachment, every attachment ended as a server restart ends them) costs no page
// load: the next one reads through a new attachment at once. Only a load whose new attachment
// fails too is told to the user, with the sentence (the engine's text in the log), and lists
// nothing; the load after it attaches anew.
TEST_F(ControladorServidor, PaginasPorUmaConexaoDaListaRefeitaQuandoOAnexoSePerde)
{
    const QString servidor = configuracao->getServidor();
    TControladorGrid<TObject> controlador(&TPedidoSrv::classeEstatica());
    controlador.listar(1);
    ASSERT_EQ(controlador.getObjeto()->count(), 1000);
    TConexao* primeira = controlador.getConexaoListagem();
    controlador.mudarPagina(2);
    EXPECT_EQ(controlador.getConexaoListagem(), primeira);
    EXPECT_FALSE(primeira->getConexaoBanco()->isTransacaoAberta());

    enum class TPerda { AnexoDaLista, TodosOsAnexos };
    int pedidos = PEDIDOS;
    for (TPerda perda : {TPerda::AnexoDaLista, TPerda::TodosOsAnexos}) {
        SCOPED_TRACE(perda == TPerda::AnexoDaLista ? "anexo da lista derrubado" : "todos os anexos derrubados");
        // orders another user adds meanwhile: the new attachment counts them, as any new unit of work does
        executar(conexao.get(), QStringLiteral("execute block as declare i integer = %1; begin while (i <= %2) do "
                                               "begin insert into PEDIDO_SRV (ID, SITUACAO, CLIENTE) values (:i, 0, "
                                               "'outro'); i = i + 1; end end")
                                    .arg(pedidos + 1)
                                    .arg(pedidos + 100));
        conexao->commit();
        pedidos += 100;
        TConexao* antes = controlador.getConexaoListagem();
        if (perda == TPerda::AnexoDaLista) {
            AnexosServidor::derrubar(conexao.get(), antes->getConexaoBanco());
        } else {
            EXPECT_GE(AnexosServidor::derrubarOutros(conexao.get()), 1);
        }
        controlador.mudarPagina(1);
        EXPECT_EQ(controlador.getObjeto()->count(), 1000);
        EXPECT_EQ(controlador.getDadosListagem(), (TDadosListagem{2, pedidos, 1, 1000}));
        EXPECT_NE(controlador.getConexaoListagem(), antes);
        EXPECT_FALSE(controlador.getConexaoListagem()->getConexaoBanco()->isTransacaoAberta());
    }

    // lost, and the server out of reach for the new attachment: the load fails and lists nothing
    AnexosServidor::derrubar(conexao.get(), controlador.getConexaoListagem()->getConexaoBanco());
    configuracao->setServidor(QStringLiteral("127.0.0.1/1"));
    try {
        controlador.mudarPagina(2);
        ADD_FAILURE() << "the load should fail";
    } catch (const EExcecao& e) {
        EXPECT_EQ(e.mensagem(),
                  QStringLiteral("Falha ao criar a conexão com o banco de dados para a configuração \"%1\".")
                      .arg(configuracao->getNome()));
    }
    EXPECT_EQ(controlador.getObjeto()->count(), 0);
    EXPECT_EQ(controlador.getDadosListagem(), TDadosListagem{});
    const QString log = TLogTeste::ler(QStringLiteral("KestroConnect"));
    EXPECT_TRUE(log.contains(QStringLiteral("connection shutdown"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to complete network request"))) << log.toStdString();
    configuracao->setServidor(servidor);
    controlador.mudarPagina(2);
    EXPECT_EQ(controlador.getObjeto()->count(), pedidos - 1000);
    EXPECT_EQ(controlador.getDadosListagem(), (TDadosListagem{2, pedidos, 2, pedidos - 1000}));
}

// A page change takes the count of the load before it, and keeps doing so while the pages it
// reads agree with it. A page that holds fewer rows than that count gives it (another connection
// deleted rows) or more (another one added them) counts again, and a page the rows no longer
// reach shows the last one there is: never an empty page past the end. Each step is a click
// from the page the step before left.
TEST_F(ControladorServidor, PaginasCertasDepoisDeExclusoesEInclusoesDeOutraConexao)
{
    TControladorGrid<TObject> controlador(&TPedidoSrv::classeEstatica());
    struct Passo {
        const char* nome;
        const char* outraConexao;  // what another user commits before the click
        int pagina;                // asked for (0: the list opened, page 1 counted)
        qint64 total;              // the count the figures hold
        TDadosListagem dados;      // pages, (total), page shown, rows shown
        qint32 primeiro;           // the first order shown
    };
    const std::vector<Passo> passos = {
        {"lista aberta", nullptr, 0, 1600, {2, 0, 1, 1000}, 1},
        {"próxima depois de 1.500 incluídos: a última página cresceu",
         "execute block as declare i integer = 2001; begin while (i <= 3500) do begin insert into PEDIDO_SRV (ID, "
         "SITUACAO, CLIENTE) values (:i, 0, 'outro'); i = i + 1; end end",
         2, 3100, {4, 0, 2, 1000}, 1001},
        {"última depois de excluídos os acima de 2.500: a página 4 não existe mais",
         "delete from PEDIDO_SRV where ID > 2500", 4, 2100, {3, 0, 3, 100}, 2401},
        {"anterior depois de excluídos 1.001 a 1.300: a página 2 encurtou",
         "delete from PEDIDO_SRV where ID between 1001 and 1300", 2, 1800, {2, 0, 2, 800}, 1301},
        // (orders 1 and 2 have items and instalments: they stay)
        {"primeira depois de excluídos 3 a 100: a página cheia guarda a contagem",
         "delete from PEDIDO_SRV where ID between 3 and 100", 1, 1800, {2, 0, 1, 1000}, 1},
        {"próxima depois de excluídos os acima de 800: uma página só", "delete from PEDIDO_SRV where ID > 800", 2,
         702, {1, 0, 1, 702}, 1},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        if (passo.outraConexao) {
            executar(conexao.get(), QString::fromUtf8(passo.outraConexao));
            conexao->commit();
        }
        if (passo.pagina == 0) {
            controlador.listar(1);
        } else {
            controlador.mudarPagina(passo.pagina);
        }
        TDadosListagem esperado = passo.dados;
        esperado.quantidadeTotalRegistros = passo.total;
        EXPECT_EQ(controlador.getDadosListagem(), esperado)
            << controlador.getDadosListagem().quantidadePaginas << " páginas, "
            << controlador.getDadosListagem().quantidadeTotalRegistros << " registros, página "
            << controlador.getDadosListagem().ultimaPaginaListada << ", "
            << controlador.getDadosListagem().quantidadeRegistrosPaginaAtual << " nesta";
        ASSERT_EQ(controlador.getObjeto()->count(), passo.dados.quantidadeRegistrosPaginaAtual);
        EXPECT_EQ(static_cast<TPedidoSrv*>((*controlador.getObjeto())[0])->fId, passo.primeiro);
    }
    EXPECT_EQ(contar("PEDIDO_SRV"), 702);
}

// A page change of the same listing takes the row count of the load before it; whatever may have
// changed the number of rows since (a reload, a delete through the list, another condition, a
// failed load) counts them again, and so does a page that disagrees with the count (the last page
// grew). Rows another connection adds meanwhile show which one happened: a full page before the
// last cannot tell them, so its count stays.
TEST_F(ControladorServidor, ContagemDasPaginasSoRefeitaQuandoAsLinhasPodemTerMudado)
{
    TControladorGrid<TObject> controlador(&TPedidoSrv::classeEstatica());
    const QString servidor = configuracao->getServidor();
    int proximo = PEDIDOS + 1;
    auto inserirFora = [&](int quantidade) {
        executar(conexao.get(), QStringLiteral("execute block as declare i integer = %1; begin while (i < %2) do begin "
                                               "insert into PEDIDO_SRV (ID, SITUACAO, CLIENTE) values (:i, mod(:i, 4), "
                                               "'fora ' || :i); i = i + 1; end end")
                                    .arg(proximo)
                                    .arg(proximo + quantidade));
        conexao->commit();
        proximo += quantidade;
    };
    enum class TPasso { Listar, MudarPagina, ExcluirPelaLista, IncluirPelaJanela, Filtrar, PerderConexao };
    struct Caso {
        const char* nome;
        TPasso passo;
        int pagina;
        int inseridosAntes;  // by another connection, before the step
        bool recontada;      // else the count of the load before
    };
    const std::vector<Caso> casos = {
        {"primeira carga", TPasso::Listar, 2, 0, true},
        {"outra página", TPasso::MudarPagina, 1, 500, false},
        {"a mesma página de novo pela lista", TPasso::MudarPagina, 1, 0, false},
        {"a última página cresceu", TPasso::MudarPagina, 2, 100, true},
        {"recarga", TPasso::Listar, 2, 0, true},
        {"outra página depois da recarga", TPasso::MudarPagina, 1, 1000, false},
        {"outra página depois de excluir pela lista", TPasso::ExcluirPelaLista, 1, 0, true},
        {"outra página depois de incluir pela janela", TPasso::IncluirPelaJanela, 2, 0, true},
        // more than a page of orders of that situation, so that its first page is full
        {"outra página com outra condição", TPasso::Filtrar, 1, 1200, true},
        {"outra página com a condição mantida", TPasso::MudarPagina, 1, 100, false},
        {"outra página depois de uma carga que falhou", TPasso::PerderConexao, 1, 100, true},
        // every row at once counts nothing, and a page change after it counts again
        {"todas as linhas", TPasso::Listar, 0, 0, true},
        {"outra página depois de todas as linhas", TPasso::MudarPagina, 1, 100, true},
    };
    QString condicao = QStringLiteral("1 = 1");
    qint64 anterior = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.inseridosAntes > 0) {
            inserirFora(caso.inseridosAntes);
        }
        switch (caso.passo) {
        case TPasso::Listar:
            controlador.listar(caso.pagina);
            break;
        case TPasso::MudarPagina:
            controlador.mudarPagina(caso.pagina);
            break;
        case TPasso::ExcluirPelaLista: {
            TObject* excluido = (*controlador.getObjeto())[controlador.getObjeto()->count() - 1];
            ASSERT_GT(static_cast<TPedidoSrv*>(excluido)->fId, 2);
            controlador.excluir(excluido);
            controlador.mudarPagina(caso.pagina);
            break;
        }
        case TPasso::IncluirPelaJanela: {
            std::vector<QString> registro;
            auto* janela = new TVisualizacaoCadastroGravadora(&registro);
            janela->usuario = [&proximo](TControladorCadastro<TObject>& c) {
                auto* pedido = static_cast<TPedidoSrv*>(c.getObjeto());
                pedido->fId = proximo++;
                pedido->fCliente = QStringLiteral("janela");
                c.incluir();
            };
            controlador.getControladorCadastro()->setVisualizacao(janela);
            ASSERT_NE(controlador.visualizarCadastro(), nullptr);
            controlador.getControladorCadastro()->setVisualizacao(nullptr);
            controlador.mudarPagina(caso.pagina);
            break;
        }
        case TPasso::Filtrar:
            controlador.adicionarAtributoPadrao("situacao", TValorImplicito(QVariant(2)), true);
            condicao = QStringLiteral("SITUACAO = 2");
            controlador.mudarPagina(caso.pagina);
            break;
        case TPasso::PerderConexao:
            // lost, and no new attachment to be had either
            AnexosServidor::derrubar(conexao.get(), controlador.getConexaoListagem()->getConexaoBanco());
            configuracao->setServidor(QStringLiteral("127.0.0.1/1"));
            EXPECT_THROW(controlador.mudarPagina(caso.pagina), EExcecao);
            configuracao->setServidor(servidor);
            inserirFora(caso.inseridosAntes);
            controlador.mudarPagina(caso.pagina);
            break;
        }
        const qint64 linhas = contar("PEDIDO_SRV", condicao);
        if (caso.pagina == 0) {
            EXPECT_EQ(controlador.getObjeto()->count(), linhas);
            continue;
        }
        const TDadosListagem& d = controlador.getDadosListagem();
        const qint64 esperado = caso.recontada ? linhas : anterior;
        EXPECT_EQ(d.quantidadeTotalRegistros, esperado) << "rows now " << linhas;
        EXPECT_EQ(d.quantidadePaginas, int((esperado + 999) / 1000));
        EXPECT_EQ(d.ultimaPaginaListada, caso.pagina);
        std::cout << caso.nome << ": " << d.quantidadeTotalRegistros << " contadas, " << linhas << " na tabela, "
                  << d.quantidadePaginas << " páginas\n";
        anterior = d.quantidadeTotalRegistros;
    }
}

// The same condition text with other bound values (the context's company and period) is another
// condition: a page change counts its rows.
TEST_F(ControladorServidor, ContagemRefeitaQuandoMudamOsValoresDaCondicao)
{
    TSessao sessao(QStringLiteral("notas"));
    TControladorGrid<TObject> controlador(&TNotaSrv::classeEstatica());
    controlador.setSessao(&sessao);
    sessao.setIdEmpresaSelecionada(2);
    struct Caso {
        QDate fim;
        qint64 total;
    };
    // company 2 holds ids with id mod 3 = 1: 4 of January 1 to 10, 11 of January, 20 of the year
    const std::vector<Caso> casos = {{QDate(2026, 1, 10), 4}, {QDate(2026, 1, 31), 11}, {QDate(2026, 12, 31), 20}};
    sessao.setPeriodoInicial(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    for (const Caso& caso : casos) {
        sessao.setPeriodoFinal(QDateTime(caso.fim, QTime(23, 59, 59)));
        if (&caso == &casos.front()) {
            controlador.listar(1);
        } else {
            controlador.mudarPagina(1);
        }
        EXPECT_EQ(controlador.getDadosListagem().quantidadeTotalRegistros, caso.total) << caso.fim.toString().toStdString();
        EXPECT_EQ(controlador.getObjeto()->count(), caso.total);
    }
}

// The clients of a city as the detail list of that city: the master the listing's prototype refers
// to, else the master controller's current object, restricts the listing.
TEST_F(ReferenciasServidor, DetalheListaPeloMestreQueOPrototipoReferencia)
{
    for (const char* sql : {"insert into CLIENTE_SRV values (1, 1)", "insert into CLIENTE_SRV values (2, 2)",
                            "insert into CLIENTE_SRV values (3, 1)"}) {
        executar(conexao.get(), QString::fromUtf8(sql));
    }
    conexao->commit();
    auto clientesListados = [](const TControladorGrid<TObject>& controlador) {
        QList<qint32> r;
        for (TObject* o : *controlador.getObjeto()) {
            r << static_cast<TClienteSrv*>(o)->fId;
        }
        std::sort(r.begin(), r.end());
        return r;
    };
    TCidadeSrv santos;
    santos.fId = 1;
    TCidadeSrv campinas;
    campinas.fId = 2;
    TControladorCadastro<TObject> mestre(&TCidadeSrv::classeEstatica());
    TControladorGrid<TObject> clientes(&TClienteSrv::classeEstatica());
    clientes.setModoDetalhe(true);
    clientes.setClasseMestre(&TCidadeSrv::classeEstatica());
    TConexao unidade(configuracao);

    // no master object: nothing, never the whole table
    clientes.listar(nullptr, &unidade, 0);
    EXPECT_EQ(clientesListados(clientes), QList<qint32>{});

    TClienteSrv prototipo;
    prototipo.fCidade = &campinas;
    EXPECT_EQ(clientes.newCondicao(&prototipo)->getCondicao(false), QStringLiteral("'1' = '1' AND ID_CIDADE = :MESTRE1"));
    clientes.listar(&prototipo, &unidade, 0);
    EXPECT_EQ(clientesListados(clientes), QList<qint32>{2});
    clientes.listarDetalhe(&santos, &unidade);
    EXPECT_EQ(clientesListados(clientes), (QList<qint32>{1, 3}));

    mestre.setObjeto(&campinas);
    clientes.setMestre(&mestre);
    clientes.listar(nullptr, &unidade, 0);
    EXPECT_EQ(clientesListados(clientes), QList<qint32>{2});
    clientes.setMestre(nullptr);
    mestre.setObjeto(nullptr);

    // a detail whose table has no foreign key to its master's: none of its rows belongs to the
    // master, never the whole table (the cities as details of a client)
    TControladorGrid<TObject> cidades(&TCidadeSrv::classeEstatica());
    cidades.setModoDetalhe(true);
    cidades.setClasseMestre(&TClienteSrv::classeEstatica());
    TClienteSrv cliente;
    cliente.fId = 1;
    EXPECT_EQ(cidades.newCondicao(nullptr)->getCondicao(false), QStringLiteral("'1' = '0'"));
    cidades.listarDetalhe(&cliente, &unidade);
    EXPECT_EQ(cidades.getObjeto()->count(), 0);
}

TEST_F(ControladorServidor, RelatorioListaTudoDaClasseDeTempoDeExecucao)
{
    TControladorRelatorio<TObject> relatorio(&TItemPedidoSrv::classeEstatica());
    relatorio.listar();
    EXPECT_EQ(ids(relatorio.getObjeto()), (QList<qint32>{1, 2, 3, 4}));
    relatorio.listar();  // the first list's objects are freed before the second
    EXPECT_EQ(relatorio.getObjeto()->count(), 4);
}

}  // namespace
