/*
 * Searches, cuts and rewrites texts by plain position, without parsing XML or HTML. Most of the
 * extraction rests on extrair: the tag functions build delimiters for it, getValorTagTexto feeds
 * its result back in step by step, and substituir and loopTabelaHtml look the piece it returns up
 * again in the source. Comparisons first reduce both sides, either by removing accents or by
 * raising a to z. The file functions pass the text through comoLinhas both when reading and when
 * writing, so line ends come out the same either way. Inputs are not modified; results are built
 * in copies.
 */
#include "UStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "UCodificacao.h"
#include "UExcecoes.h"
#include "UFuncoesStr.h"
#include "URegex.h"

namespace {

// Upper case of the letters a to z only: texts are compared so, accents as they are.
QString maiusculasAscii(const QString& texto)
{
    QString r = texto;
    for (QChar& c : r) {
        // QString::toUpper would also raise accented letters and can lengthen the text, so the
        // range is tested by hand.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return r;
}

// The lines of a text as a string list reads them: "\r\n", "\r" or "\n" end a
// line; a break at the very end makes no extra line.
QStringList linhasDe(const QString& texto)
{
    QStringList linhas;
    QString atual;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            linhas.append(atual);
            atual.clear();
            // Skipping the "\n" of a pair keeps it from ending a second, empty line: "a\r\n\r\nb"
            // gives "a", "" and "b".
            if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
        } else {
            atual += c;
        }
    }
    if (!atual.isEmpty()) {
        linhas.append(atual);
    }
    return linhas;
}

// "a\nb" becomes "a\r\nb\r\n", and an empty text stays empty. A second pass changes nothing, so
// text that was saved and read again does not gain lines.
QString comoLinhas(const QString& texto)
{
    QString r;
    for (const QString& linha : linhasDe(texto)) {
        r += linha + QStringLiteral("\r\n");
    }
    return r;
}

// Both salvar overloads refuse a name through this one throw, so they share the message, and
// nothing after the call runs.
[[noreturn]] void nomeIncorreto()
{
    throw EErro(QStringLiteral("Nome do arquivo incorreto."));
}

// The 7-bit form of a character that has no accent to take off.
QChar semelhanteAscii(char32_t c)
{
    switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return QLatin1Char('\'');
    case 0x201C: case 0x201D: case 0x201E: case 0x00AB: case 0x00BB: case 0x2033: return QLatin1Char('"');
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x00AD: return QLatin1Char('-');
    case 0x00A0: case 0x2002: case 0x2003: case 0x2009: return QLatin1Char(' ');
    case 0x00D8: return QLatin1Char('O');
    case 0x00F8: return QLatin1Char('o');
    case 0x0110: case 0x00D0: return QLatin1Char('D');
    case 0x0111: return QLatin1Char('d');
    case 0x0141: return QLatin1Char('L');
    case 0x0142: return QLatin1Char('l');
    case 0x00A9: return QLatin1Char('c');
    case 0x00AE: return QLatin1Char('R');
    case 0x00B7: case 0x2022: return QLatin1Char('.');
    case 0x2039: return QLatin1Char('<');
    case 0x203A: return QLatin1Char('>');
    case 0x00D7: return QLatin1Char('x');
    // One character always gives one character here, so whatever is not in the table, such as the
    // euro sign, becomes a single "?".
    default: return QLatin1Char('?');
    }
}

}  // namespace

