/*
 * Carries one exchange with the service API from address to answer. The ApiKestro functions turn a
 * template and its values into an address, getAPIResposta loads that address through the shared
 * page client, and the tag readers cut single values out of the text that comes back. Around that
 * path stand small conversions for dates, inscriptions and digests, and the appending of rows to a
 * dataset. The text helpers keep no state and mostly answer missing or short input with empty or
 * partial text, so callers must check what they receive.
 */
#include "servico/UFuncoesConnect.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>

#include "UArquivos.h"
#include "UDataSet.h"
#include "UExcecoes.h"
#include "UHelpers.h"
#include "UHttp.h"
#include "UInstalacao.h"
#include "UStrings.h"
#include "servico/UWebBrowserKestro.h"

QString getAPIResposta(TWebBrowserKestro* navegador, const QString& aLink)
{
    if (navegador == nullptr) {
        throw EErro(QStringLiteral("Navegador não informado."));
    }
    QString resposta;
    TObjectHelper::executarMetodoSincronizado([&]() {
        try {
            // Navigate returns only once the page is complete, though other events may run while
            // it waits. The body is read right after it in the same main-thread call, so no other
            // request can replace the page in between.
            navegador->Navigate(aLink);
            resposta = navegador->getHtml();
        } catch (const std::exception& e) {
            TThreadHelper::subirExcecao(e);
        }
    });
    return resposta;
}

QString getApiTag(const QString& aText, const QString& aTag)
{
    // With the tag "ID", the answer "/ID/42/-ID/" gives "42".
    return Strings::extrair(aText, QLatin1Char('/') + aTag + QLatin1Char('/'),
                            QStringLiteral("/-") + aTag + QLatin1Char('/'));
}

QString getTag(const QString& aText, const QString& aTag)
{
    return Strings::extrair(aText, QLatin1Char('<') + aTag + QLatin1Char('>'),
                            QStringLiteral("</") + aTag + QLatin1Char('>'));
}

QString getTagComposta(const QString& aText, const QString& aTagInicial, const QString& aTag, int aTamanhoCampo)
{
    // The two tags must touch: a space or line break between them in the text means no match.
    const QString par = QLatin1Char('<') + aTagInicial + QStringLiteral("><") + aTag + QLatin1Char('>');
    const qsizetype inicio = aText.indexOf(par);
    if (inicio < 0) {
        return {};
    }
    // The cut goes by length alone and does not stop at a closing tag. For "<a><b>12345</b>" a
    // length of 3 gives "123", while 7 gives "12345</". A negative length counts as zero and gives
    // empty text.
    return aText.mid(inicio + par.size(), qMax(0, aTamanhoCampo)).trimmed();
}

QString getSatChave(const QString& aText)
{
    // The "CFe" prefix belongs to the start marker, so it is left out of the key: Id="CFe3519"
    // gives 3519.
    return Strings::extrair(aText, QStringLiteral("Id=\"CFe"), QStringLiteral("\""));
}

QString convertData(const QString& aData)
{
    // Works by position without checking the date: "2024-03-05T10:00" gives "05/03/2024", and
    // empty text gives "//".
    return aData.mid(8, 2) + QLatin1Char('/') + aData.mid(5, 2) + QLatin1Char('/') + aData.mid(0, 4);
}

QString convertDataSat(const QString& aData)
{
    return aData.mid(6, 2) + QLatin1Char('/') + aData.mid(4, 2) + QLatin1Char('/') + aData.mid(0, 4);
}

QString convertDataBack(const QString& aData)
{
    // Empty text gives "--", not an empty result.
    return aData.mid(6, 4) + QLatin1Char('-') + aData.mid(3, 2) + QLatin1Char('-') + aData.mid(0, 2);
}

qint64 fileSize(const QString& aArquivo)
{
    const QFileInfo info(aArquivo);
    // A folder also answers -1, which keeps it distinct from an empty file, whose size is 0.
    if (!info.exists() || !info.isFile()) {
        return -1;
    }
    return info.size();
}

