#pragma once

#include <QByteArray>
#include <QString>

// The one text codec of the system: Windows-1252 (the documents' ANSI code page),
// fixed, independent of the machine's locale.
namespace Codificacao {

// Windows-1252 bytes to text. The five bytes that the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code points of the same value.
QString deWindows1252(const QByteArray& bytes);

// Text to Windows-1252; characters the code page lacks become '?'.
QByteArray paraWindows1252(const QString& texto);

// True when every character of the text exists in Windows-1252.
bool cabeEmWindows1252(const QString& texto);

// True when the bytes are well-formed UTF-8.
bool isUtf8Valido(const QByteArray& bytes);

}  // namespace Codificacao