namespace Strings {

QString extrair(const QString& texto, const QString& identificador, const QString& identificadorFinal,
                bool retornarIdentificadores)
{
    if (texto.isEmpty() || identificador.isEmpty()) {
        return {};
    }
    // The search is case-sensitive and takes the first occurrence.
    const qsizetype posicao = texto.indexOf(identificador);
    if (posicao < 0) {
        return {};
    }
    const qsizetype inicio = posicao + identificador.size();
    QString conteudo;
    if (identificadorFinal.isEmpty()) {
        conteudo = texto.mid(inicio);
    } else {
        // Searching from after the opening delimiter lets the same text serve as both delimiters,
        // which extrairTag and removerTag depend on.
        const qsizetype fim = texto.indexOf(identificadorFinal, inicio);
        if (fim >= 0) {
            conteudo = texto.mid(inicio, fim - inicio);
        }
    }
    // A closing delimiter that was not found also arrives here, with empty content: "<a>x" cut by
    // "<a>" and "</a>" gives "<a></a>", which the source does not contain. Callers that use the
    // piece to find a position must allow for that, as loopTabelaHtml does.
    if (retornarIdentificadores) {
        return identificador + conteudo + identificadorFinal;
    }
    return conteudo;
}

QString extrairTag(const QString& texto, const QString& tag, bool retornarTag)
{
    if (tag.contains(QLatin1Char('<'))) {
        return extrair(texto, tag, tag, retornarTag);
    }
    const QString abertura = QLatin1Char('<') + tag + QLatin1Char('>');
    QString fechamento = QStringLiteral("</") + tag + QLatin1Char('>');
    // Without a content up to the closing tag, the text up to the next opening one.
    if (extrair(texto, abertura, fechamento).isEmpty() && !extrair(texto, abertura, abertura).isEmpty()) {
        // For "<a>1<a>2" no closing tag exists, the second try finds "1", and the opening tag
        // takes over as the end.
        fechamento = abertura;
    }
    return extrair(texto, abertura, fechamento, retornarTag);
}

template <>
QString valorDeTexto<QString>(const QString& texto)
{
    return texto;
}

// Goes through paraInteiro, so "$1F" and "0x1F" give 31, but a trailing space makes the text
// invalid and gives 0.
template <>
int valorDeTexto<int>(const QString& texto)
{
    qint32 valor = 0;
    return paraInteiro(texto, valor) ? valor : 0;
}

// Unlike the int conversion, this takes decimal digits and trims both ends: " 12 " gives 12 and
// "0x1F" gives 0.
template <>
qint64 valorDeTexto<qint64>(const QString& texto)
{
    bool ok = false;
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    return ok ? valor : 0;
}

// Each step narrows the text to the content of one tag. For "a.b" on "<a><b>5</b></a>" the first
// step leaves "<b>5</b>" and the second "5".
QString getValorTagTexto(const QString& texto, const QString& caminhoTag)
{
    const QStringList nomes = caminhoTag.split(QLatin1Char('.'));
    QString atual;
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        // Stopping at a missing step matters because a later step named like the first tag would
        // start again from the whole text and return a value for a broken path.
        if (i > 0 && atual.isEmpty()) {
            break;
        }
        // A step named like the path's first tag reads from the whole text again.
        atual = extrairTag(nomes[i] == nomes.first() ? texto : atual, nomes[i]);
    }
    return atual;
}

QString remove(const QString& texto, const QString& identificador, const QString& identificadorFinal)
{
    if (texto.isEmpty() || identificador.isEmpty()) {
        return texto;
    }
    const qsizetype posicao = texto.indexOf(identificador);
    if (posicao < 0) {
        return texto;
    }
    QString resultado = texto;
    // With no closing delimiter just the opening one is deleted, whereas extrair would take the
    // rest of the text.
    if (identificadorFinal.isEmpty()) {
        return resultado.remove(posicao, identificador.size());
    }
    const qsizetype fim = texto.indexOf(identificadorFinal, posicao + identificador.size());
    // Without the closing delimiter nothing is cut, so an unfinished element does not lose the
    // text that follows it.
    if (fim < 0) {
        return texto;
    }
    // In "x<a>1</a>y" the opening is at 1 and the closing at 5 with 4 characters, so 5 + 4 - 1 = 8
    // characters go and "xy" is left.
    return resultado.remove(posicao, fim + identificadorFinal.size() - posicao);
}

QString removerTag(const QString& texto, const QString& tag)
{
    if (tag.contains(QLatin1Char('<'))) {
        return remove(texto, tag, tag);
    }
    const QString abertura = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString resultado = remove(texto, abertura, QStringLiteral("</") + tag + QLatin1Char('>'));
    // A successful cut always shortens the text, so an equal result means the pair was not found.
    // The fallback then cuts from one opening tag to the end of the next: "<a>1<a>2" becomes "2".
    if (resultado != texto) {
        return resultado;
    }
    return remove(texto, abertura, abertura);
}

