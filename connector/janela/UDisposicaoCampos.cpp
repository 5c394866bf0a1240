#include "janela/UDisposicaoCampos.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>

#include "mcRotulo.h"

namespace DisposicaoCampos {

namespace {

// What a line edit keeps free on each side of its text.
constexpr int MARGEM_TEXTO = 2;
// Between a caption and the field of the row above.
constexpr int FOLGA_ROTULO = 8;

}  // namespace

int larguraTexto(const QLineEdit* campo, const QString& amostra)
{
    campo->ensurePolished();
    const QFontMetrics metricas(campo->font());
    QStyle* estilo = campo->style();
    const QMargins margens = campo->textMargins();
    // the edit scrolls its text as soon as the text and the cursor after it do not fit
    const int conteudo = metricas.horizontalAdvance(amostra) + 2 * MARGEM_TEXTO + 1 +
                         estilo->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, campo) + margens.left() +
                         margens.right();
    QStyleOptionFrame opcao;
    opcao.initFrom(campo);
    opcao.rect = campo->rect();
    opcao.lineWidth = campo->hasFrame() ? estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, campo) : 0;
    opcao.midLineWidth = 0;
    opcao.state |= QStyle::State_Sunken;
    opcao.features = QStyleOptionFrame::None;
    return estilo->sizeFromContents(QStyle::CT_LineEdit, &opcao, QSize(conteudo, metricas.height()), campo).width();
}

int espacoRotulo(const TBoundLabel* rotulo)
{
    return rotulo->sizeHint().height() + FOLGA_ROTULO;
}

void reservarLargura(QWidget* campo, TBoundLabel* rotulo, int largura)
{
    auto ajustar = [campo, rotulo, largura] { campo->setMinimumWidth(qMax(largura, rotulo->sizeHint().width())); };
    ajustar();
    QObject::connect(rotulo, &TBoundLabel::captionAlterado, campo, ajustar);
}

QScrollArea* rolavel(QWidget* pagina)
{
    auto* area = new QScrollArea;
    area->setObjectName(pagina->objectName() + QStringLiteral("Rolagem"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(pagina);
    return area;
}

}  // namespace DisposicaoCampos
