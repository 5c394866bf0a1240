/*
 * Shows the manifest configuration on two stacked pages, a grid of rows and an edit form, and
 * hands what the user does to the TPaginaConfiguracaoManifesto it was given, which keeps the state
 * and the values. Clicks and edits travel through the connections made in conectar to the page's
 * methods; the way back is atualizarPaginaManifesto, which copies the page's state into the
 * widgets. While that copy runs fMostrando is true, so the change signals it sets off are not sent
 * back as if the user had made them. The widgets must be built before they are connected, and
 * connected before the first showing.
 */
#include "manifesto/UfrmManifesto.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "UDataSet.h"
#include "janela/UDisposicaoCampos.h"
#include "UHelpers.h"
#include "mcBtn.h"
#include "mcDateEdit.h"
#include "mcEdit.h"
#include "mcRadioGroup.h"
#include "mcRoda.h"
#include "mcRotulo.h"
#include "mcSpinEdit.h"

namespace {

// No failure of a handler crosses the event loop: it goes to the application's handler.
template <typename F>
void tratado(F&& acao)
{
    try {
        acao();
    } catch (...) {
        // The exception has to be picked up inside the catch block, where it is still the current
        // one; after it, current_exception would give null.
        TObjectHelper::tratarErro(std::current_exception());
    }
}

// Gives back the same pointer with its own type, so a widget can be created, named and stored in
// one expression.
template <typename T>
T* nomeado(T* widget, const char* nome)
{
    widget->setObjectName(QString::fromLatin1(nome));
    return widget;
}

}  // namespace

// The page is held by reference and used again in the destructor, so it must outlive the form.
TfrmConfiguracaoManifesto::TfrmConfiguracaoManifesto(TPaginaConfiguracaoManifesto& pagina, QWidget* pai)
    : QWidget(pai), fPagina(pagina)
{
    setObjectName(QStringLiteral("tabManifesto"));
    montar();
    conectar();
    // The page learns of the form only now, when its widgets exist and are connected, so a call
    // back from it finds a complete form.
    fPagina.setPagina(this);
    atualizarPaginaManifesto();
}

TfrmConfiguracaoManifesto::~TfrmConfiguracaoManifesto()
{
    // Takes the form back from the page, which would otherwise keep a pointer to a destroyed
    // widget.
    fPagina.setPagina(nullptr);
}

