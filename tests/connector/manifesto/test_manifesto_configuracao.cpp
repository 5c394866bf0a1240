#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AplicacaoTeste.h"
#include "ImpressaoQt.h"
#include "ServicoSimulado.h"
#include "SuiteComServico.h"
#include "UArquivoIni.h"
#include "UArquivos.h"
#include "banco/UBancoLocal.h"
#include "banco/UBancoLocalConnect.h"
#include "UCertificados.h"
#include "UCodificacao.h"
#include "manifesto/UConfiguracaoManifesto.h"
#include "UDataSet.h"
#include "UEmbaralhamento.h"
#include "envio/UEstadoEnvio.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"
#include "janela/UTemporizador.h"
#include "comum/Ambiente.h"
#include "comum/DialogosTeste.h"
#include "peers/dfe/ServicoDfeTeste.h"

KESTRO_APLICACAO_TESTE();

namespace {

using C = TCampoManifesto;
const QString EMPRESA = PkiDfeTeste::CNPJ;
const QString PESSOA = PkiDfeTeste::CPF;

// The file and the store certificate the user picks with "Selecionar".
class SeletorTeste : public ISeletorCertificado {
public:
    // Both answers are plain members that a test sets before the click. Left empty, they give the
    // page an empty path or serial.
    QString arquivo;
    QString serie;
    QString escolherCertificado(const QList<TCertificadoArmazem>&) override { return serie; }
    QString escolherArquivo() override { return arquivo; }
};

// Stands in for the window: it counts the refreshes and keeps the focus requests in order, so a
// test can tell which field the page sent the user to.
class PaginaTeste : public IPaginaManifesto {
public:
    QList<C> focos;
    int atualizacoes = 0;
    void atualizarPaginaManifesto() override { ++atualizacoes; }
    void focarCampoManifesto(TCampoManifesto campo) override
    {
        // Requests for SelecionarCertificado are dropped, because the tests compare the whole
        // list. A save refused for one field must leave exactly that field in focos, with no entry
        // for the certificate choice.
        if (campo != C::SelecionarCertificado) {
            focos.append(campo);
        }
    }
};

// Builds a page over a fresh database for each test. The page is given the connection, the state,
// the timer and a function returning the companies, so a test can change fEstado, fTimer or
// fEmpresas later and watch the page react.
class ManifestoConfiguracaoTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs, so
        // it has to cope with a page and a connection that were not created.
        ASSERT_TRUE(PkiDfeTeste::pronta()) << PkiDfeTeste::erro().toStdString();
        // The program folder comes first: the database path below and the settings files are
        // resolved from it, and a later call would leave them in different folders.
        PastaPrograma::definir(fPrograma.path());
        fSeletor = std::make_shared<SeletorTeste>();
        Certificados::setSeletor(fSeletor);
        QString erro;
        const QString arquivo = PastaPrograma::arquivo(QStringLiteral("KestroConnect.db"));
        ASSERT_TRUE(ServicoSimulado::criarBancoTeste(arquivo, &erro)) << erro.toStdString();
        fBanco.abrir(arquivo);
        fConexao = std::make_unique<TBancoLocalConnect>(fBanco);
        fEmpresas = {{EMPRESA, QStringLiteral("10"), {}}, {PESSOA, QStringLiteral("20"), {}}};
        // The companies are returned by a function and not passed as a list, so a test that
        // replaces fEmpresas after SetUp has the new list used at the next check.
        fPagina =
            std::make_unique<TPaginaConfiguracaoManifesto>(*fConexao, fEstado, fTimer, [this] { return fEmpresas; });
        fPagina->setPagina(&fTela);
        fPagina->abrir();
    }

    void TearDown() override
    {
        // Taken down in the reverse order of creation: the page works over the connection and the
        // connection over the database, so closing the database first would leave both on a closed
        // one.
        fPagina.reset();
        fConexao.reset();
        fBanco.fechar();
        // The picker and the program folder are process-wide settings. Leaving them would hand the
        // next test this test's picker and a folder that is about to be deleted.
        Certificados::setSeletor(nullptr);
        PastaPrograma::restaurar();
    }

    // A new row (confirmed) with the file item and every field but the certificate.
    void novaLinhaPfx(const QString& inscricao, const QString& senha = PkiDfeTeste::SENHA)
    {
        fPagina->btnIncluirConfiguracaoManifestoClick();
        // An ASSERT that fails here leaves this helper but not the test that called it. The test
        // goes on with a row that is not in edit.
        ASSERT_TRUE(fPagina->isEditando());
        // The item is chosen before the fields are filled, since a new row starts on the store
        // item and changing the item clears the certificate data of the other kind.
        fPagina->rdgSelecionarCertificadoChange(TPaginaConfiguracaoManifesto::ITEM_PFX);
        fPagina->setValor(C::CertificadoSenha, senha);
        fPagina->setValor(C::Inscricao, inscricao);
        fPagina->setValor(C::UF, QStringLiteral("SP"));
        fPagina->setValor(C::DataInicial, QDate(2024, 3, 1));
    }

    void selecionarPfx(const QString& nome)
    {
        // The picker must know the path before the click, because the page asks for the file
        // during the click itself.
        fSeletor->arquivo = PkiDfeTeste::arquivo(nome);
        fPagina->btnSelecionaCertificadoClick();
    }

    // The XML schemas already in place (no download).
    void criarSchemas()
    {
        // Empty folders are enough: the check before a run looks for the two folders, and with
        // both there it goes on without a download. No schema file is needed for it.
        QDir().mkpath(fPrograma.filePath(QStringLiteral("Schemas/NFe")));
        QDir().mkpath(fPrograma.filePath(QStringLiteral("Schemas/CTe")));
    }

    // The text of the last dialog shown (empty when none).
    QString ultimoDialogo() const
    {
        const QStringList textos = fDialogos->textos();
        return textos.isEmpty() ? QString() : textos.last();
    }

    int linhas() { return fBanco.valor(QStringLiteral("select count(*) from configuracao_manifesto")).toInt(); }
    // Reads one column of the row inserted last, not of the row updated last, since an update
    // keeps the rowid. The name is joined into the SQL text, so it must be a column name written
    // in the test.
    QVariant coluna(const QString& nome)
    {
        return fBanco.valor(QStringLiteral("select ") + nome +
                            QStringLiteral(" from configuracao_manifesto order by rowid desc limit 1"));
    }

    // Declared first and so destroyed last: the folder is removed after the page, the connection
    // and the database that use files in it.
    QTemporaryDir fPrograma;
    TDialogosInstalados fDialogos;
    std::shared_ptr<SeletorTeste> fSeletor;
    TBancoLocal fBanco;
    std::unique_ptr<TBancoLocalConnect> fConexao;
    TEstadoJanela fEstado;
    // 45 minutes in milliseconds, 2,700,000, the same interval that is read when no settings file
    // exists.
    TTemporizador fTimer{45 * 60 * 1000};
    TListaEmpresas fEmpresas;
    PaginaTeste fTela;
    std::unique_ptr<TPaginaConfiguracaoManifesto> fPagina;
};

