#include "UComponentes.h"

#include <algorithm>

#include <QStringList>

#include "UAnalisadorObjeto.h"
#include "UConversoes.h"
#include "UExcecoes.h"
#include "ULayoutCampos.h"
#include "UTipos.h"
#include "mcCheckBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcEdit.h"
#include "mcLookupComboBox.h"
#include "mcMemo.h"

namespace {

// Texts longer than this get a memo.
constexpr int TAMANHO_MAXIMO_EDIT = 100;
// An enumeration whose titles are all empty.
constexpr int TAMANHO_ENUMERACAO_SEM_TITULO = 500;

// Types a dataset field holds without a size.
const QStringList& tiposSemTamanhoCds()
{
    static const QStringList tipos{Tipos::NOME_TIPO_SHORTINT, Tipos::NOME_TIPO_SMALLINT, Tipos::NOME_TIPO_INTEGER,
                                   Tipos::NOME_TIPO_BYTE,     Tipos::NOME_TIPO_DOUBLE,   Tipos::NOME_TIPO_CURRENCY,
                                   Tipos::NOME_TIPO_EXTENDED, Tipos::NOME_TIPO_REAL,     Tipos::NOME_TIPO_DATE,
                                   Tipos::NOME_TIPO_DATE_TIME, Tipos::NOME_TIPO_TIME,    Tipos::NOME_TIPO_BOOLEAN};
    return tipos;
}

bool isReferencia(const TAtributo* atributo)
{
    return !atributo->isTipoPrimitivo() && !atributo->isEnum();
}

}  // namespace

namespace Componentes {

const QMetaObject& getClasse(const TAtributo* atributo)
{
    if (!atributo) {
        throw EObjetoNulo(QStringLiteral("Atributo não informado."));
    }
    const QString tipo = atributo->getTipo();
    if (!atributo->isTipoPrimitivo() || atributo->isEnum()) {
        return TmcLookupComboBox::staticMetaObject;
    }
    if (atributo->temAnotacao<Booleano>()) {
        return TmcCheckBox::staticMetaObject;
    }
    if (Tipos::isTexto(tipo)) {
        return atributo->getTamanho() <= TAMANHO_MAXIMO_EDIT ? TmcEdit::staticMetaObject : TmcMemo::staticMetaObject;
    }
    if (Tipos::isNumerico(tipo)) {
        return TmcCurrencyEdit::staticMetaObject;
    }
    if (Tipos::isDataHora(tipo)) {
        return TmcDateEdit::staticMetaObject;
    }
    if (Tipos::isBoolean(tipo)) {
        return TmcCheckBox::staticMetaObject;
    }
    throw EClasseNula(QStringLiteral("Não foi possível determinar a classe do componente, o tipo \"") + tipo +
                      QStringLiteral("\" não foi previsto."));
}

int getLength(const TAtributo* atributo, bool tamanhoParaCds, bool tamanhoVisual)
{
    if (!atributo) {
        throw EObjetoNulo(QStringLiteral("Atributo não informado."));
    }
    int tamanho = 0;
    if (atributo->isEnum()) {
        for (const TAtributo::TEnum& e : atributo->getEnums()) {
            tamanho = std::max(tamanho, int(e.second.size()));
        }
        if (tamanho == 0) {
            tamanho = TAMANHO_ENUMERACAO_SEM_TITULO;
        }
    } else if (atributo->isTipoPrimitivo()) {
        tamanho = atributo->getTamanho();
        if (tamanhoParaCds && tiposSemTamanhoCds().contains(Tipos::getNomeTipo(atributo->getTipo()))) {
            tamanho = 0;
        }
    } else {
        for (const TAtributo* exibicao : atributo->listarAtributosExibicao()) {
            tamanho += getLength(exibicao, false, false);
        }
    }
    if (tamanhoVisual) {
        tamanho = std::max(tamanho, int(atributo->getTitulo().size()));
    }
    return tamanho;
}

int getWidth(const TAtributo* atributo)
{
    const int comprimento = getLength(atributo, false, true);
    int largura = std::max(Conversoes::decimalToInt(comprimento * MULTIPLICADOR_TAMANHO_CAMPO), 40);
    if (isReferencia(atributo)) {
        largura += ESPACAMENTO_BOTAO_PESQUISA + TAMANHO_BOTAO_PESQUISA;
    }
    return largura;
}

}  // namespace Componentes
