#include "envio/UCicloEnvio.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include "UArquivos.h"
#include "banco/UBancoLocalConnect.h"
#include "servico/UContaVinculo.h"
#include "UExcecoes.h"
#include "envio/UExtracao.h"
#include "UFormatosBR.h"
#include "servico/UFuncoesConnect.h"
#include "UHelpers.h"
#include "ULog.h"
#include "UPastaPrograma.h"
#include "UTarefas.h"
#include "envio/UVarredura.h"
#include "UZip.h"

namespace {

void naJanela(const std::function<void()>& passo)
{
    TObjectHelper::executarMetodoSincronizado(passo);
}

// An event that could not be written to the local database's log (a full disk, a
// damaged file). It ends the cycle: nothing could be recorded either, and every
// step would fail the same way. The cycle's end reports it once, in the program's
// own log.
class ELogIndisponivel : public EErro {
public:
    ELogIndisponivel(QString evento, const QString& motivo)
        : EErro(QStringLiteral("Não foi possível gravar o log do banco de dados local: ") + motivo),
          fEvento(std::move(evento))
    {
    }
    // The event that was not written.
    const QString& evento() const { return fEvento; }

private:
    QString fEvento;
};

// Megabytes with at most two decimals ("0.##"), decimal comma.
QString megabytes(double valor)
{
    QString texto = FormatosBR::numero(valor, 2, false);
    while (texto.endsWith(QLatin1Char('0'))) {
        texto.chop(1);
    }
    if (texto.endsWith(FormatosBR::SEPARADOR_DECIMAL)) {
        texto.chop(1);
    }
    return texto;
}

}  // namespace

// One zip of the scan: made off the scan's thread while the next files are read.
struct TCicloEnvio::TZipPendente {
    QString caminhoZip;
    QString nomeEntrada;
    QByteArray bytes;
    QVariantList valores;   // the pending row; ID and TAMANHO are set when it is appended
    QString erro;
    bool feito = false;
};

// Zipping is most of the scan's work on new files, so it runs beside the reading:
// up to two helper threads take the zips in order; when they fall behind, the
// scan's own thread takes the oldest waiting ones, so the scan never waits on a
// helper to start. Rows are handed back in the order the files were read.
// A sleeping helper is woken for a few zips at once, and the scan's thread only
// when it waits for one: a wake-up for every file costed more than the zip itself.
class TCicloEnvio::TFilaCompactacao {
public:
    TFilaCompactacao()
    {
        const int ajudantes = std::clamp(QThread::idealThreadCount() - 1, 1, AJUDANTES_MAXIMO);
        for (int i = 0; i < ajudantes; ++i) {
            fAjudantes.emplace_back([this]() { trabalhar(); });
        }
    }
    ~TFilaCompactacao()
    {
        {
            std::lock_guard trava(fTrava);
            fFim = true;
            fEspera.clear();
        }
        fSinalAjudantes.notify_all();
        for (std::thread& ajudante : fAjudantes) {
            ajudante.join();
        }
    }

    void agendar(std::shared_ptr<TZipPendente> zip)
    {
        std::unique_lock trava(fTrava);
        fOrdem.push_back(zip);
        fEspera.push_back(std::move(zip));
        while (fEspera.size() > CAPACIDADE) {
            executarMaisAntigo(trava);
        }
        const bool acordar = fOciosos > 0 && fEspera.size() >= LOTE;
        trava.unlock();
        if (acordar) {
            fSinalAjudantes.notify_one();
        }
    }

    // The zips done at the head of the order; with `todos`, every zip (the
    // scan's thread makes the ones still waiting).
    std::vector<std::shared_ptr<TZipPendente>> prontos(bool todos)
    {
        std::vector<std::shared_ptr<TZipPendente>> lista;
        std::unique_lock trava(fTrava);
        while (!fOrdem.empty()) {
            const std::shared_ptr<TZipPendente>& primeiro = fOrdem.front();
            if (!primeiro->feito) {
                if (!todos) {
                    break;
                }
                if (!fEspera.empty() && fEspera.front() == primeiro) {
                    executarMaisAntigo(trava);
                } else {
                    // a helper is making it
                    fAguardando = true;
                    fSinalPronto.wait(trava, [&]() { return primeiro->feito; });
                    fAguardando = false;
                }
                continue;
            }
            lista.push_back(primeiro);
            fOrdem.pop_front();
        }
        return lista;
    }

private:
    static constexpr size_t CAPACIDADE = 16;
    static constexpr size_t LOTE = 8;
    static constexpr int AJUDANTES_MAXIMO = 2;

    static void compactar(TZipPendente& zip)
    {
        try {
            const QByteArray arquivoZip = TZip::criar({{zip.nomeEntrada, zip.bytes}});
            gravarNaPastaZip(zip.caminhoZip, zip.nomeEntrada, arquivoZip);
            zip.valores[5] = QString::number(arquivoZip.size());
        } catch (const std::exception& e) {
            zip.erro = mensagemDe(e);
        }
        zip.bytes.clear();
    }

