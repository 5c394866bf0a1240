#pragma once

#include <functional>
#include <memory>

#include <QString>

// The one dialog service of the system: message boxes and confirmations. The
// framework and the program ask through it; the widget implementation is
// installed by the program (controls/), and tests install one that answers.
namespace Dialogos {

// Simples: a plain message, without an icon, under the application's title.
enum class TTipoMensagem { Informacao, Aviso, Erro, Pergunta, Simples };
enum class TResposta { Ok, Sim, Nao, Cancelar };

struct TPedido {
    TTipoMensagem tipo = TTipoMensagem::Informacao;
    QString texto;
    QString titulo;          // empty: the application's title
    bool confirmacao = false;  // Yes/No; No is the default answer
};

// What shows a dialog. Called on the main thread: the functions below hand a
// request made on a task (pool thread) to the main thread and wait for it.
class IServicoDialogos {
public:
    virtual ~IServicoDialogos() = default;
    virtual TResposta exibir(const TPedido& pedido) = 0;
    // Open-file dialog starting at `diretorioInicial` (empty: the dialog's own
    // choice): true with the chosen file in `caminho` when the user confirmed.
    virtual bool selecionarArquivo(QString& caminho, const QString& diretorioInicial);
    // Folder dialog starting at `diretorioInicial`: the system's file dialog in
    // folder mode, or, with `janelaReduzida`, the small folder tree of the program.
    virtual bool selecionarDiretorio(QString& diretorio, const QString& diretorioInicial, bool janelaReduzida);
};

// Installs the service; nullptr restores the one that shows nothing and answers No.
void instalar(std::shared_ptr<IServicoDialogos> servico);
std::shared_ptr<IServicoDialogos> servico();

// Shows the request through the installed service on the main thread, from any thread.
TResposta exibir(const TPedido& pedido);

// The file and folder dialogs of the installed service, on the main thread, from any thread.
bool selecionarArquivo(QString& caminho, const QString& diretorioInicial);
bool selecionarDiretorio(QString& diretorio, const QString& diretorioInicial, bool janelaReduzida);

// The application's title used when a dialog has none.
QString tituloAplicacao();

// A plain message (no icon) under the application's title.
void mensagem(const QString& texto);
void informacao(const QString& texto, const QString& titulo = {});
void aviso(const QString& texto, const QString& titulo = {});
void erro(const QString& texto, const QString& titulo = {});
// Yes/No with the question icon and No as the default: true for Yes.
bool confirmar(const QString& texto, const QString& titulo = {});

}  // namespace Dialogos
