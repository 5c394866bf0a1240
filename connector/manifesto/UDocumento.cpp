/*
 * Turns the XML of a fiscal document or of one of its events into fields in memory, and writes it
 * back to disk under names built from the access key. Text from setXml, setXmlString and
 * loadFromFile ends in lerXml, which fills the key, parties and date and keeps the text as the
 * main XML or as an event. One object can take several XMLs in turn, so what an earlier one set
 * decides what a later one may still fill. The salvar methods read that state, and salvarNaPasta
 * does the writing for them. The document type is derived from the key and cached, so a new key
 * has to go through setChave.
 */
#include "manifesto/UDocumento.h"

#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "UArquivos.h"
#include "ULog.h"
#include "UPastaPrograma.h"
#include "UStrings.h"
#include "USistema.h"
#include "UZip.h"
#include "manifesto/UParticipacao.h"

namespace {

bool isChaveValida(const QString& chave)
{
    static const QRegularExpression quarentaQuatroDigitos(QStringLiteral("^\\d{44}$"));
    return quarentaQuatroDigitos.match(chave).hasMatch();
}

// The prefix belongs to the searched marker, so Id="NFe3524..." yields the key from "3524" on,
// without its letters.
QString atributoApos(const QString& texto, const QString& atributo, const QString& prefixo)
{
    return Strings::extrair(texto, atributo + QStringLiteral("=\"") + prefixo, QStringLiteral("\""));
}

// A file cut short by a crash while it was written in place (by an earlier version
// of this program): what it holds is only the start of what belongs there.
bool isGravacaoInterrompida(const QString& nome, const QByteArray& conteudo)
{
    QFile f(nome);
    // Only a strictly shorter file can be a cut one; a file of equal or greater size is left alone
    // whatever it holds. An empty file counts as cut, because every content starts with zero
    // bytes.
    if (!f.open(QIODevice::ReadOnly) || f.size() >= conteudo.size()) {
        return false;
    }
    return conteudo.startsWith(f.readAll());
}

// The send cycle scans the manifest folder and takes every name holding ".xml": the
// file is written whole under a name it does not take, then renamed into place, so
// neither a crash nor a cycle running meanwhile ever sees it half-written.
void gravarNoLugar(const QString& nome, const QByteArray& conteudo)
{
    const QFileInfo info(nome);
    // The temporary file sits in the target's own folder so that the rename stays within one file
    // system. For "X-canc.xml" it is ".X-canc.gravando".
    const QString temporario = info.absoluteDir().filePath(QLatin1Char('.') + info.completeBaseName() +
                                                           QStringLiteral(".gravando"));
    QFile f(temporario);
    // The chain stops at the first failure, and a short write counts as one. The fsync comes
    // before the rename so that the final name never points to data that has not reached the disk.
    bool gravado = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size() &&
                   f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    // The POSIX rename replaces an existing target in one step; QFile::rename would refuse when
    // the name exists, which is the case when a cut file is being replaced.
    gravado = gravado && ::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(nome).constData()) == 0;
    if (!gravado) {
        QFile::remove(temporario);
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(nome));
    }
}

}  // namespace

namespace Manifesto {

// Reads by position alone: separators are not checked and a zone offset is ignored, so
// "2024-03-05T10:20:30-03:00" gives 10:20:30 on that day. Fewer than 10 characters give an invalid
// value.
QDateTime lerDataHoraPosicoes(const QString& texto)
{
    if (texto.size() < 10) {
        return {};
    }
    const QDate data(texto.mid(0, 4).toInt(), texto.mid(5, 2).toInt(), texto.mid(8, 2).toInt());
    // The time needs 19 characters; a shorter text or an impossible time falls back to midnight,
    // while an impossible date makes the whole result invalid.
    const QTime hora = texto.size() >= 19 ? QTime(texto.mid(11, 2).toInt(), texto.mid(14, 2).toInt(), texto.mid(17, 2).toInt())
                                          : QTime(0, 0);
    return data.isValid() ? QDateTime(data, hora.isValid() ? hora : QTime(0, 0)) : QDateTime();
}

QString getDiretorioManifesto(TDocumento* documento)
{
    const QString base = PastaPrograma::arquivo(QStringLiteral("Xml Manifesto")) + QDir::separator();
    if (documento == nullptr || !documento->getDataHoraEmissao().isValid()) {
        return base;
    }
    // An NF-e issued in March 2024 goes to "2024/3/NFe/" under the base: the month has no leading
    // zero, and the path ends in a separator like the base itself.
    const QDate data = documento->getDataHoraEmissao().date();
    return base + QString::number(data.year()) + QDir::separator() + QString::number(data.month()) + QDir::separator() +
           documento->getTipoDocumentoString() + QDir::separator();
}

}  // namespace Manifesto

