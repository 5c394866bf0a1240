#pragma once

#include <functional>
#include <type_traits>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Cutting values out of texts and XML, masks, accents, replacements and small
// file operations. The document scan and the manifest read their XML fields
// through extrair/extrairTag/getValorTag: first occurrence, case-sensitive,
// opening tags without attributes. Stateless apart from the regular
// expressions (one engine per thread), so safe on any thread.
namespace Strings {

// Called for each row and cell of an HTML table: index and the text.
using TLeitura = std::function<void(int, const QString&)>;

// --- extraction ---

// The text between the first `identificador` and the first `identificadorFinal`
// after it (the rest of the text for an empty `identificadorFinal`); empty when
// either is missing. With `retornarIdentificadores` the two delimiters are put
// around the content (also when the content is empty).
QString extrair(const QString& texto, const QString& identificador, const QString& identificadorFinal,
                bool retornarIdentificadores = false);

// The content of the element "<tag>...</tag>" (exact opening tag, no attributes);
// when that is empty, the text between the first "<tag>" and the next "<tag>".
// A `tag` holding "<" is used as both delimiters. `retornarTag` keeps the delimiters.
QString extrairTag(const QString& texto, const QString& tag, bool retornarTag = false);

// Conversion of an extracted text: 0 for an integer that is empty or not a number.
template <typename T>
T valorDeTexto(const QString& texto);
template <>
QString valorDeTexto<QString>(const QString& texto);
template <>
int valorDeTexto<int>(const QString& texto);
template <>
qint64 valorDeTexto<qint64>(const QString& texto);

// The text at a dotted path of tag names ("retDistDFeInt.loteDistDFeInt.docZip"),
// converted to T (int, qint64 or QString).
QString getValorTagTexto(const QString& texto, const QString& caminhoTag);
template <typename T>
T getValorTag(const QString& texto, const QString& caminhoTag)
{
    return valorDeTexto<T>(getValorTagTexto(texto, caminhoTag));
}

// extrair without the delimiters, converted to T (int, qint64 or QString).
template <typename T>
T extrair(const QString& texto, const QString& identificador, const QString& identificadorFinal)
{
    return valorDeTexto<T>(extrair(texto, identificador, identificadorFinal, false));
}

// The text with the span from the first `identificador` to the end of the first
// `identificadorFinal` after it deleted (only `identificador` for an empty final).
QString remove(const QString& texto, const QString& identificador, const QString& identificadorFinal);

// The element (tags included) deleted, by the rules of extrairTag.
QString removerTag(const QString& texto, const QString& tag);

// Every occurrence of extrair(texto, identificador, identificadorFinal, true)
// replaced by `novoValor` (wrapped in the delimiters with `manterIdentificadores`).
QString substituir(const QString& texto, const QString& identificador, const QString& identificadorFinal,
                   const QString& novoValor, bool manterIdentificadores);

// Walks the rows ("<tr...</tr>") and cells ("<td...</td>") of an HTML table.
// Any of the three may be empty.
void loopTabelaHtml(const QString& html, const TLeitura& onLeituraLinhaInicio, const TLeitura& onLeituraLinhaFim,
                    const TLeitura& onLeituraColuna);

// --- formatting and cleaning ---

// 11 characters as CPF (000.000.000-00), 14 as CNPJ (00.000.000/0000-00); else unchanged.
QString getInscricaoFormatada(const QString& inscricao);
// Only the characters 0 to 9, in order.
QString apenasNumeros(const QString& texto);
// Accents taken off (ã, á, à, â -> a; ç -> c); a character without a 7-bit fit becomes "?".
QString removerDiacriticos(const QString& texto);
// Every tab, carriage return and line feed removed.
QString removerQuebras(const QString& str);
// Every white-space character removed.
QString minificar(const QString& str);
// First character in upper / lower case (letters A to Z only), the rest unchanged.
QString primeiraMaiuscula(const QString& str);
QString primeiraMinuscula(const QString& str);
// Each character of `caracteres`, in order, replaced everywhere by `textoSubstituicao`.
QString substituirCaracteres(const QString& texto, const QString& caracteres, const QString& textoSubstituicao);
// For each pair (first, second, ...; shorter lists skipped), in order, every first replaced by the second.
QString substituirTrecho(const QString& texto, const QList<QStringList>& arrayTrechoESubstituicao);

// --- tests ---

// Equal after removing diacritics (case counts); with `verificacaoParcial`, strB
// (lowered, without diacritics) occurs inside strA (the same).
bool equals(const QString& strA, const QString& strB, bool verificacaoParcial = false);
// Some sub-text occurs in the text, ignoring the case of A to Z; an empty sub-text never matches.
bool hasTexto(const QString& texto, const QString& subTexto);
bool hasTexto(const QString& texto, const QStringList& subTextos);
// The text starts with one of the beginnings, ignoring case.
bool iniciaEm(const QString& texto, const QStringList& iniciosPossiveis);
// A 32-bit integer literal: optional sign, then decimal digits or hexadecimal with "$" or "0x".
bool isInteger(const QString& texto);
// The value of such a literal; false when it is not one.
bool paraInteiro(const QString& texto, qint32& valor);

// --- files ---

// The file's text as lines (encoding from a byte-order mark, else Windows-1252),
// each line followed by "\r\n". Raises EErro when the file cannot be read.
QString getConteudo(const QString& nomeArquivo);
// Writes the text as lines (Windows-1252, "\r\n") creating missing folders. A name
// without a folder raises EErro "Nome do arquivo incorreto.".
void salvar(const QString& str, const QString& nomeArquivo);
// The same under the folder `path`; a name holding ".." or a separator is refused
// with "Nome do arquivo incorreto." (it would land outside the folder).
void salvar(const QString& str, const QString& path, const QString& nomeArquivo);
// The file name of a path; without its last extension when `retornarExtensao` is false
// ("a.xmlx.xml" -> "a.xmlx").
QString getNomeArquivo(const QString& caminhoArquivo, bool retornarExtensao = true);

}  // namespace Strings
