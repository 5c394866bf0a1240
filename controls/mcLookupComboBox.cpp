#include "mcLookupComboBox.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

TmcLookupComboBox::TmcLookupComboBox(QWidget* parent) : TMcControle<QComboBox>(TRecursosMc{}, parent)
{
    fLista = new QTableView(this);
    fLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    fLista->setSelectionMode(QAbstractItemView::SingleSelection);
    fLista->verticalHeader()->hide();
    fLista->horizontalHeader()->setStretchLastSection(true);
    setView(fLista);
    fMc.setTextoVazio([this] { return currentText().isEmpty(); });
    connect(this, &QComboBox::currentTextChanged, this, [this] { fMc.atualizarPlaceholder(); });
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit editValueChanged(editValue()); });
}

bool TmcLookupComboBox::isDropDownAberto() const
{
    return view() && view()->isVisible();
}

void TmcLookupComboBox::configurar(QAbstractItemModel* modelo, int colunaChave, int colunaExibida)
{
    setModel(modelo);
    setModelColumn(colunaExibida);
    fColunaChave = colunaChave;
    fLista->resizeColumnsToContents();
    setCurrentIndex(-1);
}

QVariant TmcLookupComboBox::editValue() const
{
    if (currentIndex() < 0 || !model()) {
        return {};
    }
    return model()->index(currentIndex(), fColunaChave, rootModelIndex()).data();
}

void TmcLookupComboBox::setEditValue(const QVariant& chave)
{
    int linha = -1;
    if (!chave.isNull() && model()) {
        for (int i = 0; i < model()->rowCount(rootModelIndex()); ++i) {
            if (model()->index(i, fColunaChave, rootModelIndex()).data() == chave) {
                linha = i;
                break;
            }
        }
    }
    setCurrentIndex(linha);
}

int TmcLookupComboBox::FindRecordIndex(const QAbstractItemModel* modelo, int coluna, const QString& texto)
{
    if (!modelo || coluna < 0 || coluna >= modelo->columnCount()) {
        return -1;
    }
    const QString procurado = texto.toUpper();
    for (int linha = 0; linha < modelo->rowCount(); ++linha) {
        const QString exibido = modelo->index(linha, coluna).data(Qt::DisplayRole).toString().toUpper();
        if (procurado.isEmpty() ? exibido.isEmpty() : exibido.contains(procurado)) {
            return linha;
        }
    }
    return -1;
}

void TmcLookupComboBox::pesquisarPorTodosOsCampos()
{
    if (fPesquisando) {
        return;
    }
    fPesquisando = true;
    // any text can be typed; Qt's own completion would fight the search
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TmcLookupComboBox::pesquisar);
}

void TmcLookupComboBox::pesquisar(const QString& texto)
{
    fLinhaPesquisada = -1;
    for (int coluna = 0; model() && coluna < model()->columnCount() && fLinhaPesquisada < 0; ++coluna) {
        fLinhaPesquisada = FindRecordIndex(model(), coluna, texto);
    }
    if (fLinhaPesquisada < 0) {
        // no row has the text: nothing is chosen, the typed text stays
        setCurrentIndex(-1);
        setEditText(texto);
        return;
    }
    const QModelIndex indice = model()->index(fLinhaPesquisada, modelColumn());
    fLista->setCurrentIndex(indice);
    fLista->scrollTo(indice);
}

void TmcLookupComboBox::keyPressEvent(QKeyEvent* e)
{
    const TAcaoTecla acao = fMc.acaoDropDown(e, isDropDownAberto(), fDropDownSetas);
    if (acao == TAcaoTecla::AbrirDropDown) {
        showPopup();
        if (fLinhaPesquisada >= 0 && model()) {
            fLista->setCurrentIndex(model()->index(fLinhaPesquisada, modelColumn()));
        }
        return;
    }
    if (acao == TAcaoTecla::Proximo) {
        escolherPesquisada();
    }
    if (!TComportamentoMc::executar(this, acao)) {
        QComboBox::keyPressEvent(e);
    }
}

void TmcLookupComboBox::escolherPesquisada()
{
    if (fLinhaPesquisada >= 0) {
        setCurrentIndex(fLinhaPesquisada);
        fLinhaPesquisada = -1;
    }
}

void TmcLookupComboBox::focusOutEvent(QFocusEvent* e)
{
    if (TComportamentoMc::isMudancaDeCampo(e)) {
        escolherPesquisada();
    }
    TMcControle<QComboBox>::focusOutEvent(e);
}
