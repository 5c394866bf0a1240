#include "manifesto/UManifesto.h"

#include <QRegularExpression>

#include "UArmazemCertificados.h"
#include "UCertificados.h"
#include "envio/UEstadoEnvio.h"
#include "UHelpers.h"
#include "UStrings.h"
#include "UTarefas.h"
#include "janela/UTemporizador.h"

namespace {

const QString CANCELADA = QStringLiteral("Operação cancelada pelo usuário - Status: ");

QString entreAspas(const QString& texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

// What fails a whole row: the services could not be reached, the certificate
// failed, or the task is being stopped. Anything else the services answered about
// one document is that document's outcome.
bool isFalhaDaLinha(std::exception_ptr erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const EDFeTransporte&) {
        return true;
    } catch (const ECertificadoExcecao&) {
        return true;
    } catch (const EDFeSSL&) {
        return true;
    } catch (const EArmazemCertificados&) {
        return true;
    } catch (const TObjectHelper::EThreadTerminated&) {
        return true;
    } catch (const EAbort&) {
        return true;
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        return true;
    }
}

}  // namespace

TBuscaManifesto::TBuscaManifesto(TEstadoJanela& estado, TPaginaConfiguracaoManifesto& configuracao,
                                 TTemporizador& timerManifesto)
    : fEstado(estado), fConfiguracao(configuracao), fTimerManifesto(timerManifesto)
{
}

TBuscaManifesto::~TBuscaManifesto()
{
    if (fTarefa && !fTarefa->isConcluida()) {
        fEstado.manifestoAtivado = false;
        fTarefa->cancelar();
        fTarefa->aguardar(30000);
    }
}

void TBuscaManifesto::alterado()
{
    fObservador->estadoManifestoAlterado();
}

void TBuscaManifesto::timerManifestoTimer()
{
    if (fConfiguracao.isEditando() || !fConfiguracao.temRegistroAtual() || !fEstado.sistemaOnline || fEstado.pausado ||
        fEstado.manifestoAtivado) {
        return;
    }
    // the rows as they are now; the run never moves the page's list
    QList<TLinhaManifesto> linhas = fConfiguracao.getLinhas();
    fEstado.manifestoAtivado = true;
    fInterrompido = false;
    fIniciarHabilitado = false;
    fInterromperHabilitado = true;
    alterado();
    fTarefa = Tarefas::iniciar([this, linhas = std::move(linhas)](TTarefa& tarefa) { executar(tarefa, linhas); });
    if (aoIniciarTarefa) {
        aoIniciarTarefa(fTarefa);
    }
}

void TBuscaManifesto::btnInterromperCertificadoClick()
{
    if (fEstado.manifestoAtivado) {
        fInterrompido = true;
    }
    fEstado.manifestoAtivado = false;
    std::lock_guard trava(fTravaMotor);
    if (fMotor != nullptr) {
        fMotor->setInterromperProcesso(true);
    }
}

void TBuscaManifesto::memo(const QString& linha)
{
    TObjectHelper::executarMetodoSincronizado([this, &linha] { adicionarMemo(linha); });
}

void TBuscaManifesto::adicionarMemo(const QString& linha)
{
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    fMemo.append(linha.split(quebra));
    if (fMemo.size() > LIMITE_LINHAS_MEMO) {
        fMemo.remove(0, fMemo.size() - LIMITE_LINHAS_MEMO);
    }
    fObservador->linhaManifestoAdicionada(linha);
}

