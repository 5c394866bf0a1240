#pragma once

#include <QByteArray>
#include <QString>

// The keyed byte scramble of stored passwords (the manifest's certificate
// password). The same call scrambles and unscrambles.
namespace Strings {

// Each byte b becomes ~(b - low byte of chave), modulo 256; same length.
QByteArray enDecrypt(const QByteArray& str, quint16 chave);

}  // namespace Strings

namespace Embaralhamento {

// The key used when the installation setting ChaveEmbaralhamento is missing.
inline constexpr quint16 CHAVE_PADRAO = 51473;

// The key from the installation settings (ChaveEmbaralhamento), else CHAVE_PADRAO.
quint16 chave();

// A password (Windows-1252) to its stored form: the scrambled bytes mapped one to
// one to characters (Latin-1), so that every byte value reads back intact.
QString embaralhar(const QString& senha, quint16 chave);
// The stored form back to the password; also the stored form as a file written
// in Windows-1252 gives it back.
QString desembaralhar(const QString& armazenado, quint16 chave);

}  // namespace Embaralhamento
