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

// UTF-8 bytes to text, a byte-order mark at the start kept as U+FEFF (it may be the
// first character of a value, not a mark).
QString deUtf8(const QByteArray& bytes);

// Text read line by line, each line in its own encoding: UTF-8 when it is well-formed
// UTF-8, else Windows-1252. Files edited by hand on other systems mix the two; a file
// in one of them reads as it would whole.
QString deUtf8OuWindows1252PorLinha(const QByteArray& bytes);

}  // namespace Codificacao
