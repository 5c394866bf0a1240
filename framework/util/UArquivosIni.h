#pragma once

#include <type_traits>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Typed settings from INI files. With the instance prefix (the value after
// "-id" and "."), every key is looked up first prefixed, then plain, so that
// several instances of the program can share one file.
namespace ArquivosIni {

// The program's own INI file: its full file name with the extension replaced by ".ini".
QString getCaminhoIniAplicacao();

// The value after "-id" followed by ".", or empty without that switch.
QString getPrefixoInstancia();

namespace detalhe {
QDate lerData(const QString& caminhoArquivo, const QString& sessao, const QString& identificador);
QDateTime lerDataHora(const QString& caminhoArquivo, const QString& sessao, const QString& identificador);
bool lerBooleano(const QString& caminhoArquivo, const QString& sessao, const QString& identificador);
QTime lerHora(const QString& caminhoArquivo, const QString& sessao, const QString& identificador);
double lerDecimal(const QString& caminhoArquivo, const QString& sessao, const QString& identificador);
QString lerTexto(const QString& caminhoArquivo, const QString& sessao, const QString& identificador);
qint64 lerInteiro(const QString& caminhoArquivo, const QString& sessao, const QString& identificador);
}  // namespace detalhe

// The key's value as T: QDate, QDateTime, bool, QTime, a floating type, QString or
// an integer type (dates, times and numbers in the Brazilian formats; Booleans as
// integers, anything but 0 true). The prefixed key wins, the plain key is the
// fallback, the empty value of T the last resort. Any other T gives T{}.
template <typename T>
T getValor(const QString& caminhoArquivo, const QString& sessao, const QString& identificador)
{
    if constexpr (std::is_same_v<T, QDate>) {
        return detalhe::lerData(caminhoArquivo, sessao, identificador);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return detalhe::lerDataHora(caminhoArquivo, sessao, identificador);
    } else if constexpr (std::is_same_v<T, bool>) {
        return detalhe::lerBooleano(caminhoArquivo, sessao, identificador);
    } else if constexpr (std::is_same_v<T, QTime>) {
        return detalhe::lerHora(caminhoArquivo, sessao, identificador);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(detalhe::lerDecimal(caminhoArquivo, sessao, identificador));
    } else if constexpr (std::is_same_v<T, QString>) {
        return detalhe::lerTexto(caminhoArquivo, sessao, identificador);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(detalhe::lerInteiro(caminhoArquivo, sessao, identificador));
    } else {
        return T{};
    }
}

// getValor on the program's own INI file.
template <typename T>
T getValorAplicacao(const QString& sessao, const QString& identificador)
{
    return getValor<T>(getCaminhoIniAplicacao(), sessao, identificador);
}

}  // namespace ArquivosIni
