/*
 * Forwards the operations on one entity class to a data-access object that is built on first use,
 * and keeps finished controllers in a process-wide map. Most calls wrap their work in a closure
 * and pass it to lerNoAnexo or gravarNoAnexo, which decide whether the attachment-keeping helper
 * or a plain call runs it. The persistence mode lives in both the controller and its data-access
 * object, so a mode change is applied to the two together. The registry part turns class and
 * configuration into one text key, looks that key up and creates a controller when nothing is
 * found.
 */
#include "UCtr.h"

#include "UAnexoMantido.h"
#include "UColecoes.h"
#include "UExcecoes.h"
#include "UFbConexao.h"
#include "UFbConsulta.h"

namespace {

// The map sits in a function-local static, so it is built at the first call and does not depend on
// the order in which static objects of different source files are initialised. The null test runs
// on each call, so callers can dereference the result directly.
std::unique_ptr<std::map<QString, TRef<TCtrObjeto>>>& mapaInstancias()
{
    static std::unique_ptr<std::map<QString, TRef<TCtrObjeto>>> mapa;
    if (!mapa) {
        mapa = std::make_unique<std::map<QString, TRef<TCtrObjeto>>>();
    }
    return mapa;
}

}  // namespace

void TCtrObjeto::inicializar()
{
    TAcessoDados::inicializar();
    classe = nullptr;
    instanciaPadrao = false;
}

void TCtrObjeto::Create(const TClasse* classeObjeto, TFbConexao* conexaoEmprestada)
{
    TAcessoDados::Create(conexaoEmprestada);
    classe = classeObjeto;
}

void TCtrObjeto::Create(const TClasse* classeObjeto, BancoDados::TConfiguracao* configuracao)
{
    setConfiguracaoConexao(configuracao);
    // The cast picks the connection overload; a bare nullptr would fit both pointer types and be
    // ambiguous. The configuration has to be set before this call, because the null connection
    // carries none.
    Create(classeObjeto, static_cast<TFbConexao*>(nullptr));
}

// Takes the part after the last dot and drops its first letter for the unit name:
// "UCliente.TCliente" gives "TCliente", then "Cliente", and finally "UClienteDao.TClienteDao".
QString TCtrObjeto::getNomeClasseDao(const TClasse* classeObjeto)
{
    const QString nome = classeObjeto->getNomeQualificado().section(QLatin1Char('.'), -1);
    return QStringLiteral("U") + nome.mid(1) + QStringLiteral("Dao.") + nome + QStringLiteral("Dao");
}

TDaoObjeto* TCtrObjeto::getDao()
{
    if (!dao) {
        if (const TClasse* propria = Rtti::getClasse(getNomeClasseDao(classe))) {
            const TValor argumentos[] = {TValor::de(conexao)};
            // The new object stays in the smart pointer until the cast has proved its type, so the
            // exception below frees it. Ownership moves to dao only after release().
            std::unique_ptr<TObject> objeto(propria->criar(QStringLiteral("Create"), argumentos));
            auto* encontrado = dynamic_cast<TDaoObjeto*>(objeto.get());
            if (!encontrado) {
                throw EExcecao(QStringLiteral("A classe \"%1\" não é um objeto de acesso a dados.")
                                   .arg(propria->getNomeQualificado()));
            }
            objeto.release();
            dao = TRef<TDaoObjeto>(encontrado);
        } else {
            dao = TRef<TDaoObjeto>(criarObjeto<TDaoObjeto>(classe, conexao));
        }
        // the lent connection alone cannot tell a configuration without name from the default one
        dao->setConfiguracaoConexao(getConfiguracaoConexao());
        // The object is made lazily, possibly long after the controller's mode was chosen, so the
        // current mode is copied to it here.
        if (isPersistenciaManual()) {
            dao->setPersistenciaManual();
        } else {
            dao->setPersistenciaAutomatica();
        }
    }
    return dao.get();
}