void TBuscaManifesto::executar(TTarefa& tarefa, QList<TLinhaManifesto> linhas)
{
    int falhas = 0;
    try {
        TObjectHelper::executarMetodoSincronizado([this] {
            fEstado.buscandoPorManifesto = true;
            fConfiguracao.habilitaCampos();
            alterado();
        });
        for (TLinhaManifesto& linha : linhas) {
            if (tarefa.isCancelada()) {
                break;
            }
            TObjectHelper::executarMetodoSincronizado([this] { fTimerManifesto.setAtivo(false); });
            try {
                processarLinha(linha);
            } catch (const std::exception& e) {
                ++falhas;
                memo(QStringLiteral("Falha ao buscar os documentos \r") + entreAspas(mensagemDe(e)));
            }
        }
    } catch (...) {
        ++falhas;  // the closing step below runs whatever happened
    }
    const int total = static_cast<int>(linhas.size());
    const bool encerrando = tarefa.isCancelada();
    TObjectHelper::executarMetodoSincronizado([this, falhas, total, encerrando] {
        // the next run comes one interval after this one ended (not after shutdown)
        if (!encerrando) {
            fTimerManifesto.setAtivo(true);
        }
        fEstado.buscandoPorManifesto = false;
        fEstado.manifestoAtivado = false;
        fConfiguracao.habilitaCampos();
        if (fInterrompido) {
            adicionarMemo(QStringLiteral("Busca por manifesto interrompida pelo usuário."));
        } else if (falhas > 0) {
            adicionarMemo(QStringLiteral("Busca por manifesto concluída com falha em %1 de %2 empresas.")
                              .arg(qMin(falhas, total))
                              .arg(total));
        } else {
            adicionarMemo(QStringLiteral("Busca por manifesto concluída com sucesso."));
        }
        fIniciarHabilitado = true;
        fInterromperHabilitado = false;
        alterado();
    });
}

void TBuscaManifesto::processarLinha(TLinhaManifesto& linha)
{
    if (!fEstado.manifestoAtivado) {
        throw EErro(CANCELADA + QStringLiteral("Inicio da leitura do certificado."));
    }
    if (!linha.bloqueioCertificado.isEmpty()) {
        throw EErro(linha.bloqueioCertificado);
    }
    fConfiguracao.verificarConfiguracaoManifesto(linha, [this](const QString& texto) { memo(texto); });
    memo(QStringLiteral("Iniciando busca por manifesto inscrição ") +
         entreAspas(Strings::getInscricaoFormatada(linha.inscricao)) + QLatin1Char('.'));
    const QString inscricao = linha.getInscricaoLimpa();
    auto configuracao =
        linha.isPfx()
            ? std::make_shared<TConfiguracaoManifesto>(linha.getSenha(), inscricao, linha.uf, linha.pfx, false)
            : std::make_shared<TConfiguracaoManifesto>(linha.numeroSerie, linha.getSenha(), inscricao, linha.uf, false);
    TManifesto motor(configuracao);
    if (aoCriarMotor) {
        aoCriarMotor(motor);
    }
    {
        std::lock_guard trava(fTravaMotor);
        fMotor = &motor;
    }
    try {
        buscar(motor, linha, tdNFe);
        buscar(motor, linha, tdCTe);
    } catch (const ECertificadoPinRecusado& e) {
        {
            std::lock_guard trava(fTravaMotor);
            fMotor = nullptr;
        }
        // a token locks its PIN after a few refusals (and the company can no longer
        // issue invoices with it): the row waits until its configuration is saved again.
        // Its one login is made as the walk starts (the module keeps it for every later
        // use), so a refusal never comes from inside the walk's handling of a document.
        const QString motivo = e.mensagem() + QStringLiteral(
                                                  " A busca desta empresa foi suspensa para não bloquear o token: "
                                                  "informe o PIN correto e grave a configuração novamente.");
        TObjectHelper::executarMetodoSincronizado([&] { fConfiguracao.bloquearCertificado(linha.rowid, motivo); });
        throw EErro(motivo);
    } catch (...) {
        std::lock_guard trava(fTravaMotor);
        fMotor = nullptr;
        throw;
    }
    std::lock_guard trava(fTravaMotor);
    fMotor = nullptr;
}