// Builds the widgets without filling in values from the page. Those created without a parent get
// one when their layout or the stack takes them in, and are then freed with the form.
void TfrmConfiguracaoManifesto::montar()
{
    auto* layout = new QVBoxLayout(this);
    pgcManifesto = nomeado(new QStackedWidget(this), "pgcManifesto");
    layout->addWidget(pgcManifesto);

    // the grid page
    tabGridManifesto = nomeado(new QWidget, "tabGridManifesto");
    auto* lGrid = new QVBoxLayout(tabGridManifesto);
    auto* botoes = new QHBoxLayout;
    btnIncluirConfiguracaoManifesto = nomeado(new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), QString()),
                                              "btnIncluirConfiguracaoManifesto");
    btnIncluirConfiguracaoManifesto->setToolTip(QStringLiteral("Incluir"));
    btnAlterarConfiguracaoManifesto =
        nomeado(new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QString()),
                "btnAlterarConfiguracaoManifesto");
    btnAlterarConfiguracaoManifesto->setToolTip(QStringLiteral("Alterar"));
    btnExcluirConfiguracaoManifesto = nomeado(new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QString()),
                                              "btnExcluirConfiguracaoManifesto");
    btnExcluirConfiguracaoManifesto->setToolTip(QStringLiteral("Excluir"));
    for (QPushButton* b :
         {btnIncluirConfiguracaoManifesto, btnAlterarConfiguracaoManifesto, btnExcluirConfiguracaoManifesto}) {
        botoes->addWidget(b);
    }
    botoes->addStretch();
    lGrid->addLayout(botoes);
    gridManifesto = nomeado(new QTableView, "gridManifesto");
    // The model works on the page's own query, not on a copy, so the grid's row numbers can be
    // compared with registroAtual and passed to selecionarLinha.
    fModelo =
        new TDataSetModel(&fPagina.getQuery(),
                          {{QString::fromLatin1(ConfiguracaoManifesto::INSCRICAO), QStringLiteral("Inscrição")},
                           {QString::fromLatin1(ConfiguracaoManifesto::UF), QStringLiteral("UF")},
                           {QString::fromLatin1(ConfiguracaoManifesto::DATA_INICIAL), QStringLiteral("Data Inicial")},
                           {QString::fromLatin1(ConfiguracaoManifesto::BLOQUEIO_CERTIFICADO),
                            QStringLiteral("Situação do certificado")}},
                          this);
    // Setting the model gives the view a new selection model. conectar listens to that one, so the
    // model has to be in place before it runs.
    gridManifesto->setModel(fModelo);
    gridManifesto->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One whole row at a time, since the page works with a single current record.
    gridManifesto->setSelectionMode(QAbstractItemView::SingleSelection);
    gridManifesto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridManifesto->horizontalHeader()->setStretchLastSection(true);
    gridManifesto->verticalHeader()->hide();
    lGrid->addWidget(gridManifesto);
    pgcManifesto->addWidget(tabGridManifesto);

    // the edit page
    tabDadosManifesto = nomeado(new QWidget, "tabDadosManifesto");
    auto* lDados = new QVBoxLayout(tabDadosManifesto);
    grpDadosManifesto = nomeado(new QGroupBox, "grpDadosManifesto");
    auto* g = new QGridLayout(grpDadosManifesto);
    g->setVerticalSpacing(24);
    g->setContentsMargins(9, 12, 9, 9);
    rdgSelecionarCertificado =
        nomeado(new TmcRadioGroup(QStringLiteral(" Selecionar Certificado Digital "), grpDadosManifesto),
                "rdgSelecionarCertificado");
    // The order of these items is part of the agreement with the page: it receives the chosen
    // item's index and answers with one in getItemCertificado.
    rdgSelecionarCertificado->setItems(
        {QStringLiteral("Selecionar Certificado A1/A3"), QStringLiteral("Arquivo .PFX A1")});
    edtCertificadoNumeroSerie = nomeado(new TmcEdit(grpDadosManifesto), "edtCertificadoNumeroSerie");
    edtCertificadoNumeroSerie->autoLabel()->setCaption(QStringLiteral("Numero de série do certificado"));
    edtInscricao = nomeado(new TmcEdit(grpDadosManifesto), "edtInscricao");
    edtInscricao->autoLabel()->setCaption(QStringLiteral("CPF/CNPJ (sem pontuação)"));
    edtCertificadoSenha = nomeado(new TmcEdit(grpDadosManifesto), "edtCertificadoSenha");
    edtCertificadoSenha->autoLabel()->setCaption(QStringLiteral("Senha do Certificado"));
    edtCertificadoSenha->setEchoMode(QLineEdit::Password);
    btnSelecionaCertificado =
        nomeado(new TmcBtn(QStringLiteral("Selecionar"), grpDadosManifesto), "btnSelecionaCertificado");
    cbxUF = nomeado(new QComboBox(grpDadosManifesto), "cbxUF");
    // Filling an empty list selects its first entry and signals a change. Nothing is connected
    // yet, so that UF does not reach the page.
    cbxUF->addItems(ConfiguracaoManifesto::UFS());
    RodaMc::aplicar(cbxUF);
    auto* lblUF = new QLabel(QStringLiteral("UF"), grpDadosManifesto);
    lblUF->setBuddy(cbxUF);
    edtDataInicial = nomeado(new TmcDateEdit(grpDadosManifesto), "edtDataInicial");
    edtDataInicial->autoLabel()->setCaption(QStringLiteral("Data inicial"));
    auto* grpNsu = new QGroupBox(QStringLiteral(" Último NSU "), grpDadosManifesto);
    auto* lNsu = new QHBoxLayout(grpNsu);
    lNsu->setContentsMargins(9, 28, 9, 9);
    edtUltimoNsuNfe = nomeado(new TmcSpinEdit(grpNsu), "edtUltimoNsuNfe");
    edtUltimoNsuNfe->autoLabel()->setCaption(QStringLiteral("NFe/NFCe"));
    edtUltimoNsuCte = nomeado(new TmcSpinEdit(grpNsu), "edtUltimoNsuCte");
    edtUltimoNsuCte->autoLabel()->setCaption(QStringLiteral("CTe"));
    for (TmcSpinEdit* s : {edtUltimoNsuNfe, edtUltimoNsuCte}) {
        // a negative value may be typed; the page turns it into 0
        s->setMinValue(-999999999999999LL);
        // Fifteen digits do not fit in 32 bits, hence the LL on both limits and the qint64 in the
        // handler.
        s->setMaxValue(999999999999999LL);
        lNsu->addWidget(s);
    }
    g->addWidget(rdgSelecionarCertificado, 0, 0, 1, 3);
    g->addWidget(edtCertificadoNumeroSerie, 1, 0, 1, 2);
    g->addWidget(edtInscricao, 2, 0, 1, 2);
    g->addWidget(edtCertificadoSenha, 3, 0, 1, 2);
    g->addWidget(btnSelecionaCertificado, 3, 2);
    g->addWidget(lblUF, 4, 0);
    g->addWidget(cbxUF, 4, 1);
    g->addWidget(edtDataInicial, 5, 0, 1, 2);
    g->addWidget(grpNsu, 6, 0, 1, 3);
    lDados->addWidget(grpDadosManifesto);
    auto* acoes = new QHBoxLayout;
    btnGravaConfiguracaomanifesto =
        nomeado(new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QString()),
                "btnGravaConfiguracaomanifesto");
    btnCancelaConfiguracaoManifesto =
        nomeado(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QString()),
                "btnCancelaConfiguracaoManifesto");
    for (QPushButton* b : {btnGravaConfiguracaomanifesto, btnCancelaConfiguracaoManifesto}) {
        b->setToolTip(QStringLiteral("Limpar configuração"));
        acoes->addWidget(b);
    }
    acoes->addStretch();
    lDados->addLayout(acoes);
    lDados->addStretch();
    // the edit page scrolls where the tab is lower than the form
    rolagemDadosManifesto = DisposicaoCampos::rolavel(tabDadosManifesto);
    // The stack holds the scroll area, not tabDadosManifesto itself, so switching to the edit page
    // must name rolagemDadosManifesto.
    pgcManifesto->addWidget(rolagemDadosManifesto);
}

