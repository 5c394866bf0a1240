#include "USessao.h"

#include <QDir>

#include "UAnalisadorObjeto.h"
#include "UCopiaEdicao.h"
#include "UDialogos.h"
#include "UExcecoes.h"
#include "UObjectHelper.h"
#include "UPastaPrograma.h"

namespace {

std::unique_ptr<std::map<QString, std::unique_ptr<TSessao>>>& mapaIdentificacaoInstancia()
{
    static std::unique_ptr<std::map<QString, std::unique_ptr<TSessao>>> mapa;
    if (!mapa) {
        mapa = std::make_unique<std::map<QString, std::unique_ptr<TSessao>>>();
    }
    return mapa;
}

TSessao* registrada(const QString& identificacao)
{
    auto& instancia = (*mapaIdentificacaoInstancia())[identificacao];
    if (!instancia) {
        instancia = std::make_unique<TSessao>(identificacao);
    }
    return instancia.get();
}

}  // namespace

TSessao::TSessao(const QString& identificacao) : identificacao(identificacao) {}

TSessao::~TSessao() = default;

TSessao* TSessao::getInstancia(const QString& identificacao)
{
    if (identificacao.trimmed().isEmpty()) {
        throw EExcecao(QStringLiteral("Parâmetro vazio em Sessão"));
    }
    return registrada(identificacao);
}

TSessao* TSessao::getInstanciaPrincipal()
{
    return registrada(QString());
}

void TSessao::liberarInstancias()
{
    // taken out of the registry first: a context freed here finds the registry empty
    std::map<QString, std::unique_ptr<TSessao>> instancias;
    instancias.swap(*mapaIdentificacaoInstancia());
}

TConexao* TSessao::getConexao()
{
    if (!fConexao) {
        fConexao = std::make_unique<TConexao>();
    }
    return fConexao.get();
}

void TSessao::recriarConexao()
{
    fConexao = std::make_unique<TConexao>();
}

std::unique_ptr<TConexao> TSessao::newConexao(const QString&)
{
    return std::make_unique<TConexao>();
}

const TListaObjetos<TObject>& TSessao::getLista(const TClasse* classe, bool)
{
    const auto it = fMapaLista.find(classe);
    if (it != fMapaLista.end()) {
        return it->second;
    }
    TListaObjetos<TObject> lista = getConexao()->listar(classe, TCondicaoRef(), 0);
    ++quantidadeListagens;
    return fMapaLista.emplace(classe, std::move(lista)).first->second;
}

bool TSessao::temLista(const TClasse* classe) const
{
    return fMapaLista.count(classe) > 0;
}

TObject* TSessao::buscarIgual(const TListaObjetos<TObject>& lista, const TObject* objeto) const
{
    const TAnalisador* analisador = TAnalisador::getInstancia(&objeto->getClasse());
    const QVariantList chave = analisador->getValoresPK(objeto);
    for (const auto& item : lista) {
        if (analisador->getValoresPK(item.get()) == chave) {
            return item.get();
        }
    }
    return nullptr;
}

void TSessao::atualizar(const TObject* objeto, bool excluindo)
{
    if (!objeto) {
        return;
    }
    const auto it = fMapaLista.find(&objeto->getClasse());
    if (it == fMapaLista.end()) {
        return;
    }
    auto& itens = it->second.itens;
    TObject* igual = buscarIgual(it->second, objeto);
    if (excluindo) {
        if (igual) {
            itens.erase(std::find_if(itens.begin(), itens.end(), [igual](const auto& o) { return o.get() == igual; }));
        }
        return;
    }
    // The cached object owns its conditional members (as a loaded one does): the saved
    // object's stay with their holder, which may free them before the context goes.
    std::unique_ptr<TObject> copia(CopiasEdicao::criar(objeto));
    if (!igual) {
        itens.push_back(std::move(copia));
    } else {
        CopiasEdicao::transferir(igual, copia.get());
    }
}

void TSessao::atualizarAtributos(TObject* objeto)
{
    try {
        if (TObject* igual = buscarIgual(getLista(&objeto->getClasse()), objeto)) {
            TObjectHelperRtti::copiarAtributos(objeto, igual);
        }
    } catch (const std::exception&) {
        // the view keeps what it shows
    }
}