TEST_F(ManifestoConfiguracaoTeste, MensagensDaGravacaoNaOrdemDeCadaCampoQueFalta)
{
    // One save attempt: fill one field, press save, and expect one dialog of the given kind and
    // the focus on the given field.
    struct Passo {
        C preencher;  // filled before the next attempt (Nenhum: the first attempt)
        QVariant valor;
        Dialogos::TTipoMensagem tipo;
        QString mensagem;
        C foco;
    };
    using T = Dialogos::TTipoMensagem;
    const QString invalido =
        QStringLiteral("O certificado não foi validado, verifique os dados informados e tente novamente.");
    // Each step fills the field that the step before was refused for, so the table also fixes the
    // order of the checks. The inscription 99999999000191 is not among the companies, yet it
    // passes the step for the missing UF: membership is looked at after the blank fields, and the
    // certificate last of all.
    const Passo armazem[] = {
        {C::Nenhum,
         {},
         T::Aviso,
         "O campo \"Numero de série do certificado\" é obrigatório.",
         C::CertificadoNumeroSerie},
        {C::CertificadoNumeroSerie, "0A1B2C", T::Aviso, "O campo \"Senha do Certificado\" é obrigatório.",
         C::CertificadoSenha},
        {C::CertificadoSenha, "4321", T::Aviso, "O campo \"CPF/CNPJ (sem pontuação)\" é obrigatório.", C::Inscricao},
        {C::Inscricao, "99999999000191", T::Aviso, "O campo \"UF\" é obrigatório.", C::UF},
        {C::UF, "SP", T::Aviso, "O campo \"Data inicial\" é obrigatório.", C::DataInicial},
        {C::DataInicial, QDate(2024, 3, 1), T::Erro, "Inscrição informada não permitida.", C::Inscricao},
        // no store holds that serial
        {C::Inscricao, EMPRESA, T::Erro, invalido, C::CertificadoSenha}};
    // The file item has no step for the serial number. The password 9999 raises no complaint of
    // its own, since no file was loaded that it could be tried on, and the chain ends with the
    // missing file and the focus on its button.
    const Passo arquivo[] = {
        {C::Nenhum, {}, T::Aviso, "O campo \"Senha do Certificado\" é obrigatório.", C::CertificadoSenha},
        {C::CertificadoSenha, "9999", T::Aviso, "O campo \"CPF/CNPJ (sem pontuação)\" é obrigatório.", C::Inscricao},
        {C::Inscricao, EMPRESA, T::Aviso, "O campo \"UF\" é obrigatório.", C::UF},
        {C::UF, "SP", T::Aviso, "O campo \"Data inicial\" é obrigatório.", C::DataInicial},
        {C::DataInicial, QDate(2024, 3, 1), T::Erro, "Certificado Digital .PFX não Carregado corretamente.",
         C::SelecionaCertificado}};
    for (const int item : {TPaginaConfiguracaoManifesto::ITEM_ARMAZEM, TPaginaConfiguracaoManifesto::ITEM_PFX}) {
        SCOPED_TRACE(item);
        fPagina->btnIncluirConfiguracaoManifestoClick();
        fPagina->rdgSelecionarCertificadoChange(item);
        // The two tables have different lengths, seven and five steps, so they are copied into
        // lists to give the conditional expression one common type.
        const auto& passos = item == TPaginaConfiguracaoManifesto::ITEM_ARMAZEM
                                 ? QList<Passo>(std::begin(armazem), std::end(armazem))
                                 : QList<Passo>(std::begin(arquivo), std::end(arquivo));
        for (const Passo& p : passos) {
            fPagina->setValor(p.preencher, p.valor);
            // Cleared before each save because including the row has already asked for a
            // confirmation, and the previous step left its own dialog and focus. The size of 1
            // below then counts this attempt alone.
            fDialogos->limpar();
            fTela.focos.clear();
            EXPECT_FALSE(fPagina->btnGravaConfiguracaomanifestoClick());
            ASSERT_EQ(fDialogos->pedidos().size(), 1) << p.mensagem.toStdString();
            EXPECT_EQ(fDialogos->pedidos().first().texto, p.mensagem);
            EXPECT_EQ(fDialogos->pedidos().first().tipo, p.tipo) << p.mensagem.toStdString();
            EXPECT_EQ(fTela.focos, QList<C>{p.foco}) << p.mensagem.toStdString();
            // A refused save has to leave the row in edit with its values, as the next step adds
            // one more field to the same row.
            EXPECT_TRUE(fPagina->isEditando());
        }
        fPagina->btnCancelaConfiguracaoManifestoClick();
    }
    // Twelve refused attempts and two cancelled rows must leave the table empty.
    EXPECT_EQ(linhas(), 0);
}

