#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "UArquivoIni.h"
#include "UInstalacao.h"
#include "UPastaPrograma.h"

namespace {
void escrever(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}
}  // namespace

TEST(ArquivoIni, SemanticaWindows)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("a.ini"));
    escrever(caminho,
             "; comentario\r\n[Config]\r\nChave = um \r\nchave=dois\r\nAspas=\"  x \"\r\nNum=12a\r\n"
             "[config]\r\nOutra=3\r\n[Vazia]\r\nAcento=a\xE7\xE3o\r\n");
    const TArquivoIni ini(caminho);
    EXPECT_EQ(ini.lerTexto(QStringLiteral("CONFIG"), QStringLiteral("chave")), QStringLiteral("um"));
    EXPECT_EQ(ini.lerTexto(QStringLiteral("config"), QStringLiteral("aspas")), QStringLiteral("  x "));
    EXPECT_EQ(ini.lerTexto(QStringLiteral("config"), QStringLiteral("outra")), QStringLiteral("3"));
    EXPECT_EQ(ini.lerInteiro(QStringLiteral("config"), QStringLiteral("num"), 7), 7);
    EXPECT_FALSE(ini.lerBooleano(QStringLiteral("config"), QStringLiteral("num")));
    EXPECT_EQ(ini.lerTexto(QStringLiteral("vazia"), QStringLiteral("acento")), QStringLiteral("ação"));
    EXPECT_EQ(ini.lerTexto(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("p")), QStringLiteral("p"));
    EXPECT_EQ(ini.listarSecoes().size(), 2);
}

TEST(ArquivoIni, GravaPreservandoOResto)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("b.ini"));
    escrever(caminho, "[A]\r\n; nota\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    TArquivoIni ini(caminho);
    ini.escreverTexto(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("10"));
    ini.escreverTexto(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
    ini.escreverBooleano(QStringLiteral("C"), QStringLiteral("ativo"), true);
    ini.salvar();
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[A]\r\n; nota\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nativo=1\r\n"));
}

TEST(Instalacao, ArquivoPrivadoEChaveAusente)
{
    QTemporaryDir pasta;
    PastaPrograma::definir(pasta.path());
    EXPECT_FALSE(Instalacao::temValor(Instalacao::SERVIDOR_SERVICO));
    EXPECT_EQ(Instalacao::valor(Instalacao::ARMAZENAMENTO_PROTOCOLO, QStringLiteral("https")), QStringLiteral("https"));
    Instalacao::gravar(Instalacao::SERVIDOR_SERVICO, QStringLiteral("127.0.0.1:8443"));
    EXPECT_EQ(Instalacao::valor(Instalacao::SERVIDOR_SERVICO), QStringLiteral("127.0.0.1:8443"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Instalacao::caminhoArquivo()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PastaPrograma::restaurar();
}

TEST(ArquivoIni, RegravarMantemOModoDoArquivo)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("c.ini"));
    const QByteArray nome = QFile::encodeName(caminho);
    struct Caso { bool privadoAntes; mode_t esperado; };
    for (const Caso c : {Caso{true, 0600}, Caso{false, 0644}}) {
        QFile::remove(caminho);
        TArquivoIni primeiro(caminho);
        primeiro.escreverTexto(QStringLiteral("config"), QStringLiteral("a"), QStringLiteral("1"));
        primeiro.salvar(c.privadoAntes);
        TArquivoIni depois(caminho);
        depois.escreverTexto(QStringLiteral("config"), QStringLiteral("b"), QStringLiteral("2"));
        depois.salvar();
        struct stat st {};
        ASSERT_EQ(::stat(nome.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.esperado);
        EXPECT_EQ(TArquivoIni(caminho).lerTexto(QStringLiteral("config"), QStringLiteral("a")), QStringLiteral("1"));
    }
}
