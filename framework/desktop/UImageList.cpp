/*
 * Keeps the program's image lists and shared bitmaps. An image enters a list through adicionar or
 * definir, which fit it to the list's size, and comes out through getImagem, where a null pixmap
 * stands for "nothing there". The ImageList functions share one static state: four list pointers,
 * the lists created here and the bitmaps handed out. registrarIconesPadrao draws the icons and
 * fills the four pointers; before it or a setter runs, the getters answer null and the bitmap
 * functions do nothing.
 */
#include "UImageList.h"

#include <memory>
#include <vector>

#include <QPainter>
#include <QPainterPath>

int TListaImagens::adicionar(const QPixmap& imagem)
{
    // An image already of the exact size is stored without resampling. Others keep their
    // proportions, so a 64x32 image in a list of 16 is stored as 16x8, not as a square.
    fImagens.append(imagem.size() == QSize(fTamanho, fTamanho)
                        ? imagem
                        : imagem.scaled(fTamanho, fTamanho, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return count() - 1;
}

void TListaImagens::definir(int indice, const QPixmap& imagem)
{
    if (indice < 0) {
        return;
    }
    // Grows the list until the index exists, which lets indices be sparse: defining 159 in a list
    // of 9 adds 151 null pixmaps, so 9 to 158 exist but hold no image.
    while (count() <= indice) {
        fImagens.append(QPixmap());
    }
    fImagens[indice] = imagem.size() == QSize(fTamanho, fTamanho)
                           ? imagem
                           : imagem.scaled(fTamanho, fTamanho, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap TListaImagens::getImagem(int indice) const
{
    // An index inside the range can still answer a null pixmap, when definir only created it as a
    // filler. Callers therefore test isNull and not just the range.
    return indice >= 0 && indice < count() ? fImagens.at(indice) : QPixmap();
}

namespace {

struct TEstado {
    // In the order 16, 24, 32, 96, the same as `tamanhos` in registrarIconesPadrao. These pointers
    // own nothing: a list given through a setter must outlive its use here.
    TListaImagens* listas[4] = {nullptr, nullptr, nullptr, nullptr};
    // Each bitmap has its own allocation, so the pointers handed out stay valid when the vector
    // grows and moves its elements.
    std::vector<std::unique_ptr<QPixmap>> bitmaps;
    std::vector<std::unique_ptr<TListaImagens>> proprias;  // the program's own icon lists
};

TEstado& estado()
{
    // Created on first use, so it is ready whichever function is called first.
    static TEstado e;
    return e;
}

}  // namespace

void ImageList::setImageList16(TListaImagens* lista) { estado().listas[0] = lista; }
void ImageList::setImageList24(TListaImagens* lista) { estado().listas[1] = lista; }
void ImageList::setImageList32(TListaImagens* lista) { estado().listas[2] = lista; }
void ImageList::setImageList96(TListaImagens* lista) { estado().listas[3] = lista; }
TListaImagens* ImageList::getImageList16() { return estado().listas[0]; }
TListaImagens* ImageList::getImageList24() { return estado().listas[1]; }
TListaImagens* ImageList::getImageList32() { return estado().listas[2]; }
TListaImagens* ImageList::getImageList96() { return estado().listas[3]; }

QPixmap* ImageList::getBitmap(int indice, const TListaImagens* lista)
{
    if (!lista) {
        return nullptr;
    }
    // A missing index and an empty slot both come back as a null pixmap, so this one test covers
    // both and no empty bitmap is kept.
    const QPixmap imagem = lista->getImagem(indice);
    if (imagem.isNull()) {
        return nullptr;
    }
    estado().bitmaps.push_back(std::make_unique<QPixmap>(imagem));
    // The caller gets a borrowed pointer and must not delete it; it is valid until finalizar. Each
    // call adds another bitmap, even for the same index.
    return estado().bitmaps.back().get();
}

void ImageList::setBitmap(int indice, QPixmap& grafico, const TListaImagens* lista)
{
    if (!lista) {
        return;
    }
    const QPixmap imagem = lista->getImagem(indice);
    if (!imagem.isNull()) {
        grafico = imagem;
    }
}

int ImageList::quantidadeBitmaps()
{
    return static_cast<int>(estado().bitmaps.size());
}

void ImageList::finalizar()
{
    // Pointers from getBitmap dangle after this and the count returns to 0. The image lists are
    // not touched.
    estado().bitmaps.clear();
}

QPixmap ImageList::desenharIcone(TIcone icone, int tamanho)
{
    QPixmap imagem(tamanho, tamanho);
    // A new pixmap has undefined contents, so it is cleared before painting; the icon's background
    // stays transparent.
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    // drawn on a 16-unit grid, scaled to the size
    p.scale(tamanho / 16.0, tamanho / 16.0);
    // Also resets the brush, so that rectangles and ellipses drawn next are outlines. Widths are
    // in grid units: 2.5 becomes 5 pixels in an icon of 32.
    auto caneta = [&](QColor cor, double largura) {
        QPen c(cor, largura, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
    };
    switch (icone) {
    case icIncluir:
        caneta(QColor(0x2E7D32), 2.5);
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case icAlterar:
        caneta(QColor(0x1565C0), 2.0);
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        caneta(QColor(0x424242), 1.5);
        p.drawLine(QPointF(3, 13), QPointF(5.5, 12.5));
        break;
    case icExcluir:
        caneta(QColor(0xC62828), 2.5);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case icConfirmar:
        caneta(QColor(0x2E7D32), 2.5);
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case icCancelar:
        caneta(QColor(0xC62828), 2.0);
        p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
        p.drawLine(QPointF(4.2, 11.8), QPointF(11.8, 4.2));
        break;
    case icPesquisar:
        caneta(QColor(0x424242), 2.0);
        p.drawEllipse(QPointF(6.5, 6.5), 4, 4);
        p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
        break;
    case icAtualizar: {
        caneta(QColor(0x1565C0), 2.0);
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The
        // arc starts at the top and runs 270 degrees to the right side, leaving the upper right
        // quarter open for the arrowhead.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        QPainterPath seta;
        seta.moveTo(8, 1);
        seta.lineTo(11, 3);
        seta.lineTo(8, 5);
        seta.closeSubpath();
        p.fillPath(seta, QColor(0x1565C0));
        break;
    }
    case icFechar:
        caneta(QColor(0x424242), 1.5);
        p.drawRect(QRectF(3, 2, 8, 12));
        p.drawLine(QPointF(9, 8), QPointF(14, 8));
        p.drawLine(QPointF(12, 6), QPointF(14, 8));
        p.drawLine(QPointF(12, 10), QPointF(14, 8));
        break;
    case icVisualizar: {
        caneta(QColor(0x424242), 1.5);
        QPainterPath olho;
        olho.moveTo(1.5, 8);
        // The control points lie outside the visible shape: a curve reaches only halfway to them,
        // so the lids pass through y 4.75 and 11.25.
        olho.quadTo(8, 1.5, 14.5, 8);
        olho.quadTo(8, 14.5, 1.5, 8);
        p.drawPath(olho);
        // Set only after the outline is drawn, so that the pupil is filled and the eye is not.
        p.setBrush(QColor(0x1565C0));
        p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
        break;
    }
    case icLista:
        caneta(QColor(0x424242), 1.5);
        for (const double y : {4.0, 8.0, 12.0}) {
            // The round cap of the pen makes each point a visible dot, the bullet of its line.
            p.drawPoint(QPointF(3, y));
            p.drawLine(QPointF(6, y), QPointF(14, y));
        }
        break;
    case QUANTIDADE_ICONES:
        break;
    }
    return imagem;
}

void ImageList::registrarIconesPadrao()
{
    static const int tamanhos[4] = {16, 24, 32, 96};
    TEstado& e = estado();
    // A second call destroys the lists of the first, so pointers obtained earlier from the getters
    // must be fetched again.
    e.proprias.clear();
    for (int i = 0; i < 4; ++i) {
        auto lista = std::make_unique<TListaImagens>(tamanhos[i]);
        for (const TIcone icone : {icIncluir, icAlterar, icExcluir, icConfirmar, icCancelar, icFechar, icVisualizar,
                                   icPesquisar, icAtualizar, icLista}) {
            // The enum value is the index, so icLista makes every list 160 entries long.
            lista->definir(icone, desenharIcone(icone, tamanhos[i]));
        }
        // Taken before the move below empties `lista`. Moving the unique_ptr does not move the
        // list itself, so the pointer stays good.
        e.listas[i] = lista.get();
        e.proprias.push_back(std::move(lista));
    }
}