QString removerPontuacao(const QString& aTexto)
{
    QString resultado = aTexto;
    // The hyphen stands last in the set, so it is a literal character and not a range.
    resultado.remove(QRegularExpression(QStringLiteral("[.,/-]")));
    return resultado;
}

QString fileToMD5(const QString& aArquivo)
{
    return Arquivos::md5Arquivo(aArquivo);
}

QString stringToMD5(const QString& aTexto)
{
    return Arquivos::md5Texto(aTexto);
}

QString getTerminalName()
{
    return QHostInfo::localHostName().left(256);
}

namespace {

// Puts the characters of `texto` into the '0' positions of `mascara`, left to
// right, like the edit-mask formatter with literals not saved.
QString aplicarMascara(const QString& texto, const QString& mascara)
{
    QString resultado;
    qsizetype i = 0;
    for (const QChar c : mascara) {
        if (c == QLatin1Char('0')) {
            // Characters beyond the mask's last '0' are dropped, since the loop ends with the
            // mask.
            if (i >= texto.size()) {
                break;
            }
            resultado += texto.at(i++);
        } else {
            // A literal is written only when another character follows it, so "123" under
            // "000.000.000-00" stays "123" without a trailing dot.
            if (i >= texto.size()) {
                break;
            }
            resultado += c;
        }
    }
    return resultado;
}

}  // namespace

QString formatarInscricao(const QString& aInscricao)
{
    if (aInscricao.size() == 14) {
        return aplicarMascara(aInscricao, QStringLiteral("00.000.000/0000-00"));
    }
    return aplicarMascara(aInscricao, QStringLiteral("000.000.000-00"));
}

void inserirCds(TDataSet& aCds, const QStringList& aCampos, const QVariantList& aValores)
{
    if (!aCds.isAberto()) {
        aCds.criar();
    }
    // Lists that are empty or of different lengths add no row and raise nothing, but the dataset
    // has already been opened by then.
    if (aCampos.isEmpty() || aCampos.size() != aValores.size()) {
        return;
    }
    aCds.adicionar();
    for (qsizetype i = 0; i < aCampos.size(); ++i) {
        aCds.setValor(aCampos.at(i), aValores.at(i));
    }
    aCds.gravar();
}

QStringList camposCds(const TDataSet& aCds)
{
    return aCds.nomesCampos();
}

