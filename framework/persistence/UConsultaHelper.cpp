/*
 * Runs SQL statements with a retry on deadlock, and prepares queries by filling their parameters
 * and then refreshing or opening them. Running goes through the IConsulta interface, while setting
 * parameters needs the concrete TFbConsulta. In debugging mode each run is logged with the text
 * built by getSql, where values replace the parameter names and secrets are masked. That text
 * serves only for reading: the query itself runs with its own text and parameters.
 */
#include "UConsultaHelper.h"

#include <QRegularExpression>
#include <QThread>

#include "UConversoes.h"
#include "UExcecoes.h"
#include "UFbConsulta.h"
#include "UHelpers.h"
#include "ULog.h"

namespace {

const QString LOG_SCRIPTS = QStringLiteral("scripts");

// Thread and connection numbers let failures of statements running side by side be told apart in
// the log.
QString notaExecucao(const IConsulta& consulta)
{
    return QStringLiteral("Thread: ") + QString::number(quintptr(QThread::currentThreadId()))
           + QStringLiteral("\rConnection: ") + QString::number(consulta.getIdentificadorConexao());
}

}  // namespace

void TConsultaHelper::executarScript(IConsulta& consulta, const QString& identificador, bool executeBlockOuProcedure,
                                     const TTentativasDeadlock& tentativas)
{
    // With the defaults of 5 runs and 50 ms, the pauses are 50, 100, 200 and 400 ms, 750 ms in
    // all; the fifth failure is not followed by a pause.
    int pausa = tentativas.pausaInicialMs;
    for (int tentativa = 1;; ++tentativa) {
        const bool depuracao = Sistema::isModoDepuracao();
        const QString nota = depuracao ? notaExecucao(consulta) : QString();
        try {
            if (executeBlockOuProcedure) {
                // Whether the query is open is asked again on each try, so a retry refreshes or
                // opens according to the state the failure left.
                atualizar(consulta);
            } else {
                consulta.executar();
            }
            if (depuracao) {
                Sistema::salvarLog(LOG_SCRIPTS, QStringLiteral("Script \"") + identificador
                                                    + QStringLiteral("\" executado com sucesso\rConteúdo query: ")
                                                    + getSql(consulta, true));
            }
            return;
        } catch (const std::exception& e) {
            const QString mensagem = mensagemDe(e);
            if (depuracao) {
                Sistema::salvarLog(LOG_SCRIPTS, QStringLiteral("Falha ao executar script \"") + identificador
                                                    + QStringLiteral("\"\r") + nota + QStringLiteral("\rMsg erro: \"")
                                                    + mensagem + QStringLiteral("\"\rConteúdo query: ")
                                                    + getSql(consulta, true));
            }
            // another transaction held the row: worth a few more tries, each
            // after a longer pause; then the engine's failure goes up as it came
            const bool deadlock =
                dynamic_cast<const EBancoDados*>(&e) != nullptr && mensagem.contains(QLatin1String("deadlock"));
            // Both the exception type and the text must match, so another kind of error that
            // merely mentions a deadlock is not retried. The limit is tested after the run, so the
            // statement runs once even with a limit of 0. The bare throw keeps the original
            // exception type for the caller.
            if (!deadlock || tentativa >= tentativas.tentativas) {
                throw;
            }
            if (tentativas.aguardar) {
                tentativas.aguardar(pausa);
            } else {
                TObjectHelper::aguardar(pausa);
            }
            pausa *= 2;
        }
    }
}

bool TConsultaHelper::isParametroSecreto(const QString& nome)
{
    // Matching is by fragment and ignores case: SENHA_USUARIO is masked, and so is any name
    // containing "chave", even when it holds an ordinary key.
    const QString baixo = nome.toLower();
    for (const char* marca : {"senha", "password", "token", "chave"}) {
        if (baixo.contains(QLatin1String(marca))) {
            return true;
        }
    }
    return false;
}

QString TConsultaHelper::getSql(const IConsulta& consulta, bool substituirParametrosPorValor)
{
    const QString original = consulta.getTextoSql();
    if (!substituirParametrosPorValor) {
        return original;
    }
    QString texto = original;
    for (const QString& nome : consulta.listarParametros()) {
        // The name alone decides the masking, so a secret's value is not even read from the query.
        const QString literal = isParametroSecreto(nome) ? QStringLiteral("'***'")
                                                         : Conversoes::toSql(consulta.getValorParametro(nome));
        // the value goes in as written: no replacement syntax is read in it
        const QRegularExpression parametro(QLatin1Char(':') + QRegularExpression::escape(nome)
                                               + QStringLiteral("(?=[\\s,)]|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
        // The text is rebuilt piece by piece: what precedes each match, then the literal. The
        // lookahead keeps a short name from matching inside a longer one: with :ID and :ID_PAI,
        // the pass for ID leaves :ID_PAI alone because an underscore follows.
        QString resultado;
        qsizetype inicio = 0;
        auto it = parametro.globalMatch(texto);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            resultado += QStringView(texto).mid(inicio, m.capturedStart() - inicio);
            resultado += literal;
            inicio = m.capturedEnd();
        }
        // Adds what follows the last match; when the parameter was not found, inicio is still 0
        // and the whole text is copied.
        resultado += QStringView(texto).mid(inicio);
        texto = resultado;
    }
    return texto + QStringLiteral("\rscript original: ") + original;
}

void TConsultaHelper::atualizar(IConsulta& consulta)
{
    if (consulta.isAberta()) {
        consulta.atualizar();
    } else {
        consulta.abrir();
    }
}

// Only setting the parameters is wrapped in the "Dataset" message. A failure there leaves the
// earlier pairs set and the query not run.
void TConsultaHelper::atualizar(TFbConsulta& consulta, const TParametros& parametros, bool erroSeParametroInexistente)
{
    try {
        for (const auto& [nome, valor] : parametros) {
            if (!erroSeParametroInexistente && !consulta.hasParametro(nome)) {
                continue;
            }
            consulta.setParametro(nome, valor);
        }
    } catch (const std::exception& e) {
        throw EErro(QStringLiteral("Falha ao atualizar o Dataset.\r") + mensagemDe(e));
    }
    // Outside the try block, so an engine failure while refreshing or opening keeps its type and
    // error codes.
    atualizar(consulta);
}

void TConsultaHelper::atualizar(TFbConsulta& consulta, const QString& parametro, const QVariant& valor,
                                bool erroSeParametroInexistente)
{
    atualizar(consulta, TParametros{{parametro, valor}}, erroSeParametroInexistente);
}

// Only sets values; running the query is left to the caller. Names are distinct and in order of
// first use, so a parameter repeated in the text takes one position. With indice 2, two values go
// to the third and fourth names.
void TConsultaHelper::valorParametros(TFbConsulta& consulta, const QVariantList& valores, int indice)
{
    const QStringList nomes = consulta.listarParametros();
    for (int i = 0; i < valores.size(); ++i) {
        const int posicao = indice + i;
        // Checked value by value: when there are too many, those that fit are already set by the
        // time this throws.
        if (posicao < 0 || posicao >= nomes.size()) {
            throw EErro(QStringLiteral("A consulta não tem o parâmetro da posição %1.").arg(posicao));
        }
        consulta.setParametro(nomes.at(posicao), valores.at(i));
    }
}
