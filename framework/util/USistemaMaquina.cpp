// Machine information from Linux sources: sysinfo, /proc, the time-stamp counter,
// and the disks' identity from sysfs and the udev database.
#include "USistema.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <chrono>
#include <cmath>
#include <thread>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "USanitizador.h"

#ifdef KESTRO_COM_ASAN
// the sanitizer runtime's count of the bytes its allocator has handed out (GCC ships no header for it)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Sistema {

namespace {

// Units are binary multiples, so tuKB is 1024 bytes. A value outside the four cases leaves the
// switch and gives 0, which both callers test for before they divide.
double fatorUnidade(TTipoUnidade tipoUnidade)
{
    switch (tipoUnidade) {
    case tuByte:
        return 1.0;
    case tuKB:
        return 1024.0;
    case tuMB:
        return 1024.0 * 1024.0;
    case tuGB:
        return 1024.0 * 1024.0 * 1024.0;
    }
    return 0;
}

// A file that cannot be opened and an empty one both give an empty string, and lerDisco relies on
// that to try its next source. Trimming drops the line feed that ends sysfs values.
QString lerTexto(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(arquivo.readAll()).trimmed();
}

// The "E:KEY=value" lines of a device's entry in the udev database.
QHash<QString, QString> lerUdev(const QString& pasta, const QString& dispositivo)
{
    QHash<QString, QString> valores;
    const QString numeros = lerTexto(dispositivo + QStringLiteral("/dev"));  // "8:0"
    if (numeros.isEmpty()) {
        return valores;
    }
    // The udev database names block devices "b" plus major:minor, so "8:0" is looked up as "b8:0"
    // in the folder.
    QFile arquivo(pasta + QStringLiteral("/b") + numeros);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return valores;
    }
    for (const QByteArray& linha : arquivo.readAll().split('\n')) {
        if (!linha.startsWith("E:")) {
            continue;
        }
        const qsizetype igual = linha.indexOf('=');
        // "E:" takes positions 0 and 1, so a "=" at 2 means an empty key and -1 means none at all.
        // For "E:ID_BUS=ata" it is found at 8, giving the key mid(2, 6) = "ID_BUS" and the value
        // "ata". Later "=" signs stay in the value.
        if (igual > 2) {
            valores.insert(QString::fromUtf8(linha.mid(2, igual - 2)), QString::fromUtf8(linha.mid(igual + 1)).trimmed());
        }
    }
    return valores;
}

bool isDisco(const QString& nome)
{
    // The pattern is tied to the start of the name: "sda" and "nvme0n1" pass, while "dm-0",
    // "loop3" and "sr0" are dropped.
    static const QRegularExpression virtuais(QStringLiteral("^(loop|ram|zram|dm-|md|sr|fd)"));
    return !virtuais.match(nome).hasMatch();
}

QStringList discos(const TFontesDisco& fontes)
{
    // Sorting by name fixes the order that getHddInfo's numeric index counts in. The index is
    // applied after the filter, so the dropped devices take up no position.
    QStringList nomes = QDir(fontes.sysBlock).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    nomes.removeIf([](const QString& n) { return !isDisco(n); });
    return nomes;
}

// The disk that holds a file or folder: its block device's top-most parent in sysfs.
QString discoDoCaminho(const QString& caminho, const TFontesDisco& fontes)
{
    struct stat info {};
    // The path must exist, because the device number comes from the file system that holds it.
    if (stat(QFile::encodeName(caminho).constData(), &info) != 0) {
        return {};
    }
    const QString ligacao =
        fontes.sysDevBlock + QStringLiteral("/%1:%2").arg(major(info.st_dev)).arg(minor(info.st_dev));
    // The entry is a link into the device tree, and resolving it gives the real folder. The result
    // is empty where no such entry exists, as for a file system that has no block device behind
    // it.
    QString real = QFileInfo(ligacao).canonicalFilePath();
    if (real.isEmpty()) {
        return {};
    }
    // a partition's folder sits inside its disk's folder ("…/sda/sda1")
    if (QFileInfo::exists(real + QStringLiteral("/partition"))) {
        real = QFileInfo(real).path();
    }
    return QFileInfo(real).fileName();
}

