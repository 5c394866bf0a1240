#include <gtest/gtest.h>

#include "ImpressaoQt.h"
#include "envio/UNotasPendentes.h"

namespace {

QVariantList linha(int id, const QString& arquivo, int status)
{
    return {id, QStringLiteral("3524"), QStringLiteral("55"), QStringLiteral("123"), QStringLiteral("05/03/2024"),
            QStringLiteral("900"), arquivo, QStringLiteral("0"), QStringLiteral("ABC"), status,
            QStringLiteral("Emissor"), QStringLiteral("2350"), QStringLiteral("11222333000181")};
}

TEST(ModeloNotasPendentes, ColunasStatusEAtualizacaoPeloArquivo)
{
    TDataSet copia;
    TModeloNotasPendentes modelo(&copia);
    const QStringList titulos{QStringLiteral("Chave"),   QStringLiteral("Modelo"),     QStringLiteral("Número"),
                              QStringLiteral("Status"),  QStringLiteral("Tipo"),       QStringLiteral("Emissão"),
                              QStringLiteral("Tam. Bytes"), QStringLiteral("Arquivo"), QStringLiteral("MD5")};
    ASSERT_EQ(modelo.columnCount(), titulos.size());
    for (int c = 0; c < titulos.size(); ++c) {
        EXPECT_EQ(modelo.headerData(c, Qt::Horizontal).toString(), titulos.at(c));
    }
    EXPECT_EQ(modelo.textoVazio(), QStringLiteral("Nenhuma nota sendo processada no momento..."));

    modelo.adicionar(linha(1, QStringLiteral("/p/Zip/a.zip"), NotasPendentes::stHaEnviar));
    modelo.adicionar(linha(2, QStringLiteral("/p/Zip/b.zip"), NotasPendentes::stHaEnviar));
    EXPECT_EQ(modelo.rowCount(), 2);
    EXPECT_EQ(modelo.data(modelo.index(0, 3)).toString(), QStringLiteral("Há enviar"));
    EXPECT_EQ(modelo.data(modelo.index(0, 7)).toString(), QStringLiteral("/p/Zip/a.zip"));

    // the row is found by its zip, which may take a new name on the way
    modelo.atualizar(QStringLiteral("/p/Zip/b.zip"), linha(2, QStringLiteral("/p/Zip/b_ABC.zip"), NotasPendentes::stEnviado));
    EXPECT_EQ(modelo.data(modelo.index(1, 3)).toString(), QStringLiteral("Enviado"));
    EXPECT_EQ(modelo.data(modelo.index(1, 7)).toString(), QStringLiteral("/p/Zip/b_ABC.zip"));
    EXPECT_EQ(modelo.data(modelo.index(0, 3)).toString(), QStringLiteral("Há enviar"));
    modelo.atualizar(QStringLiteral("/p/Zip/nenhum.zip"), linha(9, QStringLiteral("x"), NotasPendentes::stFalha));
    EXPECT_EQ(modelo.rowCount(), 2);

    modelo.limpar();
    EXPECT_EQ(modelo.rowCount(), 0);
}

TEST(ModeloNotasPendentes, TextosDeStatus)
{
    EXPECT_EQ(NotasPendentes::textoStatus(0), QStringLiteral("Enviado"));
    EXPECT_EQ(NotasPendentes::textoStatus(1), QStringLiteral("Há enviar"));
    EXPECT_EQ(NotasPendentes::textoStatus(2), QStringLiteral("Enviando"));
    EXPECT_EQ(NotasPendentes::textoStatus(3), QStringLiteral("Falha"));
    EXPECT_EQ(NotasPendentes::CAMPOS().size(), 13);
}

}  // namespace
