/*
 * Plays a hurried user on the example's windows: a seeded generator picks keys, clicks and texts,
 * and each stored order or customer and each finished delete is passed on to the model of the
 * database. A timer calls passo, which looks at what lies on top (open list, message box,
 * registration window, list window) and hands it to the method for that kind of window. A step
 * that opens a modal window waits inside it while later steps run nested, so methods must expect
 * fields, windows and the error list to have changed when a click or key returns. Once the steps
 * are used up, fechando closes what is still open.
 */
#include "UsuarioAleatorio.h"

#include <cstdio>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "EntidadesExemplo.h"
#include "ModeloBancoExemplo.h"
#include "UControladorCadastro.h"
#include "UGrids.h"
#include "UUtilDesktop.h"
#include "UVisualizacaoCadastroObjeto.h"
#include "UVisualizacaoGridObjeto.h"
#include "UfrmAguardando.h"
#include "desktop/CaixasNaTela.h"
#include "mcBtn.h"
#include "mcEdicao.h"
#include "mcEdit.h"
#include "mcRadioGroup.h"

namespace {

// Between two steps: short, so that steps also fall inside page loads.
constexpr int INTERVALO_MS = 2;
// The search box filters soon after the typing, so that filters run among the steps.
constexpr int ATRASO_BUSCA_MS = 15;
// Answers in a row that a box may not take before it counts as never answerable.
constexpr int TENTATIVAS_CAIXA = 25;

// The last text has 66 characters, more than the sixty it names as the field's limit. The empty
// one clears the field when digitarEm replaces the content and changes nothing when it types at
// the end.
const QStringList DESCRICOES = {QStringLiteral("Pedido da feira"), QStringLiteral("Maçã e pêra"),
                                QStringLiteral("x"), QString(),
                                QStringLiteral("Descrição longa demais para caber nos sessenta caracteres do campo")};
// Numbers in the Brazilian form, a comma for the decimals and a point for the thousands, mixed
// with a negative one, an empty text and one that is no number.
const QStringList VALORES = {QStringLiteral("12,5"), QStringLiteral("99"), QStringLiteral("abc"),
                             QStringLiteral("-3"), QString(), QStringLiteral("1.000,25")};
const QStringList BANDEIRAS = {QStringLiteral("Visa"), QStringLiteral("Elo"), QString()};
const QStringList PARCELAS = {QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("x"), QString()};
// The third text has the form of a date, but there is no day 99 and no month 99.
const QStringList DATAS = {QStringLiteral("10/03/2026"), QStringLiteral("1503"), QStringLiteral("99/99/9999"),
                           QString()};
const QStringList NOMES = {QStringLiteral("Rita"), QStringLiteral("Otávio"), QString()};
const QStringList TELEFONES = {QStringLiteral("1111"), QStringLiteral("(11) 2222"), QString()};
const QStringList PRODUTOS = {QStringLiteral("Caqui"), QStringLiteral("Kiwi"), QString()};
const QStringList QUANTIDADES = {QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("dez"), QString()};
const QStringList BUSCAS = {QStringLiteral("uva"), QStringLiteral("pêra 1"), QStringLiteral("maçã"), QString(),
                            QStringLiteral("nada assim"), QStringLiteral("ana"), QStringLiteral("7")};
const QStringList CLIENTES = {QStringLiteral("Fábio Reis"), QStringLiteral("Gina"), QString()};
const QStringList LETRAS_COMBO = {QStringLiteral("b"), QStringLiteral("ca"), QStringLiteral("e"),
                                  QStringLiteral("fat"), QStringLiteral("z"), QStringLiteral("a")};
// No date, and no number: what a hurried hand types before it clicks on.
const QStringList DATAS_INVALIDAS = {QStringLiteral("8--Ei."), QStringLiteral("31/02/2024"), QStringLiteral("%_"),
                                     QStringLiteral("99/99/9999"), QStringLiteral("5/13"), QStringLiteral("29/02/2023")};
const QStringList NUMEROS_INVALIDOS = {QStringLiteral("abc"), QStringLiteral("%_"), QStringLiteral("1,2,3"),
                                       QStringLiteral("--"), QStringLiteral("9e99"), QStringLiteral("1.2.3,4")};

// The cast gives null for a component that is no widget as well as for none, and visivel takes
// that null as not visible. Code that uses the result in another way has to check it first.
QWidget* componente(QWidget* janela, const QString& nome)
{
    return qobject_cast<QWidget*>(Visualizacoes::getComponente(janela, nome));
}

QVariant valorDe(QWidget* janela, const QString& nome)
{
    TEdicaoMc* edicao = Mc::edicao(componente(janela, nome));
    return edicao ? edicao->editValue() : QVariant();
}

QString textoDe(QWidget* janela, const QString& nome)
{
    const QVariant v = valorDe(janela, nome);
    return v.isNull() ? QString() : v.toString();
}

QTableView* gradeItens(QWidget* janela)
{
    return qobject_cast<QTableView*>(componente(janela, QStringLiteral("TableViewTItemPedidoExemplo")));
}

// Null is allowed, so a lookup's result can be passed straight in. A field on a tab page that is
// not the current one counts as not visible, because Qt hides that page, and a user could not
// click it either.
bool visivel(QWidget* w)
{
    return w && w->isVisible() && w->window()->isVisible();
}

// On its circle and caption, where a click chooses it: a radio button wider than those does
// not take a click on the empty rest of its width.
void clicarEscolha(QRadioButton* botao)
{
    // A button 300 wide whose hint is 90 is clicked at x = 45, on the caption, and not at 150,
    // where nothing may answer. A button narrower than its hint is clicked at its own middle.
    const int largura = std::min(botao->width(), botao->sizeHint().width());
    QTest::mouseClick(botao, Qt::LeftButton, {}, QPoint(largura / 2, botao->height() / 2));
}

}  // namespace

