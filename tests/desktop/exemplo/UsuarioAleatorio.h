#pragma once

#include <functional>
#include <random>

#include <QPointer>
#include <qnamespace.h>
#include <QString>
#include <QStringList>

class QWidget;
class TDialogosTeste;
class TModeloBancoExemplo;
class TVisualizacaoCadastroObjeto;
class TVisualizacaoGridObjeto;

// A user of the example's windows who does, at random, what a user does: keys, clicks,
// double clicks and typing in the list of orders, in the registration windows it opens
// (fields, combos and their lists, the payment's choice, the detail grid, the "..." search),
// in the customer search, and closes windows, also while a page loads. Every question is
// answered yes or no at random. Each step is written to the log before it acts, so that a
// run is replayed by its seed. Whatever a window showed when its Salvar stored it, and every
// delete that a window finished, goes into the model of the database.
//
// Steps run from single-shot timers, each scheduling the next before it acts: an action
// that opens a modal window, or a page load that lets events through its wait window, meets
// the next steps inside it, as a user's input would.
class TUsuarioAleatorio {
public:
    struct TAmbiente {
        TDialogosTeste* dialogos = nullptr;
        TModeloBancoExemplo* modelo = nullptr;
        const QStringList* erros = nullptr;
        // The list of orders when it is open (none after it was freed as an MDI child).
        std::function<TVisualizacaoGridObjeto*()> lista;
        // Opens the list of orders again, as a menu of the program would.
        std::function<void()> reabrirLista;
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
    void usarCombo(QWidget* janela, const QString& campo);
    // Clicks the radio button or the tab of that index.
    void escolherPagina(QWidget* janela, const QString& nome, int indice);
    void linhaAleatoria(TVisualizacaoGridObjeto* lista);
    void tecla(QWidget* janela, int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier);
    void digitar(QWidget* janela, const QString& texto);
    void clicar(QWidget* janela, const QString& nome);

    std::mt19937 fSorteio;
    int fPassos;
    int fPasso = 0;
    bool fFechado = false;
    int fSalvos = 0;
    TAmbiente fAmbiente;
    QStringList fRegistro;
    QStringList fFalhas;
    quint32 fSemente;
};
