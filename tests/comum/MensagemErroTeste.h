#pragma once

#include <exception>
#include <functional>

#include <QString>

// The message of the failure `acao` raises, or "<nenhum erro>" when it raises none.
inline QString erroDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nenhum erro>");
}

// The same for a failure of the kind E alone: one of another kind escapes to the test,
// which then fails on it.
template <class E>
QString erroDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const E& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nenhum erro>");
}
