/*
 * Keeps each message both as QString and as UTF-8 bytes, so what() can hand out a pointer without
 * converting.
 */
#include "UExcecoes.h"

EMensagem::EMensagem(const QString& mensagem)
{
    setMensagem(mensagem);
}

void EMensagem::setMensagem(const QString& mensagem)
{
    fMensagem = mensagem;
    // Replaces the bytes behind what(), so a pointer taken earlier must not be used again.
    fUtf8 = mensagem.toStdString();
}

void EMensagem::prefixar(const QString& texto)
{
    setMensagem(texto + QLatin1Char('\r') + fMensagem);
}

ECampoObrigatorio::ECampoObrigatorio(const QString& msg, const QString& campo, const QString& classe)
    : EExcecao(msg), fNomeAtributo(campo), fNomeClasse(classe)
{
}

void abortarSilenciosamente()
{
    throw EAbort();
}

QString mensagemDe(const std::exception& e)
{
    if (const auto* m = dynamic_cast<const EMensagem*>(&e)) {
        return m->mensagem();
    }
    return QString::fromUtf8(e.what());
}
