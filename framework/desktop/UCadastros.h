#pragma once

#include <map>

#include <QString>

class QObject;
class QWidget;
class TAnalisador;
class TAtributo;
class TClasse;
class TObject;
class TmcBtn;
template <class T>
class TControladorCadastro;

// Builds the registration form of an annotated class at run time and moves values between
// its controls and the edited object.
//
// Fields: one captioned edit control per attribute, named entity name + attribute name,
// placed by the flow layout (ULayoutCampos.h); a "..." search button beside every reference
// (entity name + attribute name + "Pesquisa"); for a conditional attribute a group box
// ("grp" + attribute) with a radio group ("rdg" + attribute + "Condicional") or a check list
// ("ckLst" + attribute + "Condicional") and a page control ("pgc" + attribute + "Condicional")
// with one hidden-tab page of fields per possible class, named by that class's entity name;
// the details in the page control "pgcDetalhes": a page of fields with "Visualizar Lista"
// ("btnLista" + detail class name) in line mode, else a list ("TableView" + detail class name)
// with the buttons Incluir / Alterar / Excluir (detail entity name + "Inclusao" / "Alteracao" /
// "Exclusao"). Every control carries its binding data (TDados) for the window and the value
// transfer. Names are looked up without regard to case.
//
// The platform's classes map to Qt as the form helpers say (UHelpersFormulario.h); a scroll
// box is a TScrollBox, whose content widget holds the controls. Main thread only.
namespace Cadastros {

enum class TTIpoBotaoDetalhe { tbInclusao, tbAlteracao, tbExclusao };

// The last control placed in each container (a scroll box counts as the container of its
// content). One map serves one form build.
using TMapaPosicao = std::map<QWidget*, QWidget*>;

// The whole form of the controller's window: raises "Falha ao obter a Visualização." when the
// controller's view is no form.
void criarCampos(TControladorCadastro<TObject>* controlador);

// The fields of one class in one container: its own declared attributes only with
// `ignorarAncestrais`; `classePai` is the master's (or owner's) class, whose reference gets no
// field; with `analisadorPrincipal` / `atributoPrincipal` the fields belong to a conditional
// class of that attribute. Raises "Controle não informado para criação dos campos." without a container.
void criarCampos(QWidget* controle, TMapaPosicao& mapaPosicao, const TClasse* classe, const TClasse* classePai,
                 bool ignorarAncestrais, const TAnalisador* analisadorPrincipal = nullptr,
                 const TAtributo* atributoPrincipal = nullptr);

// The control (and search button) of one attribute; answers the control.
QWidget* criarCampo(QWidget* controle, TMapaPosicao& mapaPosicao, const TAnalisador* analisador,
                    const TAtributo* atributo, const TAnalisador* analisadorPrincipal = nullptr,
                    const TAtributo* atributoPrincipal = nullptr);

// The group box of one conditional attribute, with its pages of fields.
void criarCamposCondicional(QWidget* controle, TMapaPosicao& mapaPosicao, const TAnalisador* analisador,
                            const TAtributo* atributo, const TClasse* classePai);

// One Incluir / Alterar / Excluir button of a list-mode detail, below the container's controls.
TmcBtn* criarBotaoDetalhe(QWidget* controle, QWidget* AOwner, TTIpoBotaoDetalhe tipoBotao, const TClasse* classe);

// Places one control in its container by the flow layout (attribute: none for a search button
// or a conditional group box).
void posicionarComponente(QWidget* controle, TMapaPosicao& mapaPosicao, const TAtributo* atributo,
                          QWidget* componente);

// The form that contains the control: the control itself when it is a window, else its window.
QWidget* getProprietario(QWidget* controle);

// The vertical position below the container's controls ("btnGravar" and "btnCancelar" left
// out): the largest top, plus the height and a row gap when the last child counts; 0 for none.
int getTop(QWidget* controle);

// The container whose children a control is placed among (a scroll box's content).
QWidget* getAreaControles(QWidget* controle);

// --- values ------------------------------------------------------------------------------

// One control's value into the controller's object, through `alterarValor`. Raises EObjetoNulo
// "Objeto não informado para atualização." / "Componente não informado para atualização." and
// ETiposIncompativeis "Componente incompatível com o Objeto informado.".
void atualizarObjeto(TControladorCadastro<TObject>* controlador, QObject* componente);
// Every control of the form, in creation order; one control's failure is dropped. Raises
// "Objeto não informado para atualização." / "Formulario não informado para atualização.".
void atualizarObjetoFormulario(TControladorCadastro<TObject>* controlador, QWidget* formulario);

// The object of a conditional class in the attribute of the controller's object: the one it
// holds, else a new one, put into the attribute through the controller (a multiple-choice
// attribute gets its list that way when it has none, and the new object appended to it). None
// when editing is blocked or the change was refused.
TObject* obterObjetoCondicional(TControladorCadastro<TObject>* controlador, const TAtributo* atributo,
                                const TClasse* classeCondicional);
// The object of a conditional class leaves the list of a multiple-choice attribute and is freed;
// false when the list holds none or editing is blocked.
bool liberarCondicionalMultiplo(TControladorCadastro<TObject>* controlador, const TAtributo* atributo,
                                const TClasse* classeCondicional);

// Whether any control of the class on the form holds a value (a number 0 and an unticked
// Boolean are no value).
bool preencheuCampos(QWidget* formulario, const TClasse* classe);

// Every edit control of the form becomes empty.
void limparCampos(QWidget* formulario);

}  // namespace Cadastros