QString substituir(const QString& texto, const QString& identificador, const QString& identificadorFinal,
                   const QString& novoValor, bool manterIdentificadores)
{
    QString valor = novoValor;
    if (manterIdentificadores) {
        // Each delimiter is added just when the new value lacks it, so a value that is already
        // wrapped is not wrapped twice.
        if (!valor.startsWith(identificador)) {
            valor.prepend(identificador);
        }
        if (!valor.endsWith(identificadorFinal)) {
            valor.append(identificadorFinal);
        }
    }
    const QString trecho = extrair(texto, identificador, identificadorFinal, true);
    // This return is needed because replacing an empty text would insert the value at every
    // position.
    if (trecho.isEmpty()) {
        return texto;
    }
    QString resultado = texto;
    // Replaces the copies of the first span found, not every span between the delimiters: with
    // "<a>1</a><a>2</a><a>1</a>" the first and third change and the second stays.
    return resultado.replace(trecho, valor);
}

// Takes the first remaining row, reports it and removes it from a working copy until none is left.
// For a row, the start callback runs first, then one call for each cell, then the end callback.
// The texts passed include their tags.
void loopTabelaHtml(const QString& html, const TLeitura& onLeituraLinhaInicio, const TLeitura& onLeituraLinhaFim,
                    const TLeitura& onLeituraColuna)
{
    QString restante = html;
    int i = 0;
    for (;;) {
        const QString linha = extrair(restante, QStringLiteral("<tr"), QStringLiteral("</tr>"), true);
        // An unclosed "<tr" makes extrair return "<tr</tr>", which is normally not in the text, so
        // the lookup fails and the loop ends.
        const qsizetype posLinha = linha.isEmpty() ? -1 : restante.indexOf(linha);
        if (posLinha < 0) {
            break;
        }
        if (!linha.contains(QLatin1String("<td"))) {
            // The row must be removed before the next turn, or the same one would be found
            // forever. Rows without "<td", such as header rows, do not advance i, so the index
            // counts data rows.
            restante.remove(posLinha, linha.size());
            continue;
        }
        if (onLeituraLinhaInicio) {
            onLeituraLinhaInicio(i, linha);
        }
        // The cells are cut from a second copy, so the end callback still receives the whole row.
        // The cell index starts again at 0 for every row.
        QString celulas = linha;
        int j = 0;
        for (;;) {
            const QString celula = extrair(celulas, QStringLiteral("<td"), QStringLiteral("</td>"), true);
            const qsizetype posCelula = celula.isEmpty() ? -1 : celulas.indexOf(celula);
            if (posCelula < 0) {
                break;
            }
            if (onLeituraColuna) {
                onLeituraColuna(j, celula);
            }
            celulas.remove(posCelula, celula.size());
            ++j;
        }
        restante.remove(posLinha, linha.size());
        if (onLeituraLinhaFim) {
            onLeituraLinhaFim(i, linha);
        }
        ++i;
    }
}

QString getInscricaoFormatada(const QString& inscricao)
{
    switch (inscricao.size()) {
    case 11: return FormataStr(inscricao, TFormatoStr::tfsCPF);
    case 14: return FormataStr(inscricao, TFormatoStr::tfsCNPJ);
    default: return inscricao;
    }
}

QString apenasNumeros(const QString& texto)
{
    return SomenteNumeros(texto);
}

QString removerDiacriticos(const QString& texto)
{
    QString resultado;
    resultado.reserve(texto.size());
    // Working on whole code points makes a character stored as a surrogate pair give one "?"
    // instead of two.
    for (const char32_t c : texto.toUcs4()) {
        if (c < 0x80) {
            resultado += QChar(c);
            continue;
        }
        // The base letter of an accented one comes first in its decomposition.
        const QString decomposto = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
        // "ã" decomposes into "a" and a combining tilde, and the loop keeps the "a". Some
        // characters yield several letters, as the ellipsis does with "...", so the result can be
        // longer than the input. Where the first part is not printable ASCII, the table decides.
        if (!decomposto.isEmpty() && decomposto.at(0).unicode() < 0x80 && decomposto.at(0).unicode() >= 0x20) {
            for (const QChar d : decomposto) {
                if (d.unicode() < 0x80) {
                    resultado += d;
                }
            }
        } else {
            resultado += semelhanteAscii(c);
        }
    }
    return resultado;
}

