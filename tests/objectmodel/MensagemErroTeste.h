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