namespace ApiKestro {

QString paginaServidor()
{
    return QStringLiteral("https://") + Instalacao::valor(Instalacao::SERVIDOR_SERVICO) +
           QStringLiteral("/kestro-connect/");
}

QString paginaConectividade()
{
    return QStringLiteral("http://") + Instalacao::valor(Instalacao::SERVIDOR_SERVICO) +
           QStringLiteral("/kestro-connect/");
}

QString preencherModelo(const QString& aModelo, const QStringList& aCampos, const QStringList& aValores)
{
    // One pass over the template: text put in is never searched again, so a value
    // holding "[HASH]" or "&x=" stays a value.
    QString resultado;
    resultado.reserve(aModelo.size() * 2);
    qsizetype i = 0;
    while (i < aModelo.size()) {
        qsizetype escolhido = -1;
        // The first matching name in list order wins. The closing bracket is part of each name, so
        // "[TAMANHO]" cannot match the start of "[TAMANHOXML]". A name without a value at its
        // position stays in the text as written.
        for (qsizetype c = 0; c < aCampos.size() && c < aValores.size(); ++c) {
            const QString& campo = aCampos.at(c);
            // An empty name would match everywhere with length zero, and the position would never
            // advance.
            if (!campo.isEmpty() && QStringView(aModelo).mid(i).startsWith(campo, Qt::CaseInsensitive)) {
                escolhido = c;
                break;
            }
        }
        if (escolhido >= 0) {
            resultado += THttp::codificarValor(aValores.at(escolhido));
            i += aCampos.at(escolhido).size();
        } else {
            resultado += aModelo.at(i++);
        }
    }
    return resultado;
}

QString montarLink(const QString& aModelo, const QStringList& aCampos, const QStringList& aValores)
{
    // Only the template is filled in; the server address is put before it unchanged.
    return paginaServidor() + preencherModelo(aModelo, aCampos, aValores);
}

QString linkFuncao1(const QString& hash, const QString& terminal, const QString& versao)
{
    return montarLink(QString::fromLatin1(FUNCAO_1), {QStringLiteral("[HASH]"), QStringLiteral("[TERMINAL]"),
                      QStringLiteral("[VERSAO]")}, {hash, terminal, versao});
}

QString linkFuncao2(const QString& inscricaoCliente, const QString& inscricaoEmissor)
{
    return montarLink(QString::fromLatin1(FUNCAO_2),
                      {QStringLiteral("[INSCRICAOCLIENTE]"), QStringLiteral("[INSCRICAOEMISSOR]")},
                      {inscricaoCliente, inscricaoEmissor});
}

QString linkFuncao3(const QString& hash, const QString& terminal)
{
    return montarLink(QString::fromLatin1(FUNCAO_3), {QStringLiteral("[HASH]"), QStringLiteral("[TERMINAL]")},
                      {hash, terminal});
}

namespace {

QStringList camposNota()
{
    // The order must equal that of valoresNota, because names and values are paired by position
    // alone. A change to one list needs the same change in the other.
    return {QStringLiteral("[ID]"),          QStringLiteral("[HASH]"),        QStringLiteral("[MODELO]"),
            QStringLiteral("[NUMERO]"),      QStringLiteral("[DATAEMISSAO]"), QStringLiteral("[TAMANHOXML]"),
            QStringLiteral("[TAMANHO]"),     QStringLiteral("[CHAVE]"),       QStringLiteral("[SITUACAO]"),
            QStringLiteral("[ARQUIVOHASH]"), QStringLiteral("[ARQUIVONOME]"), QStringLiteral("[TERMINAL]"),
            QStringLiteral("[TIPO]")};
}

QStringList valoresNota(const TDadosNota& n)
{
    return {n.id,       n.hash,        n.modelo,      n.numero,   n.dataEmissao, n.tamanhoXml, n.tamanho,
            n.chave,    n.situacao,    n.arquivoHash, n.arquivoNome, n.terminal, n.tipo};
}

}  // namespace

QString linkFuncao4Documento(const TDadosNota& nota)
{
    return montarLink(QString::fromLatin1(FUNCAO_4_DOCUMENTO), camposNota(), valoresNota(nota));
}

QString linkFuncao4Evento(const TDadosNota& nota)
{
    // The event template has no model, number or issue date placeholder, so those three values are
    // ignored even when filled in.
    return montarLink(QString::fromLatin1(FUNCAO_4_EVENTO), camposNota(), valoresNota(nota));
}

QString linkFuncao7(const QString& id, const QString& terminal)
{
    return montarLink(QString::fromLatin1(FUNCAO_7), {QStringLiteral("[ID]"), QStringLiteral("[TERMINAL]")},
                      {id, terminal});
}

QString linkFuncao8(const QString& hash, const QString& terminal, const QString& filtro)
{
    return montarLink(QString::fromLatin1(FUNCAO_8),
                      {QStringLiteral("[HASH]"), QStringLiteral("[TERMINAL]"), QStringLiteral("[FILTRO]")},
                      {hash, terminal, filtro});
}

QString linkFuncao9(int versao)
{
    return montarLink(QString::fromLatin1(FUNCAO_9), {QStringLiteral("[VERSAO]")}, {QString::number(versao)});
}

QString linkFuncao10()
{
    // Without placeholders the template is copied character by character as it stands.
    return montarLink(QString::fromLatin1(FUNCAO_10));
}

QString linkFuncao11(const QString& id, qint64 valorAtualizacao)
{
    return montarLink(QString::fromLatin1(FUNCAO_11),
                      {QStringLiteral("[ID]"), QStringLiteral("[VALORATUALIZACAO]")},
                      {id, QString::number(valorAtualizacao)});
}

QString linkFuncao12(const QString& id)
{
    return montarLink(QString::fromLatin1(FUNCAO_12), {QStringLiteral("[ID]")}, {id});
}

}  // namespace ApiKestro