// Clicks and textEdited come from the user alone and are passed on directly. The other change
// signals also fire when atualizarPaginaManifesto sets a value, so their handlers test fMostrando
// first.
void TfrmConfiguracaoManifesto::conectar()
{
    // The lambdas copy this pointer instead of going through the form. With the form as the
    // context of each connection, Qt drops them when it is destroyed.
    TPaginaConfiguracaoManifesto* p = &fPagina;
    connect(btnIncluirConfiguracaoManifesto, &QPushButton::clicked, this,
            [p] { tratado([p] { p->btnIncluirConfiguracaoManifestoClick(); }); });
    connect(btnAlterarConfiguracaoManifesto, &QPushButton::clicked, this,
            [p] { tratado([p] { p->btnAlterarConfiguracaoManifestoClick(); }); });
    connect(btnExcluirConfiguracaoManifesto, &QPushButton::clicked, this,
            [p] { tratado([p] { p->btnExcluirConfiguracaoManifestoClick(); }); });
    connect(btnCancelaConfiguracaoManifesto, &QPushButton::clicked, this,
            [p] { tratado([p] { p->btnCancelaConfiguracaoManifestoClick(); }); });
    connect(btnGravaConfiguracaomanifesto, &QPushButton::clicked, this,
            [p] { tratado([p] { p->btnGravaConfiguracaomanifestoClick(); }); });
    connect(btnSelecionaCertificado, &QPushButton::clicked, this,
            [p] { tratado([p] { p->btnSelecionaCertificadoClick(); }); });
    connect(rdgSelecionarCertificado, &TmcRadioGroup::itemIndexChanged, this, [this, p](int item) {
        if (!fMostrando) {
            tratado([p, item] { p->rdgSelecionarCertificadoChange(item); });
        }
    });
    connect(gridManifesto->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, p](const QModelIndex& atual) {
                // The index is invalid when the grid is left without a current row, as after a
                // model reset; there is then no row to select.
                if (!fMostrando && atual.isValid()) {
                    tratado([p, &atual] { p->selecionarLinha(atual.row()); });
                }
            });
    auto texto = [this, p](TmcEdit* edit, TCampoManifesto c) {
        // textEdited, unlike textChanged, stays silent on setText, so no test of fMostrando is
        // needed. The inner lambda may capture by reference because tratado runs it before
        // returning.
        connect(edit, &QLineEdit::textEdited, this, [p, c](const QString& t) { tratado([&] { p->setValor(c, t); }); });
    };
    texto(edtCertificadoNumeroSerie, TCampoManifesto::CertificadoNumeroSerie);
    texto(edtInscricao, TCampoManifesto::Inscricao);
    texto(edtCertificadoSenha, TCampoManifesto::CertificadoSenha);
    // Also fires for setCurrentIndex and setCurrentText. Without the test, showing a row would
    // write its UF back to the page as an edit.
    connect(cbxUF, &QComboBox::currentTextChanged, this, [this, p](const QString& uf) {
        if (!fMostrando) {
            tratado([&] { p->setValor(TCampoManifesto::UF, uf); });
        }
    });
    connect(edtDataInicial, &TmcDateEdit::dateChanged, this, [this, p](const QDate& d) {
        if (!fMostrando) {
            tratado([&] { p->setValor(TCampoManifesto::DataInicial, d); });
        }
    });
    // an NSU goes to the row when the user is done with it, never a number half typed
    auto nsu = [this, p](TmcSpinEdit* s, TCampoManifesto c) {
        connect(s, &TmcSpinEdit::valorConfirmado, this, [this, p, c](qint64 v) {
            if (!fMostrando) {
                tratado([&] { p->setValor(c, v); });
            }
        });
    };
    nsu(edtUltimoNsuNfe, TCampoManifesto::UltimoNsuNfe);
    nsu(edtUltimoNsuCte, TCampoManifesto::UltimoNsuCte);
}