TEST_F(ManifestoConfiguracaoTeste, PfxSoEGravadoQuandoAbreComASenhaEEDaInscricao)
{
    const QString invalido =
        QStringLiteral("O certificado não foi validado, verifique os dados informados e tente novamente.");
    const QString outra = QStringLiteral("O certificado digital selecionado não pertence à inscrição informada.");
    struct Caso {
        const char* pfx;
        QString inscricao;
        QString senha;
        QString mensagem;  // empty: saved
    };
    // The password is tried before the owner is compared: a wrong password gives the first message
    // although the file belongs to the company. The next two cases cross company and person in
    // both directions, and the last two are saved.
    const Caso casos[] = {{"ecnpj.pfx", EMPRESA, "9999", invalido},
                          {"ecpf.pfx", EMPRESA, PkiDfeTeste::SENHA, outra},
                          {"ecnpj.pfx", PESSOA, PkiDfeTeste::SENHA, outra},
                          {"legado.pfx", EMPRESA, PkiDfeTeste::SENHA, {}},
                          {"ecpf.pfx", PESSOA, PkiDfeTeste::SENHA, {}}};
    for (const Caso& caso : casos) {
        // The inner parentheses make a std::string first. Without them two character pointers
        // would be added, which does not compile.
        SCOPED_TRACE(caso.pfx + (" " + caso.inscricao.toStdString()));
        novaLinhaPfx(caso.inscricao, caso.senha);
        selecionarPfx(QString::fromLatin1(caso.pfx));
        // Drops the confirmation asked by the inclusion. A PFX row saved without trouble shows no
        // dialog, so ultimoDialogo is then empty and equals the empty message in the table.
        fDialogos->limpar();
        // Saved rows stay for the following cases, so the count is compared with the one just
        // before: the fourth case goes from 0 to 1, the fifth from 1 to 2.
        const int antes = linhas();
        const bool gravou = fPagina->btnGravaConfiguracaomanifestoClick();
        EXPECT_EQ(gravou, caso.mensagem.isEmpty());
        EXPECT_EQ(ultimoDialogo(), caso.mensagem);
        EXPECT_EQ(linhas(), antes + (gravou ? 1 : 0));
        if (gravou) {
            // The file is stored byte for byte as it is on disk, and the serial column stays null:
            // a row holds one kind of certificate.
            EXPECT_EQ(coluna("CERTIFICADOPFX").toByteArray(), PkiDfeTeste::bytes(QString::fromLatin1(caso.pfx)));
            EXPECT_TRUE(coluna("certificado_numero_serie").isNull());
            EXPECT_EQ(coluna("inscricao").toString(), caso.inscricao);
        } else {
            // A refused row is still in edit and would be in the way of the next inclusion.
            fPagina->btnCancelaConfiguracaoManifestoClick();
        }
    }
}

TEST_F(ManifestoConfiguracaoTeste, SenhaNuncaGuardadaComoDigitadaEMantidaAoEditar)
{
    const QString senha = QStringLiteral("Séc-1234!");
    novaLinhaPfx(EMPRESA, PkiDfeTeste::SENHA);
    selecionarPfx(QStringLiteral("ecnpj.pfx"));
    // the installation's key scrambles it: another key gives another stored form
    Instalacao::gravar(Instalacao::CHAVE_EMBARALHAMENTO, QStringLiteral("4660"));
    ASSERT_TRUE(fPagina->btnGravaConfiguracaomanifestoClick());
    const QString guardada = coluna("certificado_senha").toString();
    EXPECT_NE(guardada, PkiDfeTeste::SENHA);
    EXPECT_FALSE(guardada.contains(PkiDfeTeste::SENHA));
    // Unscrambling with 4660, the key written above, gives the password back, and the default key
    // gives another stored form. Together they show that the key of the installation was read at
    // save time.
    EXPECT_EQ(Embaralhamento::desembaralhar(guardada, 4660), PkiDfeTeste::SENHA);
    EXPECT_NE(Embaralhamento::embaralhar(PkiDfeTeste::SENHA, Embaralhamento::CHAVE_PADRAO), guardada);

    // editing shows the password; posting without touching it keeps the stored form
    fPagina->btnAlterarConfiguracaoManifestoClick();
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::SENHA).toString(), PkiDfeTeste::SENHA);
    EXPECT_EQ(fPagina->getItemCertificado(), TPaginaConfiguracaoManifesto::ITEM_PFX);
    // Another field is changed so that there is something to post. The password on screen is plain
    // text at this point, and writing it back as shown would put it into the table unscrambled.
    fPagina->setValor(C::UF, QStringLiteral("RJ"));
    ASSERT_TRUE(fPagina->btnGravaConfiguracaomanifestoClick()) << ultimoDialogo().toStdString();
    EXPECT_EQ(coluna("certificado_senha").toString(), guardada);
    EXPECT_EQ(coluna("uf").toString(), QStringLiteral("RJ"));
    EXPECT_EQ(fPagina->getLinhaAtual().getSenha(), PkiDfeTeste::SENHA);

    // a password with accents goes through the system code page and back
    const QString forma = ConfiguracaoManifesto::embaralharSenha(senha);
    EXPECT_NE(forma, senha);
    // The scrambled form has one character for each Windows-1252 byte. The test password has nine
    // characters and nine such bytes, while UTF-8 would need ten because of the é.
    EXPECT_EQ(forma.size(), Codificacao::paraWindows1252(senha).size());
    EXPECT_EQ(ConfiguracaoManifesto::desembaralharSenha(forma), senha);
}

