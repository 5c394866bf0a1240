/*
 * Keeps the manifest download settings and drives the page that edits them. consultarLista() fills
 * fQuery; including or altering a row opens an edit buffer, which setValor() and the certificate
 * choice fill, and saving validates it before gravarLinha() writes by SQL and reads the list
 * again. habilitaCampos() turns the dataset and the shared fEstado into fEstadoPagina and calls
 * fPagina, so a page must be attached before abrir(). Passwords are scrambled in the table but
 * clear in the edit buffer. verificarConfiguracaoManifesto() prepares one row and its surroundings
 * for a run.
 */
#include "manifesto/UConfiguracaoManifesto.h"

#include <algorithm>
#include <memory>

#include <QBuffer>
#include <QDir>

#include "UArquivoIni.h"
#include "atualizacao/UAtualizacao.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "UCertificados.h"
#include "UCodificacao.h"
#include "UDialogos.h"
#include "UEmbaralhamento.h"
#include "envio/UEstadoEnvio.h"
#include "janela/UErroAplicacao.h"
#include "UFuncoesStr.h"
#include "UHelpers.h"
#include "UInternet.h"
#include "UPastaPrograma.h"
#include "janela/UTemporizador.h"

namespace {

// The rows with the reason why the run leaves one aside (a PIN its token refused).
const QString SQL_LISTA = QStringLiteral(
    "select c.rowid as linha_rowid, c.*, b.motivo as bloqueio_certificado from configuracao_manifesto c "
    "left join manifesto_bloqueio_certificado b on b.linha = c.rowid order by c.rowid");
// The program's own table beside the service's ones: a row whose certificate PIN the
// token refused is not tried again until its configuration is saved again.
const QString SQL_TABELA_BLOQUEIO = QStringLiteral(
    "create table if not exists manifesto_bloqueio_certificado (linha integer primary key, motivo varchar(1024))");
// Run after a delete as well as after a save: SQLite can give a new row the rowid of a deleted
// last one, and a leftover reason would then block the new row.
const QString SQL_DESBLOQUEAR = QStringLiteral("delete from manifesto_bloqueio_certificado where linha = :ROWID");
const QString SQL_INSERIR = QStringLiteral(
    "insert into configuracao_manifesto (inscricao, uf, data_inicial, certificado_numero_serie, certificado_senha, "
    "CERTIFICADOPFX, ultimo_nsu_nfe, ultimo_nsu_cte) values (:INSCRICAO, :UF, :DATA_INICIAL, :NUMERO_SERIE, :SENHA, "
    ":PFX, :NSU_NFE, :NSU_CTE)");
// Writes both certificate columns each time, so changing from a store certificate to a file, or
// back, clears the kind no longer used.
const QString SQL_ALTERAR = QStringLiteral(
    "update configuracao_manifesto set inscricao = :INSCRICAO, uf = :UF, data_inicial = :DATA_INICIAL, "
    "certificado_numero_serie = :NUMERO_SERIE, certificado_senha = :SENHA, CERTIFICADOPFX = :PFX, "
    "ultimo_nsu_nfe = :NSU_NFE, ultimo_nsu_cte = :NSU_CTE where rowid = :ROWID");

const QString PERGUNTA_INCLUSAO = QStringLiteral(
    "Ao configurar esta opção o Quarnel utilizará o certificado digital configurado para baixar automaticamente os "
    "xmls de entrada utilizando o Manifesto DFe de ciência da operação.\r\rDeseja confirmar a utilização do download "
    "por manifesto?");

// Accepts a date, a date with time, or text. For text only the first ten characters count, so
// "2024-03-05 10:20:00" gives 5 March 2024; empty or malformed text gives an invalid QDate, which
// callers must test.
QDate lerData(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate) {
        return v.toDate();
    }
    if (v.typeId() == QMetaType::QDateTime) {
        return v.toDateTime().date();
    }
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The current row of a list of configuracao_manifesto.
TLinhaManifesto linhaDe(const TDataSet& d)
{
    namespace C = ConfiguracaoManifesto;
    // Columns are read by name, so the order of the select does not matter.
    auto v = [&d](const char* c) { return d.valor(QString::fromLatin1(c)); };
    TLinhaManifesto l;
    l.rowid = v(C::ROWID).toLongLong();
    l.inscricao = v(C::INSCRICAO).toString();
    l.uf = v(C::UF).toString();
    l.dataInicial = lerData(v(C::DATA_INICIAL));
    l.numeroSerie = v(C::NUMERO_SERIE).toString();
    // Stays scrambled here; getSenha() unscrambles it on each call. The dataset must therefore not
    // be in edit mode, where this field holds clear text.
    l.senhaArmazenada = v(C::SENHA).toString();
    l.pfx = v(C::PFX).toByteArray();
    l.ultimoNsuNfe = v(C::ULTIMO_NSU_NFE).toLongLong();
    l.ultimoNsuCte = v(C::ULTIMO_NSU_CTE).toLongLong();
    l.bloqueioCertificado = v(C::BLOQUEIO_CERTIFICADO).toString();
    return l;
}

// Turns empty text into a database null, so a row without a store certificate has no serial number
// rather than an empty one.
QVariant textoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

}  // namespace

