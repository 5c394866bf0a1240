#include "UUtilDesktop.h"

#include <cmath>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

#include "UAnalisadorObjeto.h"
#include "UArquivoIni.h"
#include "UDialogos.h"
#include "UExcecoes.h"
#include "UFormatosBR.h"
#include "UHelpersFormulario.h"
#include "UHelpersRegistro.h"
#include "UImageList.h"
#include "UPastaPrograma.h"
#include "USessao.h"
#include "UTipos.h"
#include "UWindowsApi.h"
#include "UBloqueioEntrada.h"
#include "UfrmAguardando.h"
#include "mcBarraStatus.h"
#include "mcEdicao.h"
#include "mcPropriedades.h"

namespace Visualizacoes {

namespace {

bool cursorAguardando = false;
// The input drop of the wait window; it goes with the window.
QPointer<TBloqueioEntrada> bloqueioEspera;

// Ends a local event loop when the watched form is hidden by the program (closed, hidden) or
// destroyed. The window system's own hide (the form minimised, "minimise all", "show desktop")
// is no close: the form stays open to its caller and is shown again as it was.
class TFimModal : public QObject {
public:
    TFimModal(QWidget* formulario, QEventLoop& laco) : fLaco(laco)
    {
        formulario->installEventFilter(this);
        connect(formulario, &QObject::destroyed, &laco, &QEventLoop::quit);
    }

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::Hide && !evento->spontaneous()) {
            fLaco.quit();
        }
        return false;
    }

private:
    QEventLoop& fLaco;
};

QMdiSubWindow* subJanela(const QWidget* formulario)
{
    return formulario ? qobject_cast<QMdiSubWindow*>(formulario->parentWidget()) : nullptr;
}

}  // namespace

namespace {

// Begins a wait as criaAguardando does: the number of the wait it began, 0 when it goes on
// inside the wait open at its depth.
quint64 iniciarAguardando(const QString& texto, bool sobrescreverAnterior, bool abrirNoMainForm)
{
    if (!cursorAguardando) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorAguardando = true;
    }
    quint64 nivel = 0;
    if (!frmAguardando) {
        frmAguardando = new TfrmAguardando(abrirNoMainForm ? FormPrincipal::atual() : nullptr);
        // the events let through below are the work's own, not the user's (it goes with the window)
        bloqueioEspera = new TBloqueioEntrada(frmAguardando);
        nivel = bloqueioEspera->getNivelAtual();
        centralizar(frmAguardando, nullptr, frmAguardando->screen() ? frmAguardando->screen()->geometry().size()
                                                                     : QSize());
        frmAguardando->SetMensagem(texto);
        frmAguardando->show();
        frmAguardando->repaint();
    } else {
        nivel = bloqueioEspera->iniciarEspera();
        if (sobrescreverAnterior) {
            frmAguardando->SetMensagem(texto);
        }
    }
    frmAguardando->raise();
    bloqueioEspera->processarEventos();
    return nivel;
}

// The last wait has ended: the window goes, the cursor comes back.
void fecharAguardando()
{
    if (frmAguardando) {
        TfrmAguardando* janela = frmAguardando;
        frmAguardando = nullptr;
        janela->hide();
        janela->close();
        delete janela;
    }
    if (cursorAguardando) {
        QApplication::restoreOverrideCursor();
        cursorAguardando = false;
    }
}

}  // namespace

void criaAguardando(const QString& ATexto, bool SobrescreverAnterior, bool abrirNoMainForm)
{
    iniciarAguardando(ATexto, SobrescreverAnterior, abrirNoMainForm);
}

void destroiAguardando()
{
    // the end of a wait begun inside another one's events leaves the outer wait up
    if (frmAguardando && bloqueioEspera->encerrarEspera()) {
        return;
    }
    fecharAguardando();
}

TEspera::TEspera(const QString& texto, bool sobrescreverAnterior, bool abrirNoMainForm)
    : fNivel(iniciarAguardando(texto, sobrescreverAnterior, abrirNoMainForm))
{}

TEspera::~TEspera()
{
    encerrar();
}

void TEspera::encerrar()
{
    const quint64 nivel = std::exchange(fNivel, 0);
    if (nivel == 0 || !frmAguardando || !bloqueioEspera || bloqueioEspera->encerrarEspera(nivel)) {
        return;
    }
    fecharAguardando();
}

