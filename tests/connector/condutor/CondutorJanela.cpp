// Loaded into the built program (LD_PRELOAD) by the end-to-end tests, so that
// they can press its buttons and read its lists as a user would, without a
// display server and without anything in the program made for tests.
//
// The test writes one command into the file named by KESTRO_CONDUTOR; it is
// carried out on the program's main thread and the answer is written into the
// same name followed by ".resposta":
//   clicar <objectName>      clicks the button or check box (answered
//                            at once; the click may open a box) -> "ok"
//   linhas <objectName>      rows of the list view's model    -> the number
//   habilitado <objectName>  whether the widget is enabled    -> "1" / "0"
//   marcado <objectName>     whether the check box is checked -> "1" / "0"
//   texto <objectName>       the label's or the field's text  -> the text
//   mensagem                 the text of the message box on top -> the text
//   fechar                   closes the message box on top    -> "ok"
//   responder <texto>        presses the button of that text in the
//                            message box on top               -> "ok"
//   fecharjanela <objectName> closes the window, as its title bar's close
//                            button does (answered at once; the window may
//                            ask first)                        -> "ok"
// An unknown command or widget answers "erro".
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* procurar(const QString& nome)
{
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        if (janela->objectName() == nome) {
            return janela;
        }
        if (auto* achado = janela->findChild<QWidget*>(nome)) {
            return achado;
        }
    }
    return nullptr;
}

std::string executar(const std::string& comando)
{
    std::istringstream entrada(comando);
    std::string verbo;
    std::string nome;
    entrada >> verbo >> nome;
    if (verbo == "fechar") {
        QWidget* caixa = QApplication::activeModalWidget();
        if (caixa == nullptr) {
            return "erro";
        }
        caixa->close();
        return "ok";
    }
    if (verbo == "mensagem") {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return caixa != nullptr ? caixa->text().toStdString() : "erro";
    }
    if (verbo == "responder") {
        QWidget* caixa = QApplication::activeModalWidget();
        if (caixa == nullptr) {
            return "erro";
        }
        for (QAbstractButton* botao : caixa->findChildren<QAbstractButton*>()) {
            if (botao->text() == QString::fromStdString(nome)) {
                botao->click();
                return "ok";
            }
        }
        return "erro";
    }
    QWidget* alvo = procurar(QString::fromStdString(nome));
    if (alvo == nullptr) {
        return "erro";
    }
    if (verbo == "clicar") {
        auto* botao = qobject_cast<QAbstractButton*>(alvo);
        if (botao == nullptr) {
            return "erro";
        }
        // the click may open a message box, in an event loop of its own: the answer goes before that
        QTimer::singleShot(0, botao, [botao] { botao->click(); });
        return "ok";
    }
    if (verbo == "fecharjanela") {
        // the window may ask the user first, in an event loop of its own: the
        // answer goes before that
        QTimer::singleShot(0, alvo, [alvo] { alvo->close(); });
        return "ok";
    }
    if (verbo == "linhas") {
        auto* lista = qobject_cast<QAbstractItemView*>(alvo);
        return lista != nullptr && lista->model() != nullptr ? std::to_string(lista->model()->rowCount()) : "erro";
    }
    if (verbo == "habilitado") {
        return alvo->isEnabled() ? "1" : "0";
    }
    if (verbo == "marcado") {
        auto* caixa = qobject_cast<QAbstractButton*>(alvo);
        return caixa == nullptr ? "erro" : (caixa->isChecked() ? "1" : "0");
    }
    if (verbo == "texto") {
        if (auto* rotulo = qobject_cast<QLabel*>(alvo)) {
            return rotulo->text().toStdString();
        }
        if (auto* campo = qobject_cast<QLineEdit*>(alvo)) {
            return campo->text().toStdString();
        }
        return "erro";
    }
    return "erro";
}

void responder(const std::string& arquivo, const std::string& texto)
{
    const std::string temporario = arquivo + ".resposta.tmp";
    {
        std::ofstream saida(temporario, std::ios::trunc);
        saida << texto;
    }
    std::rename(temporario.c_str(), (arquivo + ".resposta").c_str());
}

void vigiar(std::string arquivo)
{
    for (;;) {
        // the pace at which the command file is looked for: the test waits for the answer, not for this
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream entrada(arquivo);
        if (!entrada || QCoreApplication::instance() == nullptr) {
            continue;
        }
        std::string comando;
        std::getline(entrada, comando);
        entrada.close();
        std::remove(arquivo.c_str());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [arquivo, comando] { responder(arquivo, executar(comando)); },
            Qt::QueuedConnection);
    }
}

__attribute__((constructor)) void iniciarCondutor()
{
    const char* arquivo = std::getenv("KESTRO_CONDUTOR");
    if (arquivo == nullptr || *arquivo == '\0') {
        return;
    }
    std::thread(vigiar, std::string(arquivo)).detach();
}

}  // namespace
