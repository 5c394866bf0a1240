#include "janela/UPrograma.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include "UAplicacao.h"
#include "UArquivos.h"
#include "UCertificados.h"
#include "UDialogos.h"
#include "UDialogosQt.h"
#include "UEncerramento.h"
#include "janela/UErroAplicacao.h"
#include "UInstanciaUnica.h"
#include "UMemoria.h"
#include "URegistroDesktop.h"
#include "UUnidades.h"
#include "UWindowsApi.h"
#include "URegistroConnector.h"
#include "URegistroObjectModel.h"
#include "URegistroPersistencia.h"
#include "mcBarraStatus.h"
#include "janela/USinaisEncerramento.h"
#include "janela/UfrmMainForm.h"
#include "manifesto/UfrmSelecaoCertificado.h"

namespace Programa {

namespace {

// How long the close waits in all for the cycle, the tasks and the transfers. A transfer
// ends within about a second of the close (libcurl reports its progress at least once a
// second, also while it connects or waits for a silent peer), so the limit only bounds
// work stuck elsewhere (a disk that does not answer); it stays well under the 90 s a
// service manager gives a stopping program before it kills it.
constexpr int LIMITE_ENCERRAMENTO_MS = 30000;

// A signal to end: the send cycle and the manifest run stop at their next step (a
// service request or an upload in progress is cut short), and every event loop,
// nested ones too, ends; the close then goes on as after the user's confirmation.
void encerrarPorSinal(TControladorJanela& controlador, int sinal)
{
    ErroAplicacao::registrar(
        QStringLiteral("Sinal %1 recebido: encerrando o Kestro Connect.").arg(TSinaisEncerramento::nome(sinal)));
    Encerramento::solicitar();
    controlador.interromper();
    // Qt closes every visible window before it leaves the event loops, and the main
    // window would ask the user whether to end the program: the windows go first
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        janela->hide();
    }
    QCoreApplication::exit(0);
}

}  // namespace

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

void registrarUnidades()
{
    registrarUnidadeObjectModel();
    WindowsApi::registrarUnidade();
    registrarUnidadeConnector();
    registrarUnidadePersistencia();
    registrarUnidadeDesktop();
}

int executar(int argc, char** argv)
{
    Memoria::manterFolgaDoHeap();
    TAplicacaoKestro app(argc, argv);
    QApplication::setApplicationName(TITULO());
    // the window hides itself in the tray: only the confirmed close ends the program
    QApplication::setQuitOnLastWindowClosed(false);
    Aplicacao::inicializacao();
    // the classes reached only by name, before anything looks one up
    registrarClassesObjectModel();
    registrarClassesPersistencia();
    registrarClassesConnector();
    registrarUnidades();
    Unidades::inicializar();
    prepararClienteBanco();  // before any task reaches a database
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
        const TSinaisEncerramento sinais(
            [&janela](int sinal) { encerrarPorSinal(janela.controlador(), sinal); });
        // every transfer is cut short and every event loop ends, a nested one waiting
        // for a service request too
        QObject::connect(&janela, &TFrmMainForm::encerrada, &janela, [] {
            Encerramento::solicitar();
            QCoreApplication::exit(0);
        });
        janela.show();
        codigo = QApplication::exec();
        // However the loop ended (an installer started ends it too), nothing may still
        // run when the window, the static objects and OpenSSL go: the cycle and the
        // manifest run, then every task of the pool (the transfer of a service request
        // the main thread waited for among them), every transfer and the pool's threads.
        Encerramento::solicitar();
        const QDeadlineTimer prazo(LIMITE_ENCERRAMENTO_MS);
        const auto restante = [&prazo] { return static_cast<int>(qMax<qint64>(0, prazo.remainingTime())); };
        tarefasEncerradas = janela.controlador().encerrar(restante()) && Encerramento::concluir(restante());
        if (!tarefasEncerradas) {
            // a task or a transfer that did not stop in time still uses the window's
            // state and OpenSSL: end here, before they are freed under it
            ErroAplicacao::registrar(
                QStringLiteral("Kestro Connect encerrado sem aguardar as tarefas, que não pararam a tempo."));
            Arquivos::finalizarEscrita();
            std::fflush(nullptr);
            std::_Exit(codigo);
        }
        ErroAplicacao::registrar(QStringLiteral("Kestro Connect encerrado em ordem."));
        FormPrincipal::definir(nullptr);
    }
    Certificados::setSeletor(nullptr);
    Dialogos::instalar(nullptr);
    Aplicacao::finalizacao();
    Unidades::finalizar();  // the log queue is written out here
    return codigo;
}

}  // namespace Programa
