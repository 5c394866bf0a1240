/*
 * Describes the company class to the framework's run-time type information, tying its fields and
 * two of its properties to database tables, and implements the accessors that do more than return
 * a field. The bounded NFC-e date takes the present moment from a replaceable clock shared by all
 * companies and writes its result back into the object, so reading it can change the company.
 */
#include "UEmpresaPesquisa.h"

#include "UAnotacao.h"
#include "UFuncoesStr.h"

// The names follow the order of the enumerators in the header; keep both lists in step.
KESTRO_DESCREVER_ENUMERACAO(TTipoManifesto, "UEmpresaPesquisa.TTipoManifesto",
                            {"tmCiencia", "tmConfirmacao", "tmDesconhecimento", "tmNaoRealizado"})

KESTRO_DESCREVER(TEmpresaPesquisa, "UEmpresaPesquisa.TEmpresaPesquisa", TObject)
{
    // The left join keeps a company that has no settings row.
    c.anotar(NomeBanco("EMPRESA", false), Join("CONFIGURACAO_MANIFESTO_NFE", "", TTipoLigacao::tlLeft, ""));
    c.campo("fId", &TEmpresaPesquisa::fId);
    c.campo("fCodigo", &TEmpresaPesquisa::fCodigo);
    c.campo("fApelido", &TEmpresaPesquisa::fApelido);
    c.campo("fCnpj", &TEmpresaPesquisa::fCnpj);
    c.campo("fCpf", &TEmpresaPesquisa::fCpf);
    c.campo("fRazaoSocial", &TEmpresaPesquisa::fRazaoSocial);
    c.campo("fNomeFantasia", &TEmpresaPesquisa::fNomeFantasia);
    c.campo("fUF", &TEmpresaPesquisa::fUF);
    c.campo("fManifestoAutomatico", &TEmpresaPesquisa::fManifestoAutomatico);
    c.campo("fTipoManifestoAutomatico", &TEmpresaPesquisa::fTipoManifestoAutomatico);
    c.campo("fComputador", &TEmpresaPesquisa::fComputador);
    c.campo("fUltimaBuscaManifesto", &TEmpresaPesquisa::fUltimaBuscaManifesto);
    c.campo("fConsumoIndevido", &TEmpresaPesquisa::fConsumoIndevido);
    c.campo("fConfiguracaoManifestoNfe", &TEmpresaPesquisa::fConfiguracaoManifestoNfe);
    c.campo("fUltimaEmissaoNfce", &TEmpresaPesquisa::fUltimaEmissaoNfce);
    c.campo("fConsumoIndevidoNfce", &TEmpresaPesquisa::fConsumoIndevidoNfce);
    c.campo("fBuscarNfce", &TEmpresaPesquisa::fBuscarNfce);
    c.metodo("isManifestoAutomatico", &TEmpresaPesquisa::isManifestoAutomatico,
             TabelaOrigem("CONFIGURACAO_MANIFESTO_NFE"));
    c.metodo("setManifestoAutomatico", &TEmpresaPesquisa::setManifestoAutomatico);
    c.metodo("getTipoManifestoAutomatico", &TEmpresaPesquisa::getTipoManifestoAutomatico,
             TabelaOrigem("CONFIGURACAO_MANIFESTO_NFE"));
    c.metodo("setTipoManifestoAutomatico", &TEmpresaPesquisa::setTipoManifestoAutomatico);
}

namespace {
// While this is invalid the system clock is used, so passing an empty QDateTime to setAgora
// returns to real time.
QDateTime agoraFixo;
QDateTime agora()
{
    return agoraFixo.isValid() ? agoraFixo : QDateTime::currentDateTime();
}

// Whole days of 24 hours between two moments of the local clock, however many midnights
// lie between them.
qint64 diasInteiros(const QDateTime& a, const QDateTime& b)
{
    // Relabelling both clock readings as UTC keeps a daylight saving change from adding or
    // removing an hour; the division then drops the part day, so 99 days and 23 hours count as 99.
    const auto relogio = [](const QDateTime& d) { return QDateTime(d.date(), d.time(), Qt::UTC); };
    constexpr qint64 MS_POR_DIA = 24LL * 60 * 60 * 1000;
    return qAbs(relogio(a).msecsTo(relogio(b))) / MS_POR_DIA;
}
}  // namespace

void TEmpresaPesquisa::setAgora(const QDateTime& valor)
{
    agoraFixo = valor;
}

TDateTime TEmpresaPesquisa::getUltimaEmissaoNfce()
{
    const QDateTime atual = agora();
    QDateTime valor = fUltimaEmissaoNfce.paraQDateTime();
    if (fUltimaEmissaoNfce == TDateTime() || !valor.isValid()) {
        const QDate hoje = atual.date();
        // On 15 January 2024 this gives 1 December 2023 at midnight.
        valor = QDateTime(QDate(hoje.year(), hoje.month(), 1).addMonths(-1), QTime(0, 0));
    } else if (diasInteiros(valor, atual) >= 100) {
        // 99 days stays under the limit of 100, so an immediate second call leaves the value
        // alone.
        valor = atual.addDays(-99);
    } else if (valor > atual) {
        valor = QDateTime(atual.date(), QTime(0, 0));
    }
    fUltimaEmissaoNfce = TDateTime(valor);
    return fUltimaEmissaoNfce;
}

QString TEmpresaPesquisa::getInscricao() const
{
    return fCpf.isEmpty() ? fCnpj : fCpf;
}

QString TEmpresaPesquisa::getCnpjComMascara() const
{
    return FormataStr(fCnpj, TFormatoStr::tfsCNPJ);
}

QString TEmpresaPesquisa::getCpfComMascara() const
{
    if (!fCpf.isEmpty()) {
        return FormataStr(fCpf, TFormatoStr::tfsCPF);
    }
    // Only the length is tested; a CNPJ field of another size gives an empty string.
    return fCnpj.size() == 11 ? FormataStr(fCnpj, TFormatoStr::tfsCPF) : QString();
}
