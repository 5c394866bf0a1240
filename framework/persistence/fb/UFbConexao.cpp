/*
 * Opens, creates, drops and detaches one Firebird attachment and keeps the single transaction its
 * queries share. Queries register themselves here, so the connection can close their cursors
 * before a transaction ends and free their statements before the attachment goes. A query calls
 * garantirTransacao before it uses the engine and aposInstrucao once it has run, which commits in
 * auto-commit mode. Commits and rollbacks, plain or retaining, meet in terminarTransacao. The
 * mutex is recursive because methods that hold it call others that lock it again.
 */
#include "UFbConexao.h"

#include <vector>

#include "UConsulta.h"
#include "UFbCliente.h"
#include "UFbConsulta.h"

using namespace Firebird;
using FbCliente::chamar;

TFbConexao::TFbConexao() : fNativo(std::make_unique<TFbAnexoNativo>()) {}

TFbConexao::~TFbConexao()
{
    try {
        desconectar();
    } catch (...) {
        // the engine is gone: nothing left to release
    }
    liberarConsultas();
    // setConexao(nullptr) erases the query from fConsultas through desregistrarConsulta, so the
    // loop walks a copy. The queries outlive the connection with no pointer left to it.
    for (TFbConsulta* consulta : std::set<TFbConsulta*>(fConsultas)) {
        consulta->setConexao(nullptr);
    }
}

QString TFbConexao::getEnderecoBanco() const
{
    QString servidor = fServidor.trimmed();
    if (servidor.isEmpty()) {
        return fBanco;
    }
    // The port is added when the server text has none: host with port 3050 and database x.fdb
    // gives host/3050:x.fdb, while host/3051 keeps its own port.
    if (!servidor.contains(QLatin1Char('/')) && fPorta > 0) {
        servidor += QLatin1Char('/') + QString::number(fPorta);
    }
    return servidor + QLatin1Char(':') + fBanco;
}

QString TFbConexao::getStringConexao() const
{
    return QStringLiteral("Provider Name=%1;Server=%2;Port=%3;Database=%4;User ID=%5")
        .arg(fProvedor, fServidor, QString::number(fPorta), fBanco, fUsuario);
}

bool TFbConexao::isConectado() const
{
    std::lock_guard trava(fTrava);
    return fNativo->anexo != nullptr;
}

void TFbConexao::anexar(bool criar)
{
    if (fProvedor.compare(QLatin1String("interbase"), Qt::CaseInsensitive) != 0) {
        throw EBancoDados(QStringLiteral("Provedor de acesso a dados não disponível: \"%1\"").arg(fProvedor));
    }
    // file names travel as UTF-8, marked as such, so that a folder such as "Ação" reaches the
    // server as it is on disk; with that mark the engine reads the user and password as UTF-8 too
    const QByteArray endereco = getEnderecoBanco().toUtf8();
    // chamar turns an FbException into EBancoDados; the catch blocks inside free what they hold
    // and rethrow. Both callers hold the lock and have made sure that no attachment is open, since
    // fNativo->anexo is overwritten here.
    chamar([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = FbCliente::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertTag(st, isc_dpb_utf8_filename);
            if (!fUsuario.isEmpty()) {
                dpb->insertString(st, isc_dpb_user_name, fUsuario.toUtf8().constData());
            }
            if (!fSenha.isEmpty()) {
                dpb->insertString(st, isc_dpb_password, fSenha.toUtf8().constData());
            }
            dpb->insertString(st, isc_dpb_lc_ctype, "WIN1252");
            dpb->insertInt(st, isc_dpb_sql_dialect, 3);
            // These two shape a new database, so a plain attach does not send them.
            if (criar) {
                dpb->insertString(st, isc_dpb_set_db_charset, "WIN1252");
                dpb->insertInt(st, isc_dpb_page_size, 8192);
            }
            IProvider* provedor = FbCliente::master()->getDispatcher();
            try {
                fNativo->anexo = criar ? provedor->createDatabase(st, endereco.constData(), dpb->getBufferLength(st),
                                                          dpb->getBuffer(st))
                               : provedor->attachDatabase(st, endereco.constData(), dpb->getBufferLength(st),
                                                          dpb->getBuffer(st));
            } catch (...) {
                provedor->release();
                throw;
            }
            provedor->release();
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    });
    fAlteracoesPendentes = false;
}

void TFbConexao::conectar()
{
    {
        // The inner scope drops this lock before the event runs. A connection that is already open
        // returns here without raising the event again.
        std::lock_guard trava(fTrava);
        if (fNativo->anexo) {
            return;
        }
        anexar(false);
    }
    if (fAposConectar) {
        fAposConectar(*this);
    }
}

void TFbConexao::criarBanco()
{
    {
        std::lock_guard trava(fTrava);
        // Detaching first keeps an attachment that is still open from being overwritten, and lost,
        // in anexar.
        desconectar();
        anexar(true);
    }
    if (fAposConectar) {
        fAposConectar(*this);
    }
}

void TFbConexao::removerBanco()
{
    std::lock_guard trava(fTrava);
    if (!fNativo->anexo) {
        return;
    }
    liberarConsultas();
    if (fNativo->transacao) {
        terminarTransacao(false, false);
    }
    // A successful drop also releases the attachment interface, so the pointer is just cleared
    // afterwards. When the drop fails the pointer stays and the connection still counts as
    // connected.
    chamar([&](ThrowStatusWrapper* st) { fNativo->anexo->dropDatabase(st); });
    fNativo->anexo = nullptr;
}