void TCtrObjeto::setPersistenciaManual()
{
    if (instanciaPadrao) {
        throw EExcecao(QStringLiteral("Operação não permitida para a instancia padrão do controlador."));
    }
    TAcessoDados::setPersistenciaManual();
    // When no data-access object exists yet there is nothing to switch: getDao hands over the mode
    // when it creates one.
    if (dao) {
        dao->setPersistenciaManual();
    }
}

void TCtrObjeto::setPersistenciaAutomatica()
{
    if (instanciaPadrao) {
        throw EExcecao(QStringLiteral("Operação não permitida para a instancia padrão do controlador."));
    }
    // what manual persistence left pending is committed first
    gravarNoAnexo([this] {
        TAcessoDados::setPersistenciaAutomatica();
        if (dao) {
            dao->setPersistenciaAutomatica();
        }
    });
}

void TCtrObjeto::persistirAlteracoes(bool manterTransacao)
{
    // The controller's own step comes first, then the data-access object's, with the same
    // manterTransacao. getDao is used here instead of dao, so the object is created if no action
    // has needed it yet.
    gravarNoAnexo([&] {
        TAcessoDados::persistirAlteracoes(manterTransacao);
        getDao()->persistirAlteracoes(manterTransacao);
    });
}

void TCtrObjeto::cancelarAlteracoes(bool manterTransacao)
{
    gravarNoAnexo([&] {
        TAcessoDados::cancelarAlteracoes(manterTransacao);
        getDao()->cancelarAlteracoes(manterTransacao);
    });
}

// The closure returns nothing, so callers bring results out through captured local variables. They
// assign to them instead of appending, so running a closure again would replace an earlier result.
void TCtrObjeto::lerNoAnexo(const std::function<void()>& leitura)
{
    if (isAnexoMantido()) {
        AnexoMantido::ler(*conexao, getNomeConfiguracaoConexao(), leitura);
    } else {
        leitura();
    }
}

void TCtrObjeto::gravarNoAnexo(const std::function<void()>& gravacao)
{
    if (isAnexoMantido()) {
        AnexoMantido::gravar(*conexao, getNomeConfiguracaoConexao(), gravacao);
    } else {
        gravacao();
    }
}

void TCtrObjeto::incluir(TObject* objeto)
{
    gravarNoAnexo([&] { getDao()->incluir(objeto); });
}

void TCtrObjeto::alterar(TObject* objeto)
{
    gravarNoAnexo([&] { getDao()->alterar(objeto); });
}

void TCtrObjeto::incluirOuAlterar(TObject* objeto, const QString& atributosMatching)
{
    gravarNoAnexo([&] { getDao()->incluirOuAlterar(objeto, atributosMatching); });
}

void TCtrObjeto::excluir(TObject* objeto)
{
    gravarNoAnexo([&] { getDao()->excluir(objeto); });
}

void TCtrObjeto::excluir(const TCondicaoRef& condicao)
{
    getDao()->exigirCondicao(QStringLiteral("DELETE"), condicao);
    // The matching objects are all loaded before the first deletion. An exception ends the loop:
    // if the third of five objects fails, the last two are not tried.
    for (const auto& objeto : listarObjetos(condicao)) {
        excluir(objeto.get());
    }
}

TListaObjetos<TObject> TCtrObjeto::listarObjetos(const TCondicaoRef& condicao, const TComparadorObjetos& comparador,
                                                 const QVariantList& valores)
{
    TListaObjetos<TObject> lista;
    // Page 0 asks for the whole result without paging.
    lerNoAnexo([&] { lista = getDao()->listarObjetos(condicao, comparador, 0, valores); });
    return lista;
}

TListaObjetos<TObject> TCtrObjeto::listarObjetos(const std::vector<const TClasse*>& classes,
                                                 const TCondicaoRef& condicao, const TComparadorObjetos& comparador,
                                                 const QVariantList& valores)
{
    // each class is listed on a new attachment of its own: nothing of the controller's is used
    return getDao()->listarObjetos(classes, condicao, comparador, 0, valores);
}