// --- TLinhaManifesto ---

QString TLinhaManifesto::getSenha() const
{
    return ConfiguracaoManifesto::desembaralharSenha(senhaArmazenada);
}

QString TLinhaManifesto::getInscricaoLimpa() const
{
    return ConfiguracaoManifesto::limparInscricao(inscricao);
}

// --- ConfiguracaoManifesto ---

namespace ConfiguracaoManifesto {

QStringList UFS()
{
    return {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
}

namespace {
QString arquivoIni()
{
    return PastaPrograma::arquivo(QStringLiteral("kestroconnect.ini"));
}
}  // namespace

// Limits in 64 bits before narrowing, so a huge value becomes the maximum instead of wrapping
// round; 0 and negative values become 1.
int limitarIntervaloMinutos(qint64 minutos)
{
    return static_cast<int>(std::clamp<qint64>(minutos, 1, INTERVALO_MAXIMO_MINUTOS));
}

// Limits again, so the result is at least 60000 ms whatever the caller passes; 15 minutes give
// 900000. The product is computed in 64 bits but returned as int, so INTERVALO_MAXIMO_MINUTOS must
// not exceed 35791 (2147460000 ms).
int intervaloMs(qint64 minutos)
{
    constexpr qint64 MS_POR_MINUTO = 60 * 1000;
    return static_cast<int>(limitarIntervaloMinutos(minutos) * MS_POR_MINUTO);
}

int lerIntervaloMinutos()
{
    const TArquivoIni ini(arquivoIni());
    const QString secao = QStringLiteral("config");
    const QString chave = QStringLiteral("INTERVALO_MANIFESTO");
    // A missing key is the normal case of an interval never set, so the default is used without a
    // message.
    if (!ini.temChave(secao, chave)) {
        return INTERVALO_PADRAO_MINUTOS;
    }
    // read as the INI reader reads integers: a whole number, nothing after it, within 64 bits
    const QString texto = ini.lerTexto(secao, chave);
    bool ok = false;
    const qint64 minutos = texto.toLongLong(&ok);
    // Too small and too large are treated differently: "0", "-3" or "abc" give the default, while
    // a number above the maximum is brought down to it.
    const int lido = ok && minutos >= 1 ? limitarIntervaloMinutos(minutos) : INTERVALO_PADRAO_MINUTOS;
    // Comparing the result with the number read catches both corrections. A value within the
    // limits equals itself and passes silently.
    if (!ok || lido != minutos) {
        // a setting the program does not take as written is never replaced unseen
        constexpr int TAMANHO_MOSTRADO = 40;
        const QString mensagem =
            QStringLiteral("Intervalo do manifesto inválido em kestroconnect.ini (INTERVALO_MANIFESTO=%1): "
                           "usados %2 minutos (de 1 a %3).")
                .arg(texto.left(TAMANHO_MOSTRADO))
                .arg(lido)
                .arg(INTERVALO_MAXIMO_MINUTOS);
        ErroAplicacao::registrar(mensagem);
    }
    return lido;
}

// Stores the number as given; the limits are applied by the caller before this and by
// lerIntervaloMinutos() on reading.
void gravarIntervaloMinutos(int minutos)
{
    TArquivoIni ini(arquivoIni());
    ini.escreverInteiro(QStringLiteral("config"), QStringLiteral("INTERVALO_MANIFESTO"), minutos);
    ini.salvar(true);
}

// The trailing separator is part of the value: verificarConfiguracaoManifesto() stores this text
// in the folder table and compares it there, so changing its form rewrites that row.
QString getPastaManifesto()
{
    return PastaPrograma::arquivo(QStringLiteral("Xml Manifesto")) + QDir::separator();
}

QString getPastaSchemas()
{
    return PastaPrograma::arquivo(QStringLiteral("Schemas"));
}

// Must use the same key as desembaralharSenha(), or passwords already in the table can no longer
// be read back.
QString embaralharSenha(const QString& senha)
{
    return Embaralhamento::embaralhar(senha, Embaralhamento::chave());
}

QString desembaralharSenha(const QString& armazenada)
{
    return Embaralhamento::desembaralhar(armazenada, Embaralhamento::chave());
}

// Removes only these four marks and the outer blanks: "12.345.678/0001-90" becomes
// "12345678000190", while a blank inside the text stays.
QString limparInscricao(const QString& inscricao)
{
    QString r = inscricao;
    for (const QChar c : {u'.', u',', u'/', u'-'}) {
        r.remove(c);
    }
    return r.trimmed();
}

// Letters and digits only, letters in upper case: a CNPJ may be alphanumeric (its
// letters upper case), and a CPF is all digits.
static QString inscricaoComparavel(const QString& inscricao)
{
    QString r;
    for (const QChar c : inscricao) {
        // The limit of 128 drops accented and other non-ASCII letters, which have no place in an
        // inscription.
        if (c.isDigit() || (c.isLetter() && c.unicode() < 128)) {
            r += c.toUpper();
        }
    }
    return r;
}

// Both sides are normalised first, so punctuation and letter case do not matter. Anything other
// than two CNPJs or two equal CPFs is refused, including a CPF against a CNPJ and empty text.
bool isInscricaoDoCertificado(const QString& inscricaoCertificado, const QString& inscricao)
{
    const QString certificado = inscricaoComparavel(inscricaoCertificado);
    const QString empresa = inscricaoComparavel(inscricao);
    // The first eight characters of a CNPJ name the company and the rest the branch, so a
    // certificate of 12345678000190 also serves 12345678000271.
    if (certificado.size() == 14 && empresa.size() == 14) {
        return certificado.left(8) == empresa.left(8);
    }
    // A CPF has no branches and must match in full. The SomenteNumeros() comparison refuses eleven
    // characters that include a letter.
    return certificado.size() == 11 && certificado == empresa && SomenteNumeros(certificado) == certificado;
}

}  // namespace ConfiguracaoManifesto

// --- TPaginaConfiguracaoManifesto ---

TPaginaConfiguracaoManifesto::TPaginaConfiguracaoManifesto(TBancoLocalConnect& banco, TEstadoJanela& estado,
                                                           TTemporizador& timerManifesto,
                                                           std::function<TListaEmpresas()> empresas)
    : fBanco(banco), fEstado(estado), fTimerManifesto(timerManifesto), fEmpresas(std::move(empresas))
{
    // The references taken above are kept, so the database, the state and the timer must outlive
    // this object. The interval is read once here; later changes come through
    // spnConfiguracaoIntervaloManifestoChange().
    fIntervaloMinutos = ConfiguracaoManifesto::lerIntervaloMinutos();
}

// Reads the list again and returns to the row that was selected. It replaces the dataset's
// contents, so callers check isEditando() first where an edit may be open.
void TPaginaConfiguracaoManifesto::abrir()
{
    // Taken before the query, which loses the position. Zero stands for no row; posicionar() finds
    // no match for it and goes to the first row.
    const qint64 atual =
        temRegistroAtual() ? fQuery.valor(QString::fromLatin1(ConfiguracaoManifesto::ROWID)).toLongLong() : 0;
    consultarLista(fQuery);
    posicionar(atual);
    habilitaCampos();
}

// Searches by rowid because a row's index can change when others are inserted or deleted. If the
// row is gone, the first one is selected.
void TPaginaConfiguracaoManifesto::posicionar(qint64 rowid)
{
    const int coluna = fQuery.indiceCampo(QString::fromLatin1(ConfiguracaoManifesto::ROWID));
    for (int i = 0; i < fQuery.quantidadeRegistros(); ++i) {
        if (fQuery.valor(i, coluna).toLongLong() == rowid) {
            fQuery.posicionar(i);
            return;
        }
    }
    fQuery.primeiro();
}

QVariant TPaginaConfiguracaoManifesto::valor(const char* coluna) const
{
    // A negative record index is accepted while editing, so the values of a row being inserted can
    // be read before it has a place in the list.
    if (!fQuery.isAberto() || (fQuery.registroAtual() < 0 && !isEditando())) {
        return {};
    }
    return fQuery.valor(QString::fromLatin1(coluna));
}

bool TPaginaConfiguracaoManifesto::isEditando() const
{
    return fQuery.estado() == TDataSet::TEstado::Insercao || fQuery.estado() == TDataSet::TEstado::Edicao;
}

bool TPaginaConfiguracaoManifesto::temRegistroAtual() const
{
    return fQuery.isAberto() && fQuery.registroAtual() >= 0 && !fQuery.isVazio();
}

TLinhaManifesto TPaginaConfiguracaoManifesto::getLinhaAtual() const
{
    // Gives an empty row during an edit, because linhaDe() expects the scrambled password and the
    // edit buffer holds the clear one.
    return temRegistroAtual() && !isEditando() ? linhaDe(fQuery) : TLinhaManifesto();
}

QList<TLinhaManifesto> TPaginaConfiguracaoManifesto::getLinhas() const
{
    // read apart from the page's list, so its cursor and edit buffer stay as they are
    TDataSet copia;
    consultarLista(copia);
    QList<TLinhaManifesto> linhas;
    for (copia.primeiro(); !copia.eof(); copia.proximo()) {
        linhas.append(linhaDe(copia));
    }
    return linhas;
}

// Returns null for page controls that have no column, such as the certificate button; setValor()
// uses this to ignore them.
const char* TPaginaConfiguracaoManifesto::coluna(TCampoManifesto campo)
{
    namespace C = ConfiguracaoManifesto;
    switch (campo) {
    case TCampoManifesto::CertificadoNumeroSerie: return C::NUMERO_SERIE;
    case TCampoManifesto::Inscricao: return C::INSCRICAO;
    case TCampoManifesto::CertificadoSenha: return C::SENHA;
    case TCampoManifesto::UF: return C::UF;
    case TCampoManifesto::DataInicial: return C::DATA_INICIAL;
    case TCampoManifesto::UltimoNsuNfe: return C::ULTIMO_NSU_NFE;
    case TCampoManifesto::UltimoNsuCte: return C::ULTIMO_NSU_CTE;
    default: return nullptr;
    }
}

void TPaginaConfiguracaoManifesto::alterado()
{
    habilitaCampos();
}

void TPaginaConfiguracaoManifesto::selecionarLinha(int registro)
{
    // The cursor must not move during an edit, which belongs to the current row. Selecting the row
    // already current does nothing, so the page is not refreshed for it.
    if (isEditando() || !fQuery.isAberto() || registro == fQuery.registroAtual()) {
        return;
    }
    fQuery.posicionar(registro);
    alterado();
}

void TPaginaConfiguracaoManifesto::btnIncluirConfiguracaoManifestoClick()
{
    // Including, altering and deleting are all refused during a manifest run, which works with
    // these same rows.
    if (isEditando() || fEstado.buscandoPorManifesto) {
        return;
    }
    if (!Dialogos::confirmar(PERGUNTA_INCLUSAO)) {
        fPagina->focarCampoManifesto(TCampoManifesto::IncluirConfiguracao);
        return;
    }
    if (!fQuery.isAberto()) {
        abrir();
    }
    // a new row never starts with the certificate of the row edited before
    fCertificadoPfx.clear();
    // Must come before the two setValor() calls, which write into the new row's buffer. Both NSU
    // counters start at zero, that is, with nothing received yet.
    fQuery.adicionar();
    fQuery.setValor(QString::fromLatin1(ConfiguracaoManifesto::ULTIMO_NSU_NFE), qint64(0));
    fQuery.setValor(QString::fromLatin1(ConfiguracaoManifesto::ULTIMO_NSU_CTE), qint64(0));
    fItemCertificado = ITEM_ARMAZEM;
    alterado();
}

void TPaginaConfiguracaoManifesto::btnAlterarConfiguracaoManifestoClick()
{
    if (isEditando() || !temRegistroAtual() || fEstado.buscandoPorManifesto) {
        return;
    }
    // With no file pending, saving falls back on the PFX stored in the row.
    fCertificadoPfx.clear();
    fQuery.editar();
    // the choice is not stored: a row with a PFX shows the file item
    fItemCertificado =
        fQuery.valor(QString::fromLatin1(ConfiguracaoManifesto::PFX)).toByteArray().isEmpty() ? ITEM_ARMAZEM : ITEM_PFX;
    const QString senha = QString::fromLatin1(ConfiguracaoManifesto::SENHA);
    // The buffer needs the clear password, for the certificate test and because gravarLinha()
    // scrambles whatever it finds. Left as stored, it would be scrambled twice.
    fQuery.setValor(senha, ConfiguracaoManifesto::desembaralharSenha(fQuery.valor(senha).toString()));
    alterado();
}

void TPaginaConfiguracaoManifesto::btnExcluirConfiguracaoManifestoClick()
{
    if (isEditando() || !temRegistroAtual() || fEstado.buscandoPorManifesto) {
        return;
    }
    if (!Dialogos::confirmar(QStringLiteral("Deseja excluir o registro selecionado?"))) {
        return;
    }
    const QVariant rowid = fQuery.valor(QString::fromLatin1(ConfiguracaoManifesto::ROWID));
    fBanco.banco().executar(QStringLiteral("delete from configuracao_manifesto where rowid = :ROWID"),
                            {{QStringLiteral("ROWID"), rowid}});
    // The delete below would fail on a missing table, so it is created first if needed.
    fBanco.banco().executar(SQL_TABELA_BLOQUEIO);
    fBanco.banco().executar(SQL_DESBLOQUEAR, {{QStringLiteral("ROWID"), rowid}});
    const int atual = fQuery.registroAtual();
    consultarLista(fQuery);
    // Keeps the selection near the deleted row: with three rows, deleting index 0 selects the row
    // that moved into 0, and deleting index 2 selects index 1. With no rows left the index is -1,
    // and primeiro() takes over if that is refused.
    if (!fQuery.posicionar(qMin(atual, fQuery.quantidadeRegistros() - 1))) {
        fQuery.primeiro();
    }
    alterado();
}

void TPaginaConfiguracaoManifesto::btnCancelaConfiguracaoManifestoClick()
{
    // Drops the edit buffer, and with it the clear password; the table was not touched during the
    // edit.
    fQuery.cancelar();
    fCertificadoPfx.clear();
    alterado();
}

void TPaginaConfiguracaoManifesto::btnSelecionaCertificadoClick()
{
    if (!isEditando()) {
        return;
    }
    namespace C = ConfiguracaoManifesto;
    std::unique_ptr<TCertificadoDigital> certificado;
    if (fItemCertificado == ITEM_ARMAZEM) {
        try {
            if (!Certificados::selecionar(certificado, false)) {
                return;
            }
        } catch (const EAbort&) {
            return;  // a key-storage provider, already told
        }
        fQuery.setValor(QString::fromLatin1(C::NUMERO_SERIE), certificado->getNumeroSerie());
        fQuery.setValor(QString::fromLatin1(C::INSCRICAO), Certificados::getInscricao(certificado.get()));
        // The password belonged to the certificate chosen before, so it is emptied and the focus
        // below goes to its field.
        fQuery.setValor(QString::fromLatin1(C::SENHA), QString());
        alterado();
        fPagina->focarCampoManifesto(TCampoManifesto::CertificadoSenha);
        return;
    }
    if (!Certificados::selecionar(certificado, true)) {
        return;
    }
    // The file waits here, outside the edit buffer, until saving has opened it with the password
    // and matched it to the company.
    fCertificadoPfx = certificado->getDadosPFX();
    const TListaEmpresas empresas = fEmpresas ? fEmpresas() : TListaEmpresas();
    // With one company the inscription can only be that one. With several, or none, the field is
    // left for the user.
    if (empresas.size() == 1) {
        fQuery.setValor(QString::fromLatin1(C::INSCRICAO), empresas.first().inscricao);
    }
    alterado();
}

void TPaginaConfiguracaoManifesto::rdgSelecionarCertificadoChange(int item)
{
    // Any item other than the file one counts as the certificate store.
    fItemCertificado = item == ITEM_PFX ? ITEM_PFX : ITEM_ARMAZEM;
    if (isEditando()) {
        // Clears the column of the kind not chosen. Going to the store and back thus empties a
        // stored PFX in the buffer, and saving then needs a file loaded in this edit; cancelling
        // brings the stored one back.
        fQuery.setValor(QString::fromLatin1(fItemCertificado == ITEM_ARMAZEM ? ConfiguracaoManifesto::PFX
                                                                             : ConfiguracaoManifesto::NUMERO_SERIE),
                        QVariant());
    }
    alterado();
}

void TPaginaConfiguracaoManifesto::setValor(TCampoManifesto campo, const QVariant& valor)
{
    const char* nome = coluna(campo);
    if (!isEditando() || nome == nullptr) {
        return;
    }
    QVariant v = valor;
    if (campo == TCampoManifesto::UltimoNsuNfe || campo == TCampoManifesto::UltimoNsuCte) {
        // An NSU cannot be negative: -5 becomes 0, and the difference from the value given makes
        // the page refresh, so that the field shows what was kept.
        v = qMax<qint64>(0, valor.toLongLong());
    }
    fQuery.setValor(QString::fromLatin1(nome), v);
    if (v != valor) {
        alterado();
    }
}

// Checks the required fields, then the company, then the certificate, and writes only when all
// pass. Each refusal returns false with the row still in edit, so nothing typed is lost.
bool TPaginaConfiguracaoManifesto::btnGravaConfiguracaomanifestoClick()
{
    namespace C = ConfiguracaoManifesto;
    if (!isEditando()) {
        return false;
    }
    auto vazio = [this](const char* c) {
        const QVariant v = fQuery.valor(QString::fromLatin1(c));
        // A date is tested by its validity; other values count as empty when only blanks remain.
        if (v.typeId() == QMetaType::QDate) {
            return !v.toDate().isValid();
        }
        return v.toString().trimmed().isEmpty();
    };
    const std::pair<TCampoManifesto, QString> obrigatorios[] = {
        {TCampoManifesto::CertificadoNumeroSerie, QStringLiteral("Numero de série do certificado")},
        {TCampoManifesto::CertificadoSenha, QStringLiteral("Senha do Certificado")},
        {TCampoManifesto::Inscricao, QStringLiteral("CPF/CNPJ (sem pontuação)")},
        {TCampoManifesto::UF, QStringLiteral("UF")},
        {TCampoManifesto::DataInicial, QStringLiteral("Data inicial")}};
    for (const auto& [campo, titulo] : obrigatorios) {
        // A row with a PFX file has no serial number, so the field is required only for a store
        // certificate.
        if (campo == TCampoManifesto::CertificadoNumeroSerie && fItemCertificado != ITEM_ARMAZEM) {
            continue;
        }
        if (vazio(coluna(campo))) {
            Dialogos::aviso(QStringLiteral("O campo \"%1\" é obrigatório.").arg(titulo));
            fPagina->focarCampoManifesto(campo);
            return false;
        }
    }

    const QString inscricao = fQuery.valor(QString::fromLatin1(C::INSCRICAO)).toString();
    const TListaEmpresas empresas = fEmpresas ? fEmpresas() : TListaEmpresas();
    // The texts are compared exactly, without limparInscricao(), so the same number with different
    // punctuation is refused. An empty company list permits nothing.
    const bool permitida =
        std::any_of(empresas.begin(), empresas.end(), [&](const TEmpresa& e) { return e.inscricao == inscricao; });
    if (!permitida) {
        Dialogos::erro(QStringLiteral("Inscrição informada não permitida."));
        fPagina->focarCampoManifesto(TCampoManifesto::Inscricao);
        return false;
    }

    const QString senha = fQuery.valor(QString::fromLatin1(C::SENHA)).toString();
    const QString invalido =
        QStringLiteral("O certificado não foi validado, verifique os dados informados e tente novamente.");
    if (fItemCertificado == ITEM_PFX) {
        // a newly loaded file, else the row's own stored one (editing a PFX row)
        const QByteArray pfx =
            !fCertificadoPfx.isEmpty() ? fCertificadoPfx : fQuery.valor(QString::fromLatin1(C::PFX)).toByteArray();
        if (pfx.isEmpty()) {
            Dialogos::erro(QStringLiteral("Certificado Digital .PFX não Carregado corretamente."));
            fPagina->focarCampoManifesto(TCampoManifesto::SelecionaCertificado);
            return false;
        }
        // the file must open with this password and belong to this company, so one
        // company's row never takes another company's certificate
        QBuffer dados;
        dados.setData(pfx);
        dados.open(QIODevice::ReadOnly);
        std::unique_ptr<TCertificadoDigital> certificado =
            Certificados::newSSL(&dados, Codificacao::paraWindows1252(senha));
        // Stays false both when no certificate object is made and when loading throws, so a wrong
        // password and a damaged file lead to the same message.
        bool abriu = false;
        try {
            if (certificado) {
                certificado->carregarCertificado();
                abriu = true;
            }
        } catch (const std::exception&) {
        }
        if (!abriu) {
            Dialogos::erro(invalido);
            fPagina->focarCampoManifesto(TCampoManifesto::CertificadoSenha);
            return false;
        }
        if (!C::isInscricaoDoCertificado(Certificados::getInscricao(certificado.get()), inscricao)) {
            Dialogos::erro(QStringLiteral("O certificado digital selecionado não pertence à inscrição informada."));
            fPagina->focarCampoManifesto(TCampoManifesto::SelecionaCertificado);
            return false;
        }
        // Puts the checked file into the edit buffer, where gravarLinha() reads it, and clears the
        // serial number so the row names one certificate only.
        fQuery.setValor(QString::fromLatin1(C::PFX), pfx);
        fQuery.setValor(QString::fromLatin1(C::NUMERO_SERIE), QVariant());
    } else {
        bool valido = false;
        try {
            valido = Certificados::isValido(fQuery.valor(QString::fromLatin1(C::NUMERO_SERIE)).toString(), senha, true);
        } catch (const EAbort&) {
            return false;  // a key-storage provider, already told
        }
        if (!valido) {
            Dialogos::erro(invalido);
            fPagina->focarCampoManifesto(TCampoManifesto::CertificadoSenha);
            return false;
        }
        fQuery.setValor(QString::fromLatin1(C::PFX), QVariant());
        Dialogos::informacao(QStringLiteral("Certificado configurado com sucesso!"));
    }

    gravarLinha();
    fCertificadoPfx.clear();

    // Stopping and starting again begins a full new interval from the moment of saving. The row is
    // already stored here, so an exception from setIntervalo() is swallowed and the timer is still
    // turned on.
    fTimerManifesto.setAtivo(false);
    try {
        fTimerManifesto.setIntervalo(ConfiguracaoManifesto::intervaloMs(fIntervaloMinutos));
    } catch (...) {
    }
    fTimerManifesto.setAtivo(true);
    alterado();
    return true;
}

// Expects an open edit that has passed the checks. If a statement throws, cancelar() is not
// reached and the edit stays open.
void TPaginaConfiguracaoManifesto::gravarLinha()
{
    namespace C = ConfiguracaoManifesto;
    auto v = [this](const char* c) { return fQuery.valor(QString::fromLatin1(c)); };
    // An invalid date is stored as null below, as is an empty PFX.
    const QDate data = lerData(v(C::DATA_INICIAL));
    const QByteArray pfx = v(C::PFX).toByteArray();
    // the password is kept only in its scrambled form
    TParametros parametros{{QStringLiteral("INSCRICAO"), v(C::INSCRICAO).toString()},
                           {QStringLiteral("UF"), v(C::UF).toString()},
                           {QStringLiteral("DATA_INICIAL"), data.isValid() ? QVariant(data) : QVariant()},
                           {QStringLiteral("NUMERO_SERIE"), textoOuNulo(v(C::NUMERO_SERIE).toString())},
                           {QStringLiteral("SENHA"), C::embaralharSenha(v(C::SENHA).toString())},
                           {QStringLiteral("PFX"), pfx.isEmpty() ? QVariant() : QVariant(pfx)},
                           {QStringLiteral("NSU_NFE"), qMax<qint64>(0, v(C::ULTIMO_NSU_NFE).toLongLong())},
                           {QStringLiteral("NSU_CTE"), qMax<qint64>(0, v(C::ULTIMO_NSU_CTE).toLongLong())}};
    qint64 rowid = 0;
    if (fQuery.estado() == TDataSet::TEstado::Insercao) {
        fBanco.banco().executar(SQL_INSERIR, parametros);
        // SQLite normally numbers a new row one above the highest rowid, so the maximum is the row
        // just inserted.
        rowid = fBanco.banco().valor(QStringLiteral("select max(rowid) from configuracao_manifesto")).toLongLong();
    } else {
        rowid = v(C::ROWID).toLongLong();
        // Added only here because the insert statement has no :ROWID placeholder.
        parametros.append({QStringLiteral("ROWID"), rowid});
        fBanco.banco().executar(SQL_ALTERAR, parametros);
    }
    // saved again: a certificate left aside for a refused PIN is tried again
    fBanco.banco().executar(SQL_TABELA_BLOQUEIO);
    fBanco.banco().executar(SQL_DESBLOQUEAR, {{QStringLiteral("ROWID"), rowid}});
    // The SQL above has already stored the values, so the buffer is discarded rather than posted.
    // This leaves edit mode before the list is read again and the saved row selected.
    fQuery.cancelar();
    consultarLista(fQuery);
    posicionar(rowid);
}

void TPaginaConfiguracaoManifesto::spnConfiguracaoIntervaloManifestoChange(qint64 minutos)
{
    const int novo = ConfiguracaoManifesto::limitarIntervaloMinutos(minutos);
    // taken only once stored: a refused save leaves the interval, and what the field shows, as they were
    ConfiguracaoManifesto::gravarIntervaloMinutos(novo);
    fIntervaloMinutos = novo;
    fTimerManifesto.setIntervalo(ConfiguracaoManifesto::intervaloMs(fIntervaloMinutos));
}

void TPaginaConfiguracaoManifesto::habilitaCampos()
{
    // This state persists between calls. During a manifest run or while processing, the fields
    // inside the condition below keep their last values, so the page does not change under the
    // user; only the memo and the general enabling follow at once.
    TEstadoPaginaManifesto& e = fEstadoPagina;
    e.memoVisivel = temRegistroAtual();
    e.controlesHabilitados = !fEstado.buscandoPorManifesto;
    if (!fEstado.buscandoPorManifesto && !fEstado.processando) {
        e.paginaDados = isEditando();
        e.numeroSerieHabilitado = fItemCertificado == ITEM_ARMAZEM;
        e.alterarHabilitado = temRegistroAtual();
        e.excluirHabilitado = temRegistroAtual();
    }
    // Called before the focus moves, because a control that is still hidden or disabled cannot
    // take it.
    fPagina->atualizarPaginaManifesto();
    // the first control of the group takes the focus as the row goes into insert or edit
    const bool entrou = e.paginaDados && !fPaginaDadosAnterior;
    fPaginaDadosAnterior = e.paginaDados;
    if (entrou && !fEstado.buscandoPorManifesto && !fEstado.processando) {
        fPagina->focarCampoManifesto(TCampoManifesto::SelecionarCertificado);
    }
}

// Updates the counter of one document kind and leaves the other alone. It stores the number as
// given, without checking that it is higher than the one before.
void TPaginaConfiguracaoManifesto::atualizarNsu(qint64 rowid, bool nfe, qint64 nsu)
{
    fBanco.banco().executar(
        nfe ? QStringLiteral("update configuracao_manifesto set ultimo_nsu_nfe = :NSU where rowid = :ROWID")
            : QStringLiteral("update configuracao_manifesto set ultimo_nsu_cte = :NSU where rowid = :ROWID"),
        {{QStringLiteral("NSU"), nsu}, {QStringLiteral("ROWID"), rowid}});
    // Reading the list again would discard an open edit, so then only the table is updated.
    if (!isEditando()) {
        const qint64 atual =
            temRegistroAtual() ? fQuery.valor(QString::fromLatin1(ConfiguracaoManifesto::ROWID)).toLongLong() : 0;
        consultarLista(fQuery);
        posicionar(atual);
        fPagina->atualizarPaginaManifesto();
    }
}

void TPaginaConfiguracaoManifesto::consultarLista(TDataSet& dados) const
{
    // The list query joins this table and would fail in a database that does not have it yet.
    fBanco.banco().executar(SQL_TABELA_BLOQUEIO);
    fBanco.banco().consultar(SQL_LISTA, dados);
}

// The row number is the primary key, so a second refusal replaces the reason instead of adding a
// record. Saving or deleting the row removes it.
void TPaginaConfiguracaoManifesto::bloquearCertificado(qint64 rowid, const QString& motivo)
{
    fBanco.banco().executar(SQL_TABELA_BLOQUEIO);
    fBanco.banco().executar(
        QStringLiteral("insert or replace into manifesto_bloqueio_certificado (linha, motivo) values (:ROWID, :MOTIVO)"),
        {{QStringLiteral("ROWID"), rowid}, {QStringLiteral("MOTIVO"), motivo}});
    if (!isEditando()) {
        abrir();
        fPagina->atualizarPaginaManifesto();
    }
}

void TPaginaConfiguracaoManifesto::verificarConfiguracaoManifesto(TLinhaManifesto& linha,
                                                                  const std::function<void(const QString&)>& memo)
{
    // 1. the sole company's inscription
    if (linha.inscricao.isEmpty()) {
        // Only a sole company can be filled in without asking; with several, the row keeps its
        // empty inscription.
        const TListaEmpresas empresas = fEmpresas ? fEmpresas() : TListaEmpresas();
        if (empresas.size() == 1) {
            const QString inscricao = empresas.first().inscricao;
            const qint64 rowid = linha.rowid;
            // The lambda captures local variables by reference, so this call must not return
            // before it has run.
            TObjectHelper::executarMetodoSincronizado([&] {
                fBanco.banco().executar(
                    QStringLiteral("update configuracao_manifesto set inscricao = :INSCRICAO where rowid = :ROWID"),
                    {{QStringLiteral("INSCRICAO"), inscricao}, {QStringLiteral("ROWID"), rowid}});
                if (!isEditando()) {
                    abrir();
                }
            });
            // The caller works on its own copy of the row, which the update above does not reach.
            linha.inscricao = inscricao;
        }
    }

    // 2. a store certificate must be connected (a PFX row is not tested here)
    if (!linha.numeroSerie.isEmpty() && !linha.isPfx() && !Certificados::isPresente(linha.numeroSerie)) {
        throw EErro(QStringLiteral("Certificado digital desconectado."));
    }

    // 3. the XML schemas
    const QDir schemas(ConfiguracaoManifesto::getPastaSchemas());
    // Both subfolders are required, so a folder left incomplete is downloaded again.
    if (!schemas.exists() || !schemas.exists(QStringLiteral("CTe")) || !schemas.exists(QStringLiteral("NFe"))) {
        memo(QStringLiteral("Baixando Schemas xml..."));
        if (!Internet::baixarArquivoZip(Atualizacao::PAGINA_SERVIDOR_DOWNLOAD() + QStringLiteral("Schemas.zip"),
                                        schemas.path(), false)) {
            throw EErro(QStringLiteral("Falha ao baixar os Schemas xml."));
        }
    }

    // 4. the manifest folder is the folder row -1, so the send cycle uploads what the run saves
    const QString pasta = ConfiguracaoManifesto::getPastaManifesto();
    TBancoLocal& banco = fBanco.banco();
    const QVariant atual = banco.valor(QStringLiteral("select caminho from diretorio where id = -1"));
    bool alterou = false;
    // A null answer can mean no row or a row with a null path, and existe() tells them apart: no
    // row is inserted, while a null path compares as empty text below and is updated.
    if (atual.isNull() && !banco.existe(QStringLiteral("select id from diretorio where id = -1"))) {
        banco.executar(QStringLiteral("insert into diretorio(id, caminho) values(-1, :CAMINHO)"),
                       {{QStringLiteral("CAMINHO"), pasta}});
        alterou = true;
    } else if (atual.toString().compare(pasta, Qt::CaseInsensitive) != 0) {
        banco.executar(QStringLiteral("update diretorio set caminho = :CAMINHO where id = -1"),
                       {{QStringLiteral("CAMINHO"), pasta}});
        alterou = true;
    }
    // Nothing is signalled when the row was already right, so an unchanged folder does not make
    // the list reload on each run.
    if (alterou) {
        // the folder list of the configuration page reads the table again
        TObjectHelper::executarMetodoSincronizado([this] { emit fBanco.diretoriosAlterados(); });
    }
}
