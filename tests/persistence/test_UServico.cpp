#include <gtest/gtest.h>

#include "EntidadesDao.h"
#include "UServico.h"

// Services found by the entity's class name and their hooks around the writes.

namespace {
QStringList chamadas;
}

// The service of TPessoaDao, by the naming rule: records each hook, refuses a name.
class TServicoPessoaDao : public TServico<TPessoaDao> {
    KESTRO_CLASSE(TServicoPessoaDao)
public:
    void onBeforeInsert(TConexao&) override { registrar("antes de incluir"); }
    void onAfterInsert(TConexao&) override { chamadas << "depois de incluir"; }
    void onBeforeUpdate(TConexao&) override { registrar("antes de alterar"); }
    void onAfterUpdate(TConexao&) override { chamadas << "depois de alterar"; }
    void onBeforeDelete(TConexao&) override { chamadas << "antes de excluir"; }
    void onAfterDelete(TConexao&) override { chamadas << "depois de excluir"; }
    TPessoaDao* editado = nullptr;

private:
    void registrar(const char* gancho)
    {
        chamadas << QString::fromUtf8(gancho);
        if (editado && editado->fNome == QStringLiteral("recusado")) {
            throw EExcecao(QStringLiteral("Nome recusado."));
        }
    }
};
KESTRO_DESCREVER(TServicoPessoaDao, "UServicoPessoaDao.TServicoPessoaDao", TObject) {}

// The project-wide default, for entities handled as the root object class.
class TServicoObjeto : public TServico<TObject> {
    KESTRO_CLASSE(TServicoObjeto)
};
KESTRO_DESCREVER(TServicoObjeto, "UServicoObjeto.TServicoObjeto", TObject) {}

// Registered under the name the rule gives for TParDao, but no service.
class TServicoParDao : public TObject {
    KESTRO_CLASSE(TServicoParDao)
};
KESTRO_DESCREVER(TServicoParDao, "UServicoParDao.TServicoParDao", TObject) {}

class TNotaEntidade : public TObject {
    KESTRO_CLASSE(TNotaEntidade)
public:
    qint32 fId = 0;
};
KESTRO_DESCREVER(TNotaEntidade, "UNotaEntidade.TNotaEntidade", TObject)
{
    c.campo("fId", &TNotaEntidade::fId, ChavePrimaria());
}

TEST(Servico, ClasseDoServicoPelaRegraDeNomes)
{
    EXPECT_EQ(Servicos::getNomesCandidatos(&TPessoaDao::classeEstatica()),
              (QStringList{"UServicoPessoaDao.TServicoPessoaDao", "UServicoObjeto.TServicoObjeto"}));
    // "Entidade" is dropped from the unit and the class before the rule
    EXPECT_EQ(Servicos::getNomesCandidatos(&TNotaEntidade::classeEstatica()).first(),
              QStringLiteral("UServicoNota.TServicoNota"));

    // the class-specific service wins over the project-wide one
    EXPECT_EQ(TServico<TPessoaDao>::getTipoInstancia(&TPessoaDao::classeEstatica()),
              &TServicoPessoaDao::classeEstatica());
    TRef<IServico<TPessoaDao>> especifico = TServico<TPessoaDao>::newInstancia(&TPessoaDao::classeEstatica(), nullptr);
    EXPECT_NE(dynamic_cast<TServicoPessoaDao*>(especifico.get()), nullptr);

    // no class of its own: the project-wide default, for the root class as it is and for an
    // entity type through an adapter
    EXPECT_EQ(TServico<TObject>::getTipoInstancia(&TItemDao::classeEstatica()), &TServicoObjeto::classeEstatica());
    TRef<IServico<TObject>> padrao = TServico<TObject>::newInstancia(&TItemDao::classeEstatica(), nullptr);
    EXPECT_NE(dynamic_cast<TServicoObjeto*>(padrao.get()), nullptr);
    TRef<IServico<TItemDao>> simples = TServico<TItemDao>::newInstancia(&TItemDao::classeEstatica(), nullptr);
    ASSERT_TRUE(simples);
    EXPECT_EQ(dynamic_cast<TServicoObjeto*>(simples.get()), nullptr);
    auto* adaptado = dynamic_cast<TServicoAdaptado<TItemDao>*>(simples.get());
    ASSERT_NE(adaptado, nullptr);
    EXPECT_NE(dynamic_cast<TServicoObjeto*>(adaptado->getAdaptado()), nullptr);
}