// Reads sysfs first and turns to the udev values for the fields that sysfs leaves empty. A missing
// source leaves its field empty instead of stopping the read, so a partly filled result is normal.
THddInfo lerDisco(const QString& nome, const TFontesDisco& fontes)
{
    THddInfo hdd;
    const QString pasta = fontes.sysBlock + QLatin1Char('/') + nome;
    const auto udev = lerUdev(fontes.udevDados, pasta);
    const QString dispositivo = pasta + QStringLiteral("/device/");
    hdd.Model = lerTexto(dispositivo + QStringLiteral("model"));
    if (hdd.Model.isEmpty()) {
        hdd.Model = udev.value(QStringLiteral("ID_MODEL"));
    }
    hdd.Manufacturer = lerTexto(dispositivo + QStringLiteral("vendor"));
    hdd.DeviceID = QStringLiteral("/dev/") + nome;
    hdd.Name = hdd.DeviceID;
    hdd.Caption = hdd.Model;
    hdd.Description = QStringLiteral("Unidade de disco");
    hdd.PNPDeviceID = udev.value(QStringLiteral("ID_PATH"));
    hdd.SerialNumber = lerTexto(dispositivo + QStringLiteral("serial"));
    if (hdd.SerialNumber.isEmpty()) {
        hdd.SerialNumber = udev.value(QStringLiteral("ID_SERIAL_SHORT"));
    }
    hdd.FirmwareRevision = lerTexto(dispositivo + QStringLiteral("firmware_rev"));
    if (hdd.FirmwareRevision.isEmpty()) {
        hdd.FirmwareRevision = lerTexto(dispositivo + QStringLiteral("rev"));
    }
    if (hdd.FirmwareRevision.isEmpty()) {
        hdd.FirmwareRevision = udev.value(QStringLiteral("ID_REVISION"));
    }
    hdd.InterfaceType = udev.value(QStringLiteral("ID_BUS")).toUpper();
    bool ok = false;
    const qint64 setores = lerTexto(pasta + QStringLiteral("/size")).toLongLong(&ok);
    // For example 1953525168 sectors give 1000204886016 bytes. A missing or unreadable count gives
    // 0.
    hdd.Size = ok ? setores * 512 : 0;  // sysfs counts 512-byte sectors whatever the disk's own
    const QString rotativo = lerTexto(pasta + QStringLiteral("/queue/rotational"));
    // Anything but "1", a missing file included, counts as a fixed disk.
    hdd.MediaType = lerTexto(pasta + QStringLiteral("/removable")) == QLatin1String("1")
                        ? QStringLiteral("Removable Media")
                        : QStringLiteral("Fixed hard disk media");
    // Status stays empty when both the rotational flag and the size could not be read; either one
    // is enough for "OK".
    hdd.Status = rotativo.isEmpty() && hdd.Size == 0 ? QString() : QStringLiteral("OK");
    return hdd;
}

}  // namespace

// Cuts to two decimals where getQuantidadeMemoria rounds: 1600000 bytes in tuMB are 1.5258...,
// which gives 1.52 and not 1.53.
double TConsumoMemoria::getMemoriaEmUso(TTipoUnidade tipoUnidade) const
{
    const double fator = fatorUnidade(tipoUnidade);
    if (fator == 0) {
        return 0;
    }
    return std::trunc(memoriaEmUso / fator * 100.0) / 100.0;
}

QString getNomeTerminal()
{
    char nome[256] = {};
    // One byte less than the buffer is offered, so the zero at its end survives and the name is
    // terminated even when it was cut.
    if (gethostname(nome, sizeof(nome) - 1) != 0) {
        return {};
    }
    return QString::fromLocal8Bit(nome);
}

double getQuantidadeMemoria(TTipoUnidade tipoUnidade)
{
    struct sysinfo info {};
    const double fator = fatorUnidade(tipoUnidade);
    if (sysinfo(&info) != 0 || fator == 0) {
        return 0;
    }
    // totalram counts blocks of mem_unit bytes. Converting before the multiplication keeps the
    // product from overflowing a 32-bit integer. A total of 16384000000 bytes in tuGB becomes
    // 15.2587... and is returned as 15.26.
    const double total = static_cast<double>(info.totalram) * info.mem_unit;
    return std::round(total / fator * 100.0) / 100.0;
}

TConsumoMemoria getConsumoMemoria()
{
#ifdef KESTRO_COM_ASAN
    // the sanitizer's allocator serves every block, and the C library's counts stay at zero
    return TConsumoMemoria{static_cast<double>(__sanitizer_get_current_allocated_bytes())};
#else
    // what the allocator has handed out: small blocks in use plus the large mapped ones
    const struct mallinfo2 info = mallinfo2();
    return TConsumoMemoria{static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd)};
#endif
}

// For the own process the figure is the heap handed out by the allocator; for another one it is
// the resident memory the kernel reports. The two measure different things and should not be
// compared.
TConsumoMemoria getConsumoMemoria(pid_t pid)
{
    if (pid == getpid()) {
        return getConsumoMemoria();
    }
    TConsumoMemoria consumo;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return consumo;
    }
    for (const QByteArray& linha : status.readAll().split('\n')) {
        // For the line below, the text after the label is trimmed and split into "1234" and "kB",
        // giving 1234 * 1024 = 1263616 bytes. A process without this line leaves the default
        // result.
        if (linha.startsWith("VmRSS:")) {
            // "VmRSS:     1234 kB"
            consumo.memoriaEmUso = linha.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
        }
    }
    return consumo;
}

