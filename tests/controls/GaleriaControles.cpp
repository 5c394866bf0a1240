/*
 * Builds one window with a sample of the edit controls, lists and buttons, placed by fixed
 * coordinates in three columns and filled with sample values. The constructor does all the work:
 * campo creates, places and captions the fields that have an AutoLabel, while the controls that
 * carry their own text are created directly. The fields are children of the central widget, so Qt
 * frees them with the window, and only the status bar and the issue date field are remembered for
 * the accessors.
 */
#include "GaleriaControles.h"

#include <QStandardItemModel>

#include "mcBarraStatus.h"
#include "mcBtn.h"
#include "mcBtnHelp.h"
#include "mcCheckBox.h"
#include "mcCheckListBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcDbComboBox.h"
#include "mcDbDateEdit.h"
#include "mcDbSpinEdit.h"
#include "mcDbTextEdit.h"
#include "mcEdit.h"
#include "mcListBox.h"
#include "mcLookupComboBox.h"
#include "mcMaskEdit.h"
#include "mcMemo.h"
#include "mcNumEdit.h"
#include "mcPropriedades.h"
#include "mcRadioGroup.h"
#include "mcSpinEdit.h"

namespace {

constexpr int LARGURA = 250;
constexpr int ALTURA = 24;

// Places a control and captions it through the property path, as the form builder does.
template <class T>
T* campo(QWidget* area, const char* titulo, int x, int y, int altura = ALTURA)
{
    // T needs a constructor that takes the parent and has to answer the path AutoLabel.Caption.
    // Titles are decoded as UTF-8 because they hold accented letters.
    auto* c = new T(area);
    c->setGeometry(x, y, LARGURA, altura);
    Propriedades::escrever(c, QStringLiteral("AutoLabel.Caption"), QString::fromUtf8(titulo));
    return c;
}

// The model becomes a child of dono; the caller passes the combo that shows it, so both are freed
// together.
QStandardItemModel* clientes(QObject* dono)
{
    auto* m = new QStandardItemModel(0, 2, dono);
    m->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
    const char* nomes[] = {"JOSE SOUZA", "MARIANA COSTA", "CARLOS LIMA"};
    int codigo = 1;
    for (const char* n : nomes) {
        // Codes are stored as text, counted from 1, and the model takes ownership of the items.
        m->appendRow({new QStandardItem(QString::number(codigo++)), new QStandardItem(QString::fromLatin1(n))});
    }
    return m;
}

}  // namespace