TObject* TSessao::getObjeto(const TClasse* classe, const std::vector<std::pair<QString, QVariant>>& chaves)
{
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    if (analisador->listarAtributosChavePrimaria().size() != chaves.size()) {
        throw EExcecao(QStringLiteral("Informações insuficientes para obter o objeto."));
    }
    std::unique_ptr<TObject> rascunho(classe->novaInstancia());
    for (const auto& [nome, valor] : chaves) {
        const TAtributo* atributo = analisador->getAtributo(nome, true);
        if (!atributo) {
            throw EExcecao(QStringLiteral("Chave \"%1\" não definida no objeto.").arg(nome));
        }
        atributo->setValorVariant(rascunho.get(), valor);
    }
    return buscarIgual(getLista(classe), rascunho.get());
}

TObject* TSessao::getObjeto(const TClasse* classe, const QVariant& valorChave)
{
    const auto& chaves = TAnalisador::getInstancia(classe)->listarAtributosChavePrimaria();
    if (chaves.size() > 1) {
        throw EExcecao(QStringLiteral("Informações insuficientes para obter o objeto em Sessão"));
    }
    return getObjeto(classe, std::vector<std::pair<QString, QVariant>>{{chaves.front()->getNome(), valorChave}});
}

QVariant TSessao::getPropriedade(const QString& nome) const
{
    const auto it = fMapaPropriedade.find(nome);
    if (it == fMapaPropriedade.end()) {
        throw EExcecao(QStringLiteral("Propriedade não definida \"%1\".").arg(nome));
    }
    return it->second;
}

void TSessao::setPropriedade(const QString& nome, const QVariant& valor)
{
    fObjetosPropriedade.erase(nome);
    fMapaPropriedade[nome] = valor;
}

void TSessao::setPropriedadeObjeto(const QString& nome, TObject* objeto)
{
    fMapaPropriedade[nome] = QVariant::fromValue(static_cast<void*>(objeto));
    fObjetosPropriedade[nome].reset(objeto);
}

TObject* TSessao::getPropriedadeObjeto(const QString& nome) const
{
    getPropriedade(nome);
    const auto it = fObjetosPropriedade.find(nome);
    return it == fObjetosPropriedade.end() ? nullptr : it->second.get();
}

bool TSessao::temPropriedade(const QString& nome) const
{
    return fMapaPropriedade.count(nome) > 0;
}

TArquivoIni* TSessao::getArquivoIni()
{
    if (!fArquivoIni) {
        const QString pasta = PastaPrograma::arquivo(QStringLiteral("Sessao"));
        QDir().mkpath(pasta);
        QString titulo = Dialogos::tituloAplicacao();
        if (titulo.isEmpty()) {
            titulo = PastaPrograma::nomeExecutavel();
        }
        fArquivoIni = std::make_unique<TArquivoIni>(pasta + QLatin1Char('/') + titulo + QStringLiteral(".ini"));
    }
    return fArquivoIni.get();
}

namespace {

const QString VALIDACAO = QStringLiteral("Validacao");
const QString CAMPO_IMPORTANTE = QStringLiteral("Campo Importante");
const QString CAMPO_OBRIGATORIO = QStringLiteral("Campo Obrigatorio");

void gravar(TArquivoIni* ini, const QString& chave, int cor)
{
    ini->escreverInteiro(VALIDACAO, chave, cor);
    ini->salvar();
}

}  // namespace

int TSessao::getCorCampoImportante()
{
    return static_cast<int>(getArquivoIni()->lerInteiro(VALIDACAO, CAMPO_IMPORTANTE, COR_CAMPO_IMPORTANTE_PADRAO));
}

void TSessao::setCorCampoImportante(int cor)
{
    gravar(getArquivoIni(), CAMPO_IMPORTANTE, cor);
}

int TSessao::getCorCampoObrigatorio()
{
    return static_cast<int>(getArquivoIni()->lerInteiro(VALIDACAO, CAMPO_OBRIGATORIO, COR_CAMPO_OBRIGATORIO_PADRAO));
}

void TSessao::setCorCampoObrigatorio(int cor)
{
    gravar(getArquivoIni(), CAMPO_OBRIGATORIO, cor);
}
