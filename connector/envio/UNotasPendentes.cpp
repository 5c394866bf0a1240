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

QList<TDataSetModel::TColuna> colunasGrade()
{
    return {{QStringLiteral("CHAVE"), QStringLiteral("Chave")},
            {QStringLiteral("MODELO"), QStringLiteral("Modelo")},
            {QStringLiteral("NUMERO"), QStringLiteral("Número")},
            {QStringLiteral("STATUS"), QStringLiteral("Status")},
            {QStringLiteral("TIPO"), QStringLiteral("Tipo")},
            {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão")},
            {QStringLiteral("TAMANHO"), QStringLiteral("Tam. Bytes")},
            {QStringLiteral("ARQUIVO"), QStringLiteral("Arquivo")},
            {QStringLiteral("HASH"), QStringLiteral("MD5")}};
}

}  // namespace

TModeloNotasPendentes::TModeloNotasPendentes(TDataSet* copia, QObject* parent)
    : TDataSetModel(copia, colunasGrade(), parent)
{
    setTextoVazio(QStringLiteral("Nenhuma nota sendo processada no momento..."));
    if (!copia->isAberto()) {
        NotasPendentes::definirCampos(*copia);
        copia->criar();
    }
}

template <typename F>
void TModeloNotasPendentes::semReinicio(F&& alteracao)
{
    TDataSet& d = *dataSet();
    d.setObservador({}, {});
    const auto restaurar =
        qScopeGuard([this, &d]() { d.setObservador([this]() { antesDeAlterar(); }, [this]() { depoisDeAlterar(); }); });
    alteracao(d);
}

void TModeloNotasPendentes::limpar()
{
    fLinhaPorArquivo.clear();
    dataSet()->esvaziar();
}

void TModeloNotasPendentes::adicionar(const QList<QVariantList>& linhas)
{
    if (linhas.isEmpty()) {
        return;
    }
    const QStringList campos = NotasPendentes::CAMPOS();
    const int colunaArquivo = static_cast<int>(campos.indexOf(QStringLiteral("ARQUIVO")));
    const int primeira = quantidade();
    beginInsertRows({}, primeira, primeira + static_cast<int>(linhas.size()) - 1);
    const auto anunciar = qScopeGuard([this]() { endInsertRows(); });
    semReinicio([&](TDataSet& d) {
        for (const QVariantList& valores : linhas) {
            d.adicionar();
            for (int i = 0; i < campos.size() && i < valores.size(); ++i) {
                d.setValor(campos.at(i), valores.at(i));
            }
            d.gravar();
            if (colunaArquivo < valores.size()) {
                const QString arquivo = valores.at(colunaArquivo).toString();
                if (!fLinhaPorArquivo.contains(arquivo)) {
                    fLinhaPorArquivo.insert(arquivo, d.quantidadeRegistros() - 1);
                }
            }
        }
    });
}

void TModeloNotasPendentes::atualizar(const QString& arquivo, const QVariantList& valores)
{
    const auto achado = fLinhaPorArquivo.constFind(arquivo);
    if (achado == fLinhaPorArquivo.cend()) {
        return;
    }
    const int linha = achado.value();
    const QStringList campos = NotasPendentes::CAMPOS();
    semReinicio([&](TDataSet& d) {
        d.posicionar(linha);
        d.editar();
        for (int i = 0; i < campos.size() && i < valores.size(); ++i) {
            d.setValor(campos.at(i), valores.at(i));
        }
        d.gravar();
    });
    // the zip may have taken a new name on the way: the row is found by it from now on
    const QString novo = dataSet()->valor(linha, dataSet()->indiceCampo(QStringLiteral("ARQUIVO"))).toString();
    if (novo != arquivo) {
        fLinhaPorArquivo.remove(arquivo);
        if (!fLinhaPorArquivo.contains(novo)) {
            fLinhaPorArquivo.insert(novo, linha);
        }
    }
    emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

int TModeloNotasPendentes::quantidade() const
{
    return dataSet()->quantidadeRegistros();
}

QVariant TModeloNotasPendentes::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid() && index.column() == 3) {
        return NotasPendentes::textoStatus(TDataSetModel::data(index, Qt::EditRole).toInt());
    }
    return TDataSetModel::data(index, role);
}
