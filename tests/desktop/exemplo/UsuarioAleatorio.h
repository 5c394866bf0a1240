#pragma once

#include <functional>
#include <random>

#include <QElapsedTimer>
#include <QPointer>
#include <qnamespace.h>
#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;
class TDialogosNaTela;
class TModeloBancoExemplo;
class TVisualizacaoCadastroObjeto;
class TVisualizacaoGridObjeto;

// A user of the example's windows who does, at random, what a user does: keys, clicks,
// double clicks and typing in the list of orders, in the registration windows it opens
// (fields, combos and their lists, the payment's choice, the detail grid, the "..." search),
// in the customer search, and closes windows, also while a page loads; and text that is no
// date or number typed in a field followed at once by a button that opens a list, a search
// or a detail window (the field's message then comes while that window loads). Every message
// box is on the screen and answered through its window at random: a click on one of its
// buttons, Enter, Esc or its close box; a box that the input does not take away is a failure
// (it would wait forever), closed by code so that the run goes on. Each step is written to
// the log before it acts, so that a run is replayed by its seed. Whatever a window showed when
// its Salvar stored it, and every delete that a window finished, goes into the model of the
// database.
//
// Steps run from single-shot timers, each scheduling the next before it acts: an action
// that opens a modal window, or a page load that lets events through its wait window, meets
// the next steps inside it, as a user's input would.
class TUsuarioAleatorio {
public:
    struct TAmbiente {
        TDialogosNaTela* dialogos = nullptr;
        TModeloBancoExemplo* modelo = nullptr;
        const QStringList* erros = nullptr;
        // The list of orders when it is open (none after it was freed as an MDI child).
        std::function<TVisualizacaoGridObjeto*()> lista;
        // Opens the list of orders again, as a menu of the program would.
        std::function<void()> reabrirLista;
        // The longest the run may take: past it, a failure, and the run closes every window
        // (also from inside a modal loop, where the caller's own wait cannot return).
        qint64 limiteMs = 0;
    };

    TUsuarioAleatorio(quint32 semente, int passos, TAmbiente ambiente);

    void iniciar();
    // Every step done and every window but the list closed.
    bool terminou() const;
    const QStringList& getRegistro() const { return fRegistro; }
    // What the run noticed on the way: failures that reached the application's handler.
    const QStringList& getFalhas() const { return fFalhas; }
    int getSalvos() const { return fSalvos; }

private:
    void agendar();
    void passo();
    void fechando();
    void registrar(const QString& texto);
    int sortear(int quantidade);
    bool chance(int porcento) { return sortear(100) < porcento; }
    void verificarErros(int anteriores);

    void naLista(TVisualizacaoGridObjeto* lista, bool selecao);
    void noPopup(QWidget* popup);
    // Answers the box through its window; `fim`: with Esc, as the run's end does.
    void naCaixa(QMessageBox* caixa, bool fim = false);
    void noPedido(TVisualizacaoCadastroObjeto* janela);
    void noItem(TVisualizacaoCadastroObjeto* janela);
    void noCliente(TVisualizacaoCadastroObjeto* janela);

    void salvarPedido(TVisualizacaoCadastroObjeto* janela);
    void salvarCliente(TVisualizacaoCadastroObjeto* janela);
    void excluirDaLista(TVisualizacaoGridObjeto* lista, bool selecao);
    // Cancelar, Esc or the close box.
    void fecharCadastro(TVisualizacaoCadastroObjeto* janela);
    void fecharLista(TVisualizacaoGridObjeto* lista);
    void digitarEm(QWidget* janela, const QString& campo, const QStringList& textos);
    // What is no date or number typed in a field of the order, then at once (the field still
    // focused) a click on a button that opens a list, the search or a detail window.
    void invalidoEBotao(TVisualizacaoCadastroObjeto* janela);
    // Shows the tab of that caption.
    void abrirAba(QWidget* janela, const QString& nome, const QString& aba);
    void usarCombo(QWidget* janela, const QString& campo);
    // Clicks the radio button or the tab of that index.
    void escolherPagina(QWidget* janela, const QString& nome, int indice);
    void linhaAleatoria(TVisualizacaoGridObjeto* lista);
    void tecla(QWidget* janela, int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier);
    void digitar(QWidget* janela, const QString& texto);
    void clicar(QWidget* janela, const QString& nome);

    std::mt19937 fSorteio;
    QElapsedTimer fRelogio;
    int fPassos;
    int fPasso = 0;
    bool fFechado = false;
    int fSalvos = 0;
    TAmbiente fAmbiente;
    QStringList fRegistro;
    QStringList fFalhas;
    quint32 fSemente;
    // The box the last answers did not take away, and how many in a row.
    QPointer<QMessageBox> fCaixaSemResposta;
    int fSemResposta = 0;
};