// The seed fixes the sequence of draws but not the whole course of a run: how long a load or a
// filter takes decides which window a step finds. That is why each step is also logged with seed
// and number.
TUsuarioAleatorio::TUsuarioAleatorio(quint32 semente, int passos, TAmbiente ambiente)
    : fSorteio(semente), fPassos(passos), fAmbiente(std::move(ambiente)), fSemente(semente)
{
}

// Returns at once. The steps come from a timer and need a running event loop, and limiteMs is
// measured from here.
void TUsuarioAleatorio::iniciar()
{
    fRelogio.start();
    agendar();
}

// The windows are looked at again besides fFechado, because code that was waiting under the last
// closed window may go on after the flag was set and put something else on the screen.
bool TUsuarioAleatorio::terminou() const
{
    return fFechado && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && !frmAguardando;
}

// A single shot and not a repeating timer: each step arms the next one, so no more than one is
// pending at a time. The shot holds a plain pointer to this object, which must live until the last
// one has fired.
void TUsuarioAleatorio::agendar()
{
    QTimer::singleShot(INTERVALO_MS, [this] { passo(); });
}

// Gives 0 to quantidade - 1, so quantidade must be at least 1: with 0 the range would run from 0
// to -1, which the distribution does not allow. Callers test grids, tabs and buttons for being
// empty first. How the distribution maps the generator's numbers is up to the standard library, so
// a seed may draw differently with another one.
int TUsuarioAleatorio::sortear(int quantidade)
{
    return std::uniform_int_distribution<int>(0, quantidade - 1)(fSorteio);
}

// Flushed line by line, so that the output still ends with the last action begun if that action
// crashes or hangs the program. The text is the last argument filled in: a percent sign with a
// digit inside it is then not taken for the place of a later argument.
void TUsuarioAleatorio::registrar(const QString& texto)
{
    const QString linha = QStringLiteral("semente %1 passo %2: %3").arg(fSemente).arg(fPasso).arg(texto);
    fRegistro << linha;
    std::fprintf(stdout, "%s\n", linha.toUtf8().constData());
    std::fflush(stdout);
}

// The entries from anteriores on are the ones added since the step began. fPasso goes on counting
// while a step waits in a modal window, so the number written with a failure is that of the latest
// step begun, which may be higher than the number of the step that caused it.
void TUsuarioAleatorio::verificarErros(int anteriores)
{
    for (int i = anteriores; i < fAmbiente.erros->size(); ++i) {
        const QString& erro = fAmbiente.erros->at(i);
        // the database refusing the delete of a customer some order still refers to: the user reads
        // the sentence alone (the engine's text goes to the log); any other failure comes with its "Msg:"
        if (erro.trimmed() == QStringLiteral("Falha ao excluir o objeto do banco de dados.") ||
            erro.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive)) {
            registrar(QStringLiteral("  recusado pelo banco: ") + erro.left(80));
            continue;
        }
        registrar(QStringLiteral("  FALHA: ") + erro);
        fFalhas << QStringLiteral("passo %1: %2").arg(fPasso).arg(erro);
    }
}

void TUsuarioAleatorio::passo()
{
    // Running out of time is turned into having no steps left: fPassos drops to the steps done, so
    // this same call goes on to fechando. Later calls fail the first condition, which keeps the
    // failure from being added twice. A limit of 0 or less means no limit.
    if (fPasso < fPassos && fAmbiente.limiteMs > 0 && fRelogio.elapsed() > fAmbiente.limiteMs) {
        registrar(QStringLiteral("FALHA: tempo esgotado"));
        fFalhas << QStringLiteral("passo %1: a execução passou de %2 ms").arg(fPasso).arg(fAmbiente.limiteMs);
        fPassos = fPasso;
    }
    if (fPasso >= fPassos) {
        fechando();
        return;
    }
    ++fPasso;
    // the next step is due before this one acts: it comes inside whatever this one waits for
    agendar();
    const int errosAntes = int(fAmbiente.erros->size());
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* modal = QApplication::activeModalWidget();
    // The popup is asked for before the modal window, since a combo's open list lies over the
    // window it belongs to and takes its input. The casts that follow go from the message box to
    // the known windows and last to any modal window, which is simply closed so that the run
    // cannot get stuck under it.
    if (popup) {
        noPopup(popup);
    } else if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
        naCaixa(caixa);
    } else if (auto* cadastro = qobject_cast<TVisualizacaoCadastroObjeto*>(modal)) {
        // Orders, items and customers are all edited in the same window class, so the title is
        // what tells them apart. A changed title would send the window to the last branch, where
        // it is closed without being used.
        const QString titulo = cadastro->windowTitle();
        if (titulo == QStringLiteral("Cadastro de Pedido")) {
            noPedido(cadastro);
        } else if (titulo == QStringLiteral("Cadastro de Item")) {
            noItem(cadastro);
        } else if (titulo == QStringLiteral("Cadastro de Cliente")) {
            noCliente(cadastro);
        } else {
            registrar(QStringLiteral("fecha a janela desconhecida ") + titulo);
            cadastro->close();
        }
    } else if (auto* selecao = qobject_cast<TVisualizacaoGridObjeto*>(modal)) {
        // The same class serves both lists: as a modal window it is the choice of a customer for
        // an order, and otherwise, further down, it is the list of orders that the environment
        // keeps.
        naLista(selecao, true);
    } else if (modal) {
        registrar(QStringLiteral("fecha a janela ") + modal->windowTitle());
        modal->close();
    } else if (TVisualizacaoGridObjeto* lista = fAmbiente.lista(); lista && lista->isVisible()) {
        naLista(lista, false);
    } else {
        // An earlier step may have closed the list. Without opening it again, the remaining steps
        // would find nothing to act on.
        registrar(QStringLiteral("abre a lista de pedidos"));
        fAmbiente.reabrirLista();
    }
    verificarErros(errosAntes);
}