TEST_F(ManifestoConfiguracaoTeste, BufferDoPfxLimpoAoIncluirAlterarCancelarEGravar)
{
    // cancel drops a loaded file
    novaLinhaPfx(EMPRESA);
    selecionarPfx(QStringLiteral("ecnpj.pfx"));
    // The buffer holds a file picked during the current edit and not yet saved.
    EXPECT_FALSE(fPagina->getCertificadoPfx().isEmpty());
    fPagina->btnCancelaConfiguracaoManifestoClick();
    EXPECT_TRUE(fPagina->getCertificadoPfx().isEmpty());

    // save drops it too: the next company's row never takes this company's file
    novaLinhaPfx(EMPRESA);
    selecionarPfx(QStringLiteral("ecnpj.pfx"));
    ASSERT_TRUE(fPagina->btnGravaConfiguracaomanifestoClick());
    EXPECT_TRUE(fPagina->getCertificadoPfx().isEmpty());
    novaLinhaPfx(PESSOA);
    // The same fields with no file picked: if the buffer had survived the save, this row for
    // PESSOA would have reached the owner check instead of being refused for a missing file.
    EXPECT_FALSE(fPagina->btnGravaConfiguracaomanifestoClick());
    EXPECT_EQ(ultimoDialogo(), QStringLiteral("Certificado Digital .PFX não Carregado corretamente."));
    // a file loaded and then the row left: include starts empty
    selecionarPfx(QStringLiteral("ecpf.pfx"));
    // The picker is emptied as well, so the inclusion that follows cannot get a file from it and
    // any content in the buffer would have to be a leftover.
    fSeletor->arquivo.clear();
    fPagina->btnCancelaConfiguracaoManifestoClick();
    fPagina->btnIncluirConfiguracaoManifestoClick();
    EXPECT_TRUE(fPagina->getCertificadoPfx().isEmpty());
    fPagina->btnCancelaConfiguracaoManifestoClick();
    // Of all the rows started so far, the one for EMPRESA is the single one saved.
    EXPECT_EQ(linhas(), 1);

    // editing keeps the row's own stored file unless another one is chosen
    fPagina->btnAlterarConfiguracaoManifestoClick();
    // The stored file is not copied into the buffer on edit. An empty buffer at save time means
    // that the file in the row is kept, which the column read after the save confirms.
    EXPECT_TRUE(fPagina->getCertificadoPfx().isEmpty());
    fPagina->setValor(C::DataInicial, QDate(2024, 5, 1));
    ASSERT_TRUE(fPagina->btnGravaConfiguracaomanifestoClick()) << ultimoDialogo().toStdString();
    EXPECT_EQ(coluna("CERTIFICADOPFX").toByteArray(), PkiDfeTeste::bytes(QStringLiteral("ecnpj.pfx")));
    // and a kept file is checked against a changed inscription as well
    fPagina->btnAlterarConfiguracaoManifestoClick();
    // No file is picked here, so the owner check has to use the stored one: ecnpj.pfx does not
    // belong to PESSOA. After the cancel the table still has EMPRESA.
    fPagina->setValor(C::Inscricao, PESSOA);
    EXPECT_FALSE(fPagina->btnGravaConfiguracaomanifestoClick());
    EXPECT_EQ(ultimoDialogo(),
              QStringLiteral("O certificado digital selecionado não pertence à inscrição informada."));
    fPagina->btnCancelaConfiguracaoManifestoClick();
    EXPECT_EQ(coluna("inscricao").toString(), EMPRESA);
}

