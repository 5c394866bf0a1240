/*
 * Works on Firebird's monitoring tables, where deleting a row of mon$attachments disconnects that
 * client. idAnexo() asks a connection for its own number, and the deletion then runs over the
 * administrator's connection.
 */
#include "AnexosServidor.h"

#include "UFbConexao.h"
#include "UFbConsulta.h"

namespace AnexosServidor {

qint64 idAnexo(TFbConexao* conexao)
{
    qint64 id = 0;
    {
        // The inner block destroys the query before the rollback, so its cursor is not left open
        // across it.
        TFbConsulta q(conexao);
        q.setSql(QStringLiteral("select current_connection from rdb$database"));
        q.abrir();
        id = q.getValor(0).toLongLong();
    }
    // what the attachment's owner reads next starts from no transaction, as before the question
    conexao->rollback();
    return id;
}

void derrubar(TFbConexao* administrador, qint64 id)
{
    TFbConsulta q(administrador);
    q.setSql(QStringLiteral("delete from mon$attachments where mon$attachment_id = :ID"));
    q.setParametro(QStringLiteral("ID"), id);
    q.executar();
    administrador->commit();
}

void derrubar(TFbConexao* administrador, TFbConexao* alvo)
{
    derrubar(administrador, idAnexo(alvo));
}

int derrubarOutros(TFbConexao* administrador)
{
    TFbConsulta q(administrador);
    // Attachments of the engine itself have a nonzero mon$system_flag and are spared.
    q.setSql(QStringLiteral("delete from mon$attachments where mon$attachment_id <> current_connection "
                            "and mon$system_flag = 0"));
    q.executar();
    const int derrubados = int(q.getLinhasAfetadas());
    administrador->commit();
    return derrubados;
}

}  // namespace AnexosServidor