// Each call deals with one thing, the topmost, and arms the next call. When no popup, modal window
// or wait is left, it sets fFechado and arms nothing more, which ends the chain of steps.
void TUsuarioAleatorio::fechando()
{
    // every window but the list closes, nothing more is deleted (a question is answered with Esc: No)
    if (QWidget* popup = QApplication::activePopupWidget()) {
        registrar(QStringLiteral("fim: fecha a lista do combo"));
        popup->close();
    } else if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        naCaixa(caixa, true);
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        registrar(QStringLiteral("fim: fecha ") + modal->windowTitle());
        modal->close();
    } else if (frmAguardando) {
        // a load still runs below: its end comes first
    } else {
        fFechado = true;
        return;
    }
    agendar();
}

// The key goes to the focused widget only if that is the window or lies inside it, and otherwise
// to the window itself. Without this test a focus left in another window would receive keys meant
// for this one.
void TUsuarioAleatorio::tecla(QWidget* janela, int tecla, Qt::KeyboardModifiers modificadores)
{
    QWidget* foco = QApplication::focusWidget();
    QWidget* alvo = foco && (foco == janela || janela->isAncestorOf(foco)) ? foco : janela;
    QTest::keyClick(alvo, Qt::Key(tecla), modificadores);
}

void TUsuarioAleatorio::digitar(QWidget* janela, const QString& texto)
{
    for (const QChar letra : texto) {
        // The focus is looked up anew for each letter, because a letter may open an editor or move
        // the focus, and the rest of the text has to follow it as it would from a real keyboard.
        // The letter travels as the event's text with an unknown key, so accented ones such as "ç"
        // need no key code.
        QWidget* foco = QApplication::focusWidget();
        QWidget* alvo = foco && (foco == janela || janela->isAncestorOf(foco)) ? foco : janela;
        QTest::sendKeyEvent(QTest::Click, alvo, Qt::Key_unknown, QString(letra), Qt::NoModifier);
    }
}

// A hidden control is logged and passed over, not counted as a failure: the random choice often
// asks for a button without having opened the tab that holds it.
void TUsuarioAleatorio::clicar(QWidget* janela, const QString& nome)
{
    QWidget* w = componente(janela, nome);
    if (!visivel(w)) {
        registrar(QStringLiteral("  (%1 não está à vista)").arg(nome));
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton);
}

// Types one of the texts into the field, over the old content or at its end. When the last draw
// fails, the focus stays where it is and the text is left unconfirmed, so the next step, a Salvar
// for instance, may meet a field still being edited.
void TUsuarioAleatorio::digitarEm(QWidget* janela, const QString& campo, const QStringList& textos)
{
    const QString texto = textos.at(sortear(int(textos.size())));
    const bool substituir = chance(80);
    registrar(QStringLiteral("digita \"%1\" em %2%3").arg(texto, campo, substituir ? QString() : QStringLiteral(" (no fim)")));
    QWidget* w = componente(janela, campo);
    if (!visivel(w)) {
        registrar(QStringLiteral("  (%1 não está à vista)").arg(campo));
        return;
    }
    // Keyboard focus belongs to the active window. Without this the click may leave the
    // application with no focused widget, and tecla would then send the keys to the window and not
    // to the field.
    QApplication::setActiveWindow(janela->window());
    QTest::mouseClick(w, Qt::LeftButton);
    if (substituir) {
        tecla(janela, Qt::Key_A, Qt::ControlModifier);
        tecla(janela, Qt::Key_Delete);
    } else {
        tecla(janela, Qt::Key_End);
    }
    digitar(janela, texto);
    if (chance(60)) {
        // leaving the field confirms what was typed
        tecla(janela, chance(80) ? Qt::Key_Tab : Qt::Key_Backtab);
    }
}

// The first four cases act on the combo's field with letters, arrows or Enter. The last one asks
// for its list, which later steps then find as the active popup and work through noPopup.
void TUsuarioAleatorio::usarCombo(QWidget* janela, const QString& campo)
{
    QWidget* w = componente(janela, campo);
    if (!visivel(w)) {
        registrar(QStringLiteral("  (%1 não está à vista)").arg(campo));
        return;
    }
    QApplication::setActiveWindow(janela->window());
    switch (sortear(5)) {
    case 0: {
        const QString letras = LETRAS_COMBO.at(sortear(int(LETRAS_COMBO.size())));
        registrar(QStringLiteral("digita \"%1\" no combo %2").arg(letras, campo));
        QTest::mouseClick(w, Qt::LeftButton);
        digitar(janela, letras);
        break;
    }
    case 1:
        registrar(QStringLiteral("Down no combo %1").arg(campo));
        QTest::mouseClick(w, Qt::LeftButton);
        tecla(janela, Qt::Key_Down);
        break;
    case 2:
        registrar(QStringLiteral("Up no combo %1").arg(campo));
        QTest::mouseClick(w, Qt::LeftButton);
        tecla(janela, Qt::Key_Up);
        break;
    case 3:
        registrar(QStringLiteral("Enter no combo %1").arg(campo));
        QTest::mouseClick(w, Qt::LeftButton);
        tecla(janela, Qt::Key_Return);
        break;
    default: {
        registrar(QStringLiteral("escolhe na lista do combo %1").arg(campo));
        QTest::mouseClick(w, Qt::LeftButton);
        // the key that opens a combo's list, as input (Down may also move on to the next field)
        tecla(janela, Qt::Key_F4);
        break;
    }
    }
}

