/*
 * Fills the datasets behind three grids by running the queries of TBancoLocalConnect straight into
 * each model's own dataset. The log and folder models connect their atualizar() to a signal of the
 * database object, while the sent list has no such connection and is read only when a caller asks.
 * Paging state lives in the sent model, and the folder model can hold back its reads during a
 * pause.
 */
#include "banco/UBancoLocalModelos.h"

#include "banco/UBancoLocalConnect.h"
#include "UDialogos.h"

// --- sent list ---

TModeloEnviados::TModeloEnviados(TBancoLocalConnect& banco, QObject* parent)
    : TDataSetModel(nullptr,
                    {{QStringLiteral("chave"), QStringLiteral("Chave da NF-e/NFC-e/CT-e")},
                     {QStringLiteral("data_envio"), QStringLiteral("Envio")},
                     {QStringLiteral("hora_envio"), QStringLiteral("Hora envio")},
                     {QStringLiteral("arquivo_nome"), QStringLiteral("Arquivo")},
                     {QStringLiteral("arquivo_hash"), QStringLiteral("MD5")},
                     {QStringLiteral("descricao"), QStringLiteral("Descrição")}},
                    parent),
      fBanco(banco)
{
    setTextoVazio(QStringLiteral("Não há registros de envio..."));
}

void TModeloEnviados::atualizar()
{
    // Until one read has succeeded there is no current page to repeat, so the first refresh goes
    // through the page calculation with code 0.
    if (!fAberto) {
        atualizarIndice(0);
        return;
    }
    fBanco.listarEnviados(fPagina, *dataSet());
}

void TModeloEnviados::atualizarIndice(int aIndice)
{
    // The records are counted anew on each move, so the page is worked out from the present total.
    mostrarPagina(TBancoLocalConnect::calcularPagina(fPagina, aIndice, fBanco.quantidadeNotas()));
}

void TModeloEnviados::irParaUltima()
{
    // The page number goes straight in: through atualizarIndice a page of 1 would be
    // read as the code for "next".
    const qint64 quantidade = fBanco.quantidadeNotas();
    // With 999 records the answer is page 1 directly; from 1000 on, paginaUltima decides.
    mostrarPagina(quantidade < TBancoLocalConnect::GLOBAL_NFE_LIMIT_INDEX ? 1 : TBancoLocalConnect::paginaUltima(quantidade));
}

void TModeloEnviados::mostrarPagina(int pagina)
{
    // the page number changes with the rows it names: a read that fails leaves both as they were
    fBanco.listarEnviados(pagina, *dataSet());
    fPagina = pagina;
    fAberto = true;
}

// --- log ---

TModeloLog::TModeloLog(TBancoLocalConnect& banco, QObject* parent)
    : TDataSetModel(nullptr,
                    {{QStringLiteral("STATUS"), QStringLiteral("Status")},
                     {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
                     {QStringLiteral("DATA_EVENTO"), QStringLiteral("Data")},
                     {QStringLiteral("HORA_EVENTO"), QStringLiteral("Hora")}},
                    parent),
      fBanco(banco)
{
    setTextoVazio(QStringLiteral("Nenhum dado registrado até o momento..."));
    connect(&fBanco, &TBancoLocalConnect::logRegistrado, this, &TModeloLog::atualizar);
}

void TModeloLog::atualizar()
{
    fBanco.listarLog(*dataSet());
}

// --- folders ---

TModeloDiretorios::TModeloDiretorios(TBancoLocalConnect& banco, QObject* parent)
    : TDataSetModel(nullptr, {{QStringLiteral("caminho"), QStringLiteral("Caminho")}}, parent), fBanco(banco)
{
    setTextoVazio(QStringLiteral("Busca a pasta raiz por não haver registros."));
    connect(&fBanco, &TBancoLocalConnect::diretoriosAlterados, this, &TModeloDiretorios::atualizar);
}

void TModeloDiretorios::atualizar()
{
    if (fPausado) {
        fAtualizacaoPendente = true;
        return;
    }
    // One read covers the whole pause: three changes signalled meanwhile set the same flag and
    // cost a single query.
    fAtualizacaoPendente = false;
    fBanco.listarDiretorios(*dataSet());
}

void TModeloDiretorios::pausar(bool pausar)
{
    fPausado = pausar;
    // fPausado must already be cleared here, or atualizar() would only mark the read as due again.
    if (!fPausado && fAtualizacaoPendente) {
        atualizar();
    }
}

qint64 TModeloDiretorios::idDaLinha(int linha) const
{
    if (linha < 0 || linha >= dataSet()->quantidadeRegistros()) {
        return -1;
    }
    // The id is not a grid column, but the folder query selects it, so the dataset holds it.
    return dataSet()->valor(linha, dataSet()->indiceCampo(QStringLiteral("id"))).toLongLong();
}

bool TModeloDiretorios::excluirLinha(int linha)
{
    // Checked before the dialog, so no question is asked about a row that does not exist.
    if (!dataSet()->isAberto() || linha < 0 || linha >= dataSet()->quantidadeRegistros()) {
        return false;
    }
    Dialogos::TPedido pedido;
    pedido.tipo = Dialogos::TTipoMensagem::Aviso;
    pedido.texto = QStringLiteral("Tem certeza que deseja excluir este diretório da lista de varredura?");
    pedido.titulo = QStringLiteral("Exclusão diretório");
    pedido.confirmacao = true;
    if (Dialogos::servico()->exibir(pedido) != Dialogos::TResposta::Sim) {
        return false;
    }
    // The row leaves the grid only when atualizar() reads the list again, which waits while
    // paused.
    fBanco.excluirDiretorio(idDaLinha(linha));
    return true;
}
