#include "UArquivoIni.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <QFile>

#include "UArquivos.h"
#include "UCodificacao.h"
#include "UDescritor.h"
#include "UExcecoes.h"

namespace {

bool iguais(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ehBranco(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Blanks and tabs off both ends, nothing else: Windows reads a value so, and a
// scrambled password may begin or end with any other character (a no-break
// space or U+0085 among them) that a Unicode trim would take off.
QString aparar(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && ehBranco(texto[inicio])) {
        ++inicio;
    }
    while (fim > inicio && ehBranco(texto[fim - 1])) {
        --fim;
    }
    return texto.mid(inicio, fim - inicio);
}

// A value that a plain line cannot hold as it is (blanks or tabs at its ends, a
// line break, a NUL) is written as "=?B?" + Base64 of its UTF-8 + "?=" and read
// back from that form. A value that itself looks like that form is written so
// too, so every value reads back exactly; plain values stay plain, and files
// written without the form read as before.
const QString INICIO_CODIFICADO = QStringLiteral("=?B?");
const QString FIM_CODIFICADO = QStringLiteral("?=");

bool pareceCodificado(const QString& valor)
{
    return valor.size() >= INICIO_CODIFICADO.size() + FIM_CODIFICADO.size() && valor.startsWith(INICIO_CODIFICADO) &&
           valor.endsWith(FIM_CODIFICADO);
}

QString paraLinha(const QString& valor)
{
    const bool precisa = pareceCodificado(valor) || aparar(valor).size() != valor.size() ||
                         valor.contains(QLatin1Char('\r')) || valor.contains(QLatin1Char('\n')) ||
                         valor.contains(QChar(0));
    if (!precisa) {
        return valor;
    }
    return INICIO_CODIFICADO + QString::fromLatin1(valor.toUtf8().toBase64()) + FIM_CODIFICADO;
}

QString deLinha(const QString& texto)
{
    const QString valor = aparar(texto);
    if (!pareceCodificado(valor)) {
        return valor;
    }
    const QString miolo = valor.mid(INICIO_CODIFICADO.size(), valor.size() - INICIO_CODIFICADO.size() -
                                                                   FIM_CODIFICADO.size());
    const auto r = QByteArray::fromBase64Encoding(miolo.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || QString::fromLatin1(r.decoded.toBase64()) != miolo) {
        return valor;  // not the encoded form after all: the text as written
    }
    return Codificacao::deUtf8(r.decoded);  // a U+FEFF that begins the value is the value's
}

// Names of sections and keys go into the file as they are: one that the file
// could not give back is refused.
void verificarNome(const QString& nome, const char* oQue, bool chave)
{
    const bool invalido = nome.isEmpty() || aparar(nome).size() != nome.size() ||
                          nome.contains(QLatin1Char('\r')) || nome.contains(QLatin1Char('\n')) ||
                          nome.contains(QChar(0)) || (chave && nome.contains(QLatin1Char('='))) ||
                          (chave && (nome.startsWith(QLatin1Char(';')) || nome.startsWith(QLatin1Char('[')))) ||
                          (!chave && nome.contains(QLatin1Char(']')));
    if (invalido) {
        throw EErro(QStringLiteral("Nome de %1 inválido para arquivo INI: \"%2\".")
                        .arg(QString::fromUtf8(oQue), nome));
    }
}

}  // namespace

TArquivoIni::TArquivoIni(const QString& caminho) : fCaminho(caminho)
{
    carregar();
}

void TArquivoIni::carregar()
{
    std::optional<QByteArray> lidos;
    try {
        lidos = Arquivos::lerBytesSeExistir(fCaminho);
    } catch (const EErro& e) {
        // read as empty, but never written back over what it holds
        fIlegivel = e.mensagem();
        return;
    }
    if (!lidos) {
        return;
    }
    QByteArray bytes = *std::move(lidos);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    const QString texto = Codificacao::deUtf8OuWindows1252PorLinha(bytes);
    QString secaoAtual;
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        QString bruta = linhas[i];
        if (bruta.endsWith(QLatin1Char('\r'))) {
            bruta.chop(1);
        }
        if (i == linhas.size() - 1 && bruta.isEmpty()) {
            break;  // the file's final line break
        }
        Linha linha{bruta, {}, {}, {}};
        const QString limpa = aparar(bruta);
        if (limpa.startsWith(QLatin1Char('[')) && limpa.contains(QLatin1Char(']'))) {
            secaoAtual = aparar(limpa.mid(1, limpa.indexOf(QLatin1Char(']')) - 1));
            linha.secao = secaoAtual;
        } else if (!limpa.isEmpty() && !limpa.startsWith(QLatin1Char(';')) && limpa.contains(QLatin1Char('='))) {
            const qsizetype igual = limpa.indexOf(QLatin1Char('='));
            linha.secao = secaoAtual;
            linha.chave = aparar(limpa.left(igual));
            linha.valor = deLinha(limpa.mid(igual + 1));
        }
        fLinhas.append(linha);
    }
}