QString TDocumento::getXmlString(bool retornarResumoSeIndisponivel) const
{
    return fXmlString.isEmpty() && retornarResumoSeIndisponivel ? fXmlResumidoString : fXmlString;
}

void TDocumento::setChave(const QString& chave)
{
    fChave = chave;
    // Without this reset getTipoDocumento would go on answering with the type of the previous key.
    fTipoCalculado = false;
}

void TDocumento::setXmlResumidoString(const QString& xml)
{
    fXmlResumidoString = xml;
}

void TDocumento::setXmlString(const QString& texto)
{
    // The hash here is taken over the text's UTF-8 form, whereas setXml hashes the bytes as
    // received (after unzipping).
    fHashArquivoBaixado = Arquivos::md5Bytes(texto.toUtf8());
    lerXml(texto);
}

void TDocumento::setXml(const QByteArray& conteudo)
{
    QByteArray xml = conteudo;
    if (fKestroConnect) {
        // what came through the connector is zipped: its first entry is the XML
        try {
            xml = TZip(conteudo).ler(0);
        } catch (const std::exception& e) {
            Sistema::salvarLog(QStringLiteral("manifesto"),
                               QStringLiteral("Xml compactado ilegível da chave \"%1\": %2").arg(fChave, mensagemDe(e)));
            // With the content cleared, lerXml returns at once and the fields keep their values;
            // the exception goes no further than the log.
            xml.clear();
        }
    }
    fHashArquivoBaixado = Arquivos::md5Bytes(xml);
    lerXml(Arquivos::getTextDeBytes(xml));
}