// Two of the seven draws go down and one goes up, so the highlight tends to move on before an
// Enter takes a row. Enter, Esc and the typed letter have one draw each, and one more goes to the
// field below the list.
void TUsuarioAleatorio::noPopup(QWidget* popup)
{
    // keys reach an open list through its window, as the window system delivers them
    QWindow* janela = popup->windowHandle();
    const auto teclar = [popup, janela](Qt::Key k, const QString& texto = QString()) {
        // windowHandle is null for a widget without a native window of its own, and the keys then
        // go to the widget directly.
        if (janela) {
            QTest::sendKeyEvent(QTest::Click, janela, k, texto, Qt::NoModifier);
        } else {
            QTest::sendKeyEvent(QTest::Click, popup, k, texto, Qt::NoModifier);
        }
    };
    switch (sortear(7)) {
    case 0:
    case 1:
        registrar(QStringLiteral("Down na lista aberta"));
        teclar(Qt::Key_Down);
        break;
    case 2:
        registrar(QStringLiteral("Up na lista aberta"));
        teclar(Qt::Key_Up);
        break;
    case 3:
        registrar(QStringLiteral("Enter na lista aberta"));
        teclar(Qt::Key_Return);
        break;
    case 4:
        registrar(QStringLiteral("Esc na lista aberta"));
        teclar(Qt::Key_Escape);
        break;
    case 5: {
        // the field under the list takes the key: Tab moves the focus on while the list stays open
        QWidget* modal = QApplication::activeModalWidget();
        // This is the window's own record of its focused child, not the application's focus, which
        // may lie on the open list. With no modal window there is no such field, and the step
        // sends Esc to the list in its place.
        QWidget* campo = modal ? modal->focusWidget() : nullptr;
        if (campo) {
            const bool tab = chance(70);
            registrar(tab ? QStringLiteral("Tab no campo com a lista aberta")
                          : QStringLiteral("letra no campo com a lista aberta"));
            if (tab) {
                QTest::keyClick(campo, Qt::Key_Tab);
            } else {
                QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QStringLiteral("a"), Qt::NoModifier);
            }
        } else {
            registrar(QStringLiteral("Esc na lista aberta"));
            teclar(Qt::Key_Escape);
        }
        break;
    }
    default:
        registrar(QStringLiteral("letra na lista aberta"));
        teclar(Qt::Key_C, QStringLiteral("c"));
        break;
    }
}

// Answers the box in one of four ways drawn at random, or with Esc once the run is ending. A
// button is chosen only for a click; for the other ways it stays at NoButton, and the log line
// leaves it out.
void TUsuarioAleatorio::naCaixa(QMessageBox* caixa, bool fim)
{
    TEntradaCaixa entrada = TEntradaCaixa::Esc;
    QMessageBox::StandardButton botao = QMessageBox::NoButton;
    if (!fim) {
        entrada = static_cast<TEntradaCaixa>(sortear(4));
        const QList<QAbstractButton*> botoes = caixa->buttons();
        if (entrada == TEntradaCaixa::Clique && !botoes.isEmpty()) {
            botao = caixa->standardButton(botoes.at(sortear(int(botoes.size()))));
        }
    }
    const QString texto = caixa->text();
    registrar(QStringLiteral("%1responde \"%2\" com %3%4")
                  .arg(fim ? QStringLiteral("fim: ") : QString(), texto.left(60), QLatin1String(nomeEntrada(entrada)),
                       botao == QMessageBox::NoButton ? QString()
                                                      : QStringLiteral(" em ") + caixa->button(botao)->text()));
    if (responderCaixa(caixa, entrada, botao)) {
        fSemResposta = 0;
        return;
    }
    // a wait run under the box (a timer's filter, say) holds its input back while it lasts; a box
    // that one attempt after another never takes would wait for an answer forever: told, and
    // closed so that the run goes on
    fSemResposta = fCaixaSemResposta == caixa ? fSemResposta + 1 : 1;
    fCaixaSemResposta = caixa;
    // fSemResposta counts failed answers in a row to the same box, and another box starts again at
    // 1. With the limit at 25, the first 24 are only logged, and the 25th adds the failure and
    // closes the box.
    if (fSemResposta < TENTATIVAS_CAIXA) {
        registrar(QStringLiteral("  (a caixa ficou aberta)"));
        return;
    }
    registrar(QStringLiteral("  FALHA: a caixa ficou aberta"));
    fFalhas << QStringLiteral("passo %1: a caixa \"%2\" ficou aberta depois de %3 respostas")
                   .arg(fPasso)
                   .arg(texto)
                   .arg(fSemResposta);
    fSemResposta = 0;
    fecharCaixa(caixa);
}

void TUsuarioAleatorio::linhaAleatoria(TVisualizacaoGridObjeto* lista)
{
    Grids::TModeloGrade* modelo = lista->getModelo();
    if (!modelo || modelo->getRecordCount() == 0) {
        registrar(QStringLiteral("  (grade vazia)"));
        return;
    }
    // One draw stays near the top of the list and the other covers all of it: with 500 records
    // they give rows 0 to 7 and 0 to 499. With 3 records both give 0 to 2, as the smaller number
    // is the bound.
    const int linha = chance(50) ? sortear(std::min(8, modelo->getRecordCount())) : sortear(modelo->getRecordCount());
    registrar(QStringLiteral("clica na linha %1").arg(linha));
    const QModelIndex celula = modelo->index(linha, 1);
    // visualRect is in the viewport's coordinates, and for a row scrolled out of sight it lies
    // outside them. Scrolling comes first so that the click lands on the row.
    lista->gridVisualizacao->scrollTo(celula);
    QTest::mouseClick(lista->gridVisualizacao->viewport(), Qt::LeftButton, {},
                      lista->gridVisualizacao->visualRect(celula).center());
}

