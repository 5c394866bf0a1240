// The example program of the generic windows: the list of 1,500 orders of the example
// entities on a database of the Firebird server the tests use (KESTRO_FB_SERVIDOR,
// KESTRO_FB_SENHA, KESTRO_FB_PASTA). Not installed.
//
//   exemplo_visualizacoes                 opens the list window on a database made for this run
//                                         and dropped when the program ends
//   exemplo_visualizacoes --pasta DIR     the same on DIR/exemplo.fdb, made and filled the first
//                                         time and kept: changes survive closing the program
//   exemplo_visualizacoes --captura DIR   writes DIR/lista.png and DIR/cadastro.png and ends
//
// tests/desktop/exemplo/abrir.sh starts a Firebird server for it and opens it.
#include <iostream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "BancoTeste.h"
#include "EntidadesExemplo.h"
#include "ServicoPedidoExemplo.h"
#include "UAcessoDados.h"
#include "UAplicacao.h"
#include "UBancoDados.h"
#include "UCatalogo.h"
#include "UControladorGrid.h"
#include "UDialogos.h"
#include "UDialogosQt.h"
#include "UFbConexao.h"
#include "UPastaPrograma.h"
#include "URegistroDesktop.h"
#include "URegistroPersistencia.h"
#include "USessao.h"
#include "USql.h"
#include "UUnidades.h"
#include "UVisualizacaoCadastroObjeto.h"
#include "UVisualizacaoGridObjeto.h"
#include "UfrmAguardando.h"

namespace {

constexpr int PEDIDOS = 1500;

bool salvarImagem(QWidget* janela, const QString& arquivo)
{
    const bool salvo = janela->grab().save(arquivo, "PNG");
    std::cout << (salvo ? "gravado " : "falha ao gravar ") << arquivo.toStdString() << '\n';
    return salvo;
}

// The list window, then the registration window of its first order, each photographed.
void capturar(TVisualizacaoGridObjeto* lista, const QString& pasta, int& resultado)
{
    resultado = salvarImagem(lista, QDir(pasta).filePath(QStringLiteral("lista.png"))) ? 0 : 1;
    // the registration window is photographed once it has opened: its fields made, its details
    // listed and no wait window in front of it
    auto* vigia = new QTimer(qApp);
    QObject::connect(vigia, &QTimer::timeout, [vigia, pasta, &resultado] {
        auto* cadastro = qobject_cast<TVisualizacaoCadastroObjeto*>(QApplication::activeModalWidget());
        if (!cadastro || !cadastro->isCriadoCampos() || cadastro->isAbrindoTela() || frmAguardando) {
            return;
        }
        vigia->stop();
        vigia->deleteLater();
        if (!salvarImagem(cadastro, QDir(pasta).filePath(QStringLiteral("cadastro.png")))) {
            resultado = 1;
        }
        cadastro->close();
        QTimer::singleShot(0, qApp, &QApplication::quit);
    });
    vigia->start(20);
    // modal: returns once the registration window has been photographed and closed
    lista->btnAlterar->click();
}

std::unique_ptr<TFbConexao> novaConexao(const QString& caminho)
{
    auto conexao = std::make_unique<TFbConexao>();
    conexao->setServidor(BancoTeste::servidor());
    conexao->setBanco(caminho);
    conexao->setUsuario(QStringLiteral("SYSDBA"));
    conexao->setSenha(BancoTeste::senha());
    return conexao;
}

// The example's tables and orders in a new database.
void preencherBanco(TFbConexao* conexao)
{
    conexao->conectar();
    Exemplo::criarEsquema(conexao);
    Exemplo::preencher(conexao, PEDIDOS);
    conexao->desconectar();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestro Connect"));
    const QStringList argumentos = QApplication::arguments();
    const qsizetype indiceCaptura = argumentos.indexOf(QStringLiteral("--captura"));
    const QString pastaCaptura = indiceCaptura > 0 ? argumentos.value(indiceCaptura + 1) : QString();
    if (!BancoTeste::servidorDisponivel()) {
        std::cerr << "Servidor Firebird não informado (KESTRO_FB_SERVIDOR, KESTRO_FB_SENHA, KESTRO_FB_PASTA).\n";
        return 2;
    }
    const qsizetype indicePasta = argumentos.indexOf(QStringLiteral("--pasta"));
    const QString pastaBanco = indicePasta > 0 ? argumentos.value(indicePasta + 1) : QString();
    if (indicePasta > 0 && pastaBanco.isEmpty()) {
        std::cerr << "Informe a pasta do banco do exemplo depois de --pasta.\n";
        return 2;
    }
    Dialogos::instalar(std::make_shared<TServicoDialogosQt>());
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    TFornecedorCatalogoSql::instalar();
    Exemplo::registrarClasses();
    // the generic windows' icons and fallback windows come with the desktop unit
    registrarUnidadeDesktop();
    Unidades::inicializar();
    prepararClienteBanco();  // the database folder given may have accents
    // a database of this run only, or the one kept in the named folder
    std::unique_ptr<TBancoTemporario> temporario;
    QString caminho;
    if (pastaBanco.isEmpty()) {
        temporario = std::make_unique<TBancoTemporario>(TBancoTemporario::TLocal::Servidor);
        caminho = temporario->getCaminho();
        preencherBanco(temporario->novaConexao().get());
    } else {
        QDir().mkpath(pastaBanco);
        caminho = QFileInfo(QDir(pastaBanco).filePath(QStringLiteral("exemplo.fdb"))).absoluteFilePath();
        if (!QFileInfo::exists(caminho)) {
            auto conexao = novaConexao(caminho);
            conexao->criarBanco();
            conexao->desconectar();
            preencherBanco(conexao.get());
        }
        std::cout << "banco do exemplo: " << caminho.toStdString() << '\n';
    }
    auto configuracao = BancoDados::newConfiguracao(true, BancoTeste::servidor(), caminho, QStringLiteral("SYSDBA"),
                                                    BancoTeste::senha(), QStringLiteral("InterBase"), {});
    BancoDados::salvarConfiguracao(configuracao.get(), QStringLiteral("EXEMPLO"));
    BancoDados::setNomeConfiguracao(QStringLiteral("EXEMPLO"));

    int resultado = 0;
    {
        auto pedidos = Exemplo::novaListaPedidos();
        pedidos->visualizar();
        auto* lista = dynamic_cast<TVisualizacaoGridObjeto*>(pedidos->getVisualizacao());
        if (!pastaCaptura.isEmpty() && lista) {
            QDir().mkpath(pastaCaptura);
            // once the event loop runs: the list's pending layouts come first
            QTimer::singleShot(0, [&] { capturar(lista, pastaCaptura, resultado); });
        }
        resultado = app.exec() == 0 ? resultado : 1;
    }
    TSessao::liberarInstancias();
    TAcessoDadosEstatico::liberarInstancias();
    Unidades::finalizar();
    Catalogos::definirFornecedor(nullptr);
    BancoDados::finalizar();
    return resultado;
}