void TDocumento::lerXml(const QString& texto)
{
    if (texto.isEmpty()) {
        return;
    }
    // The marker has no closing bracket, so it matches every tag whose name begins with
    // procEvento.
    const bool evento = texto.contains(QLatin1String("<procEvento"));
    QString chave;
    if (texto.contains(QLatin1String("<nfeProc"))) {
        chave = atributoApos(texto, QStringLiteral("Id"), QStringLiteral("NFe"));
        if (chave.isEmpty()) {
            chave = Strings::extrairTag(texto, QStringLiteral("chNFe"));
        }
    } else if (texto.contains(QLatin1String("<cteProc"))) {
        chave = atributoApos(texto, QStringLiteral("Id"), QStringLiteral("CTe"));
        if (chave.isEmpty()) {
            chave = Strings::extrairTag(texto, QStringLiteral("chCTe"));
        }
    } else if (texto.contains(QLatin1String("<infCFe"))) {
        // A cancellation takes the key of the coupon it cancels, not its own Id, so that it joins
        // that coupon's document.
        chave = texto.contains(QLatin1String("<CFeCanc")) ? atributoApos(texto, QStringLiteral("chCanc"), QStringLiteral("CFe"))
                                                          : atributoApos(texto, QStringLiteral("Id"), QStringLiteral("CFe"));
    } else if (!evento) {
        fMotivo = QStringLiteral("Xml sem a tag de processamento.");
        return;
    } else {
        // An event names its document in a tag that depends on the document's kind, so each is
        // tried in turn. If none gives a key, the event is dropped before any field changes.
        chave = Strings::extrairTag(texto, QStringLiteral("chNFe"));
        if (chave.isEmpty()) {
            chave = Strings::extrairTag(texto, QStringLiteral("chCTe"));
        }
        if (chave.isEmpty()) {
            chave = atributoApos(texto, QStringLiteral("Id"), QStringLiteral("CFe"));
        }
        if (chave.isEmpty()) {
            return;
        }
    }
    // A key already present is kept; this must come before the date is read below, since
    // getTipoDocumento derives the type from the key.
    if (fChave.isEmpty()) {
        setChave(chave);
    }
    // An event only fills blanks, because its CNPJ/CPF and date are those of the event. A full
    // document read later replaces the emitter, and also the date when its own is readable.
    if (evento) {
        if (fInscricaoEmitente.isEmpty()) {
            fInscricaoEmitente = Strings::extrairTag(texto, QStringLiteral("CNPJ"));
        }
        if (fInscricaoEmitente.isEmpty()) {
            fInscricaoEmitente = Strings::extrairTag(texto, QStringLiteral("CPF"));
        }
        if (!fDataHoraEmissao.isValid()) {
            fDataHoraEmissao = Manifesto::lerDataHoraPosicoes(Strings::extrairTag(texto, QStringLiteral("dhEvento")));
        }
    } else {
        fInscricaoEmitente = Strings::extrairTag(Strings::extrairTag(texto, QStringLiteral("emit")), QStringLiteral("CNPJ"));
        if (fInscricaoEmitente.isEmpty()) {
            fInscricaoEmitente = Strings::extrairTag(texto, QStringLiteral("CNPJ"));
        }
        // The recipient's fields are filled only while empty, so values set earlier win over the
        // XML.
        const QString dest = Strings::extrairTag(texto, QStringLiteral("dest"));
        if (!dest.isEmpty()) {
            if (fInscricaoDestinatario.isEmpty()) {
                fInscricaoDestinatario = Strings::extrairTag(dest, QStringLiteral("CPF"));
            }
            if (fInscricaoDestinatario.isEmpty()) {
                fInscricaoDestinatario = Strings::extrairTag(dest, QStringLiteral("CNPJ"));
            }
            if (fNomeDestinatario.isEmpty()) {
                fNomeDestinatario = Strings::extrairTag(dest, QStringLiteral("xNome"));
            }
        }
        const QString ide = Strings::extrairTag(texto, QStringLiteral("ide"));
        // A coupon has its date as eight digits, "20240305", and gets midnight; the others carry
        // date and time in dhEmi. An unreadable date leaves the earlier one in place.
        if (getTipoDocumento() == tdSat) {
            const QString d = Strings::extrairTag(ide, QStringLiteral("dEmi"));
            const QDate data = QDate::fromString(d, QStringLiteral("yyyyMMdd"));
            if (data.isValid()) {
                fDataHoraEmissao = QDateTime(data, QTime(0, 0));
            }
        } else {
            const QDateTime d = Manifesto::lerDataHoraPosicoes(Strings::extrairTag(ide, QStringLiteral("dhEmi")));
            if (d.isValid()) {
                fDataHoraEmissao = d;
            }
        }
    }
    // A main XML replaces the previous one, while events accumulate: reading the same event twice
    // stores it twice. Text of another kind is not kept, though the fields it filled above remain.
    switch (getTipoXml(texto)) {
    case txmlNormal:
        fXmlString = texto;
        break;
    case txmlCancelamento:
    case txmlCartaCorrecao:
        fEventos.append(texto);
        break;
    case txmlOutros:
        break;
    }
    // Last resort for the date: a key starting "352403" has "24" at positions 2-3 and "03" at 4-5,
    // giving 1 March 2024 with the century of today's date.
    if (!fDataHoraEmissao.isValid() && fChave.size() >= 6) {
        // the first day of the key's month
        const int seculo = QDate::currentDate().year() / 100;
        const QDate data(seculo * 100 + fChave.mid(2, 2).toInt(), fChave.mid(4, 2).toInt(), 1);
        if (data.isValid()) {
            fDataHoraEmissao = QDateTime(data, QTime(0, 0));
        }
    }
}