    // The Zip folder is the cycle's own: every scan writes a pending zip again before
    // it is uploaded, so it is written in place. A write that fails leaves nothing.
    static void gravarNaPastaZip(const QString& caminhoZip, const QString& nomeEntrada, const QByteArray& arquivoZip)
    {
        try {
            Arquivos::gravarBytes(caminhoZip, arquivoZip);
        } catch (const EMensagem& e) {
            throw EErro(QStringLiteral("Falha ao compactar o arquivo.\r\n") + nomeEntrada + QStringLiteral("\r\n")
                        + e.mensagem());
        }
    }

    // Called with the lock held; releases it while zipping.
    void executarMaisAntigo(std::unique_lock<std::mutex>& trava)
    {
        std::shared_ptr<TZipPendente> zip = fEspera.front();
        fEspera.pop_front();
        trava.unlock();
        compactar(*zip);
        trava.lock();
        zip->feito = true;
        if (fAguardando) {
            fSinalPronto.notify_one();
        }
    }

    void trabalhar()
    {
        std::unique_lock trava(fTrava);
        while (true) {
            ++fOciosos;
            fSinalAjudantes.wait(trava, [this]() { return fFim || !fEspera.empty(); });
            --fOciosos;
            if (fEspera.empty()) {
                return;
            }
            while (!fEspera.empty()) {
                executarMaisAntigo(trava);
            }
        }
    }

    std::mutex fTrava;
    std::condition_variable fSinalAjudantes;   // zips waiting, or the end
    std::condition_variable fSinalPronto;      // a zip the scan's thread waits for is done
    std::deque<std::shared_ptr<TZipPendente>> fOrdem;    // every zip not yet handed back
    std::deque<std::shared_ptr<TZipPendente>> fEspera;   // not yet started
    size_t fOciosos = 0;                                 // helpers asleep
    bool fAguardando = false;                            // the scan's thread waits for a helper
    bool fFim = false;
    std::vector<std::thread> fAjudantes;
};

namespace {

// The digests of every send record.
constexpr const char* ARQUIVOS_ENVIADOS = "SELECT ARQUIVO_HASH FROM NOTA";

}  // namespace

QString TCicloEnvio::PASTA_COMPACTADOS()
{
    return QStringLiteral("Zip");
}

QString TCicloEnvio::MENSAGEM_ACESSO_BLOQUEADO()
{
    return QStringLiteral("Acesso bloqueado do servidor.");
}

QString TCicloEnvio::MENSAGEM_LIMITE_ARMAZENAMENTO()
{
    return QStringLiteral("Limite de armazenamento atingido, por favor entre em contato com o seu escritório.");
}

TCicloEnvio::TCicloEnvio(TEstadoJanela& estado, IJanelaEnvio& janela, TBancoLocalConnect& banco,
                         TWebBrowserKestro* navegador, TConexaoS3 conexaoArmazenamento)
    : fEstado(estado),
      fJanela(janela),
      fBanco(banco),
      fNavegador(navegador),
      fS3(std::move(conexaoArmazenamento)),
      fInterrompidos(PastaPrograma::arquivo(ARQUIVO_ANUNCIADOS_SEM_ENVIO()))
{
    NotasPendentes::definirCampos(fNotas);
    fNotas.criar();
    fModelo = std::make_unique<TModeloNotasPendentes>(&fCopiaGrade);
    // a closing program does not wait for an upload in progress to end
    fS3.setCancelamento([] { return isCancelado(); });
    guardarAvisoEnviosInterrompidos();
}

QString TCicloEnvio::ARQUIVO_ANUNCIADOS_SEM_ENVIO()
{
    return QStringLiteral("EnviosInterrompidos.txt");
}

TCicloEnvio::~TCicloEnvio()
{
    for (const std::shared_ptr<TTarefa>& tarefa : fTarefas) {
        tarefa->cancelar();
    }
    for (const std::shared_ptr<TTarefa>& tarefa : fTarefas) {
        tarefa->aguardar();
    }
}

std::shared_ptr<TTarefa> TCicloEnvio::carregarNotas()
{
    // a cycle asked for while one runs ends at its first step, but it is still
    // a task on this object until then: every one is waited for at the end
    std::erase_if(fTarefas, [](const std::shared_ptr<TTarefa>& t) { return t->isConcluida(); });
    fTarefas.push_back(Tarefas::iniciar([this](TTarefa& tarefa) { executar(tarefa); }));
    return fTarefas.back();
}

QStringList TCicloEnvio::getPastasVerificadas() const
{
    std::lock_guard trava(fTravaPastas);
    return QStringList(fPastasVerificadas.begin(), fPastasVerificadas.end());
}

QString TCicloEnvio::getAvisoEnviosInterrompidos() const
{
    std::lock_guard trava(fTravaAviso);
    return fAvisoInterrompidos;
}