// Can be called at any moment, also in the middle of an edit: it reads everything anew from the
// page and takes care not to disturb the field in use.
void TfrmConfiguracaoManifesto::atualizarPaginaManifesto()
{
    namespace C = ConfiguracaoManifesto;
    fMostrando = true;
    const TEstadoPaginaManifesto& e = fPagina.getEstado();
    // Disabling the form disables its children whatever their own settings, so the separate
    // settings below count only while the form is enabled.
    setEnabled(e.controlesHabilitados);
    pgcManifesto->setCurrentWidget(e.paginaDados ? static_cast<QWidget*>(rolagemDadosManifesto) : tabGridManifesto);
    btnAlterarConfiguracaoManifesto->setEnabled(e.alterarHabilitado);
    btnExcluirConfiguracaoManifesto->setEnabled(e.excluirHabilitado);
    edtCertificadoNumeroSerie->setEnabled(e.numeroSerieHabilitado);
    rdgSelecionarCertificado->setItemIndex(fPagina.getItemCertificado());
    const int linha = fPagina.getQuery().registroAtual();
    // The record number may be negative or past the model's rows, as with an empty query; the
    // grid's selection is then left alone. During an edit it is not moved either.
    if (!fPagina.isEditando() && linha >= 0 && linha < fModelo->rowCount()) {
        gridManifesto->selectRow(linha);
    }
    // Outside an edit the fields keep what they last showed.
    if (fPagina.isEditando()) {
        auto texto = [this](TmcEdit* edit, const char* coluna) {
            const QString valor = fPagina.valor(coluna).toString();
            // setText moves the cursor to the end and clears the undo history, even for the same
            // text. As typed text has already gone to the page through setValor, it normally comes
            // back equal and the cursor stays where it was.
            if (edit->text() != valor) {
                edit->setText(valor);
            }
        };
        texto(edtCertificadoNumeroSerie, C::NUMERO_SERIE);
        texto(edtInscricao, C::INSCRICAO);
        texto(edtCertificadoSenha, C::SENHA);
        const QString uf = fPagina.valor(C::UF).toString();
        if (uf.isEmpty()) {
            // A list that is not editable ignores setCurrentText for a text it does not hold, so
            // an empty UF would leave the previous row's choice on show; index -1 clears it.
            cbxUF->setCurrentIndex(-1);
        } else {
            cbxUF->setCurrentText(uf);
        }
        // the page is shown again while a row is edited (a send cycle starting or
        // ending): what the user is typing stays, and reaches the row when the field is left
        const QVariant data = fPagina.valor(C::DATA_INICIAL);
        if (!edtDataInicial->isEditando()) {
            // The value may come as a date or as text. From "2024-03-15T10:00:00" the first ten
            // characters give 15 March 2024; empty or unreadable text gives an invalid date.
            edtDataInicial->setDate(data.typeId() == QMetaType::QDate
                                        ? data.toDate()
                                        : QDate::fromString(data.toString().left(10), Qt::ISODate));
        }
        for (const auto& [nsu, coluna] : {std::pair{edtUltimoNsuNfe, C::ULTIMO_NSU_NFE},
                                          std::pair{edtUltimoNsuCte, C::ULTIMO_NSU_CTE}}) {
            if (!nsu->isEditando()) {
                // A null or non-numeric value becomes 0 here.
                nsu->setValue(fPagina.valor(coluna).toLongLong());
            }
        }
    }
    // Lowered after the last widget is set; from here on changes count as the user's again.
    fMostrando = false;
}

