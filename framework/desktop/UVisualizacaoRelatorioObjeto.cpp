/*
 * Sets up a report window of 635 by 267 pixels that adds no controls of its own, and enters its
 * class in the window registry under a unit-qualified name.
 */
#include "UVisualizacaoRelatorioObjeto.h"

#include <QFont>

#include "UControladorRelatorio.h"
#include "URegistroVisualizacoes.h"

TVisualizacaoRelatorioObjeto::TVisualizacaoRelatorioObjeto(QWidget* owner) : TVisualizacaoRelatorio<TObject>(owner)
{
    setObjectName(QStringLiteral("VisualizacaoRelatorioObjeto"));
    setWindowTitle(QStringLiteral("VisualizacaoRelatorioObjeto"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(635, 267);
}

void TVisualizacaoRelatorioObjeto::registrar()
{
    RegistroVisualizacoes::registrar<TVisualizacaoRelatorioObjeto>(
        QStringLiteral("UVisualizacaoRelatorioObjeto.TVisualizacaoRelatorioObjeto"));
}
