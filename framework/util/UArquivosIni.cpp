/*
 * Resolves one typed setting per call: the key is split into a plain and a prefixed form, the
 * plain form is read first, and its result becomes the default for the prefixed read. Text,
 * integers and Booleans go through the readers of TArquivoIni, while dates, times and decimals are
 * fetched as text and parsed by FormatosBR in one shared template. Each read builds its own
 * TArquivoIni from the path, so no state is kept here between calls.
 */
#include "UArquivosIni.h"

#include <optional>

#include <QFileInfo>

#include "UAplicacao.h"
#include "UArquivoIni.h"
#include "UFormatosBR.h"
#include "UPastaPrograma.h"

namespace {

// The two forms of a key: with the instance prefix and without it.
struct Chaves {
    QString simples;
    QString prefixada;
};

// Accepts a key in either form: with the prefix "2.", both "Porta" and "2.Porta" give {"Porta",
// "2.Porta"}. Without an instance prefix the two forms are equal and the same key is read twice,
// which does not change the result.
Chaves chavesDe(const QString& identificador)
{
    const QString prefixo = ArquivosIni::getPrefixoInstancia();
    if (identificador.startsWith(prefixo)) {
        return {identificador.mid(prefixo.size()), identificador};
    }
    return {identificador, prefixo + identificador};
}

// A value kept as text and parsed: the plain key over the empty value, then the
// prefixed key over the plain one. A text that does not parse keeps the default.
template <typename T, typename Leitor>
T lerConvertido(const QString& caminhoArquivo, const QString& sessao, const QString& identificador, Leitor ler)
{
    const TArquivoIni ini(caminhoArquivo);
    const Chaves chaves = chavesDe(identificador);
    const auto lerUm = [&](const QString& chave, const T& padrao) {
        const QString texto = ini.lerTexto(sessao, chave);
        // An empty text counts as no value, so a blank prefixed entry does not hide the plain one.
        if (texto.isEmpty()) {
            return padrao;
        }
        const std::optional<T> valor = ler(texto);
        return valor ? *valor : padrao;
    };
    // The inner call runs first and supplies the default of the outer one. With "10,5" under the
    // plain key and "abc" under the prefixed key, the second parse fails and 10.5 stands.
    return lerUm(chaves.prefixada, lerUm(chaves.simples, T{}));
}

}  // namespace

namespace ArquivosIni {

QString getCaminhoIniAplicacao()
{
    const QFileInfo programa(PastaPrograma::caminhoExecutavel());
    QString nome = programa.fileName();
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot alone, so "sis.v2.exe" gives "sis.v2.ini"; a name whose only dot comes
    // first is kept whole.
    if (ponto > 0) {
        nome.truncate(ponto);
    }
    return programa.absolutePath() + QLatin1Char('/') + nome + QStringLiteral(".ini");
}

QString getPrefixoInstancia()
{
    // Trimmed so that a blank value counts as no instance instead of producing the prefix ".".
    const QString valor = Aplicacao::valorParametro(QStringLiteral("-id")).trimmed();
    return valor.isEmpty() ? QString() : valor + QLatin1Char('.');
}

namespace detalhe {

QDate lerData(const QString& caminhoArquivo, const QString& sessao, const QString& identificador)
{
    return lerConvertido<QDate>(caminhoArquivo, sessao, identificador,
                                [](const QString& t) { return FormatosBR::paraData(t.trimmed()); });
}

QDateTime lerDataHora(const QString& caminhoArquivo, const QString& sessao, const QString& identificador)
{
    // The fuller format is tried first; a text holding just a date is taken as midnight UTC. The
    // returns must share one type, hence the explicit std::optional<QDateTime>.
    return lerConvertido<QDateTime>(caminhoArquivo, sessao, identificador, [](const QString& t) {
        if (auto dh = FormatosBR::paraDataHora(t.trimmed())) {
            return dh;
        }
        if (auto d = FormatosBR::paraData(t.trimmed())) {
            return std::optional<QDateTime>(QDateTime(*d, QTime(0, 0), Qt::UTC));
        }
        return std::optional<QDateTime>();
    });
}

QTime lerHora(const QString& caminhoArquivo, const QString& sessao, const QString& identificador)
{
    return lerConvertido<QTime>(caminhoArquivo, sessao, identificador,
                                [](const QString& t) { return FormatosBR::paraHora(t.trimmed()); });
}

double lerDecimal(const QString& caminhoArquivo, const QString& sessao, const QString& identificador)
{
    return lerConvertido<double>(caminhoArquivo, sessao, identificador,
                                 [](const QString& t) { return FormatosBR::paraNumero(t.trimmed()); });
}

bool lerBooleano(const QString& caminhoArquivo, const QString& sessao, const QString& identificador)
{
    const TArquivoIni ini(caminhoArquivo);
    const Chaves chaves = chavesDe(identificador);
    return ini.lerBooleano(sessao, chaves.prefixada, ini.lerBooleano(sessao, chaves.simples, false));
}

QString lerTexto(const QString& caminhoArquivo, const QString& sessao, const QString& identificador)
{
    const TArquivoIni ini(caminhoArquivo);
    const Chaves chaves = chavesDe(identificador);
    return ini.lerTexto(sessao, chaves.prefixada, ini.lerTexto(sessao, chaves.simples));
}

qint64 lerInteiro(const QString& caminhoArquivo, const QString& sessao, const QString& identificador)
{
    const TArquivoIni ini(caminhoArquivo);
    const Chaves chaves = chavesDe(identificador);
    return ini.lerInteiro(sessao, chaves.prefixada, ini.lerInteiro(sessao, chaves.simples, 0));
}

}  // namespace detalhe

}  // namespace ArquivosIni