void definirIcone16(int indiceIcone, QAbstractButton* botao)
{
    if (!botao) {
        return;
    }
    QPixmap glifo;
    ImageList::setBitmap16(indiceIcone, glifo);
    if (!glifo.isNull()) {
        botao->setIcon(QIcon(glifo));
        botao->setIconSize(glifo.size());
    }
}

void centralizar(QWidget* formulario, QWidget* formularioPai)
{
    const QScreen* tela = formulario && formulario->screen() ? formulario->screen() : QGuiApplication::primaryScreen();
    centralizar(formulario, formularioPai, tela ? tela->geometry().size() : QSize());
}

void centralizar(QWidget* formulario, QWidget* formularioPai, const QSize& tela)
{
    if (!formulario) {
        return;
    }
    QMdiSubWindow* sub = subJanela(formulario);
    if (formulario->isMaximized() || (sub && sub->isMaximized())) {
        return;
    }
    // C++ integer division cuts toward zero, as the original's div
    QWidget* principal = FormPrincipal::atual();
    QWidget* pai = formularioPai ? formularioPai : principal;
    if (formulario == principal || !pai || !pai->isVisible()) {
        const int esquerda = (tela.width() - formulario->width()) / 2;
        if (sub) {
            sub->move(esquerda, sub->y());
        } else {
            formulario->move(esquerda, (tela.height() - formulario->height()) / 2);
        }
        return;
    }
    if (sub) {
        const QRect r = sub->mdiArea() ? sub->mdiArea()->viewport()->rect() : QRect();
        sub->move((r.width() - sub->width()) / 2, (r.height() - formulario->height()) / 2);
        return;
    }
    const QRect p = pai->frameGeometry();
    formulario->move(p.left() + (p.width() - formulario->width()) / 2,
                     p.top() + (p.height() - formulario->height()) / 2);
}

void exibirModal(QWidget* formulario)
{
    if (!formulario) {
        return;
    }
    QPointer<QWidget> guarda(formulario);
    formulario->setWindowModality(Qt::ApplicationModal);
    QEventLoop laco;
    TFimModal fim(formulario, laco);
    formulario->show();
    if (guarda && formulario->isVisible()) {
        laco.exec();
    }
    if (guarda) {
        formulario->removeEventFilter(&fim);
        formulario->setWindowModality(Qt::NonModal);
    }
}

QWidget* abrirFormulario(const QMetaObject& classeForm, const std::function<QWidget*(QWidget* dono)>& criar,
                         QWidget* mainForm, bool modal, int mesPadrao, int anoPadrao)
{
    QMdiArea* area = WindowsApi::areaMdi(mainForm);
    QWidget* formulario = nullptr;
    if (area) {
        for (QMdiSubWindow* sub : area->subWindowList()) {
            if (sub->widget() && sub->widget()->metaObject()->inherits(&classeForm)) {
                formulario = sub->widget();
                if (sub->isMinimized()) {
                    sub->showNormal();
                }
                break;
            }
        }
    }
    // an open MDI child is the user's window, also when a modal opening asks for the class:
    // it is brought to the front as it is, never run modally (it lives in the MDI area) nor freed
    const bool reusada = formulario != nullptr;
    if (!formulario) {
        formulario = criar(mainForm);
        formulario->setWindowFlag(Qt::Window, true);
        if (!modal && area) {
            WindowsApi::tornarFilhaMdi(formulario, area);
        }
    }
    centralizar(formulario, nullptr);
    configuraComponenteData(formulario, mesPadrao, anoPadrao);
    if (modal && !reusada) {
        QPointer<QWidget> guarda(formulario);
        exibirModal(formulario);
        delete guarda.data();
        return nullptr;
    }
    formulario->show();
    if (QMdiSubWindow* sub = subJanela(formulario)) {
        sub->show();
        sub->mdiArea()->setActiveSubWindow(sub);
    }
    formulario->raise();
    formulario->activateWindow();
    return formulario;
}

