#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QString>

#include "UVisualizacao.h"

class QLabel;
class QTableView;
class QToolBar;
class QToolButton;
class TmcBtn;
class TmcEdit;
namespace Grids {
class TModeloGrade;
}

// The list window of every annotated class that has no list window of its own: a
// toolbar (Incluir [F2], Alterar [F3], Excluir [F4], Visualizar, Fechar [Esc]), a
// search box that narrows the loaded page as the user types, the read-only grid of
// the class's display attributes and a page bar shown only for more than one page.
// The list controller loads the pages and opens the registration window of one
// object; in selection mode the window lets the user choose one object. The window
// shows and forwards; the decisions stay in the controller. Main thread only.
class TVisualizacaoGridObjeto : public TVisualizacaoGrid<TObject> {
    Q_OBJECT

public:
    // The wait after the last change of the search text before the page is filtered.
    static constexpr int ATRASO_BUSCA_MS = 600;

    explicit TVisualizacaoGridObjeto(QWidget* owner = nullptr);
    ~TVisualizacaoGridObjeto() override;

    // Makes this window the list window of every class without one of its own.
    static void registrar();

    // In selection mode, nothing once the window was closed without a choice;
    // otherwise the object of the focused row (none on an empty grid).
    TObject* getObjetoSelecionado() const override;

    // Page `pagina` through the controller, refiltered with the current search text.
    void listar(int pagina);
    // Another page of the listing shown (the page buttons): its row count serves while nothing
    // the list did could change it.
    void mudarPagina(int pagina);
    // The grid shows the objects of the loaded page that match the search text.
    // `listando`: called by a page load, which filters even an unchanged text.
    void filtrar(bool listando);
    // The loaded page narrowed to the objects matching the text (accents and case
    // ignored); the whole page for an empty text. The database is never asked.
    QList<TObject*> getListaPesquisa(const QString& textoPesquisa);
    void atualizarDadosPaginacao();
    void habilitarBotoes();
    bool isCriadoGrid() const { return fCriadoGrid; }

    int getAtrasoBusca() const { return fAtrasoBusca; }
    void setAtrasoBusca(int milissegundos) { fAtrasoBusca = milissegundos; }
    Grids::TModeloGrade* getModelo() const { return gridVisualizacaoTableView; }

    QToolBar* dxBarManager1Bar1 = nullptr;
    QToolBar* dxBarManager1Bar2 = nullptr;
    QToolButton* btnIncluir = nullptr;
    QToolButton* btnAlterar = nullptr;
    QToolButton* btnExcluir = nullptr;
    QToolButton* btnVisualizar = nullptr;
    QToolButton* btnFechar = nullptr;
    QWidget* Panel1 = nullptr;
    TmcEdit* edtBusca = nullptr;
    QTableView* gridVisualizacao = nullptr;
    QWidget* pnlPaginacao = nullptr;
    QLabel* lblDadosPaginas = nullptr;
    TmcBtn* btnPrimeiraPagina = nullptr;
    TmcBtn* btnPaginaAnterior = nullptr;
    TmcBtn* btnProximaPagina = nullptr;
    TmcBtn* btnUltimaPagina = nullptr;

protected:
    // The form sees the keys first (F2, F3, F4, Esc) wherever the focus is.
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    // Closed to be freed: the grid lets go of the controller's page first, which the controller
    // goes on to replace or free while this window waits for its deletion.
    void soltarAoLiberar() override;

private:
    void FormShow();
    void listar(int pagina, bool mesmaListagem);
    bool FormKeyDown(int tecla);
    void btnIncluirClick();
    void btnAlterarClick();
    void btnExcluirClick();
    void btnVisualizarClick();
    void btnFecharClick();
    void edtBuscaPropertiesChange();
    void gridVisualizacaoTableViewCellDblClick();
    void gridVisualizacaoTableViewKeyDown();
    // The grid shows `lista`; the focus goes to `focado` when shown, else stays near its row.
    void preencherGrade(const QList<TObject*>& lista, TObject* focado = nullptr);
    TObject* getObjetoFocado() const;
    // An edit copy of the focused object for the registration window (none while Alterar is
    // off); `selecionado` is the listed object it was made from.
    std::unique_ptr<TObject> getCopiaSelecionado(TObject*& selecionado) const;
    int getLinhaFocada() const;
    // A handler of the user's input, dropped while the window works; no failure of a handler
    // crosses the event loop: it goes to the application's handler.
    void executar(const std::function<void()>& acao);
    void executarSempre(const std::function<void()>& acao);
    void criarComponentes();

    QString textoPesquisaAnterior;
    bool fCriadoGrid = false;
    // A page is loading: the old page is gone and input is dropped.
    bool fListando = false;
    QList<TObject*> listaPesquisa;
    int fAtrasoBusca = ATRASO_BUSCA_MS;
    Grids::TModeloGrade* gridVisualizacaoTableView = nullptr;
};
