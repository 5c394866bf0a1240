/*
 * Opens the gallery window and checks it as the user would see it: a fixed list of control classes
 * must be among the direct children of its area, and no visible control other than a label may lie
 * under a caption. Both checks read the same list of children, so the window has to be shown and
 * active first. The same window can then be saved as a picture.
 */
#include <set>

#include <gtest/gtest.h>

#include <QTest>

#include "AplicacaoTeste.h"
#include "GaleriaControles.h"
#include "comum/Espera.h"
#include "mcBarraStatus.h"
#include "mcRotulo.h"

// KESTRO_GALERIA_PNG=<file> also saves a picture of the window (the documentation's
// screenshot is taken this way under Xvfb).
TEST(Galeria, mostraCadaControleComSeuCaptionSemSobreposicao)
{
    // Qt needs its application object before the first widget, so this call comes ahead of the
    // gallery.
    aplicacaoTeste();
    TGaleriaControles galeria;
    FormPrincipal::definir(&galeria);
    galeria.show();
    galeria.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&galeria, Espera::LIMITE_MS));
    // Gives the status bar a focused field; its hint is what panel 1 is expected to hold further
    // down.
    galeria.campoInicial()->setFocus();

    std::set<QString> classes;
    // Direct children only: the inner editors of a compound control stay out, and the geometries
    // share one parent's coordinates, so they can be intersected.
    const auto filhos = galeria.area()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* w : filhos) {
        classes.insert(QString::fromLatin1(w->metaObject()->className()));
    }
    const char* membros[] = {"TmcEdit",       "TmcMaskEdit",    "TmcMemo",        "TmcDbTextEdit",    "TmcDateEdit",
                             "TmcDbDateEdit", "TmcNumEdit",     "TmcCurrencyEdit", "TmcSpinEdit",     "TmcDbSpinEdit",
                             "TmcDbComboBox", "TmcLookupComboBox", "TmcListBox",   "TmcCheckListBox", "TmcBtn",
                             "TmcBtnHelp",    "TmcCheckBox",    "TmcRadioGroup"};
    for (const char* m : membros) {
        EXPECT_TRUE(classes.count(QString::fromLatin1(m))) << m;
    }

    // every caption is shown and covers no other control
    int captions = 0;
    for (const QWidget* w : filhos) {
        const auto* rotulo = qobject_cast<const TBoundLabel*>(w);
        if (!rotulo || rotulo->caption().isEmpty()) {
            continue;
        }
        ++captions;
        EXPECT_TRUE(rotulo->isVisible()) << rotulo->caption().toStdString();
        for (const QWidget* outro : filhos) {
            // Hidden widgets keep a geometry, so they are skipped here.
            if (outro != rotulo && !qobject_cast<const QLabel*>(outro) && outro->isVisible()) {
                EXPECT_FALSE(rotulo->geometry().intersects(outro->geometry()))
                    << rotulo->caption().toStdString() << " over " << outro->metaObject()->className();
            }
        }
    }
    EXPECT_GE(captions, 15);
    EXPECT_FALSE(galeria.barra()->textoPainel(1).isEmpty());  // the focused field's hint

    const QByteArray destino = qgetenv("KESTRO_GALERIA_PNG");
    if (!destino.isEmpty()) {
        // the layouts and repaints still pending go into the picture
        QCoreApplication::processEvents();
        EXPECT_TRUE(galeria.grab().save(QString::fromLocal8Bit(destino), "PNG"));
    }
    // The gallery is a local of this test, so it is withdrawn before it is destroyed.
    FormPrincipal::definir(nullptr);
}
