/*
 * Measures elapsed time on the steady clock and reports it as numbers, as a message box or as a
 * line in a text log. A stopwatch runs from its construction; the readings subtract the start from
 * the stop instant or, while it runs, from the current one. Named stopwatches live in a
 * process-wide map behind a shared mutex, which covers the map and not the fields of the
 * stopwatches.
 */
#include "UCronometro.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "UCodificacao.h"
#include "UDialogos.h"
#include "UFormatosBR.h"
#include "UHelpers.h"
#include "UPastaPrograma.h"

namespace {

// Width to which short log texts are filled with dots, so that the times line up.
constexpr int COLUNA_TEMPO = 120;

std::shared_mutex sincronizador;
// A local static is built on first use, and its construction is thread-safe even when the first
// callers hold just the read lock.
std::map<QString, std::unique_ptr<TCronometro>>& mapaInstancia()
{
    static std::map<QString, std::unique_ptr<TCronometro>> mapa;
    return mapa;
}

void mostrar(const QString& texto)
{
    TObjectHelper::executarMetodoSincronizado([&] { Dialogos::informacao(texto); });
}

}  // namespace

TCronometro::TCronometro(const QString& identificador)
    : fIdentificador(identificador.isEmpty() ? QStringLiteral("Cronometro") : identificador)
{
    iniciar();
}

// The returned pointer belongs to the map and stays valid while other names are added, until
// zerarTodos.
TCronometro* TCronometro::getInstancia(const QString& identificador)
{
    {
        // The inner scope must release the read lock before the write lock is requested: a
        // shared_mutex cannot be upgraded, and one thread must not hold both.
        std::shared_lock leitura(sincronizador);
        auto it = mapaInstancia().find(identificador);
        if (it != mapaInstancia().end()) {
            return it->second.get();
        }
    }
    std::unique_lock escrita(sincronizador);
    auto& ptr = mapaInstancia()[identificador];  // looked up again under the write lock
    // Null means the name was new; otherwise another thread created it between the two locks and
    // that instance is reused.
    if (!ptr) {
        ptr = std::make_unique<TCronometro>(identificador);
    }
    return ptr.get();
}

// Pointers obtained earlier from getInstancia dangle after this call and must not be used again.
void TCronometro::zerarTodos()
{
    std::unique_lock escrita(sincronizador);
    mapaInstancia().clear();
}

int64_t TCronometro::agora()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A zero fTempo2 marks the stopwatch as running, so starting again also discards an earlier stop.
void TCronometro::iniciar()
{
    fTempo1 = agora();
    fTempo2 = 0;
}

void TCronometro::reiniciar()
{
    iniciar();
}

void TCronometro::parar()
{
    fTempo2 = agora();
}

// Despite its name this is a clock instant, not a duration: the stop mark or, while running, the
// present. Callers subtract fTempo1 from it.
int64_t TCronometro::getTempoDecorrido() const
{
    return fTempo2 != 0 ? fTempo2 : agora();
}

int64_t TCronometro::getTempoInicial() const
{
    return fTempo1;
}

int64_t TCronometro::getFrequencia()
{
    return 1000000000;
}

double TCronometro::getTempoSegundos() const
{
    return static_cast<double>(getTempoDecorrido() - fTempo1) / static_cast<double>(getFrequencia());
}

// Whole milliseconds, cut and not rounded: 1,999,999 ns gives 1.
int64_t TCronometro::getTempoMilisegundos() const
{
    return (getTempoDecorrido() - fTempo1) / 1000000;
}

int64_t TCronometro::getTempoMicrosegundos() const
{
    return (getTempoDecorrido() - fTempo1) / 1000;
}

TCronometro::TVariaveisTempo TCronometro::getVariaveisTempo() const
{
    return dividir(getTempoMicrosegundos());
}

