/*
 * Turns the parties of a distributed document into folder paths under "Processados/" by matching
 * them with registered companies. montarPasta builds a path in two parts, the base and the
 * direction, so that pastaDoTipo can swap the second one for an event, while pastaTerceiro covers
 * the processing company in its other roles. listarPastas collects these candidates and drops the
 * empty, repeated or outlying ones. An empty string means "no folder" all the way through, so each
 * step tests for it before it appends anything. The functions give paths and leave the saving to
 * the caller.
 */
#include "manifesto/UParticipacao.h"

#include <QDir>

#include "UArquivos.h"
#include "UExcecoes.h"
#include "ULog.h"
#include "UPastaPrograma.h"
#include "manifesto/UEmpresaPesquisa.h"
#include "manifesto/UMapaEmpresas.h"

namespace {

// A company's folder for a document, apart from its direction part (the part a
// cancellation or a correction letter replaces).
struct TPastaEmpresa {
    // Ends in a slash; empty means there is no folder at all, whatever the direction says.
    QString pasta;
    // Ends in a slash too, or is empty when no direction applies and the file stays directly in
    // the base folder.
    QString direcao;
};

// True when one of the tags holds the company's inscription, compared in normalized form. An
// absent or empty tag is skipped, so it cannot match a company whose own inscription is empty.
bool inscricaoIgual(TDocumento& documento, const TEmpresaPesquisa* empresa, const QStringList& caminhos)
{
    const QString propria = MapaEmpresas::normalizar(empresa->getInscricao());
    for (const QString& caminho : caminhos) {
        const QString valor = MapaEmpresas::normalizar(documento.getValorTag<QString>(caminho));
        if (!valor.isEmpty() && valor == propria) {
            return true;
        }
    }
    return false;
}

QString baseProcessados()
{
    // The closing slash matters: pastaEmpresa appends the company's folder name straight to this.
    return PastaPrograma::arquivo(QStringLiteral("Processados/"));
}

// Writes the log entry and nothing more; the caller still has to return its empty folder or skip
// the candidate.
void recusar(const QString& parte, const QString& origem)
{
    Sistema::salvarLog(QStringLiteral("manifesto"),
                       QStringLiteral("%1 impróprio para nome de pasta, arquivo não salvo nela: \"%2\".").arg(origem, parte));
}

// The company's own folder; empty when its name cannot be a folder name.
QString pastaEmpresa(const TEmpresaPesquisa* empresa)
{
    QString razao = empresa->getRazaoSocial();
    // Slashes are replaced before the name is checked, so "A/B Ltda" becomes "A-B Ltda" and still
    // gets a folder instead of being refused.
    razao.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    // Code 12 gives "00000012 - " before the name. The 8 is a minimum width: a longer code is kept
    // whole.
    const QString nome = QStringLiteral("%1").arg(empresa->getCodigo(), 8, 10, QLatin1Char('0')) + QStringLiteral(" - ")
                         + razao.trimmed();
    if (!Arquivos::isNomeSimples(nome)) {
        recusar(nome, QStringLiteral("Nome da empresa"));
        return QString();
    }
    return baseProcessados() + nome;
}

// Brings both slashes with it: March 2024 gives "/2024/03/", ready to stand between the company's
// name and the next part. An invalid date gives "/0/00/".
QString anoMes(const QDateTime& data)
{
    return QStringLiteral("/%1/%2/").arg(data.date().year()).arg(data.date().month(), 2, 10, QLatin1Char('0'));
}

// Both parts are empty when there is no company or a name is refused; callers test the base part
// to tell this from a folder without direction.
TPastaEmpresa montarPasta(TDocumento& documento, const TEmpresaPesquisa* empresa)
{
    if (!empresa) {
        return {};
    }
    QString pasta = pastaEmpresa(empresa);
    if (pasta.isEmpty()) {
        return {};
    }
    const bool emitente = MapaEmpresas::normalizar(empresa->getInscricao())
                          == MapaEmpresas::normalizar(documento.getInscricaoEmitente());
    // A SAT document leaves here with an empty direction, so pastaDoTipo has nothing to replace
    // and its events share the folder of the serial number.
    if (documento.isTipo(tdSat)) {
        QString serie = documento.getValorTag<QString>(QStringLiteral("nserieSAT"));
        if (serie.isEmpty()) {
            serie = QStringLiteral("numero série não informado");
        }
        // the serial comes from the document: it names one folder and nothing else
        if (!Arquivos::isNomeSimples(serie)) {
            recusar(serie, QStringLiteral("Número de série do SAT"));
            return {};
        }
        return {pasta + anoMes(documento.getDataHoraEmissao()) + serie + QLatin1Char('/'), QString()};
    }
    const QString tpNF = documento.getValorTag<QString>(QStringLiteral("ide.tpNF"));
    // On the receiving side a document may be filed by its departure date: issued on 31 January
    // and sent out on 1 February, it goes to month 02. Without the document's setting or a valid
    // departure date, the issue date counts.
    const bool peloSaida = tpNF == QLatin1String("1") && !emitente && documento.isUsarDataSaidaParaNfEntrada()
                           && documento.getDataHoraSaida().isValid();
    pasta += anoMes(peloSaida ? documento.getDataHoraSaida() : documento.getDataHoraEmissao())
             + documento.getTipoDocumentoString() + QLatin1Char('/');
    QString direcao;
    if (documento.isTipo(tdNFe) || documento.isTipo(tdNFCe)) {
        // The same document reads differently from each side: with tpNF "1" the emitter gets
        // "Saida/" and the other company "Entrada/". A tpNF other than "0" or "1" leaves the
        // direction empty.
        if (tpNF == QLatin1String("0")) {
            direcao = emitente ? QStringLiteral("Entrada Própria/") : QStringLiteral("Saida Terceiros/");
        } else if (tpNF == QLatin1String("1")) {
            direcao = emitente ? QStringLiteral("Saida/") : QStringLiteral("Entrada/");
        }
    } else if (documento.isTipo(tdCTe) || documento.isTipo(tdCTeOS)) {
        const QString cfop = documento.getValorTag<QString>(QStringLiteral("ide.CFOP"));
        // Tested first, so an emitter with one of these CFOPs gets "Saida/" even when it also
        // appears among the parties below. With another CFOP it gets a direction only if it is one
        // of those parties.
        if (inscricaoIgual(documento, empresa, {QStringLiteral("emit.CNPJ")})
            && QStringList{"1206", "2206", "3206"}.contains(cfop)) {
            direcao = QStringLiteral("Saida/");
        } else if (inscricaoIgual(documento, empresa,
                                  {"dest.CNPJ", "dest.CPF", "ide.toma4.CNPJ", "ide.toma4.CPF", "rem.CNPJ", "rem.CPF",
                                   "exped.CNPJ", "exped.CPF", "toma.CNPJ", "toma.CPF"})) {
            direcao = QStringLiteral("Entrada/");
        }
    }
    return {pasta, direcao};
}

// The folder of a company for one kind of file: an event's folder takes the place of the
// direction (only that part: a company named "... Entrada" keeps its name).
QString pastaDoTipo(TDocumento& documento, const TEmpresaPesquisa* empresa, TTIpoXml tipo)
{
    TPastaEmpresa p = montarPasta(documento, empresa);
    if (p.pasta.isEmpty()) {
        return QString();
    }
    // Only a direction that exists is replaced: ".../Saida/" becomes ".../Cancelamento/", while a
    // folder without direction receives the event unchanged.
    if (!p.direcao.isEmpty() && tipo == txmlCancelamento) {
        p.direcao = QStringLiteral("Cancelamento/");
    } else if (!p.direcao.isEmpty() && tipo == txmlCartaCorrecao) {
        p.direcao = QStringLiteral("Carta Correção/");
    }
    return p.pasta + p.direcao;
}

// The processing company's folder as another party of the document (carrier, sender,
// dispatcher, receiver), or as the party authorised to it when neither the emitter nor the
// recipient is registered.
QString pastaTerceiro(TDocumento& documento, const TEmpresaPesquisa* processou, bool partesRegistradas)
{
    QString papel;
    if (documento.isTipo(tdCTe)) {
        // The first role that matches wins: a company that is both sender and receiver of a CT-e
        // gets "Remetente/" alone.
        if (inscricaoIgual(documento, processou, {"rem.CNPJ", "rem.CPF"})) {
            papel = QStringLiteral("Remetente/");
        } else if (inscricaoIgual(documento, processou, {"exped.CNPJ", "exped.CPF"})) {
            papel = QStringLiteral("Expedidor/");
        } else if (inscricaoIgual(documento, processou, {"receb.CNPJ", "receb.CPF"})) {
            papel = QStringLiteral("Recebedor/");
        } else if (!partesRegistradas) {
            papel = QStringLiteral("Autorizado/");
        }
    } else if (documento.isTipo(tdNFe)) {
        if (inscricaoIgual(documento, processou, {"transp.transporta.CNPJ", "transp.transporta.CPF"})) {
            papel = QStringLiteral("Transportadora/");
        } else if (!partesRegistradas) {
            papel = QStringLiteral("Autorizado/");
        }
    }
    const QString pasta = Participacao::getDiretorioEmpresaProcessou(documento, processou);
    // Without a role there is no folder, rather than the bare folder of the document type;
    // document types other than CT-e and NF-e always end this way.
    return papel.isEmpty() || pasta.isEmpty() ? QString() : pasta + papel;
}

// The inscription of the emitter or the recipient; empty for any other party.
QString inscricaoDaParte(TDocumento& documento, TTipoParticipacao participacao)
{
    // The exception also leaves through getEmpresa and buscarEmpresa, which both start here. An
    // undefined party gives an empty inscription, which they answer with null.
    switch (participacao) {
    case tpEmitente:
        return documento.getInscricaoEmitente();
    case tpDestinatario:
        return documento.getinscricaoDestinatario();
    case tpKestroConnect:
        throw EExcecao(QStringLiteral("Não permitido para o tipo Kestro Connect."));
    case tpIndefinido:
        break;
    }
    return QString();
}

}  // namespace