// Does one action on either list. selecao must say which list it is: it picks the name in the log,
// the class excluirDaLista casts to and, in the last two of the twenty draws, an Enter on the
// customer instead of a click on a row.
void TUsuarioAleatorio::naLista(TVisualizacaoGridObjeto* lista, bool selecao)
{
    const QString nome = selecao ? QStringLiteral("lista de clientes") : QStringLiteral("lista de pedidos");
    // Set at each step, because the list may be a new window since the last one, opened again by
    // passo or by the order's search button.
    lista->setAtrasoBusca(ATRASO_BUSCA_MS);
    QApplication::setActiveWindow(lista->window());
    if (frmAguardando && chance(40)) {
        registrar(QStringLiteral("fecha a %1 durante a carga").arg(nome));
        fecharLista(lista);
        return;
    }
    QTableView* grade = lista->gridVisualizacao;
    switch (sortear(20)) {
    case 0:
    case 1:
        registrar(QStringLiteral("F2 na %1").arg(nome));
        QTest::keyClick(grade, Qt::Key_F2);
        break;
    case 2:
    case 3:
        registrar(QStringLiteral("F3 na %1").arg(nome));
        QTest::keyClick(grade, Qt::Key_F3);
        break;
    case 4:
    case 5:
        registrar(QStringLiteral("Enter na %1").arg(nome));
        QTest::keyClick(grade, Qt::Key_Return);
        break;
    case 6: {
        Grids::TModeloGrade* modelo = lista->getModelo();
        if (modelo && modelo->getRecordCount() > 0) {
            const int linha = sortear(std::min(8, modelo->getRecordCount()));
            registrar(QStringLiteral("duplo clique na linha %1 da %2").arg(linha).arg(nome));
            const QPoint ponto = grade->visualRect(modelo->index(linha, 1)).center();
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
            QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
        }
        break;
    }
    case 7:
        excluirDaLista(lista, selecao);
        break;
    case 8:
        registrar(QStringLiteral("Visualizar na %1").arg(nome));
        QTest::mouseClick(lista->btnVisualizar, Qt::LeftButton);
        break;
    case 9: {
        // The number in the log is the place in this array, from 0 for btnPrimeiraPagina to 3 for
        // btnUltimaPagina.
        TmcBtn* botoes[] = {lista->btnPrimeiraPagina, lista->btnPaginaAnterior, lista->btnProximaPagina,
                            lista->btnUltimaPagina};
        const int b = sortear(4);
        registrar(QStringLiteral("botão de página %1 da %2").arg(b).arg(nome));
        if (visivel(botoes[b])) {
            QTest::mouseClick(botoes[b], Qt::LeftButton);
        }
        break;
    }
    case 10:
    case 11: {
        const QString busca = BUSCAS.at(sortear(int(BUSCAS.size())));
        registrar(QStringLiteral("busca \"%1\" na %2").arg(busca, nome));
        QTest::mouseClick(lista->edtBusca, Qt::LeftButton);
        tecla(lista, Qt::Key_A, Qt::ControlModifier);
        tecla(lista, Qt::Key_Delete);
        digitar(lista, busca);
        break;
    }
    case 12:
    case 13:
    case 14:
        linhaAleatoria(lista);
        break;
    case 15:
        registrar(QStringLiteral("Down na grade da %1").arg(nome));
        QTest::keyClick(grade, chance(70) ? Qt::Key_Down : Qt::Key_PageDown);
        break;
    case 16:
        registrar(QStringLiteral("Esc na %1").arg(nome));
        QTest::keyClick(grade, Qt::Key_Escape);
        break;
    case 17:
        registrar(QStringLiteral("fecha a %1").arg(nome));
        fecharLista(lista);
        break;
    default:
        if (selecao) {
            registrar(QStringLiteral("Enter na lista de clientes"));
            QTest::keyClick(grade, Qt::Key_Return);
        } else {
            linhaAleatoria(lista);
        }
        break;
    }
}

void TUsuarioAleatorio::fecharLista(TVisualizacaoGridObjeto* lista)
{
    // In an MDI area the list sits inside a sub window, and the frame is what a user closes. The
    // modal list has no such parent and is closed itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(lista->parentWidget())) {
        sub->close();  // the close box of the MDI child
    } else {
        lista->close();
    }
}

// Presses F4 and takes the row out of the model only if there was a focused object, its
// confirmation was answered with Sim and no error came in the meantime. Otherwise the row is
// expected to be still in the database.
void TUsuarioAleatorio::excluirDaLista(TVisualizacaoGridObjeto* lista, bool selecao)
{
    TObject* focado = lista->getObjetoSelecionado();
    // Read before the key is sent, since afterwards the selection may be another row or none. The
    // casts are not checked at run time, so selecao has to match the class the list shows. 0
    // stands for no focused row.
    const int id = !focado ? 0
                   : selecao ? static_cast<TClienteExemplo*>(focado)->fId
                             : static_cast<TPedidoExemplo*>(focado)->fId;
    registrar(QStringLiteral("F4 na %1 (id %2)")
                  .arg(selecao ? QStringLiteral("lista de clientes") : QStringLiteral("lista de pedidos"))
                  .arg(id));
    // Marks of how long both lists were before the key. What lies beyond them after the key
    // returns was added during the delete, also by steps that ran inside it.
    const auto antes = fAmbiente.dialogos->perguntas().size();
    const auto erros = fAmbiente.erros->size();
    // the question is answered by the steps that come while it is on the screen
    QTest::keyClick(lista->gridVisualizacao, Qt::Key_F4);
    bool sim = false;
    const auto perguntas = fAmbiente.dialogos->perguntas();
    // Only the first confirmation after the mark is taken as the question of this delete. Later
    // ones may come from nested steps and say nothing about this row.
    for (auto i = antes; i < perguntas.size(); ++i) {
        if (perguntas.at(i).pedido.confirmacao) {
            sim = perguntas.at(i).resposta == Dialogos::TResposta::Sim;
            break;
        }
    }
    // A refusal by a foreign key arrives as an error too. So a customer that an order still refers
    // to stays in the model although the user answered Sim.
    if (id == 0 || !sim || fAmbiente.erros->size() > erros) {
        return;
    }
    registrar(QStringLiteral("  excluído %1").arg(id));
    if (selecao) {
        fAmbiente.modelo->excluirCliente(id);
    } else {
        fAmbiente.modelo->excluirPedido(id);
    }
}

