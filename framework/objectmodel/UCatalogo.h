#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QString>

#include "UConversoes.h"

// What the class analyser asks of the database catalogue: the columns and keys
// of a table, on one connection configuration, known by its key (its name, or the
// identity the persistence layer gives one without name). The persistence layer
// provides it; until a provider is set every configuration counts as having no
// valid connection (entities then have column names but no keys).

// The catalogue's description of one column. An empty `nomeCampo` means the
// table has no such column.
struct TInfoCampo {
    QString nomeCampo;
    int tamanhoCampo = 0;
    int escalaCampo = 0;
    bool chavePrimaria = false;
    bool chaveEstrangeira = false;
    TTipoCampo tipoCampo = TTipoCampo::Desconhecido;
};

// One column pair of a foreign key: the local column and the referenced one.
struct TCampoLigacao {
    QString campoLocal;
    QString campoLigado;
};

// The catalogue of one configuration. Called from any thread, also by several
// analysers at once: implementations guard their own state.
class ICatalogo {
public:
    virtual ~ICatalogo() = default;
    // Opens the connection when it is not open; false when it cannot be opened.
    virtual bool conectar() = 0;
    // The column of a table (names as the catalogue keeps them, upper case).
    virtual TInfoCampo getInfoCampo(const QString& tabela, const QString& campo) = 0;
    // The column pairs of the foreign keys from `tabela` to `tabelaReferenciada`.
    virtual std::vector<TCampoLigacao> getCamposChaveEstrangeira(const QString& tabela,
                                                                 const QString& tabelaReferenciada) = 0;
};

// A catalogue whose every call is serialised by one lock of its own, around one
// that is not safe from several threads (the persistence layer's catalogue
// caches have no lock): the analyser calls its catalogue from any thread. The
// lock is held only while the wrapped catalogue answers.
class TCatalogoSincronizado : public ICatalogo {
public:
    explicit TCatalogoSincronizado(std::shared_ptr<ICatalogo> catalogo) : fCatalogo(std::move(catalogo)) {}
    bool conectar() override;
    TInfoCampo getInfoCampo(const QString& tabela, const QString& campo) override;
    std::vector<TCampoLigacao> getCamposChaveEstrangeira(const QString& tabela,
                                                         const QString& tabelaReferenciada) override;

private:
    std::shared_ptr<ICatalogo> fCatalogo;
    std::mutex fTrava;
};

// Hands out the catalogue of each configuration.
class IFornecedorCatalogo {
public:
    virtual ~IFornecedorCatalogo() = default;
    // The name of the configuration used when none is named. Asked on every
    // analyser request without a configuration: answer from memory.
    virtual QString getNomeConfiguracaoPadrao() = 0;
    // The catalogue of a configuration, by its key; null for an unknown configuration.
    virtual std::shared_ptr<ICatalogo> getCatalogo(const QString& nomeConfiguracao) = 0;
};

namespace Catalogos {

// Sets (or, with null, removes) the provider; safe from any thread.
void definirFornecedor(std::shared_ptr<IFornecedorCatalogo> fornecedor);
std::shared_ptr<IFornecedorCatalogo> getFornecedor();
// The default configuration's name ("" without a provider).
QString getNomeConfiguracaoPadrao();

}  // namespace Catalogos
