#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "UArquivos.h"
#include "UCodificacao.h"
#include "ULog.h"
#include "UPastaPrograma.h"

// The framework's logs of one test, in a program folder of its own: made when
// the test starts, the earlier folder back (debugging mode off) at its end.
// For tests linked to the utilities layer.
class TLogTeste {
public:
    TLogTeste() { PastaPrograma::definir(fPasta.path(), QStringLiteral("KestroConnect")); }
    ~TLogTeste()
    {
        Sistema::setModoDepuracao(false);
        Arquivos::aguardarEscrita();
        PastaPrograma::restaurar();
    }
    TLogTeste(const TLogTeste&) = delete;
    TLogTeste& operator=(const TLogTeste&) = delete;

    bool isValido() const { return fPasta.isValid(); }

    // The whole text of a log once every queued line is written (empty when there is none).
    static QString ler(const QString& nome)
    {
        Arquivos::aguardarEscrita();
        QFile f(Sistema::resolverNomeLog(nome));
        return f.open(QIODevice::ReadOnly) ? Codificacao::deWindows1252(f.readAll()) : QString();
    }

private:
    QTemporaryDir fPasta;
};
