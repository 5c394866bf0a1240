#pragma once

#include "UVisualizacao.h"

// The report window of every annotated class that has no report window of its own:
// an empty frame, driven by the report controller, into which a class's report is
// placed. Main thread only.
class TVisualizacaoRelatorioObjeto : public TVisualizacaoRelatorio<TObject> {
    Q_OBJECT

public:
    explicit TVisualizacaoRelatorioObjeto(QWidget* owner = nullptr);

    // Makes this window the report window of every class without one of its own.
    static void registrar();
};