TEST_F(ManifestoConfiguracaoTeste, NsuNegativoViraZeroSoEmEdicaoETrocaDeItemLimpaACertificacaoOposta)
{
    // The row is written straight into the table with a serial and a file at once, so that
    // clearing either of them can be seen.
    fBanco.executar(QStringLiteral("insert into configuracao_manifesto (inscricao, uf, certificado_numero_serie, "
                                   "CERTIFICADOPFX, ultimo_nsu_nfe) values (:I, 'SP', 'ABC', :P, 7)"),
                    {{"I", EMPRESA}, {"P", QByteArray("pfx")}});
    // Reads the inserted row into the page, which was opened on an empty table.
    fPagina->abrir();
    // Outside an edit setValor changes nothing: the stored 7 stays, neither -5 nor 0.
    fPagina->setValor(C::UltimoNsuNfe, -5);
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::ULTIMO_NSU_NFE).toLongLong(), 7);

    fPagina->btnAlterarConfiguracaoManifestoClick();
    fPagina->setValor(C::UltimoNsuNfe, -5);
    fPagina->setValor(C::UltimoNsuCte, 12);
    // In edit the negative number is raised to 0, while 12 goes in as given.
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::ULTIMO_NSU_NFE).toLongLong(), 0);
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::ULTIMO_NSU_CTE).toLongLong(), 12);

    // Choosing an item clears the data of the other one at once and not at save time. After both
    // changes the row in edit has neither a serial nor a file.
    fPagina->rdgSelecionarCertificadoChange(TPaginaConfiguracaoManifesto::ITEM_PFX);
    EXPECT_TRUE(fPagina->valor(ConfiguracaoManifesto::NUMERO_SERIE).isNull());
    EXPECT_FALSE(fPagina->getEstado().numeroSerieHabilitado);
    fPagina->rdgSelecionarCertificadoChange(TPaginaConfiguracaoManifesto::ITEM_ARMAZEM);
    EXPECT_TRUE(fPagina->valor(ConfiguracaoManifesto::PFX).isNull());
    EXPECT_TRUE(fPagina->getEstado().numeroSerieHabilitado);
    // The clearing touched the row in edit alone, so a cancel brings back both stored values.
    fPagina->btnCancelaConfiguracaoManifestoClick();
    EXPECT_EQ(coluna("certificado_numero_serie").toString(), QStringLiteral("ABC"));
    EXPECT_EQ(coluna("CERTIFICADOPFX").toByteArray(), QByteArray("pfx"));
}

TEST_F(ManifestoConfiguracaoTeste, InclusaoEExclusaoPedemConfirmacaoEEstadoDaPagina)
{
    fDialogos->padrao = Dialogos::TResposta::Nao;
    fPagina->btnIncluirConfiguracaoManifestoClick();
    EXPECT_FALSE(fPagina->isEditando());
    // Refusing the confirmation starts no row and sends the focus back to the include button.
    EXPECT_EQ(fTela.focos, QList<C>{C::IncluirConfiguracao});
    ASSERT_EQ(fDialogos->pedidos().size(), 1);
    EXPECT_TRUE(fDialogos->pedidos().first().confirmacao);
    EXPECT_EQ(
        fDialogos->pedidos().first().texto,
        QStringLiteral("Ao configurar esta opção o Quarnel utilizará o certificado digital configurado para baixar "
                       "automaticamente os xmls de entrada utilizando o Manifesto DFe de ciência da operação.\r\r"
                       "Deseja confirmar a utilização do download por manifesto?"));
    EXPECT_FALSE(fPagina->getEstado().memoVisivel);
    // With an empty table there is nothing to alter. The same flag turns true below, once a row
    // exists and the page is opened again.
    EXPECT_FALSE(fPagina->getEstado().alterarHabilitado);

    fDialogos->padrao = Dialogos::TResposta::Sim;
    fPagina->btnIncluirConfiguracaoManifestoClick();
    EXPECT_TRUE(fPagina->getEstado().paginaDados);
    EXPECT_EQ(fPagina->getItemCertificado(), TPaginaConfiguracaoManifesto::ITEM_ARMAZEM);
    fPagina->btnCancelaConfiguracaoManifestoClick();
    EXPECT_FALSE(fPagina->getEstado().paginaDados);

    fBanco.executar(QStringLiteral("insert into configuracao_manifesto (inscricao, uf) values (:I, 'SP')"),
                    {{"I", EMPRESA}});
    fPagina->abrir();
    EXPECT_TRUE(fPagina->getEstado().memoVisivel);
    EXPECT_TRUE(fPagina->getEstado().alterarHabilitado);
    EXPECT_TRUE(fPagina->getEstado().excluirHabilitado);
    // while a run goes on the tab is locked
    fEstado.buscandoPorManifesto = true;
    // The flag belongs to the shared state and raises no notice when set, so the page has to work
    // out its enabled controls again.
    fPagina->habilitaCampos();
    EXPECT_FALSE(fPagina->getEstado().controlesHabilitados);
    // The click handler itself refuses while a run goes on. It does not rely on the button being
    // disabled in the window.
    fPagina->btnAlterarConfiguracaoManifestoClick();
    EXPECT_FALSE(fPagina->isEditando());
    fEstado.buscandoPorManifesto = false;

    fDialogos->padrao = Dialogos::TResposta::Nao;
    fPagina->btnExcluirConfiguracaoManifestoClick();
    EXPECT_EQ(linhas(), 1);
    EXPECT_EQ(ultimoDialogo(), QStringLiteral("Deseja excluir o registro selecionado?"));
    fDialogos->padrao = Dialogos::TResposta::Sim;
    fPagina->btnExcluirConfiguracaoManifestoClick();
    EXPECT_EQ(linhas(), 0);
    // Deleting the last row also updates the page state, without another abrir.
    EXPECT_FALSE(fPagina->getEstado().excluirHabilitado);
}

