#include "UControladorRelatorio.h"

#include "UConexao.h"
#include "URegistroVisualizacoes.h"

namespace {

template <class T>
typename TControladorRelatorio<T>::TFabricaVisualizacao& fabricaVisualizacao()
{
    static typename TControladorRelatorio<T>::TFabricaVisualizacao fabrica;
    return fabrica;
}

}  // namespace

template <class T>
TControladorRelatorio<T>::TControladorRelatorio(const TClasse* classe)
{
    Base::setTipoParametrizadoObjeto(classe ? classe : &T::classeEstatica());
}

template <class T>
void TControladorRelatorio<T>::setFabricaVisualizacao(TFabricaVisualizacao fabrica)
{
    fabricaVisualizacao<T>() = std::move(fabrica);
}

template <class T>
IVisualizacaoRelatorio<T>* TControladorRelatorio<T>::newVisualizacao()
{
    // the report window of the run-time class, never of the type the code was written for
    const auto& fabrica = fabricaVisualizacao<T>();
    if (fabrica) {
        return fabrica(Base::tipoParametrizadoObjeto);
    }
    return RegistroVisualizacoes::criar<IVisualizacaoRelatorio<T>>(QStringLiteral("VisualizacaoRelatorio"), Base::tipoParametrizadoObjeto);
}

template <class T>
void TControladorRelatorio<T>::listar()
{
    // the prototype is of the run-time entity class
    std::unique_ptr<TObject> prototipo(Objetos::criar(Base::tipoParametrizadoObjeto));
    listar(prototipo.get());
}

template <class T>
void TControladorRelatorio<T>::listar(const TObject* prototipo)
{
    TConexao conexao;
    Base::setObjeto(nullptr);
    referencias.clear();
    Base::criarObjeto();
    TListaObjetos<TObject> lista = conexao.listar(prototipo, TCondicaoRef(), 0);
    for (auto& item : lista.itens) {
        Base::objeto->adicionar(static_cast<T*>(item.release()));
    }
    // the rows borrow the referenced objects made for them: they live as long as the list
    referencias = std::move(lista.referencias);
}

template class TControladorRelatorio<TObject>;
