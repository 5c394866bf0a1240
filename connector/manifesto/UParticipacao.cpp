#include "manifesto/UParticipacao.h"

#include <QStringList>

#include "UExcecoes.h"
#include "UPastaPrograma.h"
#include "manifesto/UEmpresaPesquisa.h"
#include "manifesto/UMapaEmpresas.h"

namespace {

QString inscricaoIgual(TDocumento& documento, const TEmpresaPesquisa* empresa, const QStringList& caminhos)
{
    const QString propria = MapaEmpresas::normalizar(empresa->getInscricao());
    for (const QString& caminho : caminhos) {
        const QString valor = MapaEmpresas::normalizar(documento.getValorTag<QString>(caminho));
        if (!valor.isEmpty() && valor == propria) {
            return caminho;
        }
    }
    return QString();
}

QString pastaEmpresa(const TEmpresaPesquisa* empresa)
{
    QString razao = empresa->getRazaoSocial();
    razao.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return PastaPrograma::arquivo(QStringLiteral("Processados/"))
           + QStringLiteral("%1").arg(empresa->getCodigo(), 8, 10, QLatin1Char('0')) + QStringLiteral(" - ")
           + razao.trimmed();
}

QString anoMes(const QDateTime& data)
{
    return QStringLiteral("/%1/%2/").arg(data.date().year()).arg(data.date().month(), 2, 10, QLatin1Char('0'));
}

}  // namespace

namespace Participacao {

TEmpresaPesquisa* getEmpresa(TDocumento& documento, TTipoParticipacao participacao)
{
    switch (participacao) {
    case tpEmitente:
        return MapaEmpresas::getEmpresa(documento.getInscricaoEmitente());
    case tpDestinatario:
        return MapaEmpresas::getEmpresa(documento.getinscricaoDestinatario());
    case tpKestroConnect:
        throw EExcecao(QStringLiteral("Não permitido para o tipo Kestro Connect."));
    case tpIndefinido:
        break;
    }
    return nullptr;
}

QString getDiretorioPadrao(TDocumento& documento, const TEmpresaPesquisa* empresa)
{
    if (!empresa) {
        return QString();
    }
    QString pasta = pastaEmpresa(empresa);
    const bool emitente = MapaEmpresas::normalizar(empresa->getInscricao())
                          == MapaEmpresas::normalizar(documento.getInscricaoEmitente());
    if (documento.isTipo(tdSat)) {
        QString serie = documento.getValorTag<QString>(QStringLiteral("nserieSAT"));
        if (serie.isEmpty()) {
            serie = QStringLiteral("numero série não informado");
        }
        return pasta + anoMes(documento.getDataHoraEmissao()) + serie + QLatin1Char('/');
    }
    const QString tpNF = documento.getValorTag<QString>(QStringLiteral("ide.tpNF"));
    const bool peloSaida = tpNF == QLatin1String("1") && !emitente && documento.isUsarDataSaidaParaNfEntrada()
                           && documento.getDataHoraSaida().isValid();
    pasta += anoMes(peloSaida ? documento.getDataHoraSaida() : documento.getDataHoraEmissao())
             + documento.getTipoDocumentoString() + QLatin1Char('/');
    if (documento.isTipo(tdNFe) || documento.isTipo(tdNFCe)) {
        if (tpNF == QLatin1String("0")) {
            pasta += emitente ? QStringLiteral("Entrada Própria/") : QStringLiteral("Saida Terceiros/");
        } else if (tpNF == QLatin1String("1")) {
            pasta += emitente ? QStringLiteral("Saida/") : QStringLiteral("Entrada/");
        }
    } else if (documento.isTipo(tdCTe) || documento.isTipo(tdCTeOS)) {
        const QString cfop = documento.getValorTag<QString>(QStringLiteral("ide.CFOP"));
        if (!inscricaoIgual(documento, empresa, {QStringLiteral("emit.CNPJ")}).isEmpty()
            && QStringList{"1206", "2206", "3206"}.contains(cfop)) {
            pasta += QStringLiteral("Saida/");
        } else if (!inscricaoIgual(documento, empresa,
                                   {"dest.CNPJ", "dest.CPF", "ide.toma4.CNPJ", "ide.toma4.CPF", "rem.CNPJ", "rem.CPF",
                                    "exped.CNPJ", "exped.CPF", "toma.CNPJ", "toma.CPF"})
                        .isEmpty()) {
            pasta += QStringLiteral("Entrada/");
        }
    }
    return pasta;
}

QString getDiretorioEmpresaProcessou(TDocumento& documento, const TEmpresaPesquisa* empresa)
{
    if (!empresa) {
        return QString();
    }
    return pastaEmpresa(empresa) + anoMes(documento.getDataHoraEmissao()) + documento.getTipoDocumentoString()
           + QLatin1Char('/');
}

}  // namespace Participacao
