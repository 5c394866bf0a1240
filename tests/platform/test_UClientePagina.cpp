#include <gtest/gtest.h>

#include <QList>

#include "UClientePagina.h"

namespace {

TEST(ClientePagina, textoDoCorpoDaPagina)
{
    struct Caso {
        QByteArray pagina;
        QString esperado;
    };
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

}  // namespace
