/*
 * Wraps process execution, file digests and recorded versions so that their failures reach callers
 * as an empty string, not as an exception.
 */
#include "UExecutar.h"

#include <QFileInfo>

#include "UAplicacao.h"
#include "UArquivos.h"
#include "UCodificacao.h"
#include "UProcessos.h"

QString CmdExec(const QString& Cmd, int limiteMs)
{
    qint64 id = 0;
    return CmdExec(Cmd, id, limiteMs);
}

QString CmdExec(const QString& Cmd, qint64& IDProcess, int limiteMs)
{
    const Processos::TResultado r = Processos::executarLinhaComando(Cmd, limiteMs);
    // Set before the start check, so the caller's variable is overwritten even when the command
    // did not start.
    IDProcess = r.pid;
    if (!r.iniciado) {
        return {};
    }
    // the commands of this system answer in UTF-8; anything else is read as the ANSI code page
    return Codificacao::isUtf8Valido(r.saida) ? QString::fromUtf8(r.saida) : Codificacao::deWindows1252(r.saida);
}

QString ChecksumArquivo(const QString& Caminho)
{
    if (!QFileInfo(Caminho).isFile()) {
        return {};
    }
    // A file that exists but cannot be read gives the same empty answer as a missing one.
    try {
        return Arquivos::getMd5(Caminho);
    } catch (const std::exception&) {
        return {};
    }
}

QString VersaoArquivo(const QString& Caminho, int tamanhoMascara)
{
    if (tamanhoMascara <= 0) {
        return {};
    }
    const auto nota = Aplicacao::lerNotaVersao(Caminho);
    if (!nota) {
        return {};
    }
    QStringList partes;
    for (int i = 0; i < tamanhoMascara; ++i) {
        partes << QString::number(i < 4 ? (*nota)[static_cast<std::size_t>(i)] : 0u);
    }
    return partes.join(QLatin1Char('.'));
}

bool IsWinNT()
{
    return false;
}