void TCicloEnvio::guardarAvisoEnviosInterrompidos()
{
    const QString aviso = fInterrompidos.motivoIlegivel();
    std::lock_guard trava(fTravaAviso);
    fAvisoInterrompidos = aviso;
}

void TCicloEnvio::log(const QString& texto)
{
    try {
        fBanco.log(0, texto);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw ELogIndisponivel(texto, mensagemDe(e));
    }
}

void TCicloEnvio::registrarFalha(std::exception_ptr erro)
{
    auto noLogDoPrograma = [](const QString& texto) {
        try {
            Sistema::salvarLog(texto);
        } catch (...) {
            qWarning("%s", qUtf8Printable(texto));
        }
    };
    QString texto;
    try {
        std::rethrow_exception(erro);
    } catch (const EAbort&) {
        return;
    } catch (const ELogIndisponivel& e) {
        noLogDoPrograma(e.evento() + QStringLiteral(" - ") + mensagemDe(e));
        return;
    } catch (const std::exception& e) {
        texto = QStringLiteral("Erro geral: ") + mensagemDe(e);
    } catch (...) {
        texto = QStringLiteral("Erro geral: Erro desconhecido.");
    }
    try {
        log(texto);
    } catch (const ELogIndisponivel& e) {
        noLogDoPrograma(texto + QStringLiteral(" - ") + mensagemDe(e));
    } catch (...) {
        noLogDoPrograma(texto);
    }
}

bool TCicloEnvio::isCancelado()
{
    const TTarefa* tarefa = TTarefa::atual();
    return tarefa != nullptr && tarefa->isCancelada();
}

void TCicloEnvio::pausar()
{
    if (fPausaMs > 0) {
        try {
            TObjectHelper::aguardarThread(fPausaMs);
        } catch (const TObjectHelper::EThreadTerminated&) {
            abortarSilenciosamente();
        }
    }
    if (TTarefa* tarefa = TTarefa::atual(); tarefa != nullptr && tarefa->isCancelada()) {
        abortarSilenciosamente();
    }
}

// --- the task ---

void TCicloEnvio::executar(TTarefa& tarefa)
{
    (void)tarefa;
    bool iniciar = false;
    try {
        naJanela([&]() {
            // tested and set in one atomic step before anything else runs: the
            // connection test may wait in an event loop of its own, where another
            // cycle's first step would otherwise find the flag still clear
            bool livre = false;
            if (!fEstado.processando.compare_exchange_strong(livre, true)) {
                return;
            }
            bool online = false;
            try {
                online = fJanela.verificarConexaoInternet();
            } catch (...) {
                fEstado.processando = false;
                throw;
            }
            if (!online) {
                fEstado.processando = false;
                return;
            }
            iniciar = true;
        });
    } catch (...) {
        registrarFalha(std::current_exception());
        return;
    }
    if (!iniciar) {
        return;
    }
    // The end of the task runs whatever happened before it: a cycle that left
    // `processando` set would keep "Enviar agora" and the folder group off until
    // the program is started again.
    auto finalizar = [this]() {
        try {
            fInterrompidos.compactar();
        } catch (...) {
            registrarFalha(std::current_exception());
        }
        try {
            naJanela([this]() {
                fJanela.pausarListaDiretorios(false);
                fEstado.processando = false;
                fJanela.habilitaCampos();
            });
        } catch (...) {
            fEstado.processando = false;
        }
    };
    try {
        naJanela([this]() {
            fJanela.habilitaCampos();
            fJanela.pausarListaDiretorios(true);
        });
        try {
            QDir().rmdir(PastaPrograma::arquivo(PASTA_COMPACTADOS()));
            fNotas.esvaziar();
            naJanela([this]() { fModelo->limpar(); });
            fArquivos.clear();
            pausar();
            if (!verificarDisponibilidade()) {
                throw EErro(MENSAGEM_ACESSO_BLOQUEADO());
            }
            listarDiretorios();
            lerArquivos();
        } catch (const EAbort&) {
            throw;
        } catch (const ELogIndisponivel&) {
            throw;
        } catch (const std::exception& e) {
            if (isCancelado()) {
                abortarSilenciosamente();   // a request cut short by the closing program
            }
            log(QStringLiteral("Erro carregamento: ") + mensagemDe(e));
        }
        const int pendentes = fNotas.quantidadeRegistros();
        bool cancelarEnvio = false;
        naJanela([&]() {
            fJanela.atualizarLog();
            fJanela.setTituloEmProcesso(pendentes);
            cancelarEnvio = fJanela.isCancelarProximoEnvio();
            if (cancelarEnvio) {
                fJanela.desmarcarCancelarProximoEnvio();
            }
        });
        if (!cancelarEnvio) {
            uploadNota();
        }
    } catch (const EAbort&) {
        // the program is closing: the rows not recorded are found again next time
    } catch (...) {
        registrarFalha(std::current_exception());
    }
    finalizar();
}