// The situation follows the latest code alone: a code not listed puts it back to
// tsmNaoManifestado, even after an earlier success.
void TDocumento::setStatusManifesto(int cStat)
{
    fCStat = cStat;
    switch (cStat) {
    case 135: case 136: case 573: fSituacaoManifesto = tsmManifestado; break;
    case 138: case 140: fSituacaoManifesto = tsmXmlBaixado; break;
    case 596: fSituacaoManifesto = tsManifestadoForaDePrazo; break;
    case 650: case 651: fSituacaoManifesto = tsmDenegadaOuCancelada; break;
    case 655: fSituacaoManifesto = tsmCienciaAposManifestacaoFinal; break;
    default: fSituacaoManifesto = tsmNaoManifestado; break;
    }
}

int TDocumento::getModeloDocumento() const
{
    bool ok = false;
    // The model is the two characters after the first 20 of the key, such as "55". A key too
    // short, or without digits there, gives 0 and so the undefined type.
    const int modelo = fChave.mid(20, 2).toInt(&ok);
    return ok ? modelo : 0;
}

TTipoDocumento TDocumento::getTipoDocumento()
{
    if (!fTipoCalculado) {
        switch (getModeloDocumento()) {
        case 55: fTipoDocumento = tdNFe; break;
        case 57: fTipoDocumento = tdCTe; break;
        case 59: fTipoDocumento = tdSat; break;
        case 65: fTipoDocumento = tdNFCe; break;
        default: fTipoDocumento = tdNaoDefinido; break;
        }
        fTipoCalculado = true;
    }
    return fTipoDocumento;
}

QString TDocumento::getTipoDocumentoString(TTipoDocumento tipo)
{
    // The table is indexed by the enum's value, so its order must follow the enum; a value outside
    // the range gives an empty text.
    static const char* const textos[] = {"Não Definido", "NFe", "CTe", "CTeOS", "MDFe", "BPe", "NFCe", "CFe"};
    return tipo >= tdNaoDefinido && tipo <= tdSat ? QString::fromUtf8(textos[tipo]) : QString();
}

QString TDocumento::getTipoDocumentoString()
{
    return getTipoDocumentoString(getTipoDocumento());
}

// The later tests refine the earlier ones. An event with any other tpEvento keeps the type found
// so far, normally txmlOutros, and lerXml then does not store it.
TTIpoXml TDocumento::getTipoXml(const QString& xml)
{
    TTIpoXml tipo = txmlOutros;
    if (xml.contains(QLatin1String("<nfeProc")) || xml.contains(QLatin1String("<cteProc")) ||
        xml.contains(QLatin1String("<infCFe"))) {
        tipo = txmlNormal;
    }
    if (xml.contains(QLatin1String("<procEvento"))) {
        const int evento = Strings::getValorTag<int>(xml, QStringLiteral("tpEvento"));
        if (evento == 110110) {
            tipo = txmlCartaCorrecao;
        } else if (evento == 110111) {
            tipo = txmlCancelamento;
        }
    }
    // A coupon cancellation also carries infCFe and was taken as normal above, so it is corrected
    // here.
    if (tipo == txmlNormal && xml.contains(QLatin1String("<CFeCanc"))) {
        tipo = txmlCancelamento;
    }
    return tipo;
}

void TDocumento::salvar(const QString& pastaOuArquivo, TTIpoXml tipo, const TProcedureSalvar& callback)
{
    // A given path is the only destination; an empty one means every folder Participacao lists for
    // this document and kind.
    if (!pastaOuArquivo.isEmpty()) {
        salvarNaPasta(pastaOuArquivo, tipo, callback);
        return;
    }
    if (tipo == txmlOutros) {
        return;
    }
    for (const QString& pasta : Participacao::listarPastas(*this, tipo)) {
        salvarNaPasta(pasta, tipo, callback);
    }
}