// The generic windows name TObject: the service written for the entity type is the one that runs.
TEST(Servico, ServicoDaEntidadeParaQuemNomeiaTObject)
{
    TRef<IServico<TObject>> servico = TServico<TObject>::newInstancia(&TPessoaDao::classeEstatica(), nullptr);
    auto* adaptado = dynamic_cast<TServicoAdaptado<TObject>*>(servico.get());
    ASSERT_NE(adaptado, nullptr);
    EXPECT_NE(dynamic_cast<TServicoPessoaDao*>(adaptado->getAdaptado()), nullptr);

    // a class found by the rule that is no service is an error, never the do-nothing service
    QString mensagem;
    try {
        TServico<TObject>::newInstancia(&TParDao::classeEstatica(), nullptr);
    } catch (const EExcecao& e) {
        mensagem = e.mensagem();
    }
    EXPECT_EQ(mensagem.toStdString(), "A classe \"UServicoParDao.TServicoParDao\" não é um serviço.");
}

class ServicoServidor : public ServidorDao {};

// As a registration controller on TObject calls them: the entity's own hooks around each write.
TEST_F(ServicoServidor, GanchosDaEntidadeEmVoltaDasEscritasDeQuemNomeiaTObject)
{
    TRef<IServico<TObject>> servico = TServico<TObject>::newInstancia(&TPessoaDao::classeEstatica(), nullptr);
    auto* adaptado = dynamic_cast<TServicoAdaptado<TObject>*>(servico.get());
    ASSERT_NE(adaptado, nullptr);
    auto* proprio = dynamic_cast<TServicoPessoaDao*>(adaptado->getAdaptado());
    ASSERT_NE(proprio, nullptr);
    TConexao unidade(configuracao);
    TPessoaDao pessoa;
    proprio->editado = &pessoa;
    pessoa.fNome = QStringLiteral("ana");
    chamadas.clear();
    TServico<TObject>::incluir(*servico, unidade, &pessoa);
    TServico<TObject>::alterar(*servico, unidade, &pessoa);
    TServico<TObject>::excluir(*servico, unidade, &pessoa);
    EXPECT_EQ(chamadas, (QStringList{"antes de incluir", "depois de incluir", "antes de alterar", "depois de alterar",
                                     "antes de excluir", "depois de excluir"}));

    pessoa.fNome = QStringLiteral("recusado");
    chamadas.clear();
    EXPECT_THROW(TServico<TObject>::incluir(*servico, unidade, &pessoa), EExcecao);
    EXPECT_EQ(chamadas, QStringList{"antes de incluir"});
    EXPECT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 0);
}

TEST_F(ServicoServidor, GanchosEmVoltaDasEscritas)
{
    TRef<IServico<TPessoaDao>> servico = TServico<TPessoaDao>::newInstancia(&TPessoaDao::classeEstatica(), nullptr);
    auto* proprio = dynamic_cast<TServicoPessoaDao*>(servico.get());
    ASSERT_NE(proprio, nullptr);
    TConexao unidade(configuracao);
    TPessoaDao pessoa;
    proprio->editado = &pessoa;
    pessoa.fNome = QStringLiteral("ana");
    chamadas.clear();
    TServico<TPessoaDao>::incluir(*servico, unidade, &pessoa);
    pessoa.fNome = QStringLiteral("bia");
    TServico<TPessoaDao>::alterar(*servico, unidade, &pessoa);
    EXPECT_EQ(valor(conexao.get(), "select NOME from PESSOA_DAO").toString(), QStringLiteral("bia"));
    TServico<TPessoaDao>::excluir(*servico, unidade, &pessoa);
    EXPECT_EQ(chamadas, (QStringList{"antes de incluir", "depois de incluir", "antes de alterar", "depois de alterar",
                                     "antes de excluir", "depois de excluir"}));

    // a hook that refuses stops the write before it happens
    TPessoaDao recusado;
    recusado.fNome = QStringLiteral("recusado");
    proprio->editado = &recusado;
    chamadas.clear();
    EXPECT_THROW(TServico<TPessoaDao>::incluir(*servico, unidade, &recusado), EExcecao);
    EXPECT_EQ(chamadas, QStringList{"antes de incluir"});
    EXPECT_EQ(valor(conexao.get(), "select count(*) from PESSOA_DAO").toInt(), 0);
}
