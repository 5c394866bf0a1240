#include "UEmbaralhamento.h"

#include "UCodificacao.h"
#include "UInstalacao.h"

namespace Strings {

QByteArray enDecrypt(const QByteArray& str, quint16 chave)
{
    const auto baixo = static_cast<unsigned char>(chave & 0xFF);
    QByteArray resultado(str.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < str.size(); ++i) {
        const auto b = static_cast<unsigned char>(str[i]);
        resultado[i] = static_cast<char>(static_cast<unsigned char>(~static_cast<unsigned char>(b - baixo)));
    }
    return resultado;
}

}  // namespace Strings

namespace Embaralhamento {

quint16 chave()
{
    bool ok = false;
    const uint valor = Instalacao::valor(Instalacao::CHAVE_EMBARALHAMENTO, QString::number(CHAVE_PADRAO))
                           .trimmed()
                           .toUInt(&ok);
    return ok && valor <= 0xFFFF ? static_cast<quint16>(valor) : CHAVE_PADRAO;
}

QString embaralhar(const QString& senha, quint16 chave)
{
    return QString::fromLatin1(Strings::enDecrypt(Codificacao::paraWindows1252(senha), chave));
}

QString desembaralhar(const QString& armazenado, quint16 chave)
{
    // One byte per character: as embaralhar writes it (Latin-1), or as a file
    // that holds the bytes in Windows-1252 reads back (0x80 to 0x9F become
    // characters such as the euro sign, all beyond U+00FF)
    QByteArray bytes;
    bytes.reserve(armazenado.size());
    for (const QChar c : armazenado) {
        bytes += c.unicode() <= 0xFF ? char(c.unicode()) : Codificacao::paraWindows1252(QString(c)).at(0);
    }
    return Codificacao::deWindows1252(Strings::enDecrypt(bytes, chave));
}

}  // namespace Embaralhamento