TEST_F(ManifestoConfiguracaoTeste, IntervaloNoArquivoDeConfiguracaoPrivadoEBancoPrivado)
{
    // No settings file has the value yet, so the default of 45 minutes is returned.
    EXPECT_EQ(ConfiguracaoManifesto::lerIntervaloMinutos(), 45);
    // One change does two things: the timer gets 600,000 milliseconds at once, and the minutes go
    // to the settings file as the text 10.
    fPagina->spnConfiguracaoIntervaloManifestoChange(10);
    EXPECT_EQ(fTimer.getIntervalo(), 10 * 60 * 1000);
    const QString ini = PastaPrograma::arquivo(QStringLiteral("kestroconnect.ini"));
    EXPECT_EQ(TArquivoIni(ini).lerTexto(QStringLiteral("config"), QStringLiteral("INTERVALO_MANIFESTO")),
              QStringLiteral("10"));
    EXPECT_EQ(ConfiguracaoManifesto::lerIntervaloMinutos(), 10);

    // saving a row restarts the timer with the interval
    novaLinhaPfx(EMPRESA);
    selecionarPfx(QStringLiteral("ecnpj.pfx"));
    // The timer is put in a state that saving must undo, stopped and with an interval of 1
    // millisecond, so both checks below can be met by the save alone.
    fTimer.setIntervalo(1);
    fTimer.setAtivo(false);
    ASSERT_TRUE(fPagina->btnGravaConfiguracaomanifestoClick());
    EXPECT_TRUE(fTimer.isAtivo());
    EXPECT_EQ(fTimer.getIntervalo(), 10 * 60 * 1000);

    // Writes the default key so that instalacao.ini exists. Without the file the loop would be
    // looking at the permissions of nothing.
    Instalacao::gravar(Instalacao::CHAVE_EMBARALHAMENTO, QString::number(Embaralhamento::CHAVE_PADRAO));
    const auto privado = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const QString& arquivo : {ini, PastaPrograma::arquivo(QStringLiteral("instalacao.ini")), fBanco.arquivo()}) {
        const QFileDevice::Permissions p = QFileInfo(arquivo).permissions();
        // Qt also reports the rights of the current user in flags of their own. The mask leaves
        // those out, so that exactly read and write for the owner remain.
        EXPECT_EQ(p & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  privado)
            << arquivo.toStdString();
    }
}

TEST_F(ManifestoConfiguracaoTeste, InscricaoDoCertificadoPelaBaseDoCnpjOuPeloCpf)
{
    // A CNPJ is compared by its first eight characters after the punctuation is dropped, so
    // 11.222.333/0001-81 and 11222333000262 share the base 11222333 and are both accepted. A CPF
    // must match whole. An empty certificate inscription is refused, and so is an eleven-character
    // value with a letter, even against itself.
    const std::tuple<QString, QString, bool> casos[] = {{EMPRESA, EMPRESA, true},
                                                        {EMPRESA, QStringLiteral("11222333000262"), true},
                                                        {EMPRESA, QStringLiteral("11.222.333/0001-81"), true},
                                                        {EMPRESA, QStringLiteral("99888777000166"), false},
                                                        {PESSOA, PESSOA, true},
                                                        {PESSOA, QStringLiteral("12345678000"), false},
                                                        {EMPRESA, PESSOA, false},
                                                        {QString(), EMPRESA, false},
                                                        // alphanumeric CNPJs: the base holds letters
                                                        {QStringLiteral("12ABC34501DE35"),
                                                         QStringLiteral("12.abc.345/0009-99"), true},
                                                        {QStringLiteral("12ABC34501DE35"),
                                                         QStringLiteral("12ABD34501DE35"), false},
                                                        {QStringLiteral("1234567890A"),
                                                         QStringLiteral("1234567890A"), false}};
    for (const auto& [certificado, empresa, aceito] : casos) {
        EXPECT_EQ(ConfiguracaoManifesto::isInscricaoDoCertificado(certificado, empresa), aceito)
            << certificado.toStdString() << " " << empresa.toStdString();
    }
}

// Puts the page fixture on top of a service that serves downloads, for the check made at the start
// of a run: schemas, company inscription, folder row and presence of the certificate.
class VerificarConfiguracaoTeste : public SuiteComServicoDe<ManifestoConfiguracaoTeste> {
protected:
    void SetUp() override
    {
        // The page fixture goes first, since it sets the program folder in which the installation
        // settings are kept.
        ManifestoConfiguracaoTeste::SetUp();
        EXIGIR_PEER(sIniciado, "stand-in service: " + sServico->erro().toStdString());
        sServico->configurarInstalacao();
        // The service is reached through a static member and outlives a single test. Requests
        // counted earlier or an archive left in the download folder would change the counts and
        // hide the failing download.
        sServico->limparRegistro();
        QDir().remove(QDir(sServico->pastaDownload()).filePath(CAMINHO_SCHEMAS));
    }
    void servirSchemas()
    {
        // The archive is built in a folder of its own, outside Schemas, so making it does not
        // create the folders the check looks for.
        const QString zip = fPrograma.filePath(QStringLiteral("origem/Schemas.zip"));
        Arquivos::compactar(zip, {{QStringLiteral("NFe/leiauteNFe_v4.00.xsd"), QByteArray("<xs:schema/>")},
                                  {QStringLiteral("CTe/leiauteCTe_v4.00.xsd"), QByteArray("<xs:schema/>")}});
        sServico->colocarArquivo(CAMINHO_SCHEMAS, Arquivos::lerBytes(zip));
    }
    // Runs the check and returns the lines it wrote for the user. The row is passed by reference
    // because the check may fill its inscription, and an exception goes through to the test.
    QStringList verificar(TLinhaManifesto& linha)
    {
        QStringList memo;
        fPagina->verificarConfiguracaoManifesto(linha, [&memo](const QString& l) { memo.append(l); });
        return memo;
    }
    QString caminhoDiretorio()
    {
        // The check keeps the folder of the manifest files in the row with id -1 of this table.
        return fBanco.valor(QStringLiteral("select caminho from diretorio where id = -1")).toString();
    }

