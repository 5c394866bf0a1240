#include "UMapaEmpresas.h"

#include <mutex>

#include "UAnalisadorObjeto.h"
#include "UFbConexao.h"

namespace {

using TMapa = std::map<QString, MapaEmpresas::TEmpresaRef>;

// The map is read from any thread: the lock guards the current map's pointer only, never a
// query to the database; each reader keeps the map it was given.
std::mutex gTrava;
std::shared_ptr<const TMapa> gMapa;

TMapa construir()
{
    TMapa mapa;
    for (auto& empresa : TCtrRegistro::getInstancia<TEmpresaPesquisa>()->listar().itens) {
        const MapaEmpresas::TEmpresaRef compartilhada(std::move(empresa));
        // the first company registered with an inscription keeps it
        for (const QString& inscricao : {compartilhada->getCnpj(), compartilhada->getCpf()}) {
            if (!inscricao.trimmed().isEmpty()) {
                mapa.try_emplace(MapaEmpresas::normalizar(inscricao), compartilhada);
            }
        }
    }
    return mapa;
}

// The current map, built first when there is none or when asked.
std::shared_ptr<const TMapa> mapaAtual(bool reconstruir)
{
    if (!reconstruir) {
        std::lock_guard trava(gTrava);
        if (gMapa) {
            return gMapa;
        }
    }
    auto novo = std::make_shared<const TMapa>(construir());
    std::lock_guard trava(gTrava);
    if (!gMapa || reconstruir) {
        gMapa = std::move(novo);
    }
    return gMapa;
}

}  // namespace

namespace MapaEmpresas {

QString normalizar(const QString& inscricao)
{
    return inscricao.trimmed().toUpper();
}

std::map<QString, TEmpresaRef> getMapaEmpresa(bool reconstruir)
{
    return *mapaAtual(reconstruir);
}

void atualizarMapaEmpresa()
{
    mapaAtual(true);
}

void liberar()
{
    std::lock_guard trava(gTrava);
    gMapa.reset();
}

TEmpresaRef getEmpresa(const QString& inscricao)
{
    if (inscricao.trimmed().isEmpty()) {
        return nullptr;
    }
    const auto mapa = mapaAtual(false);
    const auto it = mapa->find(normalizar(inscricao));
    return it == mapa->end() ? nullptr : it->second;
}

std::unique_ptr<TEmpresaPesquisa> buscarEmpresa(const QString& inscricao, TFbConexao* conexao)
{
    if (inscricao.trimmed().isEmpty()) {
        return nullptr;
    }
    // compared in upper case on both sides: letters of a CNPJ in either case match
    TRef<ICondicao> condicao = TCondicao::livre(
        QStringLiteral("(upper(%1) = cast(:INSCRICAO as varchar(32)) or upper(%2) = cast(:INSCRICAO as varchar(32)))")
            .arg(TAnalisador::getInstancia<TEmpresaPesquisa>()->getAtributo("cnpj")->getNomeConsulta(),
                 TAnalisador::getInstancia<TEmpresaPesquisa>()->getAtributo("cpf")->getNomeConsulta()));
    condicao->definirParametro(QStringLiteral("INSCRICAO"), normalizar(inscricao));
    if (conexao) {
        TRef<TCtr<TEmpresaPesquisa>> propria(criarObjeto<TCtr<TEmpresaPesquisa>>(conexao));
        return propria->buscar(condicao, false);
    }
    return TCtrRegistro::getInstancia<TEmpresaPesquisa>()->buscar(condicao, false);
}

}  // namespace MapaEmpresas
