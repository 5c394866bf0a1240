/*
 * Turns the text of one fiscal XML into the decision and the values the send cycle needs for its
 * row. lerCampos runs first and cuts the fields; avaliar takes them with the same text, looks for
 * a registered company's role and accepts or refuses the file, falling back on the key's issuer
 * for an event. The bucket, role code and zip names are derived separately from such results. No
 * state is kept between calls, and a date or number that cannot be read leaves avaliar as an
 * EErro.
 */
#include "envio/UExtracao.h"

#include "UExcecoes.h"
#include "UFormatosBR.h"
#include "servico/UFuncoesConnect.h"
#include "UFuncoesStr.h"

namespace Extracao {

QString semPontuacao(const QString& inscricao)
{
    return RemoveCaracter(inscricao, QStringLiteral(".,/-")).trimmed();
}

// Two inscriptions that reduce to nothing compare equal, so a caller for whom an empty one means
// "no company" has to test for that itself.
bool isMesmaInscricao(const QString& a, const QString& b)
{
    return semPontuacao(a).compare(semPontuacao(b), Qt::CaseInsensitive) == 0;
}

QString getNomeBucket(const QString& inscricao)
{
    return semPontuacao(inscricao).toLower();
}

QString EVENTO_CTE() { return QStringLiteral("Evento CT-e"); }
QString EVENTO_NFE() { return QStringLiteral("Evento NF-e"); }
QString EVENTO_CFE() { return QStringLiteral("Evento CF-e"); }
QString EMISSOR() { return QStringLiteral("Emissor"); }
QString DESTINATARIO() { return QStringLiteral("Destinatário"); }
QString REMETENTE() { return QStringLiteral("Remetente"); }
QString RECEBEDOR() { return QStringLiteral("Recebedor"); }

// This is a case-sensitive search of the raw text, not of parsed elements, so a marker counts
// wherever it stands, even inside a longer tag name.
QString verificarEvento(const QString& xml)
{
    if (xml.contains(QLatin1String("eventoCTe"))) {
        return EVENTO_CTE();
    }
    if (xml.contains(QLatin1String("procEventoNFe"))) {
        return EVENTO_NFE();
    }
    if (xml.contains(QLatin1String("CFeCanc"))) {
        return EVENTO_CFE();
    }
    return {};
}

// The first key found settles which tags are read next. The event kind is set before that and
// independently, so an event can carry a key while its model, date and number stay empty.
TCamposXml lerCampos(const QString& xml)
{
    TCamposXml c;
    c.evento = verificarEvento(xml);
    c.chave = getTag(xml, QStringLiteral("chNFe"));
    if (!c.chave.isEmpty()) {
        c.modelo = getTag(xml, QStringLiteral("mod"));
        c.dataEmissao = convertData(getTag(xml, QStringLiteral("dhEmi")));
        c.numero = getTag(xml, QStringLiteral("nNF"));
        return c;
    }
    c.chave = getTag(xml, QStringLiteral("chCTe"));
    if (!c.chave.isEmpty()) {
        c.modelo = getTag(xml, QStringLiteral("mod"));
        c.dataEmissao = convertData(getTag(xml, QStringLiteral("dhEmi")));
        c.numero = getTag(xml, QStringLiteral("nCT"));
        return c;
    }
    c.chave = getSatChave(xml);
    if (!c.chave.isEmpty()) {
        c.modelo = getTag(xml, QStringLiteral("mod"));
        // The SAT date has no separators, hence a converter of its own instead of the one used for
        // "dhEmi".
        c.dataEmissao = convertDataSat(getTag(xml, QStringLiteral("dEmi")));
        c.numero = getTag(xml, QStringLiteral("nCFe"));
    }
    return c;
}

TPapelEmpresa verificarTipoEmpresa(const QString& modelo, const QString& xml, const TListaEmpresas& empresas)
{
    TPapelEmpresa papel;
    for (const TEmpresa& empresa : empresas) {
        papel.inscricao = semPontuacao(empresa.inscricao);
        const bool cnpj = papel.inscricao.size() == 14;
        const QString campo = cnpj ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
        const int tamanho = cnpj ? 14 : 11;
        // Compares the company with the field cut from one group of the XML. The field name and
        // its length go together: 14 characters for "CNPJ", 11 for "CPF".
        auto participa = [&](const char* grupo) {
            return getTagComposta(xml, QString::fromLatin1(grupo), campo, tamanho)
                       .compare(papel.inscricao, Qt::CaseInsensitive)
                   == 0;
        };
        if (modelo == QLatin1String("55") || modelo == QLatin1String("59") || modelo == QLatin1String("65")) {
            // The issuer is tested first, so a company that issues a model 55 note to itself is
            // recorded as Emissor, not Destinatário.
            if (participa("emit")) {
                papel.tipo = EMISSOR();
            } else if (modelo == QLatin1String("55") && participa("dest")) {
                papel.tipo = DESTINATARIO();
            }
        } else if (modelo == QLatin1String("57")) {
            if (participa("rem")) {
                papel.tipo = REMETENTE();
            } else if (participa("receb")) {
                papel.tipo = RECEBEDOR();
            } else if (participa("dest")) {
                papel.tipo = DESTINATARIO();
            }
        }
        // The list order matters when two registered companies share a document: with the
        // recipient listed before the issuer, a model 55 note belongs to the recipient.
        if (!papel.tipo.isEmpty()) {
            break;
        }
    }
    return papel;
}

QString getInscricaoEvento(const QString& chave, const TListaEmpresas& empresas, const QString& inscricaoConta)
{
    // Index 6 skips the state code (2 characters) and the year and month (4). A key of fewer than
    // 20 characters yields a shorter piece, and the account's company is returned.
    const QString emitente = chave.mid(6, 14);
    if (emitente.size() == 14) {
        for (const TEmpresa& empresa : empresas) {
            const QString inscricao = semPontuacao(empresa.inscricao);
            if (inscricao.isEmpty()) {
                continue;
            }
            // an individual issuer's CPF stands in the key as "000" and its 11 digits
            const QString naChave = inscricao.size() == 11 ? QStringLiteral("000") + inscricao : inscricao;
            if (naChave.compare(emitente, Qt::CaseInsensitive) == 0) {
                // The plain form is returned, not the padded one: an 11-digit CPF matches as 14
                // characters but goes into the row as 11.
                return inscricao;
            }
        }
    }
    return inscricaoConta;
}

TAvaliacao avaliar(const TCamposXml& campos, const QString& xml, const TListaEmpresas& empresas,
                   const QString& inscricaoConta, const QDate& filtroData, const QDate& hoje)
{
    TAvaliacao a;
    const TPapelEmpresa papel = verificarTipoEmpresa(campos.modelo, xml, empresas);
    a.tipo = papel.tipo;
    a.inscricao = papel.inscricao;
    a.dataEmissao = campos.dataEmissao;
    // A full "DD/MM/YYYY" has 10 characters. Only events get today's date; a document with a short
    // date keeps it and meets the check below.
    if (campos.isEvento() && a.dataEmissao.size() < 10) {
        a.dataEmissao = FormatosBR::data(hoje);
    }
    // The date is checked before acceptance, so an invalid one raises an error instead of giving a
    // quiet refusal.
    const std::optional<QDate> data = FormatosBR::paraData(a.dataEmissao);
    if (!data) {
        throw EErro(QStringLiteral("'%1' não é uma data válida").arg(a.dataEmissao));
    }
    // The filter date itself is included: with a filter of 10/03, a note of 10/03 passes and one
    // of 09/03 does not.
    const bool documento = *data >= filtroData && !a.tipo.isEmpty() && !campos.modelo.isEmpty()
                           && !a.dataEmissao.isEmpty() && !campos.numero.isEmpty();
    // The filter date plays no part here, so an event is accepted however old it is.
    const bool evento = campos.isEvento() && a.tipo.isEmpty() && campos.modelo.isEmpty();
    a.aceito = documento || evento;
    if (!a.aceito) {
        return a;
    }
    a.situacao = QStringLiteral("0");
    // An accepted document has a role, so an empty one here can only mean an event.
    if (a.tipo.isEmpty()) {
        a.tipo = campos.evento;
        a.situacao = QStringLiteral("1");
        a.inscricao = getInscricaoEvento(campos.chave, empresas, inscricaoConta);
    }
    // An event without a number keeps it empty instead of failing the conversion; "000123" becomes
    // "123".
    if (!campos.numero.isEmpty()) {
        bool ok = false;
        const qint64 numero = campos.numero.trimmed().toLongLong(&ok);
        if (!ok) {
            throw EErro(QStringLiteral("'%1' não é um número inteiro válido").arg(campos.numero));
        }
        a.numero = QString::number(numero);
    }
    return a;
}

// The role names and event kinds defined above each contain just one of these fragments. A new
// role must keep that true, or the earlier fragment in the table wins.
QString getCodigoTipo(const QString& tipo)
{
    const QString maiusculo = tipo.toUpper();
    static const std::pair<const char*, const char*> codigos[] = {
        {"EMI", "0"}, {"DEST", "1"}, {"REM", "2"}, {"REC", "3"}, {"EVENTO", "4"}};
    for (const auto& [trecho, codigo] : codigos) {
        if (maiusculo.contains(QLatin1String(trecho))) {
            return QString::fromLatin1(codigo);
        }
    }
    return {};
}

QString getNomeZip(const QString& nomeXml)
{
    // The lower bound matters because left() with a negative length returns the whole string: "ab"
    // gives "zip", not "abzip".
    return nomeXml.left(qMax<qsizetype>(0, nomeXml.size() - 3)) + QStringLiteral("zip");
}

QString getNomeZipDistinto(const QString& nomeZip, const QString& md5Xml)
{
    // A name without the suffix is kept whole, so no characters of the name itself are lost.
    const QString base = nomeZip.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ? nomeZip.left(nomeZip.size() - 4)
                                                                                         : nomeZip;
    return base + QStringLiteral("_") + md5Xml + QStringLiteral(".zip");
}

}  // namespace Extracao
