/*
 * Checks three text functions of the page client without any network: taking the text out of a
 * page's body, deciding where a redirect may lead, and reading the extra headers of a navigation.
 * Each works on plain values, so the cases are tables of input and expected result. A refused
 * redirect is an empty answer, while a refused header raises EErro.
 */
#include <gtest/gtest.h>

#include <QList>

#include "UClientePagina.h"
#include "UExcecoes.h"

namespace {

TEST(ClientePagina, textoDoCorpoDaPagina)
{
    struct Caso {
        QByteArray pagina;
        QString esperado;
    };
    // The text runs from the end of the first opening body tag, in any case and with attributes,
    // to the last closing one, or to the end of the page when none closes it. Line breaks stay.
    // Bytes that are not valid UTF-8, such as E7 E3 before an "o", are read as Windows-1252.
    const QList<Caso> casos = {
        {"/id/1/-id/", QStringLiteral("/id/1/-id/")},   // no body element: the whole text
        {"<html><body>/id/1/-id/</body></html>", QStringLiteral("/id/1/-id/")},
        {"<HTML><HEAD><TITLE>x</TITLE></HEAD><BODY class=\"a\">\n0\n</BODY></HTML>", QStringLiteral("\n0\n")},
        {"<html><body>sem fim", QStringLiteral("sem fim")},
        {"<body>Escrit\xc3\xb3rio</body>", QStringLiteral("Escritório")},           // UTF-8
        {"<body>A\xe7\xe3o</body>", QStringLiteral("Ação")},                       // Windows-1252
        {"<body><p>a</p><body>b</body></body>", QStringLiteral("<p>a</p><body>b</body>")},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ClientePagina::textoCorpo(c.pagina), c.esperado) << c.pagina.toStdString();
    }
}

// A redirect stays on the origin of the address asked for: same scheme, host and
// port, no user information; relative locations resolve against the current page.
TEST(ClientePagina, destinoDeRedirecionamentoSoNaMesmaOrigem)
{
    const QString original = QStringLiteral("https://servico.exemplo:8443/kestro-connect/emissorAPI.php?funcao=1");
    // The two addresses differ in folder to tell their roles apart: the original gives the origin
    // to compare with, the current one the base for relative locations. So "c.php?x=1" lands in
    // /kestro-connect/a/, beside b.php.
    const QString atual = QStringLiteral("https://servico.exemplo:8443/kestro-connect/a/b.php");
    const struct {
        QByteArray location;
        QString destino;   // empty: refused
    } casos[] = {
        {"c.php?x=1", QStringLiteral("https://servico.exemplo:8443/kestro-connect/a/c.php?x=1")},
        {"/outra/pagina", QStringLiteral("https://servico.exemplo:8443/outra/pagina")},
        {"  https://SERVICO.exemplo:8443/z  ", QStringLiteral("https://servico.exemplo:8443/z")},
        {"//servico.exemplo:8443/y", QStringLiteral("https://servico.exemplo:8443/y")},
        {"http://servico.exemplo:8443/z", {}},          // TLS dropped
        {"https://servico.exemplo/z", {}},              // another port
        {"https://outro.exemplo:8443/z", {}},           // another host
        {"//outro.exemplo:8443/z", {}},
        {"https://u:s@servico.exemplo:8443/z", {}},     // user information
        {"ftp://servico.exemplo:8443/z", {}},
        {"file:///etc/passwd", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : casos) {
        // A null QString equals an empty one in Qt, so the {} entries accept either form of
        // refusal.
        EXPECT_EQ(ClientePagina::destinoRedirecionamento(original, atual, c.location), c.destino)
            << c.location.toStdString();
    }
    // the default port of the scheme is the same port
    EXPECT_EQ(ClientePagina::destinoRedirecionamento(QStringLiteral("https://h.exemplo/a"), QStringLiteral("https://h.exemplo/a"),
                                                     "https://h.exemplo:443/b"),
              QStringLiteral("https://h.exemplo:443/b"));
}

TEST(ClientePagina, cabecalhosDaNavegacao)
{
    using Lista = QList<std::pair<QByteArray, QByteArray>>;
    EXPECT_EQ(ClientePagina::lerCabecalhos(QString()), Lista{});
    // Blanks around the value are cut and the empty line between the two headers is skipped.
    EXPECT_EQ(ClientePagina::lerCabecalhos(QStringLiteral("X-Kestro:  um \r\n\r\nAccept-Language: pt-BR\r\n")),
              (Lista{{"X-Kestro", "um"}, {"Accept-Language", "pt-BR"}}));
    // Besides malformed lines, this refuses names that set the request's target or the framing of
    // its body (Host, Content-Length, Transfer-Encoding), whatever their case.
    const QString recusados[] = {
        QStringLiteral("Sem dois pontos"),
        QStringLiteral(": sem nome"),
        QStringLiteral("X Y: nome com espaço"),
        QStringLiteral("X-A: linha\nquebrada"),
        QStringLiteral("X-A: fora do Latin-1 \u20AC"),
        QStringLiteral("Host: outro.exemplo"),
        QStringLiteral("content-length: 3"),
        QStringLiteral("Transfer-Encoding: chunked"),
    };
    for (const QString& texto : recusados) {
        // The valid line in front shows that one bad line rejects the whole text, and is not just
        // skipped.
        EXPECT_THROW(ClientePagina::lerCabecalhos(QStringLiteral("X-Ok: 1\r\n") + texto), EErro) << texto.toStdString();
    }
}

}  // namespace
