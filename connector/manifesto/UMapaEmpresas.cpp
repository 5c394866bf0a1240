#include "UMapaEmpresas.h"

#include "UAnalisadorObjeto.h"
#include "UFbConexao.h"

namespace {

struct TMapa {
    TListaObjetos<TEmpresaPesquisa> empresas;
    std::map<QString, TEmpresaPesquisa*> porCnpj;
};

std::unique_ptr<TMapa>& mapa()
{
    static std::unique_ptr<TMapa> instancia;
    return instancia;
}

}  // namespace

namespace MapaEmpresas {

QString normalizar(const QString& inscricao)
{
    return inscricao.trimmed().toUpper();
}

const std::map<QString, TEmpresaPesquisa*>& getMapaEmpresa(bool reconstruir)
{
    if (!mapa() || reconstruir) {
        auto novo = std::make_unique<TMapa>();
        novo->empresas = TCtrRegistro::getInstancia<TEmpresaPesquisa>()->listar();
        for (const auto& empresa : novo->empresas) {
            if (!empresa->getCnpj().isEmpty()) {
                novo->porCnpj[normalizar(empresa->getCnpj())] = empresa.get();
            }
        }
        mapa() = std::move(novo);
    }
    return mapa()->porCnpj;
}

void atualizarMapaEmpresa()
{
    getMapaEmpresa(true);
}

void liberar()
{
    mapa().reset();
}

TEmpresaPesquisa* getEmpresa(const QString& inscricao)
{
    if (inscricao.trimmed().isEmpty()) {
        return nullptr;
    }
    const auto& porCnpj = getMapaEmpresa();
    const auto it = porCnpj.find(normalizar(inscricao));
    return it == porCnpj.end() ? nullptr : it->second;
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