void TFbConexao::desconectar()
{
    std::lock_guard trava(fTrava);
    if (!fNativo->anexo) {
        return;
    }
    // Statements and cursors depend on the attachment, so they go first, then the transaction,
    // then the attachment itself.
    liberarConsultas();
    if (fNativo->transacao) {
        try {
            terminarTransacao(false, false);
        } catch (...) {
            // detaching below ends whatever is left of it
            fNativo->transacao->release();
            fNativo->transacao = nullptr;
        }
    }
    // The member is cleared before detaching, so the connection counts as disconnected even if
    // that fails. detach releases the interface on success; on failure the catch does it and lets
    // the error go on.
    IAttachment* anexo = fNativo->anexo;
    fNativo->anexo = nullptr;
    try {
        chamar([&](ThrowStatusWrapper* st) { anexo->detach(st); });
    } catch (...) {
        anexo->release();
        throw;
    }
}

void TFbConexao::fecharCursores()
{
    for (TFbConsulta* consulta : std::set<TFbConsulta*>(fConsultas)) {
        consulta->fecharCursor();
    }
}

void TFbConexao::liberarConsultas()
{
    for (TFbConsulta* consulta : std::set<TFbConsulta*>(fConsultas)) {
        consulta->liberarInstrucao();
    }
}

void TFbConexao::registrarConsulta(TFbConsulta* consulta)
{
    std::lock_guard trava(fTrava);
    fConsultas.insert(consulta);
}

void TFbConexao::desregistrarConsulta(TFbConsulta* consulta)
{
    std::lock_guard trava(fTrava);
    fConsultas.erase(consulta);
}

void TFbConexao::iniciarTransacao()
{
    std::lock_guard trava(fTrava);
    if (!fNativo->anexo) {
        throw EBancoDados(QStringLiteral("Conexão com o banco de dados não está ativa."));
    }
    if (fNativo->transacao) {
        return;
    }
    chamar([&](ThrowStatusWrapper* st) {
        IXpbBuilder* tpb = FbCliente::util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        try {
            tpb->insertTag(st, fSomenteLeitura ? isc_tpb_read : isc_tpb_write);
            tpb->insertTag(st, isc_tpb_read_committed);
            tpb->insertTag(st, isc_tpb_rec_version);
            // With 0 the transaction gets nowait; with 5 it gets wait and a lock timeout of 5
            // seconds; with ESPERA_SEM_LIMITE (-1) it gets wait alone, which has no limit.
            if (fEsperaBloqueio == 0) {
                tpb->insertTag(st, isc_tpb_nowait);
            } else {
                tpb->insertTag(st, isc_tpb_wait);
                if (fEsperaBloqueio > 0) {
                    tpb->insertInt(st, isc_tpb_lock_timeout, fEsperaBloqueio);
                }
            }
            fNativo->transacao = fNativo->anexo->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
    });
    fAlteracoesPendentes = false;
}

// Tests the failure for each of the four codes in turn; an exception of another type answers
// false.
bool TFbConexao::isConflitoBloqueio(const std::exception& e)
{
    const auto* falha = dynamic_cast<const EBancoDados*>(&e);
    if (!falha) {
        return false;
    }
    for (const long codigo : {isc_lock_conflict, isc_lock_timeout, isc_obj_in_use, isc_deadlock}) {
        if (falha->temCodigo(codigo)) {
            return true;
        }
    }
    return false;
}

bool TFbConexao::isTransacaoAberta() const
{
    std::lock_guard trava(fTrava);
    return fNativo->transacao != nullptr;
}

void TFbConexao::garantirTransacao()
{
    std::lock_guard trava(fTrava);
    if (!fNativo->transacao) {
        iniciarTransacao();
    }
}

void TFbConexao::aposInstrucao(bool escreveu)
{
    // The flag is set before the commit because a successful commit clears it, while a failed one
    // leaves it true. The commit is a retaining one so that a cursor still being read stays open.
    std::lock_guard trava(fTrava);
    if (escreveu) {
        fAlteracoesPendentes = true;
    }
    // every statement, a SELECT included: a selectable procedure or an EXECUTE BLOCK
    // writes while its rows are read, and nothing tells those writes apart
    if (fAutoCommit && fNativo->transacao) {
        commitRetaining();
    }
}

// Common path of every commit and rollback; without a transaction it does nothing. If the engine
// refuses, chamar throws before the lines below it, so the transaction pointer and
// fAlteracoesPendentes stay as they were.
void TFbConexao::terminarTransacao(bool confirmar, bool reter)
{
    if (!fNativo->transacao) {
        return;
    }
    if (!reter) {
        // a cursor does not outlive its transaction
        fecharCursores();
    }
    chamar([&](ThrowStatusWrapper* st) {
        if (confirmar) {
            reter ? fNativo->transacao->commitRetaining(st) : fNativo->transacao->commit(st);
        } else {
            reter ? fNativo->transacao->rollbackRetaining(st) : fNativo->transacao->rollback(st);
        }
    });
    if (!reter) {
        fNativo->transacao = nullptr;  // released by the engine on success
    }
    fAlteracoesPendentes = false;
}

void TFbConexao::commit()
{
    std::lock_guard trava(fTrava);
    terminarTransacao(true, false);
}

void TFbConexao::commitRetaining()
{
    std::lock_guard trava(fTrava);
    terminarTransacao(true, true);
}

void TFbConexao::rollback()
{
    std::lock_guard trava(fTrava);
    terminarTransacao(false, false);
}

void TFbConexao::rollbackRetaining()
{
    std::lock_guard trava(fTrava);
    terminarTransacao(false, true);
}
