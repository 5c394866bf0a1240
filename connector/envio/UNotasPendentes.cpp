#include "envio/UNotasPendentes.h"

#include <QScopeGuard>

namespace NotasPendentes {

QStringList CAMPOS()
{
    return {QStringLiteral("ID"),     QStringLiteral("CHAVE"),        QStringLiteral("MODELO"),
            QStringLiteral("NUMERO"), QStringLiteral("DATA_EMISSAO"), QStringLiteral("TAMANHO"),
            QStringLiteral("ARQUIVO"), QStringLiteral("SITUACAO"),    QStringLiteral("HASH"),
            QStringLiteral("STATUS"), QStringLiteral("TIPO"),         QStringLiteral("TAMANHO_XML"),
            QStringLiteral("INSCRICAO")};
}

void definirCampos(TDataSet& dataSet)
{
    dataSet.limparCampos();
    dataSet.adicionarCampo(QStringLiteral("ID"), TTipoCampo::Inteiro);
    dataSet.adicionarCampo(QStringLiteral("CHAVE"), TTipoCampo::Texto, 64);
    dataSet.adicionarCampo(QStringLiteral("MODELO"), TTipoCampo::Texto, 8);
    dataSet.adicionarCampo(QStringLiteral("NUMERO"), TTipoCampo::Texto, 16);
    dataSet.adicionarCampo(QStringLiteral("DATA_EMISSAO"), TTipoCampo::Texto, 16);
    dataSet.adicionarCampo(QStringLiteral("TAMANHO"), TTipoCampo::Texto, 32);
    dataSet.adicionarCampo(QStringLiteral("ARQUIVO"), TTipoCampo::Texto, 512);
    dataSet.adicionarCampo(QStringLiteral("SITUACAO"), TTipoCampo::Texto, 4);
    dataSet.adicionarCampo(QStringLiteral("HASH"), TTipoCampo::Texto, 64);
    dataSet.adicionarCampo(QStringLiteral("STATUS"), TTipoCampo::Inteiro);
    dataSet.adicionarCampo(QStringLiteral("TIPO"), TTipoCampo::Texto, 64);
    dataSet.adicionarCampo(QStringLiteral("TAMANHO_XML"), TTipoCampo::Texto, 64);
    dataSet.adicionarCampo(QStringLiteral("INSCRICAO"), TTipoCampo::Texto, 14);
}

QString textoStatus(int status)
{
    switch (status) {
    case stEnviado:
        return QStringLiteral("Enviado");
    case stHaEnviar:
        return QStringLiteral("Há enviar");
    case stEnviando:
        return QStringLiteral("Enviando");
    case stFalha:
        return QStringLiteral("Falha");
    default:
        return {};
    }
}

}  // namespace NotasPendentes

namespace {

QList<TControladorDados::TColuna> colunasGrade()
{
    const QString visao = QStringLiteral("tvNotas");
    return {{visao + QStringLiteral("CHAVE"), QStringLiteral("Chave")},
            {visao + QStringLiteral("MODELO"), QStringLiteral("Modelo")},
            {visao + QStringLiteral("NUMERO"), QStringLiteral("Número")},
            {visao + QStringLiteral("STATUS"), QStringLiteral("Status")},
            {visao + QStringLiteral("TIPO"), QStringLiteral("Tipo")},
            {visao + QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão")},
            {visao + QStringLiteral("TAMANHO"), QStringLiteral("Tam. Bytes")},
            {visao + QStringLiteral("ARQUIVO"), QStringLiteral("Arquivo")},
            {visao + QStringLiteral("HASH"), QStringLiteral("MD5")}};
}

}  // namespace

TModeloNotasPendentes::TModeloNotasPendentes(TDataSet* copia, QObject* parent)
    : TControladorDados(QStringLiteral("tvNotas"), colunasGrade(), parent), fCopia(copia)
{
    setTextoVazio(QStringLiteral("Nenhuma nota sendo processada no momento..."));
    if (!fCopia->isAberto()) {
        NotasPendentes::definirCampos(*fCopia);
        fCopia->criar();
    }
    fMapa = GradeTabela::getMapaReferenciaDataSet(*this, *fCopia);
    fColunaArquivo = getIndiceColuna(QStringLiteral("ARQUIVO"));
    fColunaStatus = getIndiceColuna(QStringLiteral("STATUS"));
}

void TModeloNotasPendentes::registrar(const QVariantList& valores)
{
    const QStringList campos = NotasPendentes::CAMPOS();
    fCopia->esvaziar();
    fCopia->adicionar();
    for (int i = 0; i < campos.size() && i < valores.size(); ++i) {
        fCopia->setValor(campos.at(i), valores.at(i));
    }
    fCopia->gravar();
}

void TModeloNotasPendentes::limpar()
{
    fLinhaPorArquivo.clear();
    GradeTabela::limpar(*this);
}

void TModeloNotasPendentes::adicionar(const QList<QVariantList>& linhas)
{
    if (linhas.isEmpty()) {
        return;
    }
    beginUpdate();
    const auto anunciar = qScopeGuard([this]() { endUpdate(); });
    for (const QVariantList& valores : linhas) {
        registrar(valores);
        GradeTabela::incluir(*this, *fCopia, &fMapa);
        const QString arquivo = getValue(getRecordCount() - 1, fColunaArquivo).toString();
        if (!fLinhaPorArquivo.contains(arquivo)) {
            fLinhaPorArquivo.insert(arquivo, getRecordCount() - 1);
        }
    }
}

void TModeloNotasPendentes::atualizar(const QString& arquivo, const QVariantList& valores)
{
    const auto achado = fLinhaPorArquivo.constFind(arquivo);
    if (achado == fLinhaPorArquivo.cend()) {
        return;
    }
    const int linha = achado.value();
    {
        beginUpdate();
        const auto anunciar = qScopeGuard([this]() { endUpdate(); });
        registrar(valores);
        GradeTabela::atualizar(*this, linha, *fCopia, fMapa);
    }
    // the zip may have taken a new name on the way: the row is found by it from now on
    const QString novo = getValue(linha, fColunaArquivo).toString();
    if (novo != arquivo) {
        fLinhaPorArquivo.remove(arquivo);
        if (!fLinhaPorArquivo.contains(novo)) {
            fLinhaPorArquivo.insert(novo, linha);
        }
    }
}

QVariant TModeloNotasPendentes::textoExibicao(int registro, int coluna) const
{
    if (coluna == fColunaStatus) {
        return NotasPendentes::textoStatus(getValue(registro, coluna).toInt());
    }
    return TControladorDados::textoExibicao(registro, coluna);
}
