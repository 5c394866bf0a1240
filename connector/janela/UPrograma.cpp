#include "janela/UPrograma.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>

#include "UAplicacao.h"
#include "UArquivos.h"
#include "UCertificados.h"
#include "UDialogos.h"
#include "UDialogosQt.h"
#include "janela/UErroAplicacao.h"
#include "UInstanciaUnica.h"
#include "UMemoria.h"
#include "mcBarraStatus.h"
#include "janela/UfrmMainForm.h"
#include "manifesto/UfrmSelecaoCertificado.h"

namespace Programa {

QString TITULO()
{
    return QStringLiteral("Kestro Connect");
}

bool verificarInstancia(const TInstanciaUnica& instancia)
{
    if (instancia.isPrimeira()) {
        return true;
    }
    const QString mensagem = QStringLiteral(
        "Já há outra instância do Kestro Connect aberta, verifique no Gerenciador de Tarefas e tente novamente.");
    const QString titulo = QStringLiteral("Outro processo já executando!");
    QApplication::beep();
    // also on the standard error, for whoever started the program from a terminal
    std::fprintf(stderr, "%s %s\n", qUtf8Printable(titulo), qUtf8Printable(mensagem));
    std::fflush(stderr);
    Dialogos::aviso(mensagem, titulo);
    return false;
}

int executar(int argc, char** argv)
{
    Memoria::manterFolgaDoHeap();
    TAplicacaoKestro app(argc, argv);
    QApplication::setApplicationName(TITULO());
    // the window hides itself in the tray: only the confirmed close ends the program
    QApplication::setQuitOnLastWindowClosed(false);
    Aplicacao::inicializacao();
    ErroAplicacao::instalar();
    Dialogos::instalar(std::make_shared<TServicoDialogosQt>());
    Certificados::setSeletor(std::make_shared<TSeletorCertificadoJanela>());

    const TInstanciaUnica instancia;
    if (!verificarInstancia(instancia)) {
        return 0;
    }
    int codigo = 0;
    bool tarefasEncerradas = true;
    {
        TFrmMainForm janela;
        FormPrincipal::definir(&janela);
        janela.show();
        codigo = QApplication::exec();
        tarefasEncerradas = janela.controlador().encerrar();
        if (!tarefasEncerradas) {
            // a task that did not stop in time still uses the window's state:
            // end here, before that state is freed under it
            Arquivos::finalizarEscrita();
            std::fflush(nullptr);
            std::_Exit(codigo);
        }
        FormPrincipal::definir(nullptr);
    }
    Certificados::setSeletor(nullptr);
    Dialogos::instalar(nullptr);
    Aplicacao::finalizacao();
    Arquivos::finalizarEscrita();
    return codigo;
}

}  // namespace Programa