// Counts time-stamp ticks over a measured stretch of time. The call blocks its thread for at least
// intervaloMs plus the 10 ms of the first sleep.
double getFrequenciaCpu(int intervaloMs)
{
#if defined(__x86_64__) || defined(__i386__)
    // A higher priority keeps the sleeps close to their length; a refusal (no
    // privilege, the usual case) only makes the measure a little rougher.
    const int prioridadeAnterior = getpriority(PRIO_PROCESS, 0);
    const bool prioridadeAlterada = setpriority(PRIO_PROCESS, 0, -20) == 0;
    int politica = 0;
    sched_param parametroAnterior{};
    // The current policy is read before it is changed, since the restore below needs it.
    pthread_getschedparam(pthread_self(), &politica, &parametroAnterior);
    sched_param tempoReal{};
    tempoReal.sched_priority = sched_get_priority_max(SCHED_FIFO);
    const bool threadAlterada = pthread_setschedparam(pthread_self(), SCHED_FIFO, &tempoReal) == 0;

    // This sleep is outside the measured span: both starting values are taken after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto inicio = std::chrono::steady_clock::now();
    const unsigned long long contadorInicio = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(intervaloMs));
    // The counter is read before the clock here and after it at the start, so the ticks counted
    // lie inside the time measured.
    const unsigned long long contadorFim = __rdtsc();
    const auto fim = std::chrono::steady_clock::now();

    // Both settings are put back before the first return, and just where the change had succeeded.
    if (threadAlterada) {
        pthread_setschedparam(pthread_self(), politica, &parametroAnterior);
    }
    if (prioridadeAlterada) {
        setpriority(PRIO_PROCESS, 0, prioridadeAnterior);
    }
    // divided by the time that really passed, not by the time asked for
    const double segundos = std::chrono::duration<double>(fim - inicio).count();
    // A counter that did not advance must stop here, because the unsigned subtraction below would
    // wrap to a huge value.
    if (segundos <= 0 || contadorFim <= contadorInicio) {
        return 0;
    }
    // For example 299520000 ticks in 0.1 s are 2.9952 GHz, returned as 3.0.
    const double ghz = static_cast<double>(contadorFim - contadorInicio) / segundos / 1e9;
    return std::round(ghz * 100.0) / 100.0;
#else
    (void)intervaloMs;
    // without a time-stamp counter, the highest frequency the kernel announces
    const double khz = lerTexto(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).toDouble();
    // The kernel gives kHz, so 3600000 becomes 3.6. An unreadable file converts to 0.
    return std::round(khz / 1e6 * 100.0) / 100.0;
#endif
}

QString THddInfo::ToString() const
{
    return QStringLiteral("Model: ") + Model + QStringLiteral("\r\nDeviceID: ") + DeviceID +
           QStringLiteral("\r\nPNPDeviceID: ") + PNPDeviceID + QStringLiteral("\r\nSerialNumber: ") + SerialNumber +
           QStringLiteral("\r\nSize: ") + QString::number(Size) + QStringLiteral("\r\nInterfaceType: ") +
           InterfaceType;
}

// Takes three kinds of argument: empty for the first disk, a number for a position in the sorted
// list, anything else as a path whose disk is looked up. A file named "1" is therefore read as a
// position.
THddInfo getHddInfo(const QString& driveLetterOrDeviceIndex, const TFontesDisco& fontes)
{
    const QStringList lista = discos(fontes);
    QString nome;
    bool numero = false;
    const int posicao = driveLetterOrDeviceIndex.trimmed().toInt(&numero);
    if (driveLetterOrDeviceIndex.trimmed().isEmpty()) {
        nome = lista.value(0);
    } else if (numero) {
        nome = posicao >= 0 ? lista.value(posicao) : QString();
    } else {
        nome = discoDoCaminho(driveLetterOrDeviceIndex, fontes);
        // The path may lead to a device that the filter drops, such as "dm-0", or to none; both
        // end as an empty THddInfo.
        if (!lista.contains(nome)) {
            nome.clear();
        }
    }
    return nome.isEmpty() ? THddInfo{} : lerDisco(nome, fontes);
}

// The fields are joined without separators in a fixed order, so a change to the order, to a field
// or to how lerDisco fills it changes the hash. DeviceID holds the kernel's name, so the same disk
// hashes differently as sda and as sdb. A disk that is not found still yields 32 hexadecimal
// digits, made from an empty THddInfo.
QString getHddHash(const QString& driveLetterOrDeviceIndex, const TFontesDisco& fontes)
{
    const THddInfo hdd = getHddInfo(driveLetterOrDeviceIndex, fontes);
    const QString texto = hdd.Model + hdd.DeviceID + hdd.PNPDeviceID + hdd.SerialNumber + hdd.FirmwareRevision +
                          QString::number(hdd.Size);
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace Sistema
