/*
 * Builds registration forms from class metadata and moves values between the generated controls
 * and the object being edited. criarCampos walks a class's attributes, criarCampo and
 * criarCamposCondicional make the controls, and posicionarComponente places a control after the
 * last one recorded for its container in a TMapaPosicao. A field carries a TDados with its class
 * and attribute, which atualizarObjeto later reads to send the value through the controller. Pages
 * are sized by hand while the form is being built, because fields take their widths from
 * containers that have not been shown yet.
 */
#include "UCadastros.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "UAnalisadorObjeto.h"
#include "UColecoes.h"
#include "UComponentes.h"
#include "UControladorCadastro.h"
#include "UControladorGrid.h"
#include "UConversoes.h"
#include "UExcecoes.h"
#include "UGrids.h"
#include "UHelpersFormulario.h"
#include "UImageList.h"
#include "UHelpersRegistro.h"
#include "ULayoutCampos.h"
#include "ULookups.h"
#include "UScrollBox.h"
#include "USessao.h"
#include "UTipos.h"
#include "UUtilDesktop.h"
#include "UVisualizacao.h"
#include "mcBtn.h"
#include "mcCheckBox.h"
#include "mcCheckListBox.h"
#include "mcCurrencyEdit.h"
#include "mcDateEdit.h"
#include "mcEdit.h"
#include "mcLookupComboBox.h"
#include "mcMemo.h"
#include "mcNumEdit.h"
#include "mcPropriedades.h"
#include "mcRadioGroup.h"

using namespace LayoutCampos;

namespace {

// Heights of the generated controls (the platform's defaults).
constexpr int ALTURA_CAMPO = 21;
constexpr int ALTURA_MEMO = 89;
constexpr int ALTURA_BOTAO_DETALHE = 21;
constexpr int ALTURA_BOTAO_LISTA = 25;
// The three detail buttons and their two gaps take this much besides the margins.
constexpr int ALTURA_BOTOES_DETALHE = 63;
constexpr int LARGURA_BOTAO_DETALHE = 60;
constexpr int LARGURA_BOTAO_LISTA = 100;
constexpr int LARGURA_ESCOLHA_CONDICIONAL = 200;
// Room below the lowest field of a conditional page, and below the form's last control.
constexpr int MARGEM_GRUPO_CONDICIONAL = 35;
constexpr int MARGEM_FORMULARIO = 15;
// The details' page control: its least height, and the row of the form's own buttons below it.
constexpr int ALTURA_MINIMA_DETALHES = 150;
constexpr int ALTURA_BOTOES_FORMULARIO = 50;
// The "Visualizar Lista" button stays this far above the bottom of its page.
constexpr int DISTANCIA_BOTAO_LISTA = 28;
constexpr int ICONE_INCLUIR = ImageList::icIncluir;
constexpr int ICONE_ALTERAR = ImageList::icAlterar;
constexpr int ICONE_EXCLUIR = ImageList::icExcluir;
constexpr int ICONE_LISTA = ImageList::icLista;

// The Delphi tab order of a generated control, kept beside Qt's focus chain (which follows creation).
const char* const PROPRIEDADE_TAB_ORDER = "TabOrder";

QString nomeEntidade(const TAnalisador* analisador)
{
    return analisador->getNome();
}

QString nomeEntidade(const TClasse* classe)
{
    return TAnalisador::getInstancia(classe)->getNome();
}

TScrollBox* comoScrollBox(QWidget* controle)
{
    return qobject_cast<TScrollBox*>(controle);
}

// The width fields may use: a scroll box answers with its own client width, another container with
// the area inside its margins.
int larguraCliente(QWidget* controle)
{
    if (TScrollBox* s = comoScrollBox(controle)) {
        return s->larguraCliente();
    }
    return controle->contentsRect().width();
}

// The exact class is compared, so a control derived from QGroupBox is not taken for a conditional
// group. The groups made by criarCamposCondicional are plain QGroupBox objects, and the
// static_cast in reajustarGrupo rests on that.
bool isGrupoCondicional(const QWidget* componente)
{
    return componente->metaObject() == &QGroupBox::staticMetaObject;
}

// A new control of the class an attribute gets.
QWidget* novoComponente(const QMetaObject& classe, QWidget* pai)
{
    // Classes are matched by the address of their meta-object, so a subclass does not match the
    // branch of its base. A class that Componentes::getClasse answers with needs a branch here, or
    // criarCampo raises EClasseNula for the attribute.
    if (&classe == &TmcLookupComboBox::staticMetaObject) {
        return new TmcLookupComboBox(pai);
    }
    if (&classe == &TmcCheckBox::staticMetaObject) {
        return new TmcCheckBox(pai);
    }
    if (&classe == &TmcEdit::staticMetaObject) {
        return new TmcEdit(pai);
    }
    if (&classe == &TmcMemo::staticMetaObject) {
        return new TmcMemo(pai);
    }
    if (&classe == &TmcCurrencyEdit::staticMetaObject) {
        return new TmcCurrencyEdit(pai);
    }
    if (&classe == &TmcDateEdit::staticMetaObject) {
        return new TmcDateEdit(pai);
    }
    throw EClasseNula(QStringLiteral("Classe de componente não prevista: ") + QString::fromLatin1(classe.className()));
}

void definirDados(QObject* componente, const TDados& dados)
{
    *TComponentHelper::getDados(componente) = dados;
}

// The child widgets of a container that the layout counts (caption labels are drawn, not windowed).
QList<QWidget*> controlesJanela(QWidget* controle)
{
    QList<QWidget*> r;
    for (QWidget* filho : Cadastros::getAreaControles(controle)->findChildren<QWidget*>(QString(),
                                                                                     Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QLabel*>(filho)) {
            r << filho;
        }
    }
    return r;
}

// Where the pages of a page control lie, as the page control itself lays them out once shown.
QRect areaPaginas(const QTabWidget* paginas)
{
    QStyleOptionTabWidgetFrame opcao;
    opcao.initFrom(paginas);
    opcao.lineWidth = paginas->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, paginas);
    opcao.shape = QTabBar::RoundedNorth;
    // A hidden tab bar, as in the conditional groups, leaves the bar's size empty and the pages
    // get its room. isVisibleTo is asked because isVisible would be false for every bar while the
    // form itself is not shown.
    if (paginas->tabBar()->isVisibleTo(paginas)) {
        opcao.tabBarSize = paginas->tabBar()->sizeHint();
        opcao.tabBarRect = QRect(QPoint(0, 0), opcao.tabBarSize);
    }
    opcao.rect = paginas->rect();
    return paginas->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &opcao, paginas);
}