    // Relative to the download folder, hence no leading slash. The request counts need the path as
    // asked for and put the slash in front.
    static inline const QString CAMINHO_SCHEMAS = QStringLiteral("ruvididuzudode/Outros/KestroConnect/Schemas.zip");
};

TEST_F(VerificarConfiguracaoTeste, SchemasBaixadosQuandoFaltaUmaPastaEFalhaDoDownload)
{
    servirSchemas();
    // The row has an inscription and some file content, so neither the search for a company nor
    // the test of the store certificate comes into play. The three bytes are no real PFX, and the
    // check does not open them.
    TLinhaManifesto linha;
    linha.inscricao = EMPRESA;
    linha.pfx = "pfx";
    EXPECT_EQ(verificar(linha), QStringList{QStringLiteral("Baixando Schemas xml...")});
    EXPECT_TRUE(QFile::exists(fPrograma.filePath(QStringLiteral("Schemas/NFe/leiauteNFe_v4.00.xsd"))));
    // The archive is unpacked and not left among the schemas.
    EXPECT_FALSE(QFile::exists(fPrograma.filePath(QStringLiteral("Schemas/Schemas.zip"))));
    EXPECT_TRUE(verificar(linha).isEmpty());
    // The second check found both folders, so it wrote no line and sent no request.
    EXPECT_EQ(sServico->contagemGet(QStringLiteral("/") + CAMINHO_SCHEMAS), 1);

    // "Schemas\NFe" alone missing brings the download again; a missing file fails
    QDir(fPrograma.filePath(QStringLiteral("Schemas/NFe"))).removeRecursively();
    QDir().remove(QDir(sServico->pastaDownload()).filePath(CAMINHO_SCHEMAS));
    try {
        verificar(linha);
        FAIL() << "sem falha";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao baixar os Schemas xml."));
    }
    // The download that failed reached the service too, so it counts as the second request.
    EXPECT_EQ(sServico->contagemGet(QStringLiteral("/") + CAMINHO_SCHEMAS), 2);
}

// A Schemas.zip refused partway (a name no file system takes after both folders) leaves
// neither folder behind: the next check does not take the schemas as there, and downloads
// the archive again.
TEST_F(VerificarConfiguracaoTeste, SchemasRecusadosNaoDeixamPastasEVoltamASerBaixados)
{
    const QString zip = fPrograma.filePath(QStringLiteral("origem/Schemas.zip"));
    // The last entry has a name of 304 characters, above the usual limit of 255. Its place in the
    // list matters: the entries for NFe and CTe are unpacked before it, so there is something to
    // clean up.
    Arquivos::compactar(zip, {{QStringLiteral("NFe/leiauteNFe_v4.00.xsd"), QByteArray("<xs:schema/>")},
                              {QStringLiteral("CTe/leiauteCTe_v4.00.xsd"), QByteArray("<xs:schema/>")},
                              {QStringLiteral("CTe/") + QString(300, QLatin1Char('x')) + QStringLiteral(".xsd"),
                               QByteArray("<xs:schema/>")}});
    sServico->colocarArquivo(CAMINHO_SCHEMAS, Arquivos::lerBytes(zip));
    TLinhaManifesto linha;
    linha.inscricao = EMPRESA;
    linha.pfx = "pfx";
    try {
        verificar(linha);
        FAIL() << "sem falha";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Falha ao baixar os Schemas xml."));
    }
    EXPECT_FALSE(QFileInfo::exists(fPrograma.filePath(QStringLiteral("Schemas/NFe"))));
    EXPECT_FALSE(QFileInfo::exists(fPrograma.filePath(QStringLiteral("Schemas/CTe"))));

    // Replaces the archive under the same path with a good one. The two requests counted at the
    // end are the refused download and this one.
    servirSchemas();
    EXPECT_EQ(verificar(linha), QStringList{QStringLiteral("Baixando Schemas xml...")});
    EXPECT_TRUE(QFile::exists(fPrograma.filePath(QStringLiteral("Schemas/CTe/leiauteCTe_v4.00.xsd"))));
    EXPECT_EQ(sServico->contagemGet(QStringLiteral("/") + CAMINHO_SCHEMAS), 2);
}