void TDocumento::salvarNaPasta(const QString& pastaOuArquivo, TTIpoXml tipo, const TProcedureSalvar& callback)
{
    QString base;
    const QFileInfo info(pastaOuArquivo);
    // A path with a suffix that is not an existing folder names a file, and its suffix is cut to
    // form the base: "/tmp/nota.xml" gives "/tmp/nota", and a cancellation becomes
    // "/tmp/nota-canc.xml". A folder with a dot in its name is taken as a folder only once it
    // exists.
    if (!info.suffix().isEmpty() && !info.isDir()) {
        base = pastaOuArquivo.left(pastaOuArquivo.size() - info.suffix().size() - 1);
    } else {
        // the key comes from the service: only a real access key names a file
        if (!isChaveValida(fChave)) {
            Sistema::salvarLog(QStringLiteral("manifesto"),
                               QStringLiteral("Chave de acesso inválida, arquivo não salvo: \"%1\".").arg(fChave));
            return;
        }
        base = QDir(pastaOuArquivo).filePath(fChave);
    }
    QList<std::pair<QString, QString>> arquivos;  // name, content
    switch (tipo) {
    case txmlNormal:
        // The summary is written only when the full XML is absent, under a name of its own, so the
        // full one can still be saved later.
        if (!fXmlString.isEmpty()) {
            arquivos.append({base + ".xml", fXmlString});
        } else if (!fXmlResumidoString.isEmpty()) {
            arquivos.append({base + "-res.xml", fXmlResumidoString});
        }
        break;
    case txmlCancelamento:
        // Only the first cancellation read is written.
        for (const QString& e : fEventos) {
            if (getTipoXml(e) == txmlCancelamento) {
                arquivos.append({base + "-canc.xml", e});
                break;
            }
        }
        break;
    case txmlCartaCorrecao: {
        // Corrections are numbered in the order they were read: "-cce.xml", "-cce1.xml",
        // "-cce2.xml". Since existing files are kept, that order decides which content each name
        // holds.
        int n = 0;
        for (const QString& e : fEventos) {
            if (getTipoXml(e) == txmlCartaCorrecao) {
                arquivos.append({n == 0 ? base + "-cce.xml" : base + QStringLiteral("-cce%1.xml").arg(n), e});
                ++n;
            }
        }
        break;
    }
    case txmlOutros:
        break;
    }
    for (const auto& [nome, conteudo] : arquivos) {
        QDir().mkpath(QFileInfo(nome).absolutePath());
        const QByteArray bytes = conteudo.toUtf8();
        // A file already complete is not rewritten, yet it is still mapped and passed to the
        // callback below. A failed write throws and ends the loop, leaving the remaining files
        // unwritten.
        if (!QFile::exists(nome) || isGravacaoInterrompida(nome, bytes)) {
            gravarNoLugar(nome, bytes);
        }
        Sistema::mapearArquivo(nome);
        if (callback) {
            callback(nome);
        }
    }
}

void TDocumento::salvarXml(const QString& pasta, const TProcedureSalvar& callback)
{
    salvar(pasta, txmlNormal, callback);
}

void TDocumento::salvarXmlCancelamento(const QString& pasta, const TProcedureSalvar& callback)
{
    salvar(pasta, txmlCancelamento, callback);
}

void TDocumento::salvarXmlCartaCorrecao(const QString& pasta, const TProcedureSalvar& callback)
{
    salvar(pasta, txmlCartaCorrecao, callback);
}

void TDocumento::salvarTodosXml(const QString& pasta, const TProcedureSalvar& callback)
{
    salvarXml(pasta, callback);
    salvarXmlCancelamento(pasta, callback);
    salvarXmlCartaCorrecao(pasta, callback);
}

template <typename T>
T TDocumento::getValorTag(const QString& caminhoTag) const
{
    // Reads the full XML only; the summary and the events are not searched.
    return Strings::getValorTag<T>(fXmlString, caminhoTag);
}
// The template's body is in this source file, so other units can link only to the types
// instantiated here; a new type needs its own line.
template int TDocumento::getValorTag<int>(const QString&) const;
template qint64 TDocumento::getValorTag<qint64>(const QString&) const;
template QString TDocumento::getValorTag<QString>(const QString&) const;