// A page's content fills it: a scroll box, or a list with its button panel on the right.
void ajustarPagina(QWidget* pagina)
{
    const QRect area = pagina->rect();
    QFrame* painel = nullptr;
    QTableView* grade = nullptr;
    for (QWidget* filho : pagina->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (TScrollBox* s = comoScrollBox(filho)) {
            s->setGeometry(area);
            s->ajustarConteudo();
        } else if (auto* t = qobject_cast<QTableView*>(filho)) {
            grade = t;
        } else if (filho->metaObject() == &QFrame::staticMetaObject) {
            // The exact class is asked for because other widgets, tables and scroll areas
            // included, derive from QFrame too; the button panel is a plain QFrame.
            painel = static_cast<QFrame*>(filho);
        }
    }
    const int larguraPainel = painel ? painel->width() : 0;
    if (painel) {
        // QRect::right() is left + width - 1, hence the + 1. On a page 400 wide with a panel of
        // 80, the panel starts at 399 + 1 - 80 = 320 and the table gets the 320 before it.
        painel->setGeometry(area.right() + 1 - larguraPainel, area.top(), larguraPainel, area.height());
    }
    if (grade) {
        grade->setGeometry(area.left(), area.top(), area.width() - larguraPainel, area.height());
    }
}

// Lays the pages out now, so that the fields put into them see their size at once.
void ajustarPaginas(QTabWidget* paginas)
{
    const QRect area = areaPaginas(paginas);
    for (int i = 0; i < paginas->count(); ++i) {
        QWidget* pagina = paginas->widget(i);
        // The pages lie in the tab widget's inner stack, which sets their origin, so just the size
        // of the area is used.
        pagina->setGeometry(QRect(QPoint(0, 0), area.size()));
        ajustarPagina(pagina);
    }
}

// A conditional group: the choice on the left, the pages in the rest.
void ajustarGrupo(QGroupBox* grupo, QWidget* escolha, QTabWidget* paginas)
{
    // With 600 inside the margins, the choice takes 200 and the pages the remaining 400.
    const QRect area = grupo->contentsRect();
    escolha->setGeometry(area.left(), area.top(), LARGURA_ESCOLHA_CONDICIONAL, area.height());
    paginas->setGeometry(area.left() + LARGURA_ESCOLHA_CONDICIONAL, area.top(),
                         area.width() - LARGURA_ESCOLHA_CONDICIONAL, area.height());
    ajustarPaginas(paginas);
}

// The same for a group whose width the flow changed after it was built.
void reajustarGrupo(QWidget* grupo)
{
    auto* paginas = grupo->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QWidget* escolha = grupo->findChild<TmcRadioGroup*>(QString(), Qt::FindDirectChildrenOnly);
    // A group holds one choice control: a radio group when a single class is chosen, a check list
    // when several may be.
    if (!escolha) {
        escolha = grupo->findChild<TmcCheckListBox*>(QString(), Qt::FindDirectChildrenOnly);
    }
    if (paginas && escolha) {
        ajustarGrupo(static_cast<QGroupBox*>(grupo), escolha, paginas);
    }
}

// A page whose only content fills it, also once Qt lays the page out.
QWidget* novaPagina(QTabWidget* paginas, const QString& titulo)
{
    auto* pagina = new QWidget();
    // addTab gives the page its parent, so the tab widget owns it from here on.
    paginas->addTab(pagina, titulo);
    return pagina;
}

TScrollBox* novoScrollBoxPagina(QWidget* pagina)
{
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout puts no minimum or maximum size on the page, so the sizes that ajustarPaginas
    // sets by hand stand while the form is being built.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* scroll = new TScrollBox(pagina);
    layout->addWidget(scroll);
    return scroll;
}