// Leaves the window in one of three ways and tells the model nothing. The model learns of changes
// only from salvarPedido, salvarCliente and excluirDaLista.
void TUsuarioAleatorio::fecharCadastro(TVisualizacaoCadastroObjeto* janela)
{
    switch (sortear(3)) {
    case 0:
        registrar(QStringLiteral("Cancelar em ") + janela->windowTitle());
        QTest::mouseClick(janela->btnCancelar, Qt::LeftButton);
        break;
    case 1:
        registrar(QStringLiteral("Esc em ") + janela->windowTitle());
        tecla(janela, Qt::Key_Escape);
        break;
    default:
        registrar(QStringLiteral("caixa de fechar em ") + janela->windowTitle());
        janela->close();
        break;
    }
}

void TUsuarioAleatorio::noPedido(TVisualizacaoCadastroObjeto* janela)
{
    QApplication::setActiveWindow(janela);
    // The case numbers have no order; how many a branch has is its weight. Five of the 29 save,
    // two type an invalid text and click a button, and the two without a case, 22 and 23, close
    // the window. A new case must raise the bound or take one of those two.
    switch (sortear(29)) {
    case 0:
    case 1:
    case 24:
        digitarEm(janela, QStringLiteral("PedidoExemploDescricao"), DESCRICOES);
        break;
    case 2:
        digitarEm(janela, QStringLiteral("PedidoExemploValor"), VALORES);
        break;
    case 3:
    case 4:
        usarCombo(janela, QStringLiteral("PedidoExemploCliente"));
        break;
    case 5:
    case 6:
        usarCombo(janela, QStringLiteral("PedidoExemploSituacao"));
        break;
    case 7: {
        auto* escolha = qobject_cast<TmcRadioGroup*>(componente(janela, QStringLiteral("rdgPagamentoCondicional")));
        const int i = sortear(2);
        registrar(QStringLiteral("escolhe o pagamento %1").arg(i));
        if (escolha && visivel(escolha->botao(i))) {
            QTest::mouseClick(escolha->botao(i), Qt::LeftButton);
        }
        break;
    }
    case 8:
        // If this draw fails, the page stays as it is. Should the other payment be showing,
        // digitarEm logs the field as not visible and the step does nothing more.
        if (chance(70)) {
            escolherPagina(janela, QStringLiteral("rdgPagamentoCondicional"), 0);
        }
        if (chance(50)) {
            digitarEm(janela, QStringLiteral("PagamentoCartaoExemploBandeira"), BANDEIRAS);
        } else {
            digitarEm(janela, QStringLiteral("PagamentoCartaoExemploParcelas"), PARCELAS);
        }
        break;
    case 9:
        if (chance(70)) {
            escolherPagina(janela, QStringLiteral("rdgPagamentoCondicional"), 1);
        }
        digitarEm(janela, QStringLiteral("PagamentoBoletoExemploVencimento"), DATAS);
        break;
    case 10:
        digitarEm(janela, QStringLiteral("ContatoPedidoExemploNome"), NOMES);
        break;
    case 11:
        digitarEm(janela, QStringLiteral("ContatoPedidoExemploTelefone"), TELEFONES);
        break;
    case 12: {
        auto* paginas = janela->findChild<QTabWidget*>(chance(50) ? QStringLiteral("pgcDetalhes")
                                                                  : QStringLiteral("pgcPagamentoCondicional"));
        // Tabs whose bar is hidden are passed over, as there is nothing to click on. The test for
        // a count above zero comes before the draw, which needs at least one tab.
        if (paginas && paginas->count() > 0 && visivel(paginas->tabBar())) {
            const int i = sortear(paginas->count());
            registrar(QStringLiteral("clica na aba %1 de %2").arg(i).arg(paginas->objectName()));
            QTest::mouseClick(paginas->tabBar(), Qt::LeftButton, {}, paginas->tabBar()->tabRect(i).center());
        }
        break;
    }
    case 13:
    case 14:
        registrar(QStringLiteral("\"...\" do cliente"));
        clicar(janela, QStringLiteral("PedidoExemploClientePesquisa"));
        break;
    case 15:
        if (chance(70)) {
            escolherPagina(janela, QStringLiteral("pgcDetalhes"), 1);
        }
        registrar(QStringLiteral("Incluir item"));
        clicar(janela, QStringLiteral("ItemPedidoExemploInclusao"));
        break;
    case 16:
    case 17: {
        if (chance(70)) {
            escolherPagina(janela, QStringLiteral("pgcDetalhes"), 1);
        }
        QTableView* grade = gradeItens(janela);
        if (grade && grade->model()->rowCount() > 0 && visivel(grade)) {
            const int linha = sortear(grade->model()->rowCount());
            registrar(QStringLiteral("clica no item %1").arg(linha));
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                              grade->visualRect(grade->model()->index(linha, 0)).center());
        }
        // The button is clicked even if no row could be clicked before, so both actions are also
        // tried on an empty grid or with whatever row was current.
        const bool alterar = chance(60);
        registrar(alterar ? QStringLiteral("Alterar item") : QStringLiteral("Excluir item"));
        clicar(janela, alterar ? QStringLiteral("ItemPedidoExemploAlteracao") : QStringLiteral("ItemPedidoExemploExclusao"));
        break;
    }
    case 18:
        registrar(QStringLiteral("Tab"));
        tecla(janela, chance(70) ? Qt::Key_Tab : Qt::Key_Backtab);
        break;
    case 19:
    case 20:
    case 21:
    case 25:
    case 26:
        salvarPedido(janela);
        break;
    case 27:
    case 28:
        invalidoEBotao(janela);
        break;
    default:
        fecharCadastro(janela);
        break;
    }
}

// Finds the tab by its caption, where escolherPagina goes by its position. Nothing happens, and
// nothing is logged, if the tab bar is hidden or no tab has that caption.
void TUsuarioAleatorio::abrirAba(QWidget* janela, const QString& nome, const QString& aba)
{
    auto* paginas = janela->findChild<QTabWidget*>(nome);
    if (!paginas || !visivel(paginas->tabBar())) {
        return;
    }
    for (int i = 0; i < paginas->count(); ++i) {
        if (paginas->tabText(i) == aba) {
            registrar(QStringLiteral("clica na aba %1 de %2").arg(aba, nome));
            QTest::mouseClick(paginas->tabBar(), Qt::LeftButton, {}, paginas->tabBar()->tabRect(i).center());
            return;
        }
    }
}