// Translates the page's name for a field into the widget, so the page needs no knowledge of the
// widgets. There is no default case, which lets a compiler warn about a value added later and not
// handled; Nenhum gives null.
QWidget* TfrmConfiguracaoManifesto::campo(TCampoManifesto c) const
{
    switch (c) {
    case TCampoManifesto::IncluirConfiguracao: return btnIncluirConfiguracaoManifesto;
    case TCampoManifesto::SelecionarCertificado: return rdgSelecionarCertificado;
    case TCampoManifesto::CertificadoNumeroSerie: return edtCertificadoNumeroSerie;
    case TCampoManifesto::Inscricao: return edtInscricao;
    case TCampoManifesto::CertificadoSenha: return edtCertificadoSenha;
    case TCampoManifesto::SelecionaCertificado: return btnSelecionaCertificado;
    case TCampoManifesto::UF: return cbxUF;
    case TCampoManifesto::DataInicial: return edtDataInicial;
    case TCampoManifesto::UltimoNsuNfe: return edtUltimoNsuNfe;
    case TCampoManifesto::UltimoNsuCte: return edtUltimoNsuCte;
    case TCampoManifesto::Nenhum: break;
    }
    return nullptr;
}

void TfrmConfiguracaoManifesto::focarCampoManifesto(TCampoManifesto c)
{
    // With Nenhum the focus stays where it is. A disabled widget does not take the focus, so a
    // field must be enabled before this is called for it.
    if (QWidget* w = campo(c)) {
        w->setFocus();
    }
}