// The details' page control keeps its distance to the form's right and bottom edges.
class TAncoraLados : public QObject {
public:
    // The distances are measured once, here, so the form and the control must already have the
    // sizes they start with. The object is a child of the control and goes with it, which also
    // ends the event filter.
    TAncoraLados(QWidget* formulario, QWidget* controle)
        : QObject(controle), fFormulario(formulario), fControle(controle),
          fDireita(formulario->width() - controle->geometry().right()),
          fAbaixo(formulario->height() - controle->geometry().bottom())
    {
        formulario->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto == fFormulario && evento->type() == QEvent::Resize) {
            const QRect g = fControle->geometry();
            // right() and bottom() are inclusive, which the + 1 makes up for. A control from 0 to
            // 499 in a form 500 wide has fDireita 1; at a form width of 600 it gets 600 - 1 - 0 +
            // 1 = 600. Left and top stay as they are.
            fControle->setGeometry(g.left(), g.top(), fFormulario->width() - fDireita - g.left() + 1,
                                   fFormulario->height() - fAbaixo - g.top() + 1);
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    QWidget* fFormulario;
    QWidget* fControle;
    int fDireita;
    int fAbaixo;
};

// Whether a list-mode detail can have its objects changed: some attribute is not a reference, or
// a reference that is neither transient, nor a key, nor of exactly the master's class.
bool podeAlterar(const TClasse* classeDetalhe, const TClasse* classeMestrePrincipal)
{
    for (const TAtributo* a : TAnalisador::getInstancia(classeDetalhe)->listarAtributos()) {
        if (!a->isTipoObjeto()) {
            return true;
        }
        if (!a->isTransiente() && !a->isChavePrimaria() && a->getTipoObjeto() != classeMestrePrincipal) {
            return true;
        }
    }
    // All the attributes are transient, keys or references to the master, so there is nothing to
    // change and criarCampos leaves out the "Alterar" button.
    return false;
}

bool contem(const std::vector<const TAtributo*>& lista, const TAtributo* atributo)
{
    return std::find(lista.begin(), lista.end(), atributo) != lista.end();
}

bool isCondicional(const TAtributo* atributo)
{
    return atributo->temAnotacao<TipoCondicional>() || atributo->temAnotacao<TipoCondicionalMultiplo>();
}

// --- values ---

// The value a control shows: a text of blanks alone shows an empty field, and is stored as one.
QVariant valorMostrado(QObject* componente)
{
    const QVariant valor = Mc::edicao(componente)->editValue();
    if (valor.typeId() == QMetaType::QString && valor.toString().trimmed().isEmpty()) {
        return QVariant();
    }
    return valor;
}

// A null value of a reference attribute, typed as the attribute.
TValorImplicito referenciaNula(const TAtributo* atributo)
{
    return TValorImplicito(TValor(atributo->getTipoRtti(), static_cast<TObject*>(nullptr)));
}

// The control's value as the attribute's type, an enumeration's through its type
// name as every other; an empty control gives an enumeration its first value.
TValorImplicito valorPrimitivo(const TAtributo* atributo, const QVariant& valor)
{
    if (atributo->isEnum() && !atributo->isTipoPrimitivo() && Variantes::isNuloOuVazio(valor)) {
        return TValorImplicito(TValor::padrao(atributo->getTipoRtti()));
    }
    return TValorImplicito(Conversoes::toTValue(TValorImplicito(valor), atributo->getTipo()));
}

// The reference a control chose: the combo item's object, or the lookup row's object from the
// main context's cached list (nothing when the class has none cached).
bool valorReferencia(const TAtributo* atributo, QObject* componente, TValorImplicito& valor)
{
    if (auto* lookup = qobject_cast<TmcLookupComboBox*>(componente)) {
        if (lookup->isNulo()) {
            // An emptied lookup is a choice too: it clears the reference. That differs from
            // answering false, after which gravarValor leaves the attribute untouched.
            valor = referenciaNula(atributo);
            return true;
        }
        const TClasse* referenciada = atributo->getTipoObjeto();
        TSessao* sessao = TSessao::getInstanciaPrincipal();
        // The row must be current in the lookup's data set before its keys are read below, so
        // posicionarDataSet is tested last, after the checks that need no movement.
        if (!referenciada || !sessao->temLista(referenciada) || !Lookups::posicionarDataSet(lookup)) {
            return false;
        }
        std::vector<std::pair<QString, QVariant>> chaves;
        for (const TAtributo* chave : TAnalisador::getInstancia(referenciada)->listarAtributosChavePrimaria()) {
            chaves.emplace_back(chave->getNome(), Lookups::getValorDataSet(lookup, chave->getNome()));
        }
        TObject* escolhido = sessao->getObjeto(referenciada, chaves);
        // Keys that lead to no object in the session store a null reference.
        valor = escolhido ? TValorImplicito(escolhido) : referenciaNula(atributo);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(componente)) {
        TObject* escolhido = Componentes::getObjetoItem(combo, combo->currentIndex());
        valor = escolhido ? TValorImplicito(escolhido) : referenciaNula(atributo);
        return true;
    }
    return false;
}

// Primitive and enumeration values are converted to the attribute's type; anything else is treated
// as a chosen object. Both ways end in the controller's alterarValor, so the controller can refuse
// the change.
void gravarValor(TControladorCadastro<TObject>* controlador, const TAtributo* atributo, QObject* componente)
{
    const QVariant valor = valorMostrado(componente);
    if (atributo->isTipoPrimitivo() || atributo->isEnum()) {
        controlador->alterarValor(atributo, valorPrimitivo(atributo, valor));
        return;
    }
    TValorImplicito referencia;
    if (valorReferencia(atributo, componente, referencia)) {
        controlador->alterarValor(atributo, referencia);
    }
}

void gravarValorCondicional(TControladorCadastro<TObject>* controlador, const TDados& dados, QObject* componente)
{
    // an empty field of a class the object does not hold makes no object of that class: a
    // whole-form transfer would otherwise replace the chosen class, or fill the list with every class
    if ((Mc::edicao(componente)->isNulo() || valorMostrado(componente).isNull()) &&
        !Componentes::getObjetoCondicional(controlador->getObjeto(), dados.atributo, dados.classeCondicional)) {
        return;
    }
    // Finds or creates the object that will receive the value. Null means that editing is blocked
    // or that the controller refused the new object, and the field's value is then not stored.
    TObject* condicional = Cadastros::obterObjetoCondicional(controlador, dados.atributo, dados.classeCondicional);
    if (!condicional) {
        return;
    }
    // an auxiliary controller carries the change, so that the conditional class's hooks run
    std::unique_ptr<TControladorCadastro<TObject>> auxiliar =
        TControladorCadastro<TObject>::newInstancia(dados.classeCondicional, controlador->getSessao());
    auxiliar->setObjeto(condicional);
    auxiliar->setBloquearEdicao(controlador->isBloquearEdicao());
    const TAnalisador* principal = controlador->getAnalisador();
    for (const TAtributo* chave : TAnalisador::getInstancia(dados.classeCondicional)->listarAtributosChavePrimaria()) {
        const TAtributo* chavePrincipal = principal->getAtributo(chave->getNome());
        // An empty key of the conditional object is filled from the main object's attribute of the
        // same name, so that both carry the same key. A key already set, or one without a namesake
        // in the main class, is left alone.
        if (chave->isNulo(condicional) && chavePrincipal) {
            auxiliar->alterarValor(chave, TValorImplicito(chavePrincipal->getValor(controlador->getObjeto())));
        }
    }
    // The conditional object belongs to the main object, not to the auxiliary controller. Whether
    // this write succeeds or throws, the controller lets go of the object before it is destroyed
    // itself.
    try {
        gravarValor(auxiliar.get(), dados.AtributoCondicional, componente);
    } catch (...) {
        auxiliar->setObjeto(nullptr);
        throw;
    }
    auxiliar->setObjeto(nullptr);
}

// What counts as filled depends on the type: text that is not blank, a date whose value is not 0,
// a number other than 0, a boolean other than false. A numeric field left at 0 therefore does not
// make preencheuCampos answer true. Text is tested first, so that a null text and a blank one are
// treated alike.
bool isPreenchido(const TAtributo* atributo, const QVariant& valor)
{
    const QString tipo = atributo->getTipo();
    if (Tipos::isTexto(tipo)) {
        return !Conversoes::varToStr(valor).trimmed().isEmpty();
    }
    if (Variantes::isNuloOuVazio(valor)) {
        return false;
    }
    if (Tipos::isDataHora(tipo) || Variantes::isData(valor)) {
        return Variantes::getData(valor) != 0;
    }
    if (Tipos::isNumerico(tipo) || Tipos::isBoolean(tipo)) {
        bool numero = false;
        const double d = valor.toDouble(&numero);
        // A value that cannot be read as a number counts as filled.
        return !numero || d != 0;
    }
    // For the remaining types, a value that is not null and has no text form counts as filled.
    return !valor.toString().isEmpty() || !valor.canConvert<QString>();
}

}  // namespace