std::unique_ptr<TObject> TCtrObjeto::buscarObjetoPorID(int id)
{
    std::unique_ptr<TObject> objeto;
    lerNoAnexo([&] { objeto = getDao()->buscarObjetoPorChavePrimaria(QVariant(id)); });
    return objeto;
}

std::unique_ptr<TObject> TCtrObjeto::buscarObjetoPorChavePrimaria(const QVariant& valorChave)
{
    std::unique_ptr<TObject> objeto;
    lerNoAnexo([&] { objeto = getDao()->buscarObjetoPorChavePrimaria(valorChave); });
    return objeto;
}

std::unique_ptr<TObject> TCtrObjeto::buscarObjeto(const TCondicaoRef& condicao, bool erroSeDuplicado)
{
    std::unique_ptr<TObject> objeto;
    lerNoAnexo([&] { objeto = getDao()->buscarObjeto(condicao, erroSeDuplicado); });
    return objeto;
}

bool TCtrObjeto::temRegistro(const TCondicaoRef& condicao)
{
    bool tem = false;
    lerNoAnexo([&] { tem = getDao()->temRegistro(condicao); });
    return tem;
}

void TCtrObjeto::atualizarAtributos(TObject* objeto, const TCondicaoRef& condicao, bool erroSeDuplicado)
{
    // This changes the object in memory but only reads from the database, hence the read wrapper.
    lerNoAnexo([&] { getDao()->atualizarAtributos(objeto, condicao, erroSeDuplicado); });
}

void TCtrObjeto::atualizarAtributos(TObject* objeto)
{
    lerNoAnexo([&] { getDao()->atualizarAtributos(objeto); });
}

// ---- the registry ------------------------------------------------------------------------

QString TCtrRegistro::getChave(const TClasse* classe, BancoDados::TConfiguracao* configuracao)
{
    // A null configuration is resolved to the default one before the key is built, so passing null
    // and passing the default explicitly lead to the same controller. A class "UCliente.TCliente"
    // on an identity "X" gives "UCliente.TCliente*X".
    BancoDados::TConfiguracao* alvo = configuracao ? configuracao : BancoDados::getConfiguracao();
    // configurations without name are told apart by their database
    return classe->getNomeQualificado() + QLatin1Char('*') + (alvo ? alvo->getIdentidade() : QString());
}

TCtrObjeto* TCtrRegistro::buscar(const QString& chave)
{
    const auto& mapa = mapaInstancias();
    const auto it = mapa->find(chave);
    return it == mapa->end() ? nullptr : it->second.get();
}

// A controller already stored under the key is replaced, so callers look the key up first.
void TCtrRegistro::registrar(const QString& chave, TCtrObjeto* controlador)
{
    (*mapaInstancias())[chave] = TRef<TCtrObjeto>(controlador);
}

TCtrObjeto* TCtrRegistro::getInstancia(const TClasse* classe, BancoDados::TConfiguracao* configuracao)
{
    const QString chave = getChave(classe, configuracao);
    if (TCtrObjeto* existente = buscar(chave)) {
        return existente;
    }
    // The fallback to the default configuration must match the one in getChave, or the controller
    // would work on another database than its key says. It is registered only once fully created,
    // so a failed creation leaves no entry behind.
    auto* novo = criarObjeto<TCtrObjeto>(classe, configuracao ? configuracao : BancoDados::getConfiguracao());
    registrar(chave, novo);
    return novo;
}

const std::map<QString, TRef<TCtrObjeto>>& TCtrRegistro::getMapaInstancia()
{
    return *mapaInstancias();
}

void TCtrRegistro::liberarInstancias()
{
    // taken out of the registry first: a controller freed here finds the registry empty
    std::map<QString, TRef<TCtrObjeto>> instancias;
    // The controllers are released when the local map goes out of scope. Pointers obtained earlier
    // from getInstancia must not be used after that.
    instancias.swap(*mapaInstancias());
}