qsizetype TArquivoIni::acharSecao(const QString& secao) const
{
    for (qsizetype i = 0; i < fLinhas.size(); ++i) {
        if (fLinhas[i].chave.isEmpty() && !fLinhas[i].secao.isNull() && !fLinhas[i].secao.isEmpty() &&
            iguais(fLinhas[i].secao, secao) && aparar(fLinhas[i].texto).startsWith(QLatin1Char('['))) {
            return i;
        }
    }
    return -1;
}

qsizetype TArquivoIni::acharChave(const QString& secao, const QString& chave) const
{
    for (qsizetype i = 0; i < fLinhas.size(); ++i) {
        const Linha& l = fLinhas[i];
        if (!l.chave.isEmpty() && iguais(l.secao, secao) && iguais(l.chave, chave)) {
            return i;
        }
    }
    return -1;
}

bool TArquivoIni::temSecao(const QString& secao) const
{
    return acharSecao(secao) >= 0;
}

bool TArquivoIni::temChave(const QString& secao, const QString& chave) const
{
    return acharChave(secao, chave) >= 0;
}

QStringList TArquivoIni::listarSecoes() const
{
    QStringList secoes;
    for (const Linha& l : fLinhas) {
        if (l.chave.isEmpty() && !l.secao.isEmpty() && aparar(l.texto).startsWith(QLatin1Char('['))) {
            bool repetida = false;
            for (const QString& s : secoes) {
                repetida = repetida || iguais(s, l.secao);
            }
            if (!repetida) {
                secoes.append(l.secao);
            }
        }
    }
    return secoes;
}

QStringList TArquivoIni::listarSecoesNaOrdem() const
{
    QStringList secoes;
    for (const Linha& l : fLinhas) {
        if (l.chave.isEmpty() && !l.secao.isEmpty() && l.texto.trimmed().startsWith(QLatin1Char('['))) {
            secoes.append(l.secao);
        }
    }
    return secoes;
}

QStringList TArquivoIni::listarChaves(const QString& secao) const
{
    QStringList chaves;
    for (const Linha& l : fLinhas) {
        if (!l.chave.isEmpty() && iguais(l.secao, secao)) {
            bool repetida = false;
            for (const QString& c : chaves) {
                repetida = repetida || iguais(c, l.chave);
            }
            if (!repetida) {
                chaves.append(l.chave);
            }
        }
    }
    return chaves;
}

QString TArquivoIni::lerTexto(const QString& secao, const QString& chave, const QString& padrao) const
{
    const qsizetype i = acharChave(secao, chave);
    return i >= 0 ? fLinhas[i].valor : padrao;
}