namespace Cadastros {

// A scroll box's controls live in its content widget, so parents for new controls and searches
// among the children are taken from here. The position map is still keyed by the outer container,
// because that is what tells posicionarComponente it is dealing with a scroll box.
QWidget* getAreaControles(QWidget* controle)
{
    if (TScrollBox* s = comoScrollBox(controle)) {
        return s->conteudo();
    }
    return controle;
}

QWidget* getProprietario(QWidget* controle)
{
    // The climb starts at the control itself and stops at a TVisualizacaoFormulario even when that
    // is embedded in another window. A null control gives null.
    for (QWidget* w = controle; w; w = w->parentWidget()) {
        if (w->isWindow() || qobject_cast<TVisualizacaoFormulario*>(w)) {
            return w;
        }
    }
    return nullptr;
}

// Gives the y at which something can be put below the controls already there, or 0 when there are
// none, which criarBotaoDetalhe reads as an empty panel. btnGravar and btnCancelar do not count,
// since they belong to the form and not to its fields.
int getTop(QWidget* controle)
{
    if (!controle) {
        return 0;
    }
    const auto qualifica = [](const QWidget* w) {
        return w->objectName() != QLatin1String("btnGravar") && w->objectName() != QLatin1String("btnCancelar");
    };
    const QList<QWidget*> filhos = controlesJanela(controle);
    int maior = 0;
    bool algum = false;
    for (QWidget* filho : filhos) {
        if (qualifica(filho)) {
            // The first control's y is taken as it is, so a container whose controls all have a
            // negative y is not rounded up to 0.
            maior = algum ? std::max(maior, filho->y()) : filho->y();
            algum = true;
        }
    }
    if (!algum) {
        return 0;
    }
    // The last child is normally the one created last. Its height is added to the largest top,
    // whichever control that top came from: with tops 10, 50 and 30 and a last child 21 high, the
    // result is 50 + 21 + ESPACAMENTO_VERTICAL.
    if (qualifica(filhos.last())) {
        maior += filhos.last()->height() + ESPACAMENTO_VERTICAL;
    }
    return maior;
}

// Turns the widgets into plain rectangles, lets posicionar decide, and applies its answer to the
// new control and, where it says so, to the previous control and to the field served by a previous
// search button. The new control is then recorded as the container's last, so the order of calls
// is the order on the form and in the tab sequence.
void posicionarComponente(QWidget* controle, TMapaPosicao& mapaPosicao, const TAtributo* atributo,
                          QWidget* componente)
{
    const int cliente = larguraCliente(controle);
    const int disponivel = larguraDisponivel(cliente, comoScrollBox(controle) != nullptr);
    const bool botao = qobject_cast<TmcBtn*>(componente) != nullptr;
    int desejada = 0;
    int altura = componente->height();
    if (isGrupoCondicional(componente)) {
        desejada = cliente - 2 * ESPACAMENTO_HORIZONTAL;
        altura = ALTURA_GRUPO_CONDICIONAL;
    } else if (botao) {
        desejada = TAMANHO_BOTAO_PESQUISA;
    } else {
        // atributo is read just on this branch. criarCampo passes a null one for a search button,
        // which has taken the branch above with its fixed width.
        desejada = Componentes::getWidth(atributo);
        if (qobject_cast<QComboBox*>(componente)) {
            desejada += TAMANHO_BOTAO_DROPDOWN;
        }
    }

    QWidget* anterior = nullptr;
    // Each container has its own last control, so the fields of one page do not continue from
    // those of another. With none recorded yet, posicionar is given no previous control.
    if (const auto it = mapaPosicao.find(controle); it != mapaPosicao.end()) {
        anterior = it->second;
    }
    TControleLayout layoutAnterior;
    QWidget* servido = nullptr;
    TRetangulo geometriaServido;
    if (anterior) {
        const QRect g = anterior->geometry();
        layoutAnterior.geometria = TRetangulo{g.x(), g.y(), g.width(), g.height()};
        layoutAnterior.tabOrder = anterior->property(PROPRIEDADE_TAB_ORDER).toInt();
        layoutAnterior.botaoPesquisa = qobject_cast<TmcBtn*>(anterior) != nullptr;
        // After a search button, posicionar also gets the field that the button serves and may
        // give it a new geometry. The field is found by the name criarCampo put in the button's
        // TDados, so a field must have its object name before the next control is placed.
        if (layoutAnterior.botaoPesquisa) {
            if (const std::shared_ptr<TDados> dados = THelpers::lerDados(anterior)) {
                servido = getAreaControles(controle)->findChild<QWidget*>(dados->nomeComponenteLista,
                                                                           Qt::FindDirectChildrenOnly);
            }
            if (servido) {
                const QRect s = servido->geometry();
                geometriaServido = TRetangulo{s.x(), s.y(), s.width(), s.height()};
            }
        }
    }
    const TPosicionamento p =
        posicionar(disponivel, anterior ? &layoutAnterior : nullptr, servido ? &geometriaServido : nullptr,
                   botao ? TTipoControleLayout::tcBotaoPesquisa : TTipoControleLayout::tcCampo, desejada, altura);
    if (p.servido && servido) {
        servido->setGeometry(p.servido->left, p.servido->top, p.servido->width, p.servido->height);
    }
    if (p.anterior && anterior) {
        anterior->setGeometry(p.anterior->left, p.anterior->top, p.anterior->width, p.anterior->height);
        // The controls inside a group were sized for its old width and have to be laid out again.
        if (isGrupoCondicional(anterior)) {
            reajustarGrupo(anterior);
        }
    }
    componente->setGeometry(p.geometria.left, p.geometria.top, p.geometria.width, p.geometria.height);
    componente->setProperty(PROPRIEDADE_TAB_ORDER, p.tabOrder);
    // A control that is no tab stop still takes the focus by a click, but Tab passes it by.
    if (!p.tabStop) {
        componente->setFocusPolicy(Qt::ClickFocus);
    }
    mapaPosicao[controle] = componente;
    if (TScrollBox* s = comoScrollBox(controle)) {
        s->ajustarConteudo();
    }
}

// Makes the attribute's control and, for a reference, the search button next to it. The last two
// parameters are given for a field of a conditional class: they name the main class and the
// attribute that holds the conditional object. Unless both are given, the field is treated as one
// of the object itself.
QWidget* criarCampo(QWidget* controle, TMapaPosicao& mapaPosicao, const TAnalisador* analisador,
                    const TAtributo* atributo, const TAnalisador* analisadorPrincipal,
                    const TAtributo* atributoPrincipal)
{
    QWidget* area = getAreaControles(controle);
    const QMetaObject& classe = Componentes::getClasse(atributo);
    QWidget* componente = novoComponente(classe, area);
    const QString nome = nomeEntidade(analisador) + atributo->getNome();
    componente->setObjectName(nome);
    componente->resize(componente->width(), &classe == &TmcMemo::staticMetaObject ? ALTURA_MEMO : ALTURA_CAMPO);
    posicionarComponente(controle, mapaPosicao, atributo, componente);

    TDados dados;
    if (!atributo->isTipoPrimitivo() && !atributo->isEnum()) {
        // The button and its gap are taken from the width the field was just given. This has to
        // happen before the button is placed, because posicionarComponente works from the field's
        // geometry at that moment.
        componente->resize(componente->width() - ESPACAMENTO_BOTAO_PESQUISA - TAMANHO_BOTAO_PESQUISA,
                           componente->height());
        auto* botao = new TmcBtn(QStringLiteral("..."), area);
        botao->setObjectName(nome + QStringLiteral("Pesquisa"));
        dados.nomeBotaoPesquisa = botao->objectName();
        TDados dadosBotao;
        dadosBotao.classe = analisador->getClasse();
        dadosBotao.atributo = atributo;
        dadosBotao.nomeComponenteLista = nome;
        definirDados(botao, dadosBotao);
        posicionarComponente(controle, mapaPosicao, nullptr, botao);
    }

    const auto* tamanho = atributo->getAnotacao<Tamanho>();
    if (auto* numero = qobject_cast<TmcNumEdit*>(componente)) {
        numero->setDecimals(tamanho ? tamanho->getEscala() : 0);
    }
    // Properties are written by name and only where the control has them, so one sequence serves
    // all the control classes. A control with a caption label gets the title there; one without
    // gets it in its own Caption.
    if (Propriedades::existe(componente, QStringLiteral("AutoLabel.Caption"))) {
        Propriedades::escrever(componente, QStringLiteral("AutoLabel.Caption"), atributo->getTitulo());
    } else if (Propriedades::existe(componente, QStringLiteral("Caption"))) {
        Propriedades::escrever(componente, QStringLiteral("Caption"), atributo->getTitulo());
    }
    if (Propriedades::existe(componente, QStringLiteral("Properties.MaxLength"))) {
        Propriedades::escrever(componente, QStringLiteral("Properties.MaxLength"),
                               Componentes::getLength(atributo, false, false));
    }
    if (Propriedades::existe(componente, QStringLiteral("Text"))) {
        Propriedades::escrever(componente, QStringLiteral("Text"), QString());
    }
    if (Propriedades::existe(componente, QStringLiteral("Properties.DecimalPlaces"))) {
        const int escala = atributo->getEscala();
        // the control's own money format follows its decimal places
        Propriedades::escrever(componente, QStringLiteral("Properties.DecimalPlaces"), escala);
    }

    // For a conditional field, classe and atributo lead from the main object to the conditional
    // one, while classeCondicional and AtributoCondicional name the field inside it. A set
    // classeCondicional is what sends atualizarObjeto to gravarValorCondicional.
    if (analisadorPrincipal && atributoPrincipal) {
        dados.classe = analisadorPrincipal->getClasse();
        dados.atributo = atributoPrincipal;
        dados.classeCondicional = analisador->getClasse();
        dados.AtributoCondicional = atributo;
    } else {
        dados.classe = analisador->getClasse();
        dados.atributo = atributo;
    }
    definirDados(componente, dados);

    if (auto* lookup = qobject_cast<TmcLookupComboBox*>(componente)) {
        Componentes::carregarListaLookup(lookup);
    } else if (auto* check = qobject_cast<TmcCheckBox*>(componente)) {
        check->setCaption(atributo->getTitulo());
        check->setEditValue(QVariant());
        // With a Booleano annotation the check box answers with the attribute's own pair of values
        // instead of true and false.
        if (const auto* booleano = atributo->getAnotacao<Booleano>()) {
            check->setValueChecked(booleano->getValorVerdadeiro());
            check->setValueUnchecked(booleano->getValorFalso());
        } else {
            check->setValueChecked(true);
            check->setValueUnchecked(false);
        }
    }
    return componente;
}

// Builds a group with the choice of class on the left and one page per class beside it, then fills
// each page through criarCampos, which comes back here when a page's class has a conditional
// attribute of its own. Items and pages are added in the order of getClasses, so item i of the
// choice belongs to page i; that order must stay the same in both loops.
void criarCamposCondicional(QWidget* controle, TMapaPosicao& mapaPosicao, const TAnalisador* analisador,
                            const TAtributo* atributo, const TClasse* classePai)
{
    QWidget* area = getAreaControles(controle);
    const bool multiplo = atributo->temAnotacao<TipoCondicionalMultiplo>();
    // Both annotations are read through TipoCondicional, so the rest of the method needs no second
    // case for the list of classes.
    const TipoCondicional* anotacao = multiplo ? atributo->getAnotacao<TipoCondicionalMultiplo>()
                                               : atributo->getAnotacao<TipoCondicional>();
    if (!anotacao) {
        return;
    }
    const std::vector<const TClasse*> classes = anotacao->getClasses();

    auto* grupo = new QGroupBox(area);
    grupo->setObjectName(QStringLiteral("grp") + atributo->getNome());
    grupo->setTitle(QLatin1Char(' ') + atributo->getTitulo() + QLatin1Char(' '));
    // The group is placed before anything is put in it, because its width decides the width of the
    // pages and so the layout of their fields.
    posicionarComponente(controle, mapaPosicao, atributo, grupo);

    QWidget* escolha = nullptr;
    if (multiplo) {
        auto* lista = new TmcCheckListBox(grupo);
        lista->setObjectName(QStringLiteral("ckLst") + atributo->getNome() + QStringLiteral("Condicional"));
        if (TBoundLabel* rotulo = lista->autoLabel()) {
            rotulo->setCaption(QString());
        }
        for (const TClasse* c : classes) {
            lista->adicionar(TAnalisador::getInstancia(c)->getTitulo());
        }
        escolha = lista;
    } else {
        auto* radio = new TmcRadioGroup(grupo);
        radio->setObjectName(QStringLiteral("rdg") + atributo->getNome() + QStringLiteral("Condicional"));
        radio->setCaption(QString());
        for (const TClasse* c : classes) {
            radio->adicionarItem(TAnalisador::getInstancia(c)->getTitulo(), c->getNome());
        }
        radio->setItemIndex(0);
        escolha = radio;
    }

    auto* paginas = new QTabWidget(grupo);
    paginas->setObjectName(QStringLiteral("pgc") + atributo->getNome() + QStringLiteral("Condicional"));
    // the radio group or the check list chooses the page
    paginas->tabBar()->hide();
    auto* layout = new QHBoxLayout(grupo);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    escolha->setFixedWidth(LARGURA_ESCOLHA_CONDICIONAL);
    layout->addWidget(escolha);
    layout->addWidget(paginas, 1);

    std::vector<TScrollBox*> caixas;
    for (const TClasse* c : classes) {
        caixas.push_back(novoScrollBoxPagina(novaPagina(paginas, TAnalisador::getInstancia(c)->getTitulo())));
    }
    // All the pages exist by now and get their size here, before the first field is placed.
    // Without it the fields would be laid out against the default size of a page not yet shown.
    ajustarGrupo(grupo, escolha, paginas);
    for (size_t i = 0; i < classes.size(); ++i) {
        // The true asks for just the attributes that the class itself declares, without inherited
        // ones. The main analyser and attribute go along, so that the fields' TDados lead back to
        // the main object.
        criarCampos(caixas[i], mapaPosicao, classes[i], classePai, true, analisador, atributo);
        const auto ultimo = mapaPosicao.find(caixas[i]);
        if (ultimo != mapaPosicao.end()) {
            const int fundo = ultimo->second->geometry().bottom() + 1;
            // The group grows to hold its tallest page. A last field at top 140 and 21 high gives
            // fundo 161; with 150 inside the group, its height becomes 161 + 35 = 196. The pages
            // are then laid out again, and a later page that fits changes nothing.
            if (fundo > grupo->contentsRect().height()) {
                grupo->resize(grupo->width(), fundo + MARGEM_GRUPO_CONDICIONAL);
                ajustarGrupo(grupo, escolha, paginas);
            }
        }
    }
    paginas->setCurrentIndex(0);
}

TmcBtn* criarBotaoDetalhe(QWidget* controle, QWidget* /*AOwner: the container owns it*/, TTIpoBotaoDetalhe tipoBotao,
                          const TClasse* classe)
{
    const int y = getTop(controle);
    // In an empty panel the first button starts where a column of three buttons and two gaps
    // stands centred, also when "Alterar" will be left out. Later buttons follow the one before:
    // with a button at top 40, getTop answers 61 + ESPACAMENTO_VERTICAL, and the swap of spacings
    // gives 61 + ESPACAMENTO_HORIZONTAL. The panel must have its height before the first call.
    const int topo =
        y == 0 ? (controle->height() - 2 * ESPACAMENTO_HORIZONTAL - ALTURA_BOTOES_DETALHE) / 2
               : y - ESPACAMENTO_VERTICAL + ESPACAMENTO_HORIZONTAL;
    auto* botao = new TmcBtn(getAreaControles(controle));
    botao->setGeometry(ESPACAMENTO_HORIZONTAL, topo, LARGURA_BOTAO_DETALHE, ALTURA_BOTAO_DETALHE);
    TDados dados;
    dados.classe = classe;
    definirDados(botao, dados);
    QString sufixo;
    QString titulo;
    int icone = 0;
    switch (tipoBotao) {
    case TTIpoBotaoDetalhe::tbInclusao:
        sufixo = QStringLiteral("Inclusao");
        titulo = QStringLiteral("Incluir");
        icone = ICONE_INCLUIR;
        break;
    case TTIpoBotaoDetalhe::tbAlteracao:
        sufixo = QStringLiteral("Alteracao");
        titulo = QStringLiteral("Alterar");
        icone = ICONE_ALTERAR;
        break;
    case TTIpoBotaoDetalhe::tbExclusao:
        sufixo = QStringLiteral("Exclusao");
        titulo = QStringLiteral("Excluir");
        icone = ICONE_EXCLUIR;
        break;
    }
    botao->setObjectName(nomeEntidade(classe) + sufixo);
    botao->setText(titulo);
    Visualizacoes::definirIcone16(icone, botao);
    return botao;
}

// Creates the controls of one class in the order in which they appear: groups that choose one
// class, then the plain fields, then groups that allow several classes. With ignorarAncestrais
// just the attributes declared by the class are taken, and the test against atributos applies that
// limit to the conditional lists as well.
void criarCampos(QWidget* controle, TMapaPosicao& mapaPosicao, const TClasse* classe, const TClasse* classePai,
                 bool ignorarAncestrais, const TAnalisador* analisadorPrincipal, const TAtributo* atributoPrincipal)
{
    if (!controle) {
        throw EExcecao(QStringLiteral("Controle não informado para criação dos campos."));
    }
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    const std::vector<const TAtributo*> atributos =
        ignorarAncestrais ? analisador->listarAtributosDeclarados() : analisador->listarAtributos();

    for (const TAtributo* a : analisador->listarAtributosCondicionais()) {
        if (contem(atributos, a)) {
            criarCamposCondicional(controle, mapaPosicao, analisador, a, classePai);
        }
    }
    for (const TAtributo* a : atributos) {
        // Left out are automatic values, attributes marked as hidden, and keys unless
        // ForcarVisualizacaoCadastro asks for them. Conditional attributes are skipped because the
        // loops before and after this one build their groups.
        if (a->isValorAutomatico() || a->temAnotacao<OcultarVisualizacaoCadastro>() ||
            (a->isChavePrimaria() && !a->temAnotacao<ForcarVisualizacaoCadastro>()) || isCondicional(a)) {
            continue;
        }
        // the reference back to the master or to the owning class
        if (a->isTipoObjeto() && classePai && classePai->herdaDe(a->getTipoObjeto())) {
            // The test runs from classePai upwards, so a reference typed as an ancestor of the
            // master is left out too.
            continue;
        }
        criarCampo(controle, mapaPosicao, analisador, a, analisadorPrincipal, atributoPrincipal);
    }
    for (const TAtributo* a : analisador->listarAtributosCondicionaisMultiplos()) {
        if (contem(atributos, a)) {
            criarCamposCondicional(controle, mapaPosicao, analisador, a, classePai);
        }
    }
}

// Builds the whole form in the order its geometry needs: the object's own fields, the page control
// below them with one page per detail, the growth of the form to hold it all, and last the anchor
// that follows later resizing. One position map serves the form and the scroll boxes in it.
void criarCampos(TControladorCadastro<TObject>* controlador)
{
    if (!controlador) {
        throw EObjetoNulo(QStringLiteral("Falha ao obter a Visualização."));
    }
    TMapaPosicao mapa;
    const TAnalisador* analisador = controlador->getAnalisador();
    // The controller knows its view by another type; the cast gives null when that view is not a
    // widget, and no form can be built on it.
    auto* formulario = dynamic_cast<QWidget*>(controlador->getVisualizacao());
    if (!formulario) {
        throw EExcecao(QStringLiteral("Falha ao obter a Visualização."));
    }
    const TClasse* classe = analisador->getClasse();
    // In detail mode the master's class goes along as the parent, so that the reference back to
    // the master gets no field.
    criarCampos(formulario, mapa, classe, controlador->isModoDetalhe() ? controlador->getTipoParametrizadoMestre() : nullptr, false);

    if (controlador->temDetalhes()) {
        auto* paginas = new QTabWidget(formulario);
        paginas->setObjectName(QStringLiteral("pgcDetalhes"));
        int topo = 0;
        int tabOrder = 0;
        if (const auto it = mapa.find(formulario); it != mapa.end()) {
            tabOrder = it->second->property(PROPRIEDADE_TAB_ORDER).toInt() + 1;
            topo = it->second->geometry().bottom() + 1 + ESPACAMENTO_VERTICAL;
        }
        // With a form 500 high and the fields ending at 200, the page control gets 500 - 200 - 50
        // = 250. With the fields ending at 400 it gets the minimum of 150, and the form grows
        // further down.
        const int altura =
            std::max(ALTURA_MINIMA_DETALHES, formulario->height() - topo - ALTURA_BOTOES_FORMULARIO);
        paginas->setGeometry(0, topo, formulario->width(), altura);
        paginas->setProperty(PROPRIEDADE_TAB_ORDER, tabOrder);
        mapa[formulario] = paginas;

        for (TControladorGrid<TObject>* detalhe : controlador->getDetalhes()) {
            const TClasse* classeDetalhe = detalhe->getTipoParametrizadoObjeto();
            QWidget* pagina = novaPagina(paginas, TAnalisador::getInstancia(classeDetalhe)->getTitulo());
            if (detalhe->isModoLinha()) {
                TScrollBox* scroll = novoScrollBoxPagina(pagina);
                scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                // Gives the new page and its scroll box their size before criarCampos reads the
                // width.
                ajustarPaginas(paginas);
                criarCampos(scroll, mapa, classeDetalhe, classe, false);
                // below the fields: measured before the button joins them
                const int y = getTop(scroll);
                auto* botao = new TmcBtn(QStringLiteral("Visualizar Lista"), scroll->conteudo());
                botao->setObjectName(QStringLiteral("btnLista") + classeDetalhe->getNome());
                TDados dados;
                dados.classe = classeDetalhe;
                definirDados(botao, dados);
                const int limite = scroll->alturaCliente() - DISTANCIA_BOTAO_LISTA;
                // In a client height of 200, limite is 172. Fields that end at 120 put the button
                // at 172, near the bottom of the page; fields that end at 190 push it to 190, and
                // the spacer below is then added.
                const int topoBotao = y < limite ? limite : y;
                botao->setGeometry(scroll->larguraCliente() - LARGURA_BOTAO_LISTA - ESPACAMENTO_HORIZONTAL, topoBotao,
                                   LARGURA_BOTAO_LISTA, ALTURA_BOTAO_LISTA);
                if (y >= limite) {
                    // keeps room below the button when the fields fill the page
                    auto* espaco = new TmcEdit(scroll->conteudo());
                    espaco->setGeometry(0, topoBotao + ESPACAMENTO_HORIZONTAL, 0, ALTURA_CAMPO);
                    espaco->setFocusPolicy(Qt::ClickFocus);
                }
                Visualizacoes::definirIcone16(ICONE_LISTA, botao);
                scroll->ajustarConteudo();
            } else {
                auto* layout = new QHBoxLayout(pagina);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(0);
                layout->setSizeConstraint(QLayout::SetNoConstraint);
                auto* grade = new QTableView(pagina);
                grade->setObjectName(QStringLiteral("TableView") + classeDetalhe->getNome());
                // A view does not own the model set on it, so the model gets the table as its
                // parent and is destroyed with it.
                grade->setModel(new Grids::TModeloGrade(grade->objectName(), classeDetalhe, classe, grade));
                grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
                grade->setSelectionBehavior(QAbstractItemView::SelectRows);
                grade->setSelectionMode(QAbstractItemView::SingleSelection);
                layout->addWidget(grade, 1);
                if (!detalhe->isListaFixa()) {
                    auto* painel = new QFrame(pagina);
                    painel->setFixedWidth(2 * ESPACAMENTO_HORIZONTAL + LARGURA_BOTAO_DETALHE);
                    painel->setAutoFillBackground(true);
                    painel->setBackgroundRole(QPalette::Button);
                    layout->addWidget(painel);
                    // criarBotaoDetalhe centres its column in the panel's height, so the panel has
                    // to be laid out before the first button.
                    ajustarPaginas(paginas);
                    criarBotaoDetalhe(painel, formulario, TTIpoBotaoDetalhe::tbInclusao, classeDetalhe);
                    if (podeAlterar(classeDetalhe, classe)) {
                        criarBotaoDetalhe(painel, formulario, TTIpoBotaoDetalhe::tbAlteracao, classeDetalhe);
                    }
                    criarBotaoDetalhe(painel, formulario, TTIpoBotaoDetalhe::tbExclusao, classeDetalhe);
                }
                // Also lays out a page without a button panel, for which the call above did not
                // run.
                ajustarPaginas(paginas);
            }
        }
        // The first page is already current, so setting index 0 alone would change nothing. Going
        // by way of page 1 makes the tab widget really switch and emit currentChanged for page 0.
        if (paginas->count() > 1) {
            paginas->setCurrentIndex(1);
            paginas->setCurrentIndex(0);
        }
    }

    if (const auto it = mapa.find(formulario); it != mapa.end()) {
        // A last control whose bottom() is 480 needs 481 + ESPACAMENTO_VERTICAL + 15. The form is
        // enlarged to that and is not shrunk when it is already taller.
        const int necessaria = it->second->geometry().bottom() + 1 + ESPACAMENTO_VERTICAL + MARGEM_FORMULARIO;
        if (formulario->height() < necessaria) {
            formulario->resize(formulario->width(), necessaria);
        }
    }
    // The anchor comes last because it measures the distances on creation. Installed before the
    // growth above, it would have stretched the page control along with the form.
    if (auto* paginas = formulario->findChild<QTabWidget*>(QStringLiteral("pgcDetalhes"), Qt::FindDirectChildrenOnly)) {
        new TAncoraLados(formulario, paginas);
    }
}

// --- values ---

TObject* obterObjetoCondicional(TControladorCadastro<TObject>* controlador, const TAtributo* atributo,
                                const TClasse* classeCondicional)
{
    // Answers the object of classeCondicional that the attribute holds, creating it when needed.
    // Null means that editing is blocked or the controller refused the change. The object belongs
    // to the attribute or its list, not to the caller.
    if (controlador->isBloquearEdicao()) {
        return nullptr;
    }
    TObject* objeto = controlador->getObjeto();
    TObject* valor = atributo->getValorObjeto(objeto);
    if (atributo->temAnotacao<TipoCondicionalMultiplo>() || atributo->isTipoLista()) {
        if (!valor) {
            std::unique_ptr<TObject> lista(Objetos::criar(atributo->getTipoObjeto()));
            // The unique_ptr keeps the list until the controller has accepted it, so a refusal or
            // an exception frees it. Once accepted, release() hands it over to the object.
            if (!lista || !controlador->alterarValor(atributo, TValorImplicito(lista.get()))) {
                return nullptr;
            }
            valor = lista.release();
        }
        TListaGenerica* itens = Listas::comoLista(valor);
        // The list is searched first, so asking twice for the same class gives the same object and
        // adds no second item.
        if (TObject* existente = Objetos::getCondicionalMultiplo(classeCondicional, itens)) {
            return existente;
        }
        std::unique_ptr<TObject> novo(Objetos::criar(classeCondicional));
        // The item is inserted before release(), so that an exception during the insertion still
        // frees it. It goes straight into the list; on this path just a newly created list passes
        // through alterarValor.
        itens->inserirItem(itens->quantidade(), TValor::deObjeto(novo.get()));
        return novo.release();
    }
    // The class must match exactly. An object of a class derived from classeCondicional is
    // replaced like one of any other class.
    if (valor && &valor->getClasse() == classeCondicional) {
        return valor;
    }
    std::unique_ptr<TObject> novo(Objetos::criar(classeCondicional));
    if (!controlador->alterarValor(atributo, TValorImplicito(novo.get()))) {
        return nullptr;
    }
    // the object held before is freed once its replacement has been accepted
    delete valor;
    return novo.release();
}

bool liberarCondicionalMultiplo(TControladorCadastro<TObject>* controlador, const TAtributo* atributo,
                                const TClasse* classeCondicional)
{
    // False means that nothing was removed: no object is being edited, editing is blocked, or the
    // list holds no item of the class.
    if (!controlador || !controlador->temObjeto() || controlador->isBloquearEdicao()) {
        return false;
    }
    TListaGenerica* itens = Listas::comoLista(atributo->getValorObjeto(controlador->getObjeto()));
    TObject* existente = itens ? Objetos::getCondicionalMultiplo(classeCondicional, itens) : nullptr;
    if (!existente) {
        return false;
    }
    // Going from the end keeps the indexes still to be visited valid after a removal. All entries
    // for the object leave the list before it is deleted below, so the list keeps no pointer to
    // freed memory.
    for (int i = itens->quantidade() - 1; i >= 0; --i) {
        if (itens->getItem(i).getObjeto() == existente) {
            itens->removerItem(i);
        }
    }
    delete existente;
    return true;
}

void atualizarObjeto(TControladorCadastro<TObject>* controlador, QObject* componente)
{
    if (!controlador || !controlador->temObjeto()) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado para atualização."));
    }
    if (!componente) {
        throw EObjetoNulo(QStringLiteral("Componente não informado para atualização."));
    }
    if (!Componentes::isValido(componente, controlador->getObjeto())) {
        throw ETiposIncompativeis(QStringLiteral("Componente incompatível com o Objeto informado."));
    }
    const std::shared_ptr<TDados> dados = THelpers::lerDados(componente);
    // Just the fields on a conditional group's pages carry a classeCondicional. Their value goes
    // to the object held by the attribute, which may have to be created first; the others go
    // straight to the main object.
    if (dados->classeCondicional) {
        gravarValorCondicional(controlador, *dados, componente);
        return;
    }
    gravarValor(controlador, dados->atributo, componente);
}