TGaleriaControles::TGaleriaControles(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Controles de edição"));
    auto* area = new QWidget(this);
    setCentralWidget(area);
    fBarra = new TBarraStatus(this);
    fBarra->setObjectName(QStringLiteral("StatusBar"));
    fBarra->adicionarPainel(160);
    fBarra->adicionarPainel();
    fBarra->setTextoPainel(0, QStringLiteral("Kestro Connect"));
    setStatusBar(fBarra);

    // first column: texts and dates
    int x = 20;
    // Rows are 55 pixels apart and a field is 24 high, which leaves 31 pixels between two fields
    // for a caption.
    auto* nome = campo<TmcEdit>(area, "Nome", x, 30);
    nome->setCapilalize(true);
    nome->setText(QStringLiteral("Maria da Silva"));
    auto* apelido = campo<TmcEdit>(area, "Apelido", x, 85);
    apelido->setAutoLabelDentro(true);
    auto* cnpj = campo<TmcMaskEdit>(area, "CNPJ", x, 140);
    cnpj->setInputMask(QStringLiteral("99.999.999/9999-99;_"));
    cnpj->setText(QStringLiteral("12345678000195"));
    auto* emissao = campo<TmcDateEdit>(area, "Data de emissão", x, 195);
    emissao->setDate(QDate(2026, 12, 17));
    emissao->setToolTip(QStringLiteral("Digite o dia, ou dia e mês: o restante vem do mês e ano padrão"));
    fInicial = emissao;
    auto* vencimento = campo<TmcDbDateEdit>(area, "Vencimento", x, 250);
    vencimento->setDate(QDate(2027, 1, 10));
    auto* razao = campo<TmcDbTextEdit>(area, "Razão social", x, 305);
    razao->setText(QStringLiteral("Comércio de Alimentos Ltda"));
    razao->setAltCad(true);
    auto* obs = campo<TmcMemo>(area, "Observações", x, 360, 70);
    obs->setPlainText(QStringLiteral("Entregar pela manhã.\nConferir a nota."));

    // second column: numbers and lists
    x = 300;
    auto* quantidade = campo<TmcNumEdit>(area, "Quantidade", x, 30);
    quantidade->setValue(12.5);
    auto* total = campo<TmcCurrencyEdit>(area, "Valor total", x, 85);
    total->setValue(-1234.5);
    auto* nsu = campo<TmcSpinEdit>(area, "Último NSU", x, 140);
    // Fifteen digits do not fit in 32 bits, whose signed limit is 2147483647, so this value needs
    // the 64-bit range.
    nsu->setValue(123456789012345);
    auto* sequencia = campo<TmcDbSpinEdit>(area, "Sequência", x, 195);
    sequencia->setValue(42);
    auto* uf = campo<TmcDbComboBox>(area, "UF", x, 250);
    uf->addItems({QStringLiteral("SP"), QStringLiteral("RJ"), QStringLiteral("MG")});
    auto* cliente = campo<TmcLookupComboBox>(area, "Cliente", x, 305);
    cliente->configurar(clientes(cliente), 0, 1);
    // Column 0 is the key and column 1 the shown name, so the text 2 selects MARIANA COSTA. It is
    // a string because the model stores its codes as strings.
    cliente->setEditValue(QStringLiteral("2"));
    // Starting 50 pixels further right and being 50 narrower makes room for the caption on the
    // left and keeps the right edge at 550, in line with the column.
    auto* cidade = campo<TmcEdit>(area, "Cidade", x + 50, 360);
    cidade->setFixedWidth(LARGURA - 50);
    cidade->setAutoLabelPosition(Mc::lpLeft);
    cidade->setAutoLabelSpacing(6);
    cidade->setText(QStringLiteral("Santos"));

    // third column: lists, choices and buttons
    x = 580;
    auto* empresas = campo<TmcListBox>(area, "Empresas adicionais", x, 30, 80);
    empresas->addItems({QStringLiteral("12.345.678/0001-95"), QStringLiteral("98.765.432/0001-10")});
    auto* documentos = campo<TmcCheckListBox>(area, "Documentos", x, 140, 80);
    documentos->adicionar(QStringLiteral("NF-e"), true);
    documentos->adicionar(QStringLiteral("CT-e"), true);
    documentos->adicionar(QStringLiteral("NFC-e"));
    auto* ambiente = new TmcRadioGroup(QStringLiteral("Ambiente"), area);
    ambiente->setItems({QStringLiteral("Produção"), QStringLiteral("Homologação")});
    ambiente->setItemIndex(0);
    ambiente->setGeometry(x, 235, LARGURA, 80);
    auto* ativo = new TmcCheckBox(QStringLiteral("Enviar automaticamente"), area);
    ativo->setChecked(true);
    ativo->setGeometry(x, 325, LARGURA, ALTURA);
    auto* gravar = new TmcBtn(QStringLiteral("Gravar"), area);
    gravar->setGeometry(x, 370, 100, 28);
    auto* ajuda = new TmcBtnHelp(area);
    // The gap is 10 pixels after the 100 wide button, and 3 pixels down roughly centres the 21
    // high help button on its 28.
    ajuda->move(x + 110, 373);
    ajuda->setMsg(QStringLiteral("Grava a configuração."));

    // With x at 580 the width is 580 + 250 + 20 = 850, which repeats the left margin of 20 on the
    // right.
    resize(x + LARGURA + 20, 480);
}
