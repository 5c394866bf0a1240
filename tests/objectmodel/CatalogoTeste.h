#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QHash>

#include "UCatalogo.h"

// A database catalogue held in memory, standing in for the persistence layer's
// one: tables, columns, keys and foreign keys the tests declare. It can be made
// unreachable, and a hook runs while it connects so a test can hold it there.
class TCatalogoTeste : public ICatalogo {
public:
    void adicionarColuna(const QString& tabela, const QString& coluna, int tamanho = 0, int escala = 0,
                         bool chavePrimaria = false, bool chaveEstrangeira = false);
    void adicionarLigacao(const QString& tabela, const QString& tabelaReferenciada, const QString& campoLocal,
                          const QString& campoLigado);

    bool conectar() override;
    TInfoCampo getInfoCampo(const QString& tabela, const QString& campo) override;
    std::vector<TCampoLigacao> getCamposChaveEstrangeira(const QString& tabela,
                                                         const QString& tabelaReferenciada) override;

    std::atomic<bool> disponivel{true};
    std::atomic<bool> falharLeitura{false};
    std::atomic<int> conexoes{0};
    std::function<void()> aoConectar;

private:
    std::mutex fTrava;
    QHash<QString, TInfoCampo> fColunas;  // "TABELA.COLUNA"
    QHash<QPair<QString, QString>, std::vector<TCampoLigacao>> fLigacoes;
};

// The catalogue of the test entities (tables PESSOA, CLIENTE, EMPRESA, PRODUTO, ITEM_TESTE).
std::shared_ptr<TCatalogoTeste> novoCatalogoEntidades();

// Hands out one catalogue per configuration name; "PRINCIPAL" is the default.
class TFornecedorTeste : public IFornecedorCatalogo {
public:
    QString getNomeConfiguracaoPadrao() override { return QStringLiteral("PRINCIPAL"); }
    std::shared_ptr<ICatalogo> getCatalogo(const QString& nomeConfiguracao) override;
    // The catalogue of a configuration, made on first use.
    std::shared_ptr<TCatalogoTeste> catalogo(const QString& nomeConfiguracao);

private:
    std::mutex fTrava;
    QHash<QString, std::shared_ptr<TCatalogoTeste>> fCatalogos;
};