TEST_F(VerificarConfiguracaoTeste, LinhaMenosUmDaPastaManifestoEInscricaoDaEmpresaUnica)
{
    criarSchemas();
    const QString pasta = ConfiguracaoManifesto::getPastaManifesto();
    // The folder ends with a separator and uses the native ones. The comparisons with the stored
    // path further down depend on that exact text.
    EXPECT_EQ(pasta, QDir::toNativeSeparators(fPrograma.path() + QStringLiteral("/Xml Manifesto/")));

    // the sole company's inscription goes into a row without one
    fEmpresas = {{EMPRESA, QStringLiteral("10"), {}}};
    fBanco.executar(QStringLiteral("insert into configuracao_manifesto (uf, CERTIFICADOPFX) values ('SP', :P)"),
                    {{"P", QByteArray("pfx")}});
    fPagina->abrir();
    // A separate copy of the current row. The check has to fill the inscription both in this copy
    // and in the page, and the two are looked at separately.
    TLinhaManifesto linha = fPagina->getLinhaAtual();
    ASSERT_TRUE(linha.inscricao.isEmpty());
    verificar(linha);
    EXPECT_EQ(linha.inscricao, EMPRESA);
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::INSCRICAO).toString(), EMPRESA);

    // missing: inserted; another folder: replaced; the same in another case: kept
    EXPECT_EQ(caminhoDiretorio(), pasta);
    int avisos = 0;
    // Connected after the first check, so the insertion of the missing row is not counted. From
    // here one notice is expected for the replaced folder and none for the path in capitals, which
    // is taken as the same folder.
    QObject::connect(fConexao.get(), &TBancoLocalConnect::diretoriosAlterados, [&avisos] { ++avisos; });
    fBanco.executar(QStringLiteral("update diretorio set caminho = '/outra/' where id = -1"));
    verificar(linha);
    EXPECT_EQ(caminhoDiretorio(), pasta);
    EXPECT_EQ(avisos, 1);
    fBanco.executar(QStringLiteral("update diretorio set caminho = :C where id = -1"), {{"C", pasta.toUpper()}});
    verificar(linha);
    EXPECT_EQ(caminhoDiretorio(), pasta.toUpper());
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(fBanco.valor(QStringLiteral("select count(*) from diretorio")).toInt(), 1);

    // a store certificate that is not connected
    linha.pfx.clear();
    linha.numeroSerie = QStringLiteral("0A1B2C3D");
    try {
        verificar(linha);
        FAIL() << "sem falha";
    } catch (const EErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Certificado digital desconectado."));
    }
}

class CertificadoArmazemTeste : public ManifestoConfiguracaoTeste {
protected:
    // A token of its own for each test, removed with the fixture. A test has to create it and name
    // its module before the page looks for certificates.
    TokenSoftHsm fToken;
};

TEST_F(CertificadoArmazemTeste, EscolhaNoArmazemEPinErradoRecusadoSemGravar)
{
    if (!TokenSoftHsm::disponivel()) {
        EXIGIR_PEER(false, "softhsm2 / pkcs11-tool");
    }
    ASSERT_TRUE(fToken.criar(QStringLiteral("ecnpj"))) << fToken.erro().toStdString();
    // The page finds the token through the PKCS#11 module named in the installation settings, so
    // the module is written before the certificate is picked.
    Instalacao::gravar(Instalacao::PKCS11_MODULO, TokenSoftHsm::modulo());
    fSeletor->serie = PkiDfeTeste::serie(QStringLiteral("ecnpj.pem"));

    fPagina->btnIncluirConfiguracaoManifestoClick();
    // An old password is typed first so that its removal can be seen: picking a certificate fills
    // the serial and the inscription, empties the password and asks for the focus on it.
    fPagina->setValor(C::CertificadoSenha, QStringLiteral("velha"));
    fPagina->btnSelecionaCertificadoClick();
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::NUMERO_SERIE).toString(), fSeletor->serie);
    EXPECT_EQ(fPagina->valor(ConfiguracaoManifesto::INSCRICAO).toString(), EMPRESA);
    EXPECT_TRUE(fPagina->valor(ConfiguracaoManifesto::SENHA).toString().isEmpty());
    EXPECT_EQ(fTela.focos.last(), C::CertificadoSenha);
    fPagina->setValor(C::UF, QStringLiteral("SP"));
    fPagina->setValor(C::DataInicial, QDate(2024, 3, 1));

    // The token was created with another PIN, so the save has to try the PIN on it. The row stays
    // in edit, and the right PIN alone makes the second save succeed.
    fPagina->setValor(C::CertificadoSenha, QStringLiteral("0000"));
    EXPECT_FALSE(fPagina->btnGravaConfiguracaomanifestoClick());
    EXPECT_EQ(ultimoDialogo(),
              QStringLiteral("O certificado não foi validado, verifique os dados informados e tente novamente."));
    EXPECT_EQ(linhas(), 0);

    fPagina->setValor(C::CertificadoSenha, QStringLiteral("4321"));
    ASSERT_TRUE(fPagina->btnGravaConfiguracaomanifestoClick()) << ultimoDialogo().toStdString();
    EXPECT_EQ(ultimoDialogo(), QStringLiteral("Certificado configurado com sucesso!"));
    EXPECT_EQ(coluna("certificado_numero_serie").toString(), fSeletor->serie);
    // A store certificate leaves the file column null, the opposite of a PFX row, and its PIN is
    // scrambled like a file password.
    EXPECT_TRUE(coluna("CERTIFICADOPFX").isNull());
    EXPECT_NE(coluna("certificado_senha").toString(), QStringLiteral("4321"));

    // the run's presence test finds the token
    criarSchemas();
    TLinhaManifesto linha = fPagina->getLinhaAtual();
    EXPECT_NO_THROW(fPagina->verificarConfiguracaoManifesto(linha, [](const QString&) {}));
    // The same row passes with the token in place and fails once it is gone, so the presence is
    // looked up at each check and not remembered.
    fToken.remover();
    EXPECT_THROW(fPagina->verificarConfiguracaoManifesto(linha, [](const QString&) {}), EErro);
}

}  // namespace