QString removerQuebras(const QString& str)
{
    // Nothing is put in place of a break, so "a\r\nb" becomes "ab".
    return Regex::replaceAll(str, QStringLiteral("(\\t|\\r|\\n)"), QString());
}

QString minificar(const QString& str)
{
    // The "\s" already covers spaces, tabs and line ends, and spaces between words go too: "a b"
    // becomes "ab".
    return Regex::replaceAll(str, QStringLiteral("(?:$\\b|\\s|\\t|\\r|\\n)"), QString());
}

QString primeiraMaiuscula(const QString& str)
{
    QString r = str;
    // The emptiness test must come first, since r[0] does not exist in an empty text.
    if (!r.isEmpty() && r[0] >= QLatin1Char('a') && r[0] <= QLatin1Char('z')) {
        r[0] = QChar(r[0].unicode() - 'a' + 'A');
    }
    return r;
}

QString primeiraMinuscula(const QString& str)
{
    QString r = str;
    if (!r.isEmpty() && r[0] >= QLatin1Char('A') && r[0] <= QLatin1Char('Z')) {
        r[0] = QChar(r[0].unicode() - 'A' + 'a');
    }
    return r;
}

QString substituirCaracteres(const QString& texto, const QString& caracteres, const QString& textoSubstituicao)
{
    QString r = texto;
    for (const QChar c : caracteres) {
        // Text put in by one turn is seen by the next: "a-" with the characters "-x" and the
        // replacement "x!" becomes "ax!" and then "ax!!".
        r.replace(c, textoSubstituicao);
    }
    return r;
}

QString substituirTrecho(const QString& texto, const QList<QStringList>& arrayTrechoESubstituicao)
{
    QString r = texto;
    for (const QStringList& par : arrayTrechoESubstituicao) {
        // An empty first text is skipped, because replacing it would insert the second at every
        // position. The pairs build on each other: (a, b) then (b, c) turn "ab" into "bb" and then
        // "cc".
        if (par.size() >= 2 && !par[0].isEmpty()) {
            r.replace(par[0], par[1]);
        }
    }
    return r;
}

// Both sides go through removerDiacriticos, so different characters that become "?" count as
// equal. In the partial mode an empty strB is found in any text.
bool equals(const QString& strA, const QString& strB, bool verificacaoParcial)
{
    if (!verificacaoParcial) {
        return removerDiacriticos(strA) == removerDiacriticos(strB);
    }
    return removerDiacriticos(strA.toLower()).contains(removerDiacriticos(strB.toLower()));
}

bool hasTexto(const QString& texto, const QString& subTexto)
{
    // The empty test is needed because contains reports an empty text as found. Accented letters
    // are not raised, so "são" does not match "SÃO".
    return !subTexto.isEmpty() && maiusculasAscii(texto).contains(maiusculasAscii(subTexto));
}

bool hasTexto(const QString& texto, const QStringList& subTextos)
{
    for (const QString& s : subTextos) {
        if (hasTexto(texto, s)) {
            return true;
        }
    }
    return false;
}