// Types a text that is no date or no number and clicks a button straight away, with no Tab between
// them. The field thus still holds its unconfirmed text when the click that opens another window
// arrives.
void TUsuarioAleatorio::invalidoEBotao(TVisualizacaoCadastroObjeto* janela)
{
    struct TCampo {
        QString nome;
        int pagamento;  // the payment page that shows it; -1: always shown
        const QStringList* textos;
    };
    // The order counts: the code below falls back to campos[1], the amount, because that field
    // does not depend on the payment page.
    const TCampo campos[] = {
        {QStringLiteral("PagamentoBoletoExemploVencimento"), 1, &DATAS_INVALIDAS},
        {QStringLiteral("PedidoExemploValor"), -1, &NUMEROS_INVALIDOS},
        {QStringLiteral("PagamentoCartaoExemploParcelas"), 0, &NUMEROS_INVALIDOS},
    };
    struct TBotao {
        QString nome;
        QString aba;  // the tab of the details that holds it; empty: beside the fields
    };
    const TBotao botoes[] = {
        {QStringLiteral("btnListaTContatoPedidoExemplo"), QStringLiteral("Contato")},
        {QStringLiteral("PedidoExemploClientePesquisa"), QString()},
        {QStringLiteral("ItemPedidoExemploInclusao"), QStringLiteral("Item")},
        {QStringLiteral("ItemPedidoExemploAlteracao"), QStringLiteral("Item")},
    };
    const TCampo* campo = &campos[sortear(3)];
    const TBotao& botao = botoes[sortear(4)];
    // Drawn before a possible change to the amount and kept after it. The amount may then receive
    // a text from the list of dates, such as "31/02/2024", which is no number either.
    const QString texto = campo->textos->at(sortear(int(campo->textos->size())));
    auto* escolha = qobject_cast<TmcRadioGroup*>(componente(janela, QStringLiteral("rdgPagamentoCondicional")));
    if (campo->pagamento >= 0 && escolha && escolha->itemIndex() != campo->pagamento) {
        // an order that holds a payment of the other page's class keeps it under the page chosen
        // now, which the model of the database does not take; so does one whose other page shows
        // text not yet confirmed (the click on the choice confirms it): the amount is typed instead
        const auto* pedido = janela->getControlador()
                                 ? dynamic_cast<const TPedidoExemplo*>(janela->getControlador()->getObjeto())
                                 : nullptr;
        const TClasse& escolhida = campo->pagamento == 1 ? TPagamentoBoletoExemplo::classeEstatica()
                                                          : TPagamentoCartaoExemplo::classeEstatica();
        // The fields of the page that would be left. If the slip's date was drawn while the card
        // page shows "Visa" as its brand, outraComTexto becomes true and the amount is typed
        // instead, with the payment left as it is.
        const QStringList outros = campo->pagamento == 1
                                       ? QStringList{QStringLiteral("PagamentoCartaoExemploBandeira"),
                                                     QStringLiteral("PagamentoCartaoExemploParcelas")}
                                       : QStringList{QStringLiteral("PagamentoBoletoExemploVencimento")};
        bool outraComTexto = false;
        for (const QString& nome : outros) {
            // The text in the box is read, not the editor's value, so that something typed but not
            // yet confirmed counts as well. Blanks alone do not count.
            auto* linha = qobject_cast<QLineEdit*>(componente(janela, nome));
            outraComTexto = outraComTexto || (linha && !linha->text().trimmed().isEmpty());
        }
        if (outraComTexto || (pedido && pedido->fPagamento && &pedido->fPagamento->getClasse() != &escolhida)) {
            campo = &campos[1];
        } else if (visivel(escolha->botao(campo->pagamento))) {
            registrar(QStringLiteral("escolhe o pagamento %1").arg(campo->pagamento));
            clicarEscolha(escolha->botao(campo->pagamento));
        }
    }
    // The tab is opened before the typing. Clicking it afterwards would take the focus from the
    // field and could confirm the text before the button is reached.
    if (!botao.aba.isEmpty()) {
        abrirAba(janela, QStringLiteral("pgcDetalhes"), botao.aba);
    }
    registrar(QStringLiteral("digita \"%1\" em %2 e clica em seguida em %3").arg(texto, campo->nome, botao.nome));
    QWidget* w = componente(janela, campo->nome);
    if (!visivel(w)) {
        registrar(QStringLiteral("  (%1 não está à vista)").arg(campo->nome));
        return;
    }
    QApplication::setActiveWindow(janela->window());
    QTest::mouseClick(w, Qt::LeftButton);
    tecla(janela, Qt::Key_A, Qt::ControlModifier);
    tecla(janela, Qt::Key_Delete);
    digitar(janela, texto);
    clicar(janela, botao.nome);
}

// Takes either the name of a radio group or that of a tab widget, and tries the group first. An
// index beyond the last tab does nothing, whereas for a radio group the caller must pass an index
// the group has.
void TUsuarioAleatorio::escolherPagina(QWidget* janela, const QString& nome, int indice)
{
    if (auto* escolha = qobject_cast<TmcRadioGroup*>(componente(janela, nome))) {
        registrar(QStringLiteral("escolhe o pagamento %1").arg(indice));
        if (visivel(escolha->botao(indice))) {
            QTest::mouseClick(escolha->botao(indice), Qt::LeftButton);
        }
    } else if (auto* paginas = janela->findChild<QTabWidget*>(nome); paginas && indice < paginas->count()) {
        registrar(QStringLiteral("clica na aba %1 de %2").arg(indice).arg(nome));
        if (visivel(paginas->tabBar())) {
            QTest::mouseClick(paginas->tabBar(), Qt::LeftButton, {}, paginas->tabBar()->tabRect(indice).center());
        }
    }
}