void atualizarObjetoFormulario(TControladorCadastro<TObject>* controlador, QWidget* formulario)
{
    if (!controlador || !controlador->temObjeto()) {
        throw EObjetoNulo(QStringLiteral("Objeto não informado para atualização."));
    }
    if (!formulario) {
        throw EObjetoNulo(QStringLiteral("Formulario não informado para atualização."));
    }
    // Taking the focus away runs the active control's focus-out handling, so that a control which
    // takes its text on leaving can do so before the values are read.
    if (QWidget* ativo = formulario->focusWidget()) {
        ativo->clearFocus();
    }
    QList<QPointer<QObject>> componentes;
    // All the descendants are tried, not just the generated fields; those without a matching
    // attribute end in the catch below.
    for (QObject* componente : formulario->findChildren<QObject*>()) {
        componentes << componente;
    }
    // Storing a value runs the controller's code, which may destroy controls. The QPointer turns
    // null for those, and they are skipped.
    for (const QPointer<QObject>& componente : componentes) {
        if (!componente) {
            continue;
        }
        try {
            atualizarObjeto(controlador, componente);
        } catch (const std::exception&) {
            // a control that does not fit, or whose value is refused, does not stop the others
        }
    }
}

bool preencheuCampos(QWidget* formulario, const TClasse* classe)
{
    if (!formulario || !classe) {
        return false;
    }
    const TAnalisador* analisador = TAnalisador::getInstancia(classe);
    for (const TAtributo* atributo : analisador->listarAtributos()) {
        // The name must be put together as criarCampo does it, entity name and then attribute
        // name, or the control is not found. Fields of conditional classes are named after their
        // own class, so they are not looked up here.
        QObject* componente =
            Visualizacoes::getComponente(formulario, nomeEntidade(analisador) + atributo->getNome());
        TEdicaoMc* edicao = Mc::edicao(componente);
        if (edicao && isPreenchido(atributo, edicao->editValue())) {
            return true;
        }
    }
    return false;
}

void limparCampos(QWidget* formulario)
{
    if (!formulario) {
        return;
    }
    // emptying a control may free objects of its own (a list's rows): only the living are visited
    QList<QPointer<QObject>> componentes;
    for (QObject* componente : formulario->findChildren<QObject*>()) {
        componentes << componente;
    }
    for (const QPointer<QObject>& componente : componentes) {
        if (TEdicaoMc* edicao = componente ? Mc::edicao(componente) : nullptr) {
            // A null QVariant asks for the control's empty state; a TmcSpinEdit, for one, clears
            // its text and becomes Null instead of showing 0.
            edicao->setEditValue(QVariant());
        }
    }
}

}  // namespace Cadastros