bool TDocumento::isConsistente(QString& mensagem, const QString& xml) const
{
    const QString texto = xml.isEmpty() ? fXmlString : xml;
    QString linhas;
    try {
        // a separately issued NF-e ("avulsa") has no emitter of its own to check
        if (!texto.contains(QLatin1String("<avulsa"))) {
            // The key embeds the emitter's number, so a plain substring search is enough to
            // compare them.
            if (!fChave.contains(fInscricaoEmitente)) {
                linhas += QStringLiteral("\rCNPJ/CPF do emitente diverge da chave de acesso.");
            }
            // The emitter has either a CNPJ or a CPF, so it diverges only when it matches neither.
            if (!texto.isEmpty() && fInscricaoEmitente != Strings::getValorTag<QString>(texto, QStringLiteral("emit.CNPJ")) &&
                fInscricaoEmitente != Strings::getValorTag<QString>(texto, QStringLiteral("emit.CPF"))) {
                linhas += QStringLiteral("\rCNPJ/CPF do emitente diverge do xml.");
            }
        }
        if (!texto.isEmpty()) {
            // The CPF is tried first, as in lerXml. A document without a recipient agrees with an
            // empty field.
            QString destinatario = Strings::getValorTag<QString>(texto, QStringLiteral("dest.CPF"));
            if (destinatario.isEmpty()) {
                destinatario = Strings::getValorTag<QString>(texto, QStringLiteral("dest.CNPJ"));
            }
            if (fInscricaoDestinatario != destinatario) {
                linhas += QStringLiteral("\rCNPJ/CPF do destinatário diverge do xml.");
            }
        }
    } catch (const std::exception& e) {
        // The error's text replaces the lines gathered so far, and being non-empty makes the
        // result false.
        linhas = mensagemDe(e);
    }
    // The caller's message is overwritten in both cases, and is empty when the document is
    // consistent.
    mensagem = linhas.isEmpty() ? QString() : QStringLiteral("Inconsistências identificadas no documento:\r") + linhas;
    return linhas.isEmpty();
}

bool TDocumento::isConsistente(const QString& xml) const
{
    QString mensagem;
    return isConsistente(mensagem, xml);
}

bool TDocumento::loadFromFile(const QString& arquivo)
{
    setXml(Arquivos::lerBytes(arquivo));
    // Tells whether a key is known, be it from this file or set before the call.
    return !fChave.isEmpty();
}

QStringList TDocumento::getNomesArquivos(const QString& chave)
{
    QStringList nomes;
    // The order matters: listarArquivosXmlsCorrespondentes expects the "-procNFe.xml" name first
    // when there is one. Names that Sistema does not resolve are left out.
    for (const char* final : {"-procNFe.xml", ".xml", "-canc.xml"}) {
        const QString nome = Sistema::getNomeQualificado(chave + QLatin1String(final));
        if (!nome.isEmpty()) {
            nomes.append(nome);
        }
    }
    return nomes;
}

QStringList TDocumento::listarArquivosXmlsCorrespondentes(const QString& chave)
{
    // the authorised XML stands for the plain one (the map keys files by their own name)
    QStringList nomes = getNomesArquivos(chave);
    // Compares the whole file name, so ".xml" matches only the plain file and not "-canc.xml".
    const auto chamado = [&chave](const QString& nome, QLatin1String final) {
        return QFileInfo(nome).fileName() == chave + final;
    };
    if (!nomes.isEmpty() && chamado(nomes.first(), QLatin1String("-procNFe.xml"))) {
        nomes.removeIf([&](const QString& nome) { return chamado(nome, QLatin1String(".xml")); });
    }
    return nomes;
}

bool TDocumento::carregarXmls()
{
    try {
        // Files are read in the order listed, so with both present the plain ".xml" replaces the
        // "-procNFe.xml" text in fXmlString. Correction files are not among these names. If one
        // file throws, what the earlier ones loaded stays in the object although the result is
        // false.
        for (const QString& nome : getNomesArquivos(fChave)) {
            loadFromFile(nome);
        }
        return !fXmlString.isEmpty() || !fEventos.isEmpty();
    } catch (const std::exception& e) {
        Sistema::salvarLog(QStringLiteral("manifesto"),
                           QStringLiteral("Falha ao carregar os arquivos da chave \"%1\": %2").arg(fChave, mensagemDe(e)));
        return false;
    }
}
