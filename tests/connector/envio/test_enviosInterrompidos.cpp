#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ImpressaoQt.h"
#include "comum/LeituraNegada.h"
#include "UExcecoes.h"
#include "envio/UEnviosInterrompidos.h"

namespace {

const QString A = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString B = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");

class EnviosInterrompidos : public ::testing::Test {
protected:
    QByteArray conteudo() const
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir pasta;
    QString arquivo = pasta.filePath(QStringLiteral("EnviosInterrompidos.txt"));
};

TEST_F(EnviosInterrompidos, MarcadoEstaNoArquivoAoVoltarEOFimDaListaApagaOArquivo)
{
    {
        TEnviosInterrompidos lista(arquivo);
        EXPECT_TRUE(lista.isVazio());
        lista.marcar(A);
        // on the disk at once, private to the user
        EXPECT_TRUE(conteudo().contains(A.toLatin1()));
        EXPECT_EQ(QFile::permissions(arquivo) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        lista.marcar(B);
        lista.marcar(B);   // once only
        EXPECT_EQ(conteudo().count(B.toLatin1()), 1);
    }
    TEnviosInterrompidos lida(arquivo);
    EXPECT_TRUE(lida.contem(A));
    EXPECT_TRUE(lida.contem(B));

    // taken out, and the list written back whole; empty, the file goes
    lida.desmarcar(A);
    EXPECT_TRUE(conteudo().contains(A.toLatin1()));   // not before compactar
    lida.compactar();
    EXPECT_EQ(conteudo().trimmed(), B.toLatin1());
    lida.desmarcar(B);
    lida.compactar();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList());
}

// A list left behind by a cycle that ended between a record and the rewrite of the
// list: what the send records hold goes, what they do not stays.
TEST_F(EnviosInterrompidos, RegistradosSaemDaListaOsOutrosFicam)
{
    {
        TEnviosInterrompidos lista(arquivo);
        lista.marcar(A);
        lista.marcar(B);
    }
    TEnviosInterrompidos lida(arquivo);
    lida.desmarcarRegistrados({});
    lida.compactar();
    EXPECT_TRUE(lida.contem(A) && lida.contem(B)) << "nothing recorded, nothing goes";
    EXPECT_TRUE(conteudo().contains(A.toLatin1()) && conteudo().contains(B.toLatin1()));
    lida.desmarcarRegistrados({A, QStringLiteral("00000000000000000000000000000000")});
    EXPECT_FALSE(lida.contem(A));
    EXPECT_TRUE(lida.contem(B));
    lida.compactar();
    EXPECT_EQ(conteudo().trimmed(), B.toLatin1());
}

TEST_F(EnviosInterrompidos, LinhaCortadaPorUmaQuedaNaoEDigestoENaoEstragaAProxima)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(A.toLatin1() + "\n0123456789AB");   // the power went in the middle of a line
    f.close();
    TEnviosInterrompidos lista(arquivo);
    EXPECT_EQ(lista.hashes(), QSet<QString>{A});
    lista.marcar(B);
    EXPECT_EQ(TEnviosInterrompidos(arquivo).hashes(), (QSet<QString>{A, B}));
    // the cut line goes with the next compactar
    lista.compactar();
    EXPECT_FALSE(conteudo().contains("0123456789AB\n"));
    EXPECT_EQ(TEnviosInterrompidos(arquivo).hashes(), (QSet<QString>{A, B}));
}

TEST_F(EnviosInterrompidos, SemPoderGravarMarcarFalha)
{
    // the document must not be announced then: the caller sees the failure
    TEnviosInterrompidos lista(pasta.filePath(QStringLiteral("nao-existe/EnviosInterrompidos.txt")));
    EXPECT_THROW(lista.marcar(A), EErro);
    EXPECT_FALSE(lista.contem(A));
}

// A list that is there but cannot be read is not an empty one: nothing is added to
// it and it is neither rewritten nor removed until it is read; read later, it counts
// whole.
TEST_F(EnviosInterrompidos, ListaQueNaoPodeSerLidaNaoEPerdidaELidaDepoisVale)
{
    const QString C = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    struct Caso {
        const char* nome;
        bool pasta;   // a folder stands at the list's path; else the file can be written, not read
    };
    for (const Caso& caso : {Caso{"pasta no caminho", true}, Caso{"arquivo que só pode ser escrito", false}}) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(arquivo);
        QDir(arquivo).removeRecursively();
        if (caso.pasta) {
            ASSERT_TRUE(QDir().mkpath(arquivo + QStringLiteral("/dentro")));
        } else {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(A.toLatin1() + "\n" + B.toLatin1() + "\n");
        }
        const QByteArray antes = conteudo();
        std::optional<TLeituraNegada> negada;
        if (!caso.pasta) {
            negada.emplace(arquivo);
            ASSERT_TRUE(negada->isPronto());
            QFile prova(arquivo);
            ASSERT_FALSE(prova.open(QIODevice::ReadOnly)) << "the file can still be read";
        }

        TEnviosInterrompidos lista(arquivo);
        EXPECT_FALSE(lista.isLido());
        try {
            lista.carregar();
            ADD_FAILURE() << "read";
        } catch (const EErro& e) {
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral(
                "A lista de envios interrompidos não pôde ser lida; nenhuma nota será enviada enquanto ela não "
                "puder ser lida. Não foi possível ler o arquivo \"") + arquivo + QStringLiteral("\": ")))
                << e.mensagem().toStdString();
        }
        EXPECT_THROW(lista.marcar(C), EErro);
        EXPECT_FALSE(lista.contem(C));
        lista.desmarcarRegistrados({A, C});
        lista.compactar();
        negada.reset();
        if (caso.pasta) {
            EXPECT_TRUE(QFileInfo(arquivo + QStringLiteral("/dentro")).isDir());
            // set right by hand: a file again
            QDir(arquivo).removeRecursively();
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(A.toLatin1() + "\n" + B.toLatin1() + "\n");
        } else {
            EXPECT_EQ(conteudo(), antes);
        }

        // readable again: the next attempt takes it whole
        lista.carregar();
        EXPECT_TRUE(lista.isLido());
        EXPECT_EQ(lista.hashes(), (QSet<QString>{A, B}));
        lista.marcar(C);
        lista.desmarcar(A);
        lista.compactar();
        EXPECT_EQ(TEnviosInterrompidos(arquivo).hashes(), (QSet<QString>{B, C}));
    }
}

}  // namespace