void TBuscaManifesto::buscar(TManifesto& motor, const TLinhaManifesto& linha, TTipoDocumento tipo)
{
    const bool nfe = tipo == tdNFe;
    const qint64 inicio = nfe ? linha.ultimoNsuNfe : linha.ultimoNsuCte;
    qint64 gravado = inicio;
    auto guardar = [&](qint64 nsu) {
        if (nsu > 0 && nsu != gravado) {
            TObjectHelper::executarMetodoSincronizado([&] { fConfiguracao.atualizarNsu(linha.rowid, nfe, nsu); });
            gravado = nsu;
        }
    };
    const QString cancelada = CANCELADA + (nfe ? QStringLiteral("Busca de NF-e.") : QStringLiteral("Busca de CT-e."));
    if (!fEstado.manifestoAtivado) {
        throw EErro(cancelada);
    }
    // a failure here reaches the memo in the engine's words ("Erro ao processar o
    // retorno do Web Service: " and this failure's message)
    motor.getDocumentos(
        tipo,
        [&](const TManifesto::TProcessamento& p) {
            if (p.respostaProcessada) {
                // every item of that answer was handled, also when none of them was a
                // document (events only, cancelled summaries): its NSU is done
                guardar(p.ultimoNsu);
                return;
            }
            if (!fEstado.manifestoAtivado) {
                throw EErro(cancelada);
            }
            if (!p.documento) {
                // the engine's notices: a TLS change (not shown), or one for the user
                if (p.aviso) {
                    memo(p.mensagem);
                }
                return;
            }
            processarDocumentoManifesto(*p.documento, motor, linha);
        },
        inicio);
    // the engine gives up an interrupted walk without a word
    if (!fEstado.manifestoAtivado) {
        throw EErro(cancelada);
    }
}

void TBuscaManifesto::processarDocumentoManifesto(TDocumento& documento, TManifesto& motor,
                                                  const TLinhaManifesto& linha)
{
    const QString tipo = documento.getTipoDocumentoString();
    const QString chave = entreAspas(documento.getChave());
    const QDateTime emissao = documento.getDataHoraEmissao();
    if (linha.dataInicial.isValid() && (!emissao.isValid() || linha.dataInicial > emissao.date())) {
        memo(tipo + QLatin1Char(' ') + chave +
             QStringLiteral(". Não será salvo, foi emitido antes da data de início da configuração."));
        return;
    }
    memo(QStringLiteral("Verificando ") + tipo + QLatin1Char(' ') + chave + QLatin1Char('.'));

    if (documento.getSituacaoManifesto() != tsmXmlBaixado) {
        try {
            motor.atualizarDocumento(documento);
        } catch (const std::exception& e) {
            if (isFalhaDaLinha(std::current_exception())) {
                throw;
            }
            // refused for this document (out of window, cancelled, denied...): the
            // acknowledgement below may still make its XML available
            memo(QStringLiteral("Falha ao consultar ") + tipo + QLatin1Char(' ') + chave +
                 QStringLiteral(".\rMotivo ") + entreAspas(mensagemDe(e)));
        }
    }

    const TSituacaoManifesto situacao = documento.getSituacaoManifesto();
    if (situacao != tsmManifestado && situacao != tsmXmlBaixado) {
        memo(QStringLiteral("Manifestando ciência ") + tipo + QLatin1Char(' ') + chave + QLatin1Char('.'));
        int cStat = 0;
        QString motivo;
        if (!motor.manifestar(documento, teManifDestCiencia, cStat, motivo)) {
            const QString falha = QStringLiteral("Falha ao manifestar ") + tipo + QLatin1Char(' ') + chave +
                                  QStringLiteral(".\rMotivo ") + entreAspas(motivo);
            // without an answer code no event reached the service (transport or
            // certificate); a refusal that may pass later (the service failing or out of
            // order for a while) fails the row the same way, so that the document is
            // tried again on the next run; any other code is this document's outcome
            const bool enviado = documento.isTipo(tdNFe) || documento.isTipo(tdNFCe);
            if ((cStat == 0 && enviado) || TManifesto::isRecusaTransitoria(cStat)) {
                throw EErro(falha);
            }
            memo(falha);
            return;
        }
    }

    if (documento.getSituacaoManifesto() == tsmXmlBaixado) {
        const QString pasta = Manifesto::getDiretorioManifesto(&documento);
        memo(QStringLiteral("Salvando arquivo na pasta ") + entreAspas(pasta) + QLatin1Char('.'));
        documento.salvarTodosXml(pasta);
    } else {
        memo(QStringLiteral("Arquivo xml não retornado pelo web service, o xml será baixado assim que disponível."));
    }
}