namespace Participacao {

std::shared_ptr<TEmpresaPesquisa> getEmpresa(TDocumento& documento, TTipoParticipacao participacao)
{
    return MapaEmpresas::getEmpresa(inscricaoDaParte(documento, participacao));
}

std::unique_ptr<TEmpresaPesquisa> buscarEmpresa(TDocumento& documento, TTipoParticipacao participacao,
                                                TFbConexao* conexao)
{
    return MapaEmpresas::buscarEmpresa(inscricaoDaParte(documento, participacao), conexao);
}

QString getDiretorioPadrao(TDocumento& documento, const TEmpresaPesquisa* empresa)
{
    const TPastaEmpresa p = montarPasta(documento, empresa);
    return p.pasta + p.direcao;
}

// Unlike montarPasta, this goes by the issue date in all cases and adds no direction;
// pastaTerceiro puts the role after it.
QString getDiretorioEmpresaProcessou(TDocumento& documento, const TEmpresaPesquisa* empresa)
{
    if (!empresa) {
        return QString();
    }
    const QString pasta = pastaEmpresa(empresa);
    if (pasta.isEmpty()) {
        return QString();
    }
    return pasta + anoMes(documento.getDataHoraEmissao()) + documento.getTipoDocumentoString() + QLatin1Char('/');
}

QString getDiretorioEmpresaProcessou(TDocumento& documento)
{
    return getDiretorioEmpresaProcessou(documento, documento.getEmpresaProcessou().get());
}

QStringList listarPastas(TDocumento& documento, TTIpoXml tipo)
{
    QStringList candidatas;
    const TEmpresaPesquisa* processou = documento.getEmpresaProcessou().get();
    if (documento.isKestroConnect()) {
        candidatas << pastaDoTipo(documento, processou, tipo);
    } else {
        // Both references are held until the end of this block, so the raw pointers passed on stay
        // valid even if another thread rebuilds the company map meanwhile.
        const auto emitente = getEmpresa(documento, tpEmitente);
        const auto destinatario = getEmpresa(documento, tpDestinatario);
        candidatas << pastaDoTipo(documento, emitente.get(), tipo) << pastaDoTipo(documento, destinatario.get(), tipo);
        if (processou) {
            // One registered party is enough to rule out "Autorizado/". The kind of file is not
            // passed on, so a cancellation goes to the same role folder as the document.
            candidatas << pastaTerceiro(documento, processou, emitente || destinatario);
        }
    }
    // every folder stays under the processed files' folder, and each is written once
    const QString base = QDir::cleanPath(baseProcessados()) + QLatin1Char('/');
    QStringList pastas;
    for (const QString& pasta : candidatas) {
        // Repeats are normal: when emitter and recipient are the same company, both candidates are
        // the same path.
        if (pasta.isEmpty() || pastas.contains(pasta)) {
            continue;
        }
        // cleanPath resolves ".." and drops the closing slash, which is put back on both sides so
        // that a neighbour such as "Processados2" does not pass as the base folder.
        if (!(QDir::cleanPath(pasta) + QLatin1Char('/')).startsWith(base)) {
            recusar(pasta, QStringLiteral("Pasta"));
            continue;
        }
        pastas.append(pasta);
    }
    return pastas;
}

}  // namespace Participacao
