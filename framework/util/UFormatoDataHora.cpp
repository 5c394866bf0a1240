/*
 * Writes a date and time after a format made of runs of letters, case ignored, with quoted text
 * copied as it stands. formatar builds a TEscritor, whose escrever walks the format from left to
 * right, appends to fTexto and calls itself for the composite letters. Numbers are padded here,
 * while day and month names come from FormatosBR::dataHora. An invalid value gives an empty
 * string.
 */
#include "UFormatoDataHora.h"

#include "UFormatosBR.h"

namespace FormatoDataHora {

namespace {

const QString DATA_CURTA = QStringLiteral("dd/mm/yyyy");
const QString DATA_LONGA = QStringLiteral("dddd, d 'de' mmmm 'de' yyyy");
// Minutes are spelled nn, which means minutes anywhere; mm does so only right after an hour.
const QString HORA_CURTA = QStringLiteral("hh:nn");
const QString HORA_LONGA = QStringLiteral("hh:nn:ss");

bool isAspas(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// The 12-hour markers, in the order they are tried.
enum class TMarcador { Nenhum, AmPm, AP, AMPM };

// Near the end of the format mid gives a shorter text, which then matches no marker.
TMarcador marcadorEm(const QString& formato, qsizetype i)
{
    const auto em = [&](QLatin1StringView texto) {
        return formato.mid(i, texto.size()).compare(texto, Qt::CaseInsensitive) == 0;
    };
    if (em(QLatin1StringView("am/pm"))) {
        return TMarcador::AmPm;
    }
    if (em(QLatin1StringView("a/p"))) {
        return TMarcador::AP;
    }
    if (em(QLatin1StringView("ampm"))) {
        return TMarcador::AMPM;
    }
    return TMarcador::Nenhum;
}

class TEscritor {
public:
    explicit TEscritor(const QDateTime& valor) : fValor(valor) {}

    const QString& texto() const { return fTexto; }

    // Each format (a composite letter's too) keeps its own last letter.
    void escrever(const QString& formato)
    {
        QChar ultimaLetra;
        for (qsizetype i = 0; i < formato.size();) {
            const QChar c = formato.at(i);
            if (isAspas(c)) {
                qsizetype fim = formato.indexOf(c, i + 1);
                // An unclosed quote runs to the end of the format. For a closed one, 'de' at
                // position 0 has fim = 3, so mid(1, 2) copies de and the walk goes on at 4.
                if (fim < 0) {
                    fim = formato.size();
                }
                fTexto += formato.mid(i + 1, fim - i - 1);
                i = fim + 1;
                continue;
            }
            QChar letra = c.toLower();
            const bool isLetra = letra >= QLatin1Char('a') && letra <= QLatin1Char('z');
            if (!isLetra) {
                fTexto += c;
                ++i;
                continue;
            }
            qsizetype n = 1;
            while (i + n < formato.size() && formato.at(i + n).toLower() == letra) {
                ++n;
            }
            // An m run whose last letter run was an hour means minutes. Separators and quoted text
            // do not touch ultimaLetra, so hh:mm works; in hh:mm mm the second mm follows an n and
            // is the month again.
            if (letra == QLatin1Char('m') && ultimaLetra == QLatin1Char('h')) {
                letra = QLatin1Char('n');
            }
            ultimaLetra = letra;
            switch (letra.unicode()) {
            case 'c':
                escrever(DATA_CURTA);
                // At exactly midnight only the date is written.
                if (fValor.time() != QTime(0, 0)) {
                    fTexto += QLatin1Char(' ');
                    escrever(HORA_LONGA);
                }
                break;
            case 'd':
                if (n <= 2) {
                    numero(fValor.date().day(), int(n));
                } else if (n <= 4) {
                    nome(n == 3 ? "ddd" : "dddd");
                } else {
                    // Five letters give the short date, six or more the long one.
                    escrever(n == 5 ? DATA_CURTA : DATA_LONGA);
                }
                break;
            case 'm':
                if (n <= 2) {
                    numero(fValor.date().month(), int(n));
                } else {
                    nome(n == 3 ? "MMM" : "MMMM");
                }
                break;
            case 'y':
                // One or two letters give two digits, so 2005 becomes 05; three or more give the
                // whole year.
                numero(n <= 2 ? fValor.date().year() % 100 : fValor.date().year(), n <= 2 ? 2 : 4);
                break;
            case 'h':
                hora(formato, i + n, int(n));
                break;
            case 'n':
                numero(fValor.time().minute(), int(qMin<qsizetype>(n, 2)));
                break;
            case 's':
                numero(fValor.time().second(), int(qMin<qsizetype>(n, 2)));
                break;
            case 'z':
                numero(fValor.time().msec(), int(qMin<qsizetype>(n, 3)));
                break;
            case 't':
                escrever(n == 1 ? HORA_CURTA : HORA_LONGA);
                break;
            case 'a':
                // Replaces the run length by what was really taken: am/pm starts with a run of one
                // letter but uses five characters.
                n = marcadorOuNomeDoDia(formato, i);
                break;
            default:
                fTexto += formato.mid(i, n);
                break;
            }
            i += n;
        }
    }

private:
    // digitos is a least width and cuts nothing: 5 at width 2 gives 05, while 123 at width 1 stays
    // 123.
    void numero(int valor, int digitos) { fTexto += QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0')); }

    void nome(const char* formatoQt) { fTexto += FormatosBR::dataHora(fValor, QString::fromLatin1(formatoQt)); }

    // The hour is on the 12-hour clock when, before the next hour, the first "a" outside
    // quotes begins a marker.
    void hora(const QString& formato, qsizetype depois, int n)
    {
        bool doze = false;
        QChar aspas;
        for (qsizetype j = depois; j < formato.size(); ++j) {
            const QChar c = formato.at(j);
            // Only the mark that opened the quote closes it, as in escrever, so an h or a inside
            // quoted text does not count.
            if (!aspas.isNull()) {
                if (c == aspas) {
                    aspas = QChar();
                }
                continue;
            }
            if (isAspas(c)) {
                aspas = c;
                continue;
            }
            const QChar letra = c.toLower();
            if (letra == QLatin1Char('h')) {
                break;
            }
            if (letra == QLatin1Char('a')) {
                doze = marcadorEm(formato, j) != TMarcador::Nenhum;
                break;
            }
        }
        int h = fValor.time().hour();
        if (doze) {
            // Midnight becomes 12 and 13 to 23 lose 12: under hh:nn am/pm, 00:30 gives 12:30 am
            // and 15:00 gives 03:00 pm.
            h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
        }
        numero(h, qMin(n, 2));
    }

    // At an "a": a 12-hour marker, a day name or the letter itself; answers how many
    // characters of the format it took.
    qsizetype marcadorOuNomeDoDia(const QString& formato, qsizetype i)
    {
        const bool tarde = fValor.time().hour() >= 12;
        switch (marcadorEm(formato, i)) {
        case TMarcador::AmPm:
            // The text is cut from the format itself, which keeps its letter case: at 15:00, AM/PM
            // gives PM, found three characters after i.
            fTexto += formato.mid(tarde ? i + 3 : i, 2);
            return 5;
        case TMarcador::AP:
            fTexto += formato.at(tarde ? i + 2 : i);
            return 3;
        case TMarcador::AMPM:
            nome("AP");
            return 4;
        case TMarcador::Nenhum:
            break;
        }
        // Tried before aaa, which would also match here and leave the fourth letter over.
        if (formato.mid(i, 4).compare(QLatin1StringView("aaaa"), Qt::CaseInsensitive) == 0) {
            nome("dddd");
            return 4;
        }
        if (formato.mid(i, 3).compare(QLatin1StringView("aaa"), Qt::CaseInsensitive) == 0) {
            nome("ddd");
            return 3;
        }
        fTexto += formato.at(i);
        return 1;
    }

    // Held by reference, so the value must outlive the writer.
    const QDateTime& fValor;
    QString fTexto;
};

}  // namespace

QString formatar(const QDateTime& valor, const QString& formato)
{
    if (!valor.isValid()) {
        return QString();
    }
    TEscritor escritor(valor);
    escritor.escrever(formato);
    return escritor.texto();
}

}  // namespace FormatoDataHora
