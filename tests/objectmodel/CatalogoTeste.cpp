/*
 * An in-memory catalogue answers the questions about columns and foreign keys that a database
 * would answer, from what the tests declare beforehand. Columns are stored under "TABLE.COLUMN"
 * and links under the pair of tables, with one mutex guarding both maps so that threads can read
 * while others declare. A supplier creates a filled catalogue for each configuration name on first
 * request and returns that same instance from then on, which lets a test change the catalogue that
 * the code under test is using.
 */
#include "CatalogoTeste.h"

void TCatalogoTeste::adicionarColuna(const QString& tabela, const QString& coluna, int tamanho, int escala,
                                     bool chavePrimaria, bool chaveEstrangeira)
{
    std::lock_guard g(fTrava);
    TInfoCampo info;
    info.nomeCampo = coluna;
    info.tamanhoCampo = tamanho;
    info.escalaCampo = escala;
    info.chavePrimaria = chavePrimaria;
    info.chaveEstrangeira = chaveEstrangeira;
    // Declaring the same column again replaces the earlier entry, so a test can override one of
    // the standard columns.
    fColunas.insert(tabela + QLatin1Char('.') + coluna, info);
}

void TCatalogoTeste::adicionarLigacao(const QString& tabela, const QString& tabelaReferenciada,
                                      const QString& campoLocal, const QString& campoLigado)
{
    std::lock_guard g(fTrava);
    // Links between the same two tables accumulate in the order declared, which allows a key made
    // of several fields; repeating a call adds a duplicate.
    fLigacoes[{tabela, tabelaReferenciada}].push_back({campoLocal, campoLigado});
}

bool TCatalogoTeste::conectar()
{
    // The attempt is counted before the hook runs, so a test holding the connection there already
    // sees it. The lock is not taken, so a blocked hook does not stop other threads from reading.
    ++conexoes;
    if (aoConectar) {
        aoConectar();
    }
    // Read after the hook, which can therefore still change the outcome of this attempt.
    return disponivel;
}

TInfoCampo TCatalogoTeste::getInfoCampo(const QString& tabela, const QString& campo)
{
    if (falharLeitura) {
        throw EErro(QStringLiteral("conexão perdida"));
    }
    std::lock_guard g(fTrava);
    // An undeclared column gives a default TInfoCampo, not an error. Names are compared exactly,
    // including case.
    return fColunas.value(tabela + QLatin1Char('.') + campo);
}

std::vector<TCampoLigacao> TCatalogoTeste::getCamposChaveEstrangeira(const QString& tabela,
                                                                     const QString& tabelaReferenciada)
{
    std::lock_guard g(fTrava);
    // Returns a copy, empty when the tables have no link, so the caller can use it after the lock
    // is released.
    return fLigacoes.value({tabela, tabelaReferenciada});
}

std::shared_ptr<TCatalogoTeste> novoCatalogoEntidades()
{
    auto c = std::make_shared<TCatalogoTeste>();
    c->adicionarColuna("PESSOA", "ID", 0, 0, true);
    c->adicionarColuna("PESSOA", "NOME", 80);
    c->adicionarColuna("PESSOA", "DATA_CADASTRO");
    c->adicionarColuna("CLIENTE", "LIMITE", 15, 2);
    c->adicionarColuna("CLIENTE", "SITUACAO");
    c->adicionarColuna("CLIENTE", "ID_EMPRESA", 0, 0, false, true);
    c->adicionarColuna("CLIENTE", "ATIVO");
    c->adicionarColuna("CLIENTE", "FVALOR");
    // The same column name as in CLIENTE but with size 18 and scale 4 instead of 15 and 2, so a
    // lookup made with the wrong table shows in the result.
    c->adicionarColuna("CLIENTE_ESPECIAL_TESTE", "LIMITE", 18, 4);
    c->adicionarColuna("EMPRESA", "ID", 0, 0, true);
    c->adicionarColuna("EMPRESA", "RAZAO_SOCIAL", 100);
    c->adicionarLigacao("CLIENTE", "EMPRESA", "ID_EMPRESA", "ID");
    for (const char* coluna : {"ID", "CODIGO", "DESCRICAO", "PRECO", "QUANTIDADE", "PESO", "FORNECEDOR", "VALIDADE",
                               "HORA", "FAIXA", "ID_FABRICANTE"}) {
        // Each column gets size 10 and scale 0, and the comparison makes ID alone the primary key.
        c->adicionarColuna("PRODUTO", coluna, 10, 0, QByteArray(coluna) == "ID");
    }
    c->adicionarColuna("CATEGORIA", "NOME_CATEGORIA", 40);
    c->adicionarColuna("ITEM_TESTE", "NUMERO", 0, 0, true);
    c->adicionarColuna("ITEM_TESTE", "ID_EMPRESA", 0, 0, false, true);
    c->adicionarColuna("ITEM_TESTE", "OBSERVACAO");
    // the manufacturer is referenced by its company name, not by its key
    c->adicionarLigacao("PRODUTO", "EMPRESA", "ID_FABRICANTE", "RAZAO_SOCIAL");
    return c;
}

std::shared_ptr<ICatalogo> TFornecedorTeste::getCatalogo(const QString& nomeConfiguracao)
{
    return catalogo(nomeConfiguracao);
}

std::shared_ptr<TCatalogoTeste> TFornecedorTeste::catalogo(const QString& nomeConfiguracao)
{
    std::lock_guard g(fTrava);
    // operator[] inserts a null pointer for a new name, which is filled just below. The lock
    // covers both steps, so two threads asking for the same name cannot create two catalogues.
    auto& c = fCatalogos[nomeConfiguracao];
    if (!c) {
        c = novoCatalogoEntidades();
    }
    return c;
}
