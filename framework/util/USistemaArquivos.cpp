// The process-wide map from file names to their full paths, filled in the
// background, and the listing of files by extension.
#include "USistema.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "UExcecoes.h"
#include "UTarefas.h"

namespace Sistema {

namespace {

// The map keeps the order of mapping, so that listings come out as they went in.
struct TMapaArquivos {
    std::shared_mutex trava;
    QHash<QString, qsizetype> indices;                    // key -> position in `entradas`
    std::vector<std::pair<QString, QString>> entradas;    // key, full name
    bool mapeando = false;
    // readers and a second mapping wait here for a mapping to end
    std::mutex travaFim;
    std::condition_variable_any fimMapeamento;
};

TMapaArquivos& mapa()
{
    static TMapaArquivos m;
    return m;
}

QString prefixo(const QString& identificador)
{
    return identificador.isEmpty() ? QString() : identificador.toLower() + QLatin1Char('*');
}

// Adds under the exclusive lock, looking again first: the first full name of a key wins.
void incluir(const QString& chave, const QString& nomeCompleto)
{
    auto& m = mapa();
    std::unique_lock lock(m.trava);
    if (!m.indices.contains(chave)) {
        m.indices.insert(chave, static_cast<qsizetype>(m.entradas.size()));
        m.entradas.emplace_back(chave, nomeCompleto);
    }
}

// Waits while a mapping runs, in steps of at most 200 ms; the main thread keeps
// processing its events meanwhile (a mapping never needs it, but the user interface does).
void aguardarMapeamento()
{
    auto& m = mapa();
    const bool principal = isThreadPrincipal() && QCoreApplication::instance() != nullptr;
    std::unique_lock lock(m.travaFim);
    while (isMapeandoArquivos()) {
        m.fimMapeamento.wait_for(lock, std::chrono::milliseconds(principal ? 20 : 200));
        if (principal) {
            lock.unlock();
            QCoreApplication::processEvents();
            lock.lock();
        }
    }
}

QStringList normalizarExtensoes(const QString& extensoes)
{
    QStringList lista;
    for (QString e : extensoes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        e = e.trimmed().toLower();
        if (e.isEmpty()) {
            continue;
        }
        if (!e.startsWith(QLatin1Char('.'))) {
            e.prepend(QLatin1Char('.'));
        }
        lista.append(e);
    }
    return lista;
}

void listar(const QString& pasta, const QStringList& extensoes, bool lerSubpastas, int indiceInicial,
            QStringList& resultado)
{
    QDir dir(pasta);
    // the file system's own order; links to folders are not followed, so a loop cannot trap the walk
    const QFileInfoList entradas =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    int encontrados = 0;
    for (const QFileInfo& info : entradas) {
        if (info.isDir()) {
            if (lerSubpastas && !info.isSymLink()) {
                listar(info.filePath(), extensoes, lerSubpastas, 0, resultado);
            }
            continue;
        }
        const QString nome = info.fileName();
        const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
        const QString extensao = ponto < 0 ? QString() : nome.mid(ponto).toLower();
        if (extensao.isEmpty() || !extensoes.contains(extensao)) {
            continue;
        }
        if (encontrados++ >= indiceInicial) {
            resultado.append(info.absoluteFilePath());
        }
    }
}

}  // namespace

bool isMapeandoArquivos()
{
    auto& m = mapa();
    std::shared_lock lock(m.trava);
    return m.mapeando;
}

void setMapeandoArquivos(bool valor)
{
    auto& m = mapa();
    {
        std::unique_lock lock(m.trava);
        m.mapeando = valor;
    }
    if (!valor) {
        std::lock_guard fim(m.travaFim);
        m.fimMapeamento.notify_all();
    }
}

void limparMapaArquivos()
{
    auto& m = mapa();
    std::unique_lock lock(m.trava);
    m.indices.clear();
    m.entradas.clear();
}

void mapearArquivo(const QString& nomeQualificado, const QString& identificador)
{
    const QFileInfo info(nomeQualificado);
    if (!info.isFile()) {
        throw EErro(QStringLiteral("Arquivo não localizado no computador."));
    }
    const QString chave = prefixo(identificador) + info.fileName();
    {
        auto& m = mapa();
        std::shared_lock lock(m.trava);
        if (m.indices.contains(chave)) {
            return;
        }
    }
    incluir(chave, info.absoluteFilePath());
}

std::shared_ptr<TTarefa> mapearArquivos(const QString& diretorio, const QString& extensoes,
                                        const QString& identificador)
{
    // The mapping ends when its task lets its work go: after the work, or unrun when the
    // task was cancelled (or the pool closed) before it started, so that no reader waits
    // for a mapping that will never come. Made before the flag is taken: it clears it.
    struct TFimMapeamento {
        TFimMapeamento() = default;
        TFimMapeamento(const TFimMapeamento&) = delete;
        TFimMapeamento& operator=(const TFimMapeamento&) = delete;
        ~TFimMapeamento() { setMapeandoArquivos(false); }
    };
    std::unique_ptr<TFimMapeamento> reserva(new TFimMapeamento);
    auto& m = mapa();
    // the flag is taken here, by the caller: a reader right after this call waits
    // for the mapping, and a second caller waits for the first mapping to end
    while (true) {
        aguardarMapeamento();
        std::unique_lock lock(m.trava);
        if (!m.mapeando) {
            m.mapeando = true;
            break;
        }
    }
    std::shared_ptr<TFimMapeamento> fim(std::move(reserva));
    return Tarefas::iniciar([diretorio, extensoes, identificador, fim = std::move(fim)](TTarefa&) {
        const QString inicio = prefixo(identificador);
        for (const QString& arquivo : listarArquivos(diretorio, extensoes, true, 0)) {
            incluir(inicio + QFileInfo(arquivo).fileName(), arquivo);
        }
    });
}

QString getNomeQualificado(const QString& nomeArquivo, const QString& identificador)
{
    aguardarMapeamento();
    auto& m = mapa();
    std::shared_lock lock(m.trava);
    const auto it = m.indices.constFind(prefixo(identificador) + nomeArquivo);
    return it == m.indices.cend() ? QString() : m.entradas.at(static_cast<size_t>(*it)).second;
}

QStringList listarNomesQualificados(const QString& identificador)
{
    aguardarMapeamento();
    auto& m = mapa();
    const QString inicio = prefixo(identificador);
    QStringList nomes;
    std::shared_lock lock(m.trava);
    for (const auto& [chave, nome] : m.entradas) {
        if (chave.startsWith(inicio)) {
            nomes.append(nome);
        }
    }
    return nomes;
}

QStringList listarArquivos(const QString& diretorioInicial, const QString& extensoes, bool lerSubpastas,
                           int indiceInicial)
{
    QStringList resultado;
    listar(diretorioInicial, normalizarExtensoes(extensoes), lerSubpastas, indiceInicial, resultado);
    return resultado;
}

int getQuantidadeArquivos(const QString& diretorioInicial, const QString& extensoes, bool lerSubpastas,
                          int indiceInicial)
{
    return static_cast<int>(listarArquivos(diretorioInicial, extensoes, lerSubpastas, indiceInicial).size());
}

}  // namespace Sistema
