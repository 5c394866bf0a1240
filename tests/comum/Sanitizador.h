#pragma once

#include <QByteArray>
#include <QString>

class QProcess;
class QProcessEnvironment;

// What a test that starts another program of the build needs when the build
// carries AddressSanitizer and UndefinedBehaviorSanitizer: the runtime first in a
// preload, and the child's reports where the test reads them, since a child's
// standard error is seen by nobody.
namespace Sanitizador {

// True when this build (and so every program of it) carries AddressSanitizer.
bool ativo();

// The LD_PRELOAD value that loads `biblioteca` into a program of this build:
// the sanitizer's runtime must come first in the list, or the program stops at start.
QString preload(const QString& biblioteca);

// Makes the child's address sanitizer write its reports to "<pasta>/sanitizador.<pid>".
// The undefined-behaviour sanitizer of a GCC build writes only to standard error:
// the overload with the process also appends the child's standard error to
// "<pasta>/sanitizador.saida" (the options the child inherits are kept).
void direcionarRelatorios(QProcessEnvironment& ambiente, const QString& pasta);
void direcionarRelatorios(QProcess& processo, QProcessEnvironment& ambiente, const QString& pasta);

// Every report found in those files and in `saidaDeErro` (a child's standard error
// read by the test), from its first line on; empty when there is none.
QString relatorios(const QString& pasta, const QByteArray& saidaDeErro = {});

}  // namespace Sanitizador
