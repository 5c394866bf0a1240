#include "UVisualizacaoRelatorioObjeto.h"

#include <QFont>

#include "UControladorRelatorio.h"

TVisualizacaoRelatorioObjeto::TVisualizacaoRelatorioObjeto(QWidget* owner) : TVisualizacaoRelatorio<TObject>(owner)
{
    setObjectName(QStringLiteral("VisualizacaoRelatorioObjeto"));
    setWindowTitle(QStringLiteral("VisualizacaoRelatorioObjeto"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(635, 267);
}

void TVisualizacaoRelatorioObjeto::registrar()
{
    TControladorRelatorio<TObject>::setFabricaVisualizacao(
        [](const TClasse*) -> IVisualizacaoRelatorio<TObject>* { return new TVisualizacaoRelatorioObjeto(); });
}