// Clicks Salvar and, if the order was stored, hands the model what the window shows. The values
// come from the editors and not from the order object, so that one lost on its way from the window
// to the database shows up as a difference.
void TUsuarioAleatorio::salvarPedido(TVisualizacaoCadastroObjeto* janela)
{
    registrar(QStringLiteral("Salvar o pedido"));
    QTest::mouseClick(janela->btnGravar, Qt::LeftButton);
    // A refused save leaves the window open, with nothing to record. A hidden window is not enough
    // either, since a step nested in the click may have closed it without saving, so the
    // controller has the last word.
    if (janela->isVisible() || !janela->getControlador() || !janela->getControlador()->isSalvo()) {
        return;
    }
    // what the window shows, read as the user sees it after Salvar
    TPedidoVisto visto;
    visto.descricao = textoDe(janela, QStringLiteral("PedidoExemploDescricao"));
    visto.cliente = valorDe(janela, QStringLiteral("PedidoExemploCliente"));
    visto.situacao = valorDe(janela, QStringLiteral("PedidoExemploSituacao")).toInt();
    visto.valor = valorDe(janela, QStringLiteral("PedidoExemploValor")).toDouble();
    auto* escolha = qobject_cast<TmcRadioGroup*>(componente(janela, QStringLiteral("rdgPagamentoCondicional")));
    visto.pagamento = escolha ? escolha->itemIndex() : -1;
    // The fields of both payments are read whichever page is chosen; pagamento tells which of them
    // belong to the order.
    visto.bandeira = textoDe(janela, QStringLiteral("PagamentoCartaoExemploBandeira"));
    visto.parcelas = valorDe(janela, QStringLiteral("PagamentoCartaoExemploParcelas")).toInt();
    visto.vencimento = valorDe(janela, QStringLiteral("PagamentoBoletoExemploVencimento")).toDate();
    visto.contatoNome = textoDe(janela, QStringLiteral("ContatoPedidoExemploNome"));
    visto.contatoTelefone = textoDe(janela, QStringLiteral("ContatoPedidoExemploTelefone"));
    if (QTableView* grade = gradeItens(janela)) {
        // The cast is unchecked and relies on the grid being filled through a Grids::TModeloGrade.
        // Columns are looked up by name, so their place in the grid does not matter here.
        auto* modelo = static_cast<Grids::TModeloGrade*>(grade->model());
        const int produto = modelo->getIndiceColuna(QStringLiteral("Produto"));
        const int quantidade = modelo->getIndiceColuna(QStringLiteral("Quantidade"));
        for (int i = 0; i < modelo->getRecordCount(); ++i) {
            visto.itens.append({modelo->getValue(i, produto).toString(), modelo->getValue(i, quantidade).toInt()});
        }
    }
    // Read only after the save, because a new order gets its key from the insert.
    const int id = static_cast<TPedidoExemplo*>(janela->getControlador()->getObjeto())->fId;
    registrar(QStringLiteral("  salvo o pedido %1: \"%2\", cliente %3, situação %4, valor %5, pagamento %6, %7 itens")
                  .arg(id)
                  .arg(visto.descricao)
                  .arg(visto.cliente.isNull() ? QStringLiteral("nenhum") : visto.cliente.toString())
                  .arg(visto.situacao)
                  .arg(visto.valor)
                  .arg(visto.pagamento)
                  .arg(visto.itens.size()));
    fAmbiente.modelo->salvarPedido(id, visto);
    ++fSalvos;
}

void TUsuarioAleatorio::noItem(TVisualizacaoCadastroObjeto* janela)
{
    QApplication::setActiveWindow(janela);
    // Saving an item tells the model nothing, as its row is read from the order's grid when
    // salvarPedido runs. Two of the eight draws save, and the two without a case close the window.
    switch (sortear(8)) {
    case 0:
    case 1:
        digitarEm(janela, QStringLiteral("ItemPedidoExemploProduto"), PRODUTOS);
        break;
    case 2:
    case 3:
        digitarEm(janela, QStringLiteral("ItemPedidoExemploQuantidade"), QUANTIDADES);
        break;
    case 4:
    case 5:
        registrar(QStringLiteral("Salvar o item"));
        QTest::mouseClick(janela->btnGravar, Qt::LeftButton);
        break;
    default:
        fecharCadastro(janela);
        break;
    }
}

// Naming, saving and closing have two of the six draws each. Unlike an item, a customer saved here
// goes to the model at once, even if the order window it was opened from is cancelled later.
void TUsuarioAleatorio::noCliente(TVisualizacaoCadastroObjeto* janela)
{
    QApplication::setActiveWindow(janela);
    switch (sortear(6)) {
    case 0:
    case 1:
        digitarEm(janela, QStringLiteral("ClienteExemploNome"), CLIENTES);
        break;
    case 2:
    case 3:
        salvarCliente(janela);
        break;
    default:
        fecharCadastro(janela);
        break;
    }
}

void TUsuarioAleatorio::salvarCliente(TVisualizacaoCadastroObjeto* janela)
{
    registrar(QStringLiteral("Salvar o cliente"));
    QTest::mouseClick(janela->btnGravar, Qt::LeftButton);
    // The same test as in salvarPedido: the window must have gone and the controller must report
    // the save. Otherwise the model would expect a customer that the database does not hold.
    if (janela->isVisible() || !janela->getControlador() || !janela->getControlador()->isSalvo()) {
        return;
    }
    // The key is taken from the stored object after the save, while the name is taken from the
    // editor, as the user saw it.
    const int id = static_cast<TClienteExemplo*>(janela->getControlador()->getObjeto())->fId;
    const QString nome = textoDe(janela, QStringLiteral("ClienteExemploNome"));
    registrar(QStringLiteral("  salvo o cliente %1: \"%2\"").arg(id).arg(nome));
    fAmbiente.modelo->salvarCliente(id, nome);
    ++fSalvos;
}