bool TCicloEnvio::verificarDisponibilidade()
{
    QString hash = ContaVinculo::getHash();
    if (hash.isEmpty()) {
        hash = fBanco.conta().hash;
    }
    const QString resposta = getAPIResposta(fNavegador, ApiKestro::linkFuncao3(hash, getTerminalName()));
    const QDate filtro = ContaVinculo::converterFiltro(getApiTag(resposta, QStringLiteral("filtro")));
    fEstado.setFiltroData(filtro);
    naJanela([&]() { fJanela.mostrarFiltroData(filtro); });
    if (fEstado.sistemaOnline) {
        naJanela([this]() { fJanela.verificarVersaoBancoDados(); });
    }
    if (fEstado.sistemaOnline) {
        if (getApiTag(resposta, QStringLiteral("advertencia")) == QLatin1String("1")) {
            aplicarAdvertencia();
        }
        naJanela([this]() { fJanela.atualizarVersaoBancoSqlite(); });
    }
    return getApiTag(resposta, QStringLiteral("status")) == QLatin1String("0");
}

void TCicloEnvio::aplicarAdvertencia()
{
    try {
        const QString resposta =
            getAPIResposta(fNavegador, ApiKestro::linkFuncao7(fEstado.getIdOnline(), getTerminalName()));
        const qint64 total =
            ContaVinculo::converterInteiro(getApiTag(resposta, QStringLiteral("total")), QStringLiteral("total"));
        QStringList chaves;
        for (qint64 i = 1; i <= total; ++i) {
            chaves.append(getApiTag(resposta, QStringLiteral("chave") + QString::number(i)));
        }
        fBanco.reenviarNotas(chaves);
        log(QStringLiteral("ADVERTENCIA: Houve um total de ") + QString::number(total)
            + QStringLiteral(" notas que foi solicitado pelo servidor o reenvio."));
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        log(QStringLiteral("Erro ao aplicar advertencia: ") + mensagemDe(e));
    }
}

void TCicloEnvio::listarDiretorios()
{
    TDataSet diretorios;
    fBanco.listarDiretorios(diretorios);
    if (diretorios.isVazio()) {
        Varredura::listarArquivos(Varredura::semBarraFinal(PastaPrograma::caminho()), fArquivos);
        return;
    }
    for (diretorios.primeiro(); !diretorios.eof(); diretorios.proximo()) {
        pausar();
        const QString caminho = diretorios.valor(QStringLiteral("CAMINHO")).toString();
        Varredura::listarArquivos(Varredura::semBarraFinal(caminho), fArquivos);
    }
}

void TCicloEnvio::lerArquivos()
{
    fNomesZip.clear();
    fHashesCiclo.clear();
    fEmpresasCiclo = fEstado.getEmpresas();
    fInscricaoCiclo = fEstado.getInscricaoEmpresa();
    fFiltroCiclo = fEstado.getFiltroData();
    // once: the date of the machine's time zone costs a reading of the zone each time
    fHojeCiclo = QDate::currentDate();
    fLinhasNovas.clear();
    fTotalArquivos = static_cast<int>(fArquivos.size());
    fUltimaTela.invalidate();
    naJanela([this]() { fExibirErros = fJanela.isExibirErrosLeitura(); });
    // the sent test of every file at once: NOTA does not change while the scan runs
    // (the resend request ran before it, the upload comes after it)
    fEnviados.clear();
    TDataSet enviados;
    fBanco.banco().consultar(QString::fromLatin1(ARQUIVOS_ENVIADOS), enviados);
    const int colunaHash = enviados.indiceCampo(QStringLiteral("ARQUIVO_HASH"));
    fEnviados.reserve(enviados.quantidadeRegistros());
    for (int i = 0; i < enviados.quantidadeRegistros(); ++i) {
        fEnviados.insert(enviados.valor(i, colunaHash).toString());
    }
    fInterrompidos.desmarcarRegistrados(fEnviados);
    const auto semEnviados = qScopeGuard([this]() { fEnviados = {}; });
    fPastaZipCriada = false;
    TFilaCompactacao fila;
    fFila = &fila;
    const auto semFila = qScopeGuard([this]() { fFila = nullptr; });
    for (int i = 0; i < fTotalArquivos; ++i) {
        atualizarTelaVarredura(i, i == 0);
        pausar();
        try {
            adicionarArquivo(fArquivos.at(i));
        } catch (const EAbort&) {
            throw;
        } catch (const ELogIndisponivel&) {
            throw;
        } catch (const std::exception& e) {
            erroLeitura(mensagemDe(e));
        }
        coletarZips(false);
    }
    coletarZips(true);
    if (fTotalArquivos > 0) {
        atualizarTelaVarredura(fTotalArquivos - 1, true);
    }
}