void configuraComponenteData(QWidget* formulario, int mesPadrao, int anoPadrao)
{
    if (!formulario) {
        return;
    }
    const QDate hoje = QDate::currentDate();
    if (mesPadrao == 0) {
        mesPadrao = hoje.month();
    }
    if (anoPadrao == 0) {
        anoPadrao = hoje.year();
    }
    for (QObject* componente : formulario->findChildren<QObject*>()) {
        if (Propriedades::existe(componente, QStringLiteral("MesPadrao"))) {
            Propriedades::escrever(componente, QStringLiteral("MesPadrao"), mesPadrao);
        }
        if (Propriedades::existe(componente, QStringLiteral("AnoPadrao"))) {
            Propriedades::escrever(componente, QStringLiteral("AnoPadrao"), anoPadrao);
        }
    }
}

QObject* getComponente(QWidget* formulario, const QString& nomeComponente)
{
    if (!formulario) {
        return nullptr;
    }
    for (QObject* componente : formulario->findChildren<QObject*>()) {
        if (componente->objectName().compare(nomeComponente, Qt::CaseInsensitive) == 0) {
            return componente;
        }
    }
    return nullptr;
}

QWidget* getComponente(QWidget* formulario, const TDados* dados)
{
    // a binding to no class names nothing to look for (not every control never bound)
    if (!formulario || !dados || !dados->classe) {
        return nullptr;
    }
    for (QWidget* controle : formulario->findChildren<QWidget*>()) {
        if (!Mc::edicao(controle)) {
            continue;
        }
        // read without making an entry: a control never bound has no data to compare
        const std::shared_ptr<TDados> proprios = THelpers::lerDados(controle);
        if (proprios && *proprios == *dados) {
            return controle;
        }
    }
    return nullptr;
}

QString getArquivoIni()
{
    // the file is the main context's; its sections are written with the project's INI
    // writer, which keeps a section named after a path as it is
    return TSessao::getInstanciaPrincipal()->getArquivoIni()->caminho();
}