bool iniciaEm(const QString& texto, const QStringList& iniciosPossiveis)
{
    for (const QString& inicio : iniciosPossiveis) {
        // Qt's case-insensitive comparison also covers accented letters, unlike hasTexto: "Ã"
        // matches "ã" here.
        if (texto.startsWith(inicio, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Reads by hand and writes valor just on success, so the caller's variable keeps its content when
// false is returned. Leading spaces are accepted; trailing ones are not.
bool paraInteiro(const QString& texto, qint32& valor)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == QLatin1Char(' ')) {
        ++i;
    }
    bool negativo = false;
    if (i < texto.size() && (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+'))) {
        negativo = texto[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < texto.size() && texto[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < texto.size() && texto[i] == QLatin1Char('0') &&
               (texto[i + 1] == QLatin1Char('x') || texto[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Catches texts that end before the first digit, such as "", "-", "$" and "0x".
    if (i >= texto.size()) {
        return false;
    }
    quint64 acumulado = 0;
    // Hexadecimal may fill all 32 bits, while decimal stops at 2147483647, or at 2147483648 after
    // a minus sign.
    const quint64 limite = base == 16 ? 0xFFFFFFFFull : (negativo ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < texto.size(); ++i) {
        const char16_t u = texto[i].unicode();
        int d = -1;
        if (u >= '0' && u <= '9') {
            d = u - '0';
        } else if (base == 16 && u >= 'a' && u <= 'f') {
            d = u - 'a' + 10;
        } else if (base == 16 && u >= 'A' && u <= 'F') {
            d = u - 'A' + 10;
        }
        if (d < 0) {
            return false;
        }
        acumulado = acumulado * base + static_cast<quint64>(d);
        // Testing after every digit keeps the 64-bit total from overflowing, however long the text
        // is.
        if (acumulado > limite) {
            return false;
        }
    }
    const auto bits = static_cast<quint32>(acumulado);
    // The sign is applied in unsigned arithmetic, where "-2147483648" cannot overflow. "$FFFFFFFF"
    // has all bits set and gives -1.
    valor = static_cast<qint32>(negativo ? (0u - bits) : bits);
    return true;
}

bool isInteger(const QString& texto)
{
    qint32 valor = 0;
    return paraInteiro(texto, valor);
}

QString getConteudo(const QString& nomeArquivo)
{
    QFile arquivo(nomeArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EErro(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(nomeArquivo, arquivo.errorString()));
    }
    const QByteArray bytes = arquivo.readAll();
    QString texto;
    // A byte-order mark is cut off before decoding, so it does not turn up as a character at the
    // start of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        texto = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        texto = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        texto = QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    } else {
        // UTF-8 without a mark is not detected: it is decoded as Windows-1252, and the two bytes
        // of "ã" arrive as "Ã£".
        texto = Codificacao::deWindows1252(bytes);
    }
    return comoLinhas(texto);
}

void salvar(const QString& str, const QString& nomeArquivo)
{
    const qsizetype barra = nomeArquivo.lastIndexOf(QLatin1Char('/'));
    if (barra < 0) {
        nomeIncorreto();
    }
    // For "/x.txt" the part before the slash is empty, so the root folder has to be named
    // explicitly.
    const QString pasta = barra == 0 ? QStringLiteral("/") : nomeArquivo.left(barra);
    if (!QDir().mkpath(pasta)) {
        throw EErro(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
    }
    QFile arquivo(nomeArquivo);
    // Opening already empties an existing file, so its old content is gone even when the write
    // below fails.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(nomeArquivo, arquivo.errorString()));
    }
    // No byte-order mark is added, so getConteudo takes its Windows-1252 branch for ordinary text
    // when reading the file back.
    const QByteArray bytes = Codificacao::paraWindows1252(comoLinhas(str));
    if (arquivo.write(bytes) != bytes.size()) {
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(nomeArquivo, arquivo.errorString()));
    }
}

void salvar(const QString& str, const QString& path, const QString& nomeArquivo)
{
    // The name comes from outside: it must stay inside the folder.
    if (nomeArquivo.isEmpty() || nomeArquivo.contains(QLatin1String("..")) || nomeArquivo.contains(QLatin1Char('/')) ||
        nomeArquivo.contains(QLatin1Char('\\'))) {
        nomeIncorreto();
    }
    QString pasta = path;
    // The other overload splits at the last "/", so the separator has to be there for the folder
    // to be recognised and created.
    if (!pasta.endsWith(QLatin1Char('/'))) {
        pasta += QLatin1Char('/');
    }
    salvar(str, pasta + nomeArquivo);
}

QString getNomeArquivo(const QString& caminhoArquivo, bool retornarExtensao)
{
    // Without a "/" the search gives -1 and the cut starts at 0, which keeps the whole text.
    QString nome = caminhoArquivo.mid(caminhoArquivo.lastIndexOf(QLatin1Char('/')) + 1);
    if (!retornarExtensao) {
        // The folder is already gone, so dots in folder names do not count. In "a.xmlx.xml" the
        // last dot is at 6, which leaves "a.xmlx"; a name whose single dot comes first, such as
        // ".conf", becomes empty.
        const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
        if (ponto >= 0) {
            nome.truncate(ponto);
        }
    }
    return nome;
}

}  // namespace Strings