void TCicloEnvio::erroLeitura(const QString& mensagem)
{
    naJanela([this]() { fExibirErros = fJanela.isExibirErrosLeitura(); });
    if (fExibirErros) {
        log(QStringLiteral("Erro leitura de arquivo: ") + mensagem);
    }
}

void TCicloEnvio::coletarZips(bool todos)
{
    for (const std::shared_ptr<TZipPendente>& zip : fFila->prontos(todos)) {
        if (!zip->erro.isEmpty()) {
            erroLeitura(zip->erro);
            continue;
        }
        zip->valores[0] = fNotas.quantidadeRegistros() + 1;
        inserirCds(fNotas, NotasPendentes::CAMPOS(), zip->valores);
        fLinhasNovas.append(zip->valores);
    }
}

void TCicloEnvio::atualizarTelaVarredura(int indice, bool forcar)
{
    if (!forcar && fUltimaTela.isValid() && fUltimaTela.elapsed() < fIntervaloTelaMs) {
        return;
    }
    fUltimaTela.start();
    const QString texto = QStringLiteral("Verificando arquivo %1 de %2.").arg(indice + 1).arg(fTotalArquivos);
    QList<QVariantList> linhas;
    linhas.swap(fLinhasNovas);
    naJanela([&]() {
        fJanela.mostrarProcesso(texto);
        fModelo->adicionar(linhas);   // one insertion: the grid lays out once per batch
    });
}

void TCicloEnvio::adicionarArquivo(const QString& arquivo)
{
    // read once: the text, the digest and the zip all come from these bytes
    const QByteArray bytes = Arquivos::lerBytes(arquivo);
    // A file already sent, or a copy of one already pending in this cycle, goes no
    // further. Looked up first: on a folder of sent files this is nearly all the
    // work, and what a sent file holds was read and accepted when it was sent.
    const QString hash = Arquivos::md5Bytes(bytes);
    if (fHashesCiclo.contains(hash) || fEnviados.contains(hash)) {
        return;
    }
    const QString xml = Arquivos::getTextDeBytes(bytes);
    const Extracao::TCamposXml campos = Extracao::lerCampos(xml);
    if (campos.chave.isEmpty()) {
        return;
    }
    const Extracao::TAvaliacao avaliacao =
        Extracao::avaliar(campos, xml, fEmpresasCiclo, fInscricaoCiclo, fFiltroCiclo, fHojeCiclo);
    if (!avaliacao.aceito) {
        return;
    }
    const QFileInfo info(arquivo);
    QString nomeZip = Extracao::getNomeZip(info.fileName());
    if (fNomesZip.contains(nomeZip)) {
        // another file of this cycle has the same name: its zip must not be overwritten
        nomeZip = Extracao::getNomeZipDistinto(nomeZip, hash);
    }
    const QString pastaZip = PastaPrograma::arquivo(PASTA_COMPACTADOS());
    if (!fPastaZipCriada) {
        // made once here, not by the helpers' zips at the same time
        if (!QDir().mkpath(pastaZip)) {
            throw EErro(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pastaZip));
        }
        fPastaZipCriada = true;
    }
    auto zip = std::make_shared<TZipPendente>();
    zip->caminhoZip = pastaZip + QLatin1Char('/') + nomeZip;
    zip->nomeEntrada = info.fileName();
    zip->bytes = bytes;
    zip->valores = QVariantList{0,   // ID, when the row is appended
                                campos.chave,
                                avaliacao.situacao == QLatin1String("1") ? QString() : campos.modelo,
                                avaliacao.numero,
                                avaliacao.dataEmissao,
                                QString(),   // TAMANHO, once the zip is written
                                zip->caminhoZip,
                                avaliacao.situacao,
                                hash,
                                static_cast<int>(NotasPendentes::stHaEnviar),
                                avaliacao.tipo,
                                QString::number(bytes.size()),
                                avaliacao.inscricao};
    fNomesZip.insert(nomeZip);
    fHashesCiclo.insert(hash);
    fFila->agendar(std::move(zip));
}

// --- the upload ---

QVariantList TCicloEnvio::valoresLinha(int linha) const
{
    QVariantList valores;
    for (int c = 0; c < fNotas.campos().size(); ++c) {
        valores.append(fNotas.valor(linha, c));
    }
    return valores;
}

QString TCicloEnvio::textoDaLinha(int linha, const char* campo) const
{
    return fNotas.valor(linha, fNotas.indiceCampo(QString::fromLatin1(campo))).toString();
}

void TCicloEnvio::enviarRelatorioArmazenamento(qint64 armazenamentoAtual)
{
    getAPIResposta(fNavegador, ApiKestro::linkFuncao11(fEstado.getIdOnline(), armazenamentoAtual));
}