qint64 TArquivoIni::lerInteiro(const QString& secao, const QString& chave, qint64 padrao) const
{
    const qsizetype i = acharChave(secao, chave);
    if (i < 0) {
        return padrao;
    }
    bool ok = false;
    const qint64 valor = fLinhas[i].valor.toLongLong(&ok);
    return ok ? valor : padrao;
}

bool TArquivoIni::lerBooleano(const QString& secao, const QString& chave, bool padrao) const
{
    return lerInteiro(secao, chave, padrao ? 1 : 0) != 0;
}

void TArquivoIni::escreverTexto(const QString& secao, const QString& chave, const QString& valor)
{
    verificarNome(secao, "seção", false);
    verificarNome(chave, "chave", true);
    const QString texto = chave + QLatin1Char('=') + paraLinha(valor);
    const qsizetype i = acharChave(secao, chave);
    if (i >= 0) {
        fLinhas[i].texto = fLinhas[i].chave + QLatin1Char('=') + paraLinha(valor);  // the key keeps its spelling
        fLinhas[i].valor = valor;
        return;
    }
    qsizetype s = acharSecao(secao);
    if (s < 0) {
        fLinhas.append(Linha{QLatin1Char('[') + secao + QLatin1Char(']'), secao, {}, {}});
        fLinhas.append(Linha{texto, secao, chave, valor});
        return;
    }
    // after the section's last key line
    qsizetype fim = s;
    for (qsizetype j = s + 1; j < fLinhas.size(); ++j) {
        if (fLinhas[j].chave.isEmpty() && aparar(fLinhas[j].texto).startsWith(QLatin1Char('['))) {
            break;
        }
        if (!fLinhas[j].chave.isEmpty()) {
            fim = j;
        }
    }
    fLinhas.insert(fim + 1, Linha{texto, secao, chave, valor});
}

void TArquivoIni::escreverInteiro(const QString& secao, const QString& chave, qint64 valor)
{
    escreverTexto(secao, chave, QString::number(valor));
}

void TArquivoIni::escreverBooleano(const QString& secao, const QString& chave, bool valor)
{
    escreverTexto(secao, chave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

void TArquivoIni::apagarChave(const QString& secao, const QString& chave)
{
    qsizetype i;
    while ((i = acharChave(secao, chave)) >= 0) {
        fLinhas.removeAt(i);
    }
}

void TArquivoIni::apagarSecao(const QString& secao)
{
    for (qsizetype i = fLinhas.size() - 1; i >= 0; --i) {
        if (iguais(fLinhas[i].secao, secao)) {
            fLinhas.removeAt(i);
        }
    }
}

void TArquivoIni::salvar(bool privado) const
{
    if (!fIlegivel.isEmpty()) {
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo ") + fCaminho +
                    QStringLiteral(": o arquivo existente não pôde ser lido. ") + fIlegivel);
    }
    QByteArray conteudo;
    for (const Linha& l : fLinhas) {
        conteudo += l.texto.toUtf8();
        conteudo += "\r\n";
    }
    // Written to a temporary file (mode 0600 from its creation) and renamed over
    // the old one, so that a crash never leaves half a file and a secret is never
    // readable by others, not even for a moment.
    const QByteArray destino = QFile::encodeName(fCaminho);
    QByteArray modelo = destino + ".XXXXXX";
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    auto falha = [&](const char* etapa) {
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo ") + fCaminho + QStringLiteral(": ") +
                    QString::fromUtf8(etapa));
    };
    if (fd < 0) {
        falha("criação");
    }
    if (!escreverTudo(fd, conteudo)) {
        ::close(fd);
        ::unlink(modelo.constData());
        falha("escrita");
    }
    if (!privado) {
        // an existing file keeps its mode (a private file stays private)
        struct stat atual {};
        ::fchmod(fd, ::stat(destino.constData(), &atual) == 0 ? (atual.st_mode & 07777) : 0644);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(modelo.constData(), destino.constData()) != 0) {
        ::unlink(modelo.constData());
        falha("renomeação");
    }
}
