#pragma once

#include <functional>
#include <map>

#include "UVisualizacao.h"

class QTableView;
class TmcBtn;
class TAtributo;
class TDados;

// The registration window of every annotated class that has no designed window of its own
// (or whose designed window class asks for generated fields with the class information
// Q_CLASSINFO("CriarCampos", "") beside its Q_OBJECT): on its first showing it builds
// the fields of the controller's class, then shows the controller's object in them,
// writes every change back through the registration controller, runs reference
// searches, conditional pages and the detail tabs (as lists or, in line mode, as fields),
// and saves ("Salvar": the master, then the line-mode details are validated, then the
// controller includes or changes) or cancels ("Cancelar", Esc, the close box: nothing
// is written). The window shows and forwards; the decisions stay in the controller.
// Main thread only.
class TVisualizacaoCadastroObjeto : public TVisualizacaoCadastro<TObject> {
    Q_OBJECT

public:
    explicit TVisualizacaoCadastroObjeto(QWidget* owner = nullptr);
    ~TVisualizacaoCadastroObjeto() override;

    // Makes this window the registration window of every class without one of its own
    // (the desktop unit does it at program start: URegistroDesktop.h).
    static void registrar();

    bool isCriadoCampos() const { return fCriadoCampos; }
    bool isAbrindoTela() const { return fAbrindoTela; }

    // The object a line-mode detail shows as fields: its list's main object; an empty
    // list gets a new one, tied to the master's object.
    TObject* getObjetoPrincipalDetalhe(TControladorGrid<TObject>* detalhe);
    // The list tab's grid of a list-mode detail ("View não encontrado." when missing).
    QTableView* getTableViewDetalhe(TControladorGrid<TObject>* detalhe);
    TObject* getObjetoSelecionadoDetalhe(TControladorGrid<TObject>* detalhe);

    TmcBtn* btnGravar = nullptr;
    TmcBtn* btnCancelar = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void FormShow();
    void btnGravarClick();
    void btnCancelarClick();
    // The fields of the controller's class; none left over when the build fails.
    void criarCampos(TControladorCadastro<TObject>* controlador);
    void configurarComponentes();
    void onClickPesquisa(QObject* sender);
    void onClickDetalhe(QObject* sender, bool incluir);
    void onClickExclusaoDetalhe(QObject* sender);
    void onClickListaDetalhe(QObject* sender);
    void onEditValueChanged(QObject* sender);
    void onEditValueChangedRadioGroupCondicional(QObject* sender);
    void OnClickCheckCondicional(QObject* sender);
    void onMouseWheelScrollBox(QObject* sender, int delta, bool& tratado);
    // The object shown again in the controls; what the controls announce then is not written back.
    void mostrarObjeto(TObject* objeto);
    void escreverValor(TControladorCadastro<TObject>* controlador, QObject* componente);
    void ValidarLancamento(TObject* objeto);
    void verificarAbasCondicionais();
    void habilitarBotoes();
    void posicionarBotoes();
    bool isVisualizacaoGenerica() const;
    TControladorGrid<TObject>* getDetalhe(const TClasse* classe) const;
    // The handler the control had before the window took its event over.
    void executarAnterior(QObject* controle, QObject* sender);

    std::map<const QObject*, std::function<void(QObject*)>> fMapaEventos;
    bool fCriadoCampos = false;
    bool fAbrindoTela = false;
};