namespace {

enum class TTipoValor { Nenhum, Nulo, Texto, Inteiro, Decimal, Booleano, DataHora };

TTipoValor tipoValor(const QVariant& valor)
{
    const QString nome = Tipos::getNomeTipo(valor);
    if (Tipos::isNulo(nome)) {
        return TTipoValor::Nulo;
    }
    if (Tipos::isBoolean(nome)) {
        return TTipoValor::Booleano;
    }
    if (Tipos::isTexto(nome)) {
        return TTipoValor::Texto;
    }
    if (Tipos::isInteiro(nome)) {
        return TTipoValor::Inteiro;
    }
    if (Tipos::isDecimal(nome)) {
        return TTipoValor::Decimal;
    }
    if (Tipos::isDataHora(nome)) {
        return TTipoValor::DataHora;
    }
    return TTipoValor::Nenhum;
}

QString secao(const QString& nomeFormulario)
{
    return PastaPrograma::caminhoExecutavel() + nomeFormulario;
}

QDateTime comoDataHora(const QVariant& valor)
{
    switch (valor.metaType().id()) {
    case QMetaType::QDate:
        return QDateTime(valor.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // a time alone is a time of the zero date, as the original's date-time values are
        return QDateTime(QDate(1899, 12, 30), valor.toTime());
    default:
        return valor.toDateTime();
    }
}

// The original's date-time text: the date, then the time unless it is midnight.
QString textoDataHora(const QDateTime& dataHora)
{
    if (dataHora.time() == QTime(0, 0)) {
        return FormatosBR::data(dataHora.date());
    }
    return FormatosBR::dataHora(dataHora);
}

// Shortest text that reads back the same number, with the decimal comma.
QString textoDecimal(double valor)
{
    QString texto = QString::number(valor, 'g', 15);
    if (QString::number(texto.toDouble(), 'g', 17) != QString::number(valor, 'g', 17)) {
        texto = QString::number(valor, 'g', 17);
    }
    return texto.replace(QLatin1Char('.'), FormatosBR::SEPARADOR_DECIMAL);
}

}  // namespace

void gravaValor(const QString& nomeFormulario, const QString& nomeCampo, const QVariant& valor)
{
    const TTipoValor tipo = tipoValor(valor);
    if (tipo == TTipoValor::Nenhum) {
        return;
    }
    // the context's own instance: the file is read once and every writer's lines are kept
    TArquivoIni& ini = *TSessao::getInstanciaPrincipal()->getArquivoIni();
    const QString s = secao(nomeFormulario);
    switch (tipo) {
    case TTipoValor::Nulo:
        ini.escreverTexto(s, nomeCampo, QString());
        break;
    case TTipoValor::Texto:
        ini.escreverTexto(s, nomeCampo, valor.toString());
        break;
    case TTipoValor::Inteiro:
        ini.escreverInteiro(s, nomeCampo, valor.toLongLong());
        break;
    case TTipoValor::Decimal:
        ini.escreverTexto(s, nomeCampo, textoDecimal(valor.toDouble()));
        break;
    case TTipoValor::Booleano:
        ini.escreverBooleano(s, nomeCampo, valor.toBool());
        break;
    case TTipoValor::DataHora:
        ini.escreverTexto(s, nomeCampo, textoDataHora(comoDataHora(valor)));
        break;
    case TTipoValor::Nenhum:
        break;
    }
    ini.salvar();
}

QVariant buscaValor(const QString& nomeFormulario, const QString& nomeCampo, const QVariant& valorPadrao)
{
    const TTipoValor tipo = tipoValor(valorPadrao);
    if (tipo == TTipoValor::Nenhum) {
        return QVariant();
    }
    const TArquivoIni& ini = *TSessao::getInstanciaPrincipal()->getArquivoIni();
    const QString s = secao(nomeFormulario);
    switch (tipo) {
    case TTipoValor::Nulo:
        return ini.lerTexto(s, nomeCampo, QString());
    case TTipoValor::Texto:
        return ini.lerTexto(s, nomeCampo, valorPadrao.toString());
    case TTipoValor::Inteiro:
        return ini.lerInteiro(s, nomeCampo, valorPadrao.toLongLong());
    case TTipoValor::Booleano:
        return ini.lerBooleano(s, nomeCampo, valorPadrao.toBool());
    case TTipoValor::Decimal: {
        const std::optional<double> numero = FormatosBR::paraNumero(ini.lerTexto(s, nomeCampo).trimmed());
        return numero ? QVariant(*numero) : QVariant(valorPadrao.toDouble());
    }
    case TTipoValor::DataHora: {
        const QString texto = ini.lerTexto(s, nomeCampo).trimmed();
        if (const std::optional<QDateTime> dh = FormatosBR::paraDataHora(texto)) {
            return *dh;
        }
        if (const std::optional<QDate> d = FormatosBR::paraData(texto)) {
            return QDateTime(*d, QTime(0, 0));
        }
        return comoDataHora(valorPadrao);
    }
    case TTipoValor::Nenhum:
        break;
    }
    return QVariant();
}

void validarCampo(QWidget* componente)
{
    validarCampo(componente, false, false);
}

void validarCampoNumerico(QWidget* componente, bool permiteZero)
{
    validarCampo(componente, true, permiteZero);
}

void validarCampo(QWidget* componente, bool campoNumerico, bool permiteZero)
{
    TEdicaoMc* edicao = Mc::edicao(componente);
    if (!edicao) {
        // a field whose value cannot be read is not known to be filled: never a pass
        throw EExcecao(QStringLiteral("Não foi possível verificar o valor do campo ") +
                       (componente ? componente->objectName() : QString()) + QStringLiteral("."));
    }
    if (componente->hasFocus() || componente->isAncestorOf(QApplication::focusWidget())) {
        // leaving the field confirms what was typed
        if (QWidget* foco = QApplication::focusWidget()) {
            foco->clearFocus();
        }
    }
    const QVariant valor = edicao->editValue();
    bool ausente = valor.isNull();
    if (!ausente && !campoNumerico) {
        ausente = valor.toString().isEmpty();
    }
    if (!ausente && campoNumerico && !permiteZero) {
        bool numero = false;
        const double v = valor.toDouble(&numero);
        ausente = numero && v == 0;
    }
    if (!ausente) {
        return;
    }
    if (TWinControlHelper::isFocavel(componente)) {
        TWinControlHelper::focar(componente);
    }
    QString titulo;
    const std::shared_ptr<TDados> dados = THelpers::lerDados(componente);
    if (dados && dados->atributo) {
        titulo = dados->atributo->getTitulo();
    } else {
        titulo = TCustomEditHelper::getTitulo(componente);
    }
    Dialogos::aviso(QStringLiteral("O Campo \"") + titulo + QStringLiteral("\" precisa ser informado."));
    throw EAbort();
}

}  // namespace Visualizacoes