void TCicloEnvio::uploadNota()
{
    const int total = fNotas.quantidadeRegistros();
    fObjetosBucket.clear();
    fPaginasListagem = 1 + total / ENVIOS_POR_PAGINA_LISTADA;
    bool armazenamentoLido = false;
    qint64 armazenamentoAtual = 0;
    QElapsedTimer cronometro;
    std::exception_ptr escapou;
    try {
        if (total > 0 && fEstado.sistemaOnline) {
            // Without the list of interrupted sends, a document it names would be
            // answered as a duplicate and recorded without its upload: nothing is
            // announced until the list is read (the rows stay pending).
            fInterrompidos.carregar();
            // read at last: the window no longer tells that nothing can be announced
            guardarAvisoEnviosInterrompidos();
            const QString resposta = getAPIResposta(fNavegador, ApiKestro::linkFuncao12(fEstado.getIdOnline()));
            // 64-bit: an account past 2 GB keeps sending
            armazenamentoAtual = ContaVinculo::converterInteiro(getApiTag(resposta, QStringLiteral("valorAtual")),
                                                                QStringLiteral("valorAtual"));
            const qint64 armazenamentoLimite = ContaVinculo::converterInteiro(
                getApiTag(resposta, QStringLiteral("valorLimite")), QStringLiteral("valorLimite"));
            // megabytes in bytes; a limit past what 64 bits hold in bytes is no limit
            qint64 limiteBytes = 0;
            if (__builtin_mul_overflow(armazenamentoLimite, qint64{1000000}, &limiteBytes)) {
                limiteBytes = armazenamentoLimite < 0 ? std::numeric_limits<qint64>::min()
                                                      : std::numeric_limits<qint64>::max();
            }
            armazenamentoLido = true;
            naJanela([&]() { fJanela.iniciarProgresso(total); });

            const QString inscricaoPrincipal = Extracao::semPontuacao(fEstado.getInscricaoEmpresa());
            quint8 contadorEnvio = 0;
            int contadorGeral = 0;
            double valorArmazenamentoTrafego = 0;
            cronometro.start();
            naJanela([&]() { fJanela.gerenciarRegistrosEnvio(total); });
            pausar();

            for (int linha = 0; linha < total; ++linha) {
                pausar();
                ++contadorEnvio;
                ++contadorGeral;
                const qint64 tamanhoXml =
                    ContaVinculo::converterInteiro(textoDaLinha(linha, "TAMANHO_XML"), QStringLiteral("TAMANHO_XML"));
                valorArmazenamentoTrafego += static_cast<double>(tamanhoXml) / 1000000.0;
                // a sum past 64 bits is past any limit
                qint64 armazenamentoNovo = 0;
                if (__builtin_add_overflow(armazenamentoAtual, tamanhoXml, &armazenamentoNovo) ||
                    armazenamentoNovo > limiteBytes) {
                    throw EErro(MENSAGEM_LIMITE_ARMAZENAMENTO());
                }
                armazenamentoAtual = armazenamentoNovo;

                fNotas.posicionar(linha);
                fNotas.editar();
                fNotas.setValor(QStringLiteral("STATUS"), static_cast<int>(NotasPendentes::stEnviando));
                fNotas.gravar();
                const QString arquivoOriginal = textoDaLinha(linha, "ARQUIVO");
                naJanela([&]() {
                    fJanela.mostrarProcesso(QStringLiteral("Enviando nota %1 de %2...").arg(contadorGeral).arg(total));
                    fJanela.avancarProgresso();
                });

                int status = NotasPendentes::stFalha;
                const QString hash = textoDaLinha(linha, "HASH");
                const bool anunciadoAntes = fInterrompidos.contem(hash);
                try {
                    const QString bucket = getBucketDaLinha(linha, inscricaoPrincipal);
                    const QString caminhoZip = evitarSobrescrita(linha, bucket);
                    const QString nomeObjeto = QFileInfo(caminhoZip).fileName();
                    const QByteArray conteudo = Arquivos::lerBytes(caminhoZip);
                    // From the announcement until its send record is in: the service
                    // remembers an announcement as it receives it and calls the document
                    // a duplicate next time, also when its answer, the upload or the
                    // record never came (a failure, the program killed, the power gone).
                    // The digest is on the disk before the announcement goes out, and a
                    // document announced and not recorded is uploaded all the same.
                    fInterrompidos.marcar(hash);
                    const qint64 resposta4 = informarNota(linha);
                    const bool enviar = resposta4 == 0 || (resposta4 > 0 && anunciadoAntes);
                    QString descricao;
                    if (enviar) {
                        verificarPasta(bucket);
                        fS3.enviarObjeto(bucket, nomeObjeto, conteudo,
                                         {{QStringLiteral("Content-type"), QStringLiteral("text/xml")}});
                        if (auto listados = fObjetosBucket.find(bucket);
                            listados != fObjetosBucket.end() && listados->has_value()) {
                            (*listados)->insert(nomeObjeto);
                        }
                        descricao = QStringLiteral("Enviado");
                    } else if (resposta4 > 0) {
                        descricao = QStringLiteral("Não enviado - duplicidade");
                    } else {
                        throw EErro(QStringLiteral("O servidor recusou o arquivo \"%1\" (resposta %2).")
                                        .arg(nomeObjeto)
                                        .arg(resposta4));
                    }
                    const QDateTime agora = QDateTime::currentDateTime();
                    fBanco.inserirNota(caminhoZip, textoDaLinha(linha, "CHAVE"), hash, agora.date(), descricao,
                                       agora.time());
                    fInterrompidos.desmarcar(hash);
                    status = enviar ? NotasPendentes::stEnviado : NotasPendentes::stFalha;
                } catch (const EAbort&) {
                    throw;
                } catch (const std::exception& e) {
                    if (isCancelado()) {
                        // a request cut short by the closing program: not a failure of the document
                        abortarSilenciosamente();
                    }
                    status = NotasPendentes::stFalha;
                    // what the storage held is asked again: a storage that failed now
                    // fails the next rows before they are announced, as a request about
                    // their own object would
                    fObjetosBucket.clear();
                    log(QStringLiteral("Erro: ") + mensagemDe(e));
                }
                fNotas.posicionar(linha);
                fNotas.editar();
                fNotas.setValor(QStringLiteral("STATUS"), status);
                fNotas.gravar();

                if (contadorEnvio >= CONTADOR_ENVIO) {
                    contadorEnvio = 0;
                    enviarRelatorioArmazenamento(armazenamentoAtual);
                    const qint64 segundos = cronometro.elapsed() / 1000;
                    const QString trafego = megabytes(valorArmazenamentoTrafego) + QStringLiteral(" MB");
                    const QString tempo = QString::asprintf("%.2d:%.2d", static_cast<int>(segundos / 60),
                                                            static_cast<int>(segundos % 60));
                    naJanela([&]() { fJanela.mostrarTrafego(trafego, tempo); });
                }
                const QVariantList valores = valoresLinha(linha);
                const int restantes = total - contadorGeral;
                naJanela([&]() {
                    fModelo->atualizar(arquivoOriginal, valores);
                    fJanela.setTituloEmProcesso(restantes);
                });
            }
        }
    } catch (const EAbort&) {
        throw;
    } catch (const ELogIndisponivel&) {
        escapou = std::current_exception();
    } catch (const std::exception& e) {
        try {
            log(QStringLiteral("Erro geral: ") + mensagemDe(e));
        } catch (const ELogIndisponivel&) {
            escapou = std::current_exception();
        }
    }
    // The end of the upload runs also when an error escapes it, so that the progress
    // does not stay on the window; the error goes on to the cycle's end.
    auto finalizar = [this]() {
        naJanela([this]() {
            fJanela.finalizarProgresso();
            fJanela.atualizarLog();
            fJanela.atualizarEnviados();
        });
    };
    if (armazenamentoLido) {
        try {
            enviarRelatorioArmazenamento(armazenamentoAtual);
        } catch (const EAbort&) {
            finalizar();
            throw;
        } catch (...) {
            if (!escapou) {
                escapou = std::current_exception();
            }
        }
    }
    try {
        finalizar();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        if (!escapou) {
            escapou = std::current_exception();
        }
    }
    if (escapou) {
        std::rethrow_exception(escapou);
    }
}

