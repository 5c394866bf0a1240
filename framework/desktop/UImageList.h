#pragma once

#include <QList>
#include <QPixmap>
#include <QSize>

class QAbstractButton;

// A list of images of one size, addressed by index (the original's image list).
class TListaImagens {
public:
    explicit TListaImagens(int tamanho) : fTamanho(tamanho) {}
    int getTamanho() const { return fTamanho; }
    int count() const { return static_cast<int>(fImagens.size()); }
    // Scaled to the list's size; answers the new index.
    int adicionar(const QPixmap& imagem);
    // Scaled to the list's size, at that index; the list grows with empty images up to it.
    void definir(int indice, const QPixmap& imagem);
    // A null pixmap out of range.
    QPixmap getImagem(int indice) const;

private:
    int fTamanho;
    QList<QPixmap> fImagens;
};

// The shared image lists of 16, 24, 32 and 96 pixels from which the framework's
// buttons take their icons, and the bitmaps handed out from them, which stay until
// the program ends. Main thread only.
class ImageList {
public:
    static void setImageList16(TListaImagens* lista);
    static void setImageList24(TListaImagens* lista);
    static void setImageList32(TListaImagens* lista);
    static void setImageList96(TListaImagens* lista);
    static TListaImagens* getImageList16();
    static TListaImagens* getImageList24();
    static TListaImagens* getImageList32();
    static TListaImagens* getImageList96();

    // A new bitmap holding that image, kept in the list of bitmaps until shutdown;
    // null when the image cannot be taken (no list, index out of range).
    static QPixmap* getBitmap(int indice, const TListaImagens* lista);
    // Copies the image into the graphic; failures (no list, no image) leave it as it was.
    static void setBitmap(int indice, QPixmap& grafico, const TListaImagens* lista);
    static void setBitmap16(int indice, QPixmap& grafico) { setBitmap(indice, grafico, getImageList16()); }
    static void setBitmap24(int indice, QPixmap& grafico) { setBitmap(indice, grafico, getImageList24()); }
    static void setBitmap32(int indice, QPixmap& grafico) { setBitmap(indice, grafico, getImageList32()); }
    static void setBitmap96(int indice, QPixmap& grafico) { setBitmap(indice, grafico, getImageList96()); }

    // Bitmaps handed out so far.
    static int quantidadeBitmaps();
    // Frees every bitmap handed out (the program's end).
    static void finalizar();

    // The program's own icons, drawn at every size: the index of each in every list. The
    // generic windows ask for their buttons' icons by these indices (the numbers of the
    // original's shared list); the indices between them hold no image.
    enum TIcone {
        icIncluir = 0,     // Incluir: a plus
        icAlterar = 1,     // Alterar: a pencil
        icExcluir = 2,     // Excluir: a cross
        icConfirmar = 3,   // Salvar: a tick
        icCancelar = 4,    // Cancelar: a barred circle
        icFechar = 5,      // Fechar: a door with an arrow out
        icVisualizar = 6,  // Visualizar: an eye
        icPesquisar = 7,   // a magnifier
        icAtualizar = 8,   // a round arrow
        icLista = 159,     // Visualizar Lista: lines of a list
        QUANTIDADE_ICONES
    };
    // Four lists (16, 24, 32, 96) holding the program's icons, registered as the
    // shared ones; they live until the program ends.
    static void registrarIconesPadrao();
    // One icon drawn at a size.
    static QPixmap desenharIcone(TIcone icone, int tamanho);
};