// Each unit takes its quotient and passes on the remainder: 3,723,004,005 gives 1 h, 2 min, 3 s, 4
// ms and 5 µs, shown by formatarMicrosegundos as "1:02:03:004:005". Hours have no upper limit.
TCronometro::TVariaveisTempo TCronometro::dividir(int64_t microsegundos)
{
    TVariaveisTempo v;
    v.horas = microsegundos / 3600000000LL;
    microsegundos %= 3600000000LL;
    v.minutos = microsegundos / 60000000LL;
    microsegundos %= 60000000LL;
    v.segundos = microsegundos / 1000000LL;
    microsegundos %= 1000000LL;
    v.milisegundos = microsegundos / 1000LL;
    v.microsegundos = microsegundos % 1000LL;
    return v;
}

QString TCronometro::formatarMicrosegundos(int64_t microsegundos)
{
    const TVariaveisTempo v = dividir(microsegundos);
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(v.horas)
        .arg(v.minutos, 2, 10, QLatin1Char('0'))
        .arg(v.segundos, 2, 10, QLatin1Char('0'))
        .arg(v.milisegundos, 3, 10, QLatin1Char('0'))
        .arg(v.microsegundos, 3, 10, QLatin1Char('0'));
}

QString TCronometro::getTempoFormatado() const
{
    return formatarMicrosegundos(getTempoMicrosegundos());
}

void TCronometro::mostrarTempo(const QString& mensagem) const
{
    mostrar((mensagem.isEmpty() ? QStringLiteral("Tempo: ") : mensagem) + QLatin1Char(' ') + getTempoFormatado());
}

void TCronometro::mostrarTempoMicrosegundos(const QString& mensagem) const
{
    mostrar((mensagem.isEmpty() ? QStringLiteral("Tempo microsegundos:") : mensagem) + QLatin1Char(' ')
            + QString::number(getTempoMicrosegundos()));
}

// Writes nothing by itself; the next log line puts a blank line before it and clears the flag.
void TCronometro::pularLinha()
{
    fPularProximaLinha = true;
}

void TCronometro::salvarLog(const QString& mensagem)
{
    escreverLinha({}, mensagem, true);
    // Restarted after the write, so the next line measures from here and leaves out the time spent
    // on this one.
    reiniciar();
}

void TCronometro::salvarLogTitulo(const QString& mensagem)
{
    escreverLinha({}, mensagem, false);
}

void TCronometro::salvarLogTitulo(const QString& nomeArquivo, const QString& mensagem)
{
    escreverLinha(nomeArquivo, mensagem, false);
}

void TCronometro::escreverLinha(const QString& nomeArquivo, const QString& mensagem, bool comTempo)
{
    QString arquivo = nomeArquivo.isEmpty() ? fIdentificador + QStringLiteral(".txt") : nomeArquivo;
    // Separators are unified first because the path checks that follow depend on them; relative
    // names then go under the program's folder.
    arquivo.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(arquivo)) {
        arquivo = PastaPrograma::arquivo(arquivo);
    }
    const QString tempo = comTempo ? getTempoFormatado() : QString();
    QString texto = mensagem.isEmpty() ? QStringLiteral("Tempo: ") : mensagem + QLatin1Char(' ');
    // The time counts towards the limit: a text of 110 characters with a 15-character time reaches
    // 125 and is not padded.
    if (texto.size() + tempo.size() < COLUNA_TEMPO) {
        texto = texto.leftJustified(COLUNA_TEMPO, QLatin1Char('.')) + QLatin1Char(' ');
    }
    QByteArray saida;
    if (fPularProximaLinha) {
        saida.append("\r\n");
        fPularProximaLinha = false;
    }
    saida.append(Codificacao::paraWindows1252(texto + tempo + QStringLiteral("        Data e Hora do computador: ")
                                              + FormatosBR::dataHora(QDateTime::currentDateTime())));
    saida.append("\r\n");
    // Opening for append creates the file but not its folders. If the opening fails, the line is
    // dropped without an error.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        f.write(saida);
    }
}