QString TCicloEnvio::getBucketDaLinha(int linha, const QString& inscricaoPrincipal) const
{
    const QString inscricao = textoDaLinha(linha, "INSCRICAO");
    bool registrada = Extracao::isMesmaInscricao(inscricao, inscricaoPrincipal);
    for (const TEmpresa& empresa : fEstado.getEmpresas()) {
        registrada = registrada || Extracao::isMesmaInscricao(empresa.inscricao, inscricao);
    }
    if (!registrada) {
        throw EErro(
            QStringLiteral("A empresa de inscrição \"%1\" não está registrada nesta instalação.").arg(inscricao));
    }
    return Extracao::getNomeBucket(inscricao);
}

// A zip made again from the same XML may differ in its bytes (the entry's time):
// what counts is the document inside.
bool TCicloEnvio::isMesmoDocumento(const QString& bucket, const QString& nome, const QByteArray& zip) const
{
    const std::optional<QByteArray> guardado = fS3.lerObjeto(bucket, nome);
    if (!guardado) {
        return false;
    }
    try {
        const TZip antigo(*guardado);
        const TZip novo(zip);
        return antigo.listar().size() == 1 && novo.listar().size() == 1 && antigo.ler(0) == novo.ler(0);
    } catch (const EErro&) {
        return false;   // not one of our zips: never overwritten
    }
}

const std::optional<QSet<QString>>& TCicloEnvio::objetosDoBucket(const QString& bucket)
{
    auto listados = fObjetosBucket.find(bucket);
    if (listados == fObjetosBucket.end()) {
        std::optional<QSet<QString>> nomes;
        try {
            nomes = fS3.listarObjetos(bucket, fPaginasListagem);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            // refused (a key pair without read rights) or failed: each object is asked
            // for, with the rules of that question
        }
        listados = fObjetosBucket.insert(bucket, std::move(nomes));
    }
    return *listados;
}

