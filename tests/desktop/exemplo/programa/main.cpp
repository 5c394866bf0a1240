// The example program of the generic windows: the list of 1,500 orders of the example
// entities on a database of its own on the Firebird server the tests use
// (KESTRO_FB_SERVIDOR, KESTRO_FB_SENHA, KESTRO_FB_PASTA). Not installed.
//
//   exemplo_visualizacoes                 opens the list window
//   exemplo_visualizacoes --captura DIR   writes DIR/lista.png and DIR/cadastro.png and ends
#include <iostream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "BancoTeste.h"
#include "EntidadesExemplo.h"
#include "UAcessoDados.h"
#include "UAplicacao.h"
#include "UBancoDados.h"
#include "UCatalogo.h"
#include "UControladorGrid.h"
#include "UDialogos.h"
#include "UDialogosQt.h"
#include "UFbConexao.h"
#include "UPastaPrograma.h"
#include "USessao.h"
#include "USql.h"
#include "UVisualizacaoCadastroObjeto.h"
#include "UVisualizacaoGridObjeto.h"
#include "UVisualizacaoRelatorioObjeto.h"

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
    QTimer::singleShot(800, [pasta, &resultado] {
        for (QWidget* janela : QApplication::topLevelWidgets()) {
            if (janela->isVisible() && janela->isModal()) {
                if (!salvarImagem(janela, QDir(pasta).filePath(QStringLiteral("cadastro.png")))) {
                    resultado = 1;
                }
                janela->close();
            }
        }
        QTimer::singleShot(0, qApp, &QApplication::quit);
    });
    // modal: returns once the registration window has been photographed and closed
    lista->btnAlterar->click();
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
    Dialogos::instalar(std::make_shared<TServicoDialogosQt>());
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path(), QStringLiteral("KestroConnect"));
    TFornecedorCatalogoSql::instalar();
    TBancoTemporario banco(TBancoTemporario::TLocal::Servidor);
    {
        auto conexao = banco.novaConexao();
        conexao->conectar();
        Exemplo::criarEsquema(conexao.get());
        Exemplo::preencher(conexao.get(), PEDIDOS);
    }
    auto configuracao = BancoDados::newConfiguracao(true, banco.getServidor(), banco.getCaminho(),
                                                    QStringLiteral("SYSDBA"), banco.getSenha(),
                                                    QStringLiteral("InterBase"), {});
    BancoDados::salvarConfiguracao(configuracao.get(), QStringLiteral("EXEMPLO"));
    BancoDados::setNomeConfiguracao(QStringLiteral("EXEMPLO"));

    TVisualizacaoGridObjeto::registrar();
    TVisualizacaoRelatorioObjeto::registrar();
    TVisualizacaoCadastroObjeto::registrar();
    int resultado = 0;
    {
        auto pedidos = Exemplo::novaListaPedidos();
        pedidos->visualizar();
        auto* lista = dynamic_cast<TVisualizacaoGridObjeto*>(pedidos->getVisualizacao());
        if (!pastaCaptura.isEmpty() && lista) {
            QDir().mkpath(pastaCaptura);
            QTimer::singleShot(500, [&] { capturar(lista, pastaCaptura, resultado); });
        }
        resultado = app.exec() == 0 ? resultado : 1;
    }
    TSessao::liberarInstancias();
    TAcessoDadosEstatico::liberarInstancias();
    Catalogos::definirFornecedor(nullptr);
    BancoDados::finalizar();
    return resultado;
}
