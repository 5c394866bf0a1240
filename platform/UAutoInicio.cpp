/*
 * Turns the program's start with the desktop session on and off, and tells whether it is on,
 * through one .desktop file. Writing applies two layers, linhaExec's quoting and then the string
 * escapes of the entry, and reading undoes them in the opposite order. The title alone selects the
 * file, while the path in its Exec line decides whether the entry belongs to this program;
 * autoIniciar checks that before deleting, so an entry of the same title for another program
 * stays.
 */
#include "UAutoInicio.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "UExcecoes.h"

namespace AutoInicio {

namespace {

QString pastaAutoInicio()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory rules count only absolute paths, so a relative value is treated like
    // an unset one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/autostart");
}

// A value of a desktop entry: the string escapes of the format.
QString escaparValor(const QString& valor)
{
    QString texto;
    for (const QChar c : valor) {
        if (c == QLatin1Char('\\')) {
            texto += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            texto += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            texto += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            texto += QStringLiteral("\\t");
        } else {
            texto += c;
        }
    }
    return texto;
}

// Undoes escaparValor and also accepts "\s" for a blank, which escaparValor does not write. Any
// other escaped character stands for itself, which covers the doubled backslash; a lone backslash
// at the end is kept.
QString desescaparValor(const QString& valor)
{
    QString texto;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const QChar c = valor.at(i);
        if (c == QLatin1Char('\\') && i + 1 < valor.size()) {
            const QChar s = valor.at(++i);
            texto += s == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                     : s == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                     : s == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                     : s == QLatin1Char('s') ? QChar(QLatin1Char(' '))
                                             : s;
        } else {
            texto += c;
        }
    }
    return texto;
}

// The first line that begins with "Exec=" after trimming wins. A file that cannot be opened and
// one without such a line both give an empty text.
QString lerExec(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const QString texto = QString::fromUtf8(linha).trimmed();
        if (texto.startsWith(QLatin1String("Exec="))) {
            return desescaparValor(texto.mid(5));
        }
    }
    return {};
}

}  // namespace

// "Meu App" gives "Meu-App.desktop". A "/" is replaced too, so the title cannot name another
// folder. Titles that differ only in replaced characters share one file.
QString arquivoEntrada(const QString& titulo)
{
    QString nome;
    for (const QChar c : titulo) {
        // isLetterOrNumber also accepts accented letters; the limit of 128 keeps the name in
        // ASCII.
        const bool permitido = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-')
                               || c == QLatin1Char('_') || c == QLatin1Char('.');
        nome += permitido ? c : QLatin1Char('-');
    }
    return pastaAutoInicio() + QLatin1Char('/') + nome + QStringLiteral(".desktop");
}

// The path /opt/a$b/50% becomes "/opt/a\$b/50%%", quotes included. escaparValor then doubles the
// backslash when the entry is written.
QString linhaExec(const QString& caminhoPrograma)
{
    QString texto = QStringLiteral("\"");
    for (const QChar c : caminhoPrograma) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            texto += QLatin1Char('\\');
            texto += c;
        } else if (c == QLatin1Char('%')) {
            texto += QStringLiteral("%%");
        } else {
            texto += c;
        }
    }
    return texto + QLatin1Char('"');
}

QString programaDaLinhaExec(const QString& exec)
{
    const QString valor = exec.trimmed();
    QString caminho;
    if (!valor.startsWith(QLatin1Char('"'))) {
        // Without quotes the arguments are cut off: /usr/bin/app --x gives /usr/bin/app.
        caminho = valor.section(QLatin1Char(' '), 0, 0);
        return caminho.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    for (qsizetype i = 1; i < valor.size(); ++i) {
        const QChar c = valor.at(i);
        if (c == QLatin1Char('\\') && i + 1 < valor.size()) {
            caminho += valor.at(++i);
        } else if (c == QLatin1Char('"')) {
            // The first unescaped quote ends the path; arguments after it are ignored.
            break;
        } else if (c == QLatin1Char('%') && i + 1 < valor.size() && valor.at(i + 1) == QLatin1Char('%')) {
            caminho += c;
            ++i;
        } else {
            caminho += c;
        }
    }
    return caminho;
}

void autoIniciar(bool iniciar, const QString& titulo, const QString& caminhoPrograma)
{
    const QString arquivo = arquivoEntrada(titulo);
    if (!iniciar) {
        if (isAutoIniciando(titulo, caminhoPrograma)) {
            QFile::remove(arquivo);
        }
        return;
    }
    QDir().mkpath(pastaAutoInicio());
    // QSaveFile writes to a temporary file and commit puts it in place, so a failure leaves an
    // earlier entry as it was. An error in write is reported by commit, and a folder that could
    // not be created shows up in open.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) {
        throw EErro(QStringLiteral("Não foi possível registrar o início automático: ") + f.errorString());
    }
    const QString texto = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escaparValor(titulo)
                          + QStringLiteral("\nExec=") + escaparValor(linhaExec(caminhoPrograma))
                          + QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    f.write(texto.toUtf8());
    if (!f.commit()) {
        throw EErro(QStringLiteral("Não foi possível registrar o início automático: ") + f.errorString());
    }
}

bool isAutoIniciando(const QString& titulo, const QString& caminhoPrograma)
{
    const QString exec = lerExec(arquivoEntrada(titulo));
    // The empty test keeps a missing entry from matching an empty program path.
    return !exec.isEmpty() && programaDaLinhaExec(exec).compare(caminhoPrograma, Qt::CaseInsensitive) == 0;
}

}  // namespace AutoInicio