QString TCicloEnvio::evitarSobrescrita(int linha, const QString& bucket)
{
    const QString caminhoZip = textoDaLinha(linha, "ARQUIVO");
    const QString nome = QFileInfo(caminhoZip).fileName();
    // one listing of the bucket answers for every name it does not hold; a name
    // it holds is looked at as before
    if (const std::optional<QSet<QString>>& listados = objetosDoBucket(bucket); listados && !listados->contains(nome)) {
        return caminhoZip;
    }
    try {
        if (!fS3.getInfoObjeto(bucket, nome)) {
            return caminhoZip;
        }
        const QByteArray conteudo = Arquivos::lerBytes(caminhoZip);
        if (fS3.isMesmoConteudo(bucket, nome, conteudo) || isMesmoDocumento(bucket, nome, conteudo)) {
            return caminhoZip;
        }
        // the bucket holds another document under this name: this one takes its own
    } catch (const ELeituraRecusadaS3&) {
        // A key pair that may put objects but not read them (the rights an office gives
        // the key pair all its installations share): whether the name is taken is
        // unknown, and the distinct name, which carries this document's digest, never
        // overwrites another document.
    }
    const QString hash = textoDaLinha(linha, "HASH");
    const QString sufixo = QStringLiteral("_") + hash + QStringLiteral(".zip");
    if (nome.endsWith(sufixo, Qt::CaseInsensitive)) {
        return caminhoZip;   // already the distinct name
    }
    const QString distinto = QFileInfo(caminhoZip).path() + QLatin1Char('/') + Extracao::getNomeZipDistinto(nome, hash);
    QFile::remove(distinto);
    if (!QFile::rename(caminhoZip, distinto)) {
        throw EErro(QStringLiteral("Não foi possível renomear o arquivo \"%1\".").arg(caminhoZip));
    }
    fNotas.posicionar(linha);
    fNotas.editar();
    fNotas.setValor(QStringLiteral("ARQUIVO"), distinto);
    fNotas.gravar();
    return distinto;
}

qint64 TCicloEnvio::informarNota(int linha)
{
    const QString inscricao = textoDaLinha(linha, "INSCRICAO");
    QString id;
    if (Extracao::isMesmaInscricao(inscricao, fEstado.getInscricaoEmpresa())) {
        id = fEstado.getIdOnline();
    } else {
        for (const TEmpresa& empresa : fEstado.getEmpresas()) {
            if (Extracao::isMesmaInscricao(empresa.inscricao, inscricao)) {
                id = empresa.id;
                break;
            }
        }
    }
    const QString situacao = textoDaLinha(linha, "SITUACAO");
    ApiKestro::TDadosNota nota;
    nota.id = id;
    nota.hash = stringToMD5(id);
    nota.modelo = textoDaLinha(linha, "MODELO");
    nota.numero = textoDaLinha(linha, "NUMERO");
    nota.dataEmissao = convertDataBack(textoDaLinha(linha, "DATA_EMISSAO"));
    nota.tamanho = textoDaLinha(linha, "TAMANHO");
    nota.chave = textoDaLinha(linha, "CHAVE");
    nota.situacao = situacao;
    nota.arquivoHash = textoDaLinha(linha, "HASH");
    nota.arquivoNome = QFileInfo(textoDaLinha(linha, "ARQUIVO")).fileName();
    nota.terminal = getTerminalName();
    nota.tipo = Extracao::getCodigoTipo(textoDaLinha(linha, "TIPO"));
    nota.tamanhoXml = textoDaLinha(linha, "TAMANHO_XML");
    const QString link = situacao != QLatin1String("0") ? ApiKestro::linkFuncao4Evento(nota)
                                                         : ApiKestro::linkFuncao4Documento(nota);
    return ContaVinculo::converterInteiro(getAPIResposta(fNavegador, link), QStringLiteral("a resposta do servidor"));
}

void TCicloEnvio::verificarPasta(const QString& aNomePasta)
{
    {
        std::lock_guard trava(fTravaPastas);
        if (fPastasVerificadas.contains(aNomePasta)) {
            return;
        }
    }
    const QString nome = aNomePasta.trimmed();
    bool existe = false;
    for (const QString& bucket : fS3.listarBuckets()) {
        if (bucket.trimmed().compare(nome, Qt::CaseInsensitive) == 0) {
            existe = true;
            break;
        }
    }
    if (!existe) {
        fS3.criarBucket(aNomePasta, QStringLiteral("us-east-1"));
    }
    // only a bucket seen in the list or created is remembered
    std::lock_guard trava(fTravaPastas);
    fPastasVerificadas.insert(aNomePasta);
}
