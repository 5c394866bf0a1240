#include "UZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include <libdeflate.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QRandomGenerator>

#include "UExcecoes.h"

namespace {

QString erroZip(zip_error_t* erro)
{
    return QString::fromUtf8(zip_error_strerror(erro));
}

// The path an entry's name lands on under the target folder: "\\" as "/", empty and "."
// parts dropped ("./a//b\\c.xml" is "a/b/c.xml"; "d/" is "d"). Unpacking and packing
// compare names so, so that no two entries of one archive land on one file.
QString caminhoEntrada(const QString& nome)
{
    QString barras = nome;
    barras.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList partes;
    for (const QString& parte : barras.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (parte != QLatin1String(".")) {
            partes.append(parte);
        }
    }
    return partes.join(QLatin1Char('/'));
}

bool dentroDe(const QString& caminho, const QString& raiz)
{
    return caminho == raiz || caminho.startsWith(raiz.endsWith(QLatin1Char('/')) ? raiz : raiz + QLatin1Char('/'));
}

// Where a path lands once the links of its part that exists now are followed: the
// canonical path of that part and the rest as written. `emPasta`: whether the part
// that exists is a folder (else nothing can be made under it). None for a link that
// leads nowhere.
struct TCaminhoResolvido {
    QString caminho;
    bool emPasta = true;
};

std::optional<TCaminhoResolvido> resolver(const QString& absoluto)
{
    QString existente = absoluto;
    QString resto;
    while (!QFileInfo::exists(existente) && !QFileInfo(existente).isSymLink()) {
        const QFileInfo info(existente);
        resto = resto.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + resto;
        existente = info.absolutePath();
    }
    const QFileInfo info(existente);
    const QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        return std::nullopt;
    }
    TCaminhoResolvido r;
    r.caminho = resto.isEmpty() ? real : QDir::cleanPath(real + QLatin1Char('/') + resto);
    r.emPasta = resto.isEmpty() || QFileInfo(real).isDir();
    return r;
}

QString mensagemFora(const QString& nome)
{
    return QStringLiteral("O arquivo compactado contém um caminho fora da pasta de destino: \"%1\".").arg(nome);
}

// Why an entry name cannot be extracted under the target folder, or empty.
QString motivoRecusa(const TZip::TEntrada& entrada)
{
    QString nome = entrada.nome;
    nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (entrada.link) {
        return QStringLiteral("O arquivo compactado contém um link simbólico: \"%1\".").arg(entrada.nome);
    }
    if (nome.isEmpty()) {
        return QStringLiteral("O arquivo compactado contém uma entrada sem nome.");
    }
    const bool unidade = nome.size() >= 2 && nome.at(1) == QLatin1Char(':') && nome.at(0).isLetter();
    if (nome.startsWith(QLatin1Char('/')) || unidade) {
        return QStringLiteral("O arquivo compactado contém um caminho absoluto: \"%1\".").arg(entrada.nome);
    }
    const QStringList partes = nome.split(QLatin1Char('/'));
    if (partes.contains(QStringLiteral(".."))) {
        return mensagemFora(entrada.nome);
    }
    if (entrada.pasta && entrada.tamanho > 0) {
        return QStringLiteral("O arquivo compactado contém uma pasta com conteúdo: \"%1\".").arg(entrada.nome);
    }
    if (!entrada.pasta && caminhoEntrada(nome).isEmpty()) {
        return QStringLiteral("O arquivo compactado contém uma entrada sem nome.");
    }
    return {};
}

}  // namespace

struct TZip::Dados {
    QByteArray bytes;
    zip_t* arquivo = nullptr;
};

TZip::TZip(const QByteArray& dados)
    : d(new Dados)
{
    d->bytes = dados;
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(d->bytes.constData(), static_cast<zip_uint64_t>(d->bytes.size()), 0, &erro);
    if (fonte != nullptr) {
        d->arquivo = zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
        if (d->arquivo == nullptr) {
            zip_source_free(fonte);
        }
    }
    if (d->arquivo == nullptr) {
        const QString motivo = erroZip(&erro);
        zip_error_fini(&erro);
        delete d;
        throw EErro(QStringLiteral("Arquivo compactado inválido: ") + motivo);
    }
    zip_error_fini(&erro);
}

TZip::~TZip()
{
    zip_discard(d->arquivo);
    delete d;
}

QList<TZip::TEntrada> TZip::listar() const
{
    QList<TEntrada> entradas;
    const zip_int64_t total = zip_get_num_entries(d->arquivo, 0);
    for (zip_int64_t i = 0; i < total; ++i) {
        TEntrada e;
        e.nome = QString::fromUtf8(zip_get_name(d->arquivo, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
        // a backslash separates as "/" does (archives made on Windows): it ends a folder's name too
        e.pasta = e.nome.endsWith(QLatin1Char('/')) || e.nome.endsWith(QLatin1Char('\\'));
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(d->arquivo, static_cast<zip_uint64_t>(i), 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE)) {
            e.tamanho = static_cast<qint64>(info.size);
        }
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        if (zip_file_get_external_attributes(d->arquivo, static_cast<zip_uint64_t>(i), 0, &sistema, &atributos) == 0
            && sistema == ZIP_OPSYS_UNIX) {
            e.link = ((atributos >> 16) & S_IFMT) == S_IFLNK;
        }
        entradas.append(e);
    }
    return entradas;
}

QByteArray TZip::ler(int indice) const
{
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(d->arquivo, static_cast<zip_uint64_t>(indice), 0, &info) != 0) {
        throw EErro(QStringLiteral("Entrada inexistente no arquivo compactado: %1").arg(indice));
    }
    zip_file_t* arquivo = zip_fopen_index(d->arquivo, static_cast<zip_uint64_t>(indice), 0);
    if (arquivo == nullptr) {
        throw EErro(QStringLiteral("Falha ao ler a entrada \"%1\" do arquivo compactado: %2")
                        .arg(QString::fromUtf8(info.name), QString::fromUtf8(zip_strerror(d->arquivo))));
    }
    QByteArray conteudo;
    char bloco[65536];
    zip_int64_t lidos = 0;
    while ((lidos = zip_fread(arquivo, bloco, sizeof bloco)) > 0) {
        conteudo.append(bloco, static_cast<qsizetype>(lidos));
    }
    const QString falha = lidos < 0 ? QString::fromUtf8(zip_file_strerror(arquivo)) : QString();
    zip_fclose(arquivo);
    if (lidos < 0) {
        throw EErro(QStringLiteral("Falha ao ler a entrada \"%1\" do arquivo compactado: %2")
                        .arg(QString::fromUtf8(info.name), falha));
    }
    return conteudo;
}

namespace {

QByteArray nativo(const QString& caminho)
{
    return QFile::encodeName(caminho);
}

QString motivoSistema(int erro)
{
    return QString::fromLocal8Bit(std::strerror(erro));
}

QString mensagemPasta(const QString& pasta, const QString& motivo)
{
    return QStringLiteral("Não foi possível criar a pasta \"%1\": %2").arg(pasta, motivo);
}

QString mensagemGravacao(const QString& arquivo, const QString& motivo)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(arquivo, motivo);
}

// The unpack is written into a folder of its own inside the target (its name, then "/e/"
// before every entry's path) and moved in at the end; every path it uses is checked
// against the system's limit with this much to spare.
constexpr int TAMANHO_NOME_PREPARACAO = 13;  // ".kz" and ten letters or digits
constexpr int FOLGA_PREPARACAO = TAMANHO_NOME_PREPARACAO + 3;

// The longest file name (in bytes) the file system under `caminho` takes: asked of the
// nearest folder that exists.
long nomeMaximo(const QString& caminho)
{
    QString existente = caminho;
    while (!QFileInfo::exists(existente) && QFileInfo(existente).path() != existente) {
        existente = QFileInfo(existente).path();
    }
    const long maximo = ::pathconf(nativo(existente).constData(), _PC_NAME_MAX);
    return maximo > 0 ? maximo : NAME_MAX;
}

// Why the entry's path cannot be made under `base`, or empty: a part whose name is longer
// than the file system takes, or a whole path longer than the system takes.
QString motivoTamanho(const QString& nome, const QString& base, const QString& relativo, long maximoNome)
{
    for (const QString& parte : relativo.split(QLatin1Char('/'))) {
        const qsizetype bytes = nativo(parte).size();
        if (bytes > maximoNome) {
            return QStringLiteral("O nome \"%1\" da entrada \"%2\" tem %3 bytes, acima do limite de %4.")
                .arg(parte, nome)
                .arg(bytes)
                .arg(maximoNome);
        }
    }
    const qsizetype bytes = nativo(base + QLatin1Char('/') + relativo).size();
    const qsizetype limite = PATH_MAX - 1 - FOLGA_PREPARACAO;
    if (bytes > limite) {
        return QStringLiteral("O caminho da entrada \"%1\" na pasta de destino tem %2 bytes, acima do limite de %3.")
            .arg(nome)
            .arg(bytes)
            .arg(limite);
    }
    return {};
}

// What an unpack has changed on the disk, undone newest first when it fails: folders
// made, its own work folder, files put in place and the files they replaced (kept aside
// until the end).
class TAlteracoes {
public:
    void pastaFeita(const QString& pasta) { fPassos.push_back({TPasso::Pasta, pasta, {}}); }
    void preparacaoFeita(const QString& pasta) { fPassos.push_back({TPasso::Preparacao, pasta, {}}); }
    void arquivoPosto(const QString& arquivo) { fPassos.push_back({TPasso::Posto, arquivo, {}}); }
    void arquivoGuardado(const QString& arquivo, const QString& guardado)
    {
        fPassos.push_back({TPasso::Guardado, arquivo, guardado});
    }

    // Undoes every step; what could not be undone, or empty.
    QString desfazer()
    {
        QStringList falhas;
        for (auto passo = fPassos.rbegin(); passo != fPassos.rend(); ++passo) {
            const QByteArray caminho = nativo(passo->caminho);
            bool feito = true;
            switch (passo->tipo) {
            case TPasso::Posto:
                feito = ::unlink(caminho.constData()) == 0;
                break;
            case TPasso::Guardado:
                feito = ::rename(nativo(passo->guardado).constData(), caminho.constData()) == 0;
                break;
            case TPasso::Pasta:
                feito = ::rmdir(caminho.constData()) == 0;
                break;
            case TPasso::Preparacao:
                if (!QDir(passo->caminho).removeRecursively()) {
                    falhas.append(QStringLiteral("Não foi possível remover a pasta \"%1\".").arg(passo->caminho));
                }
                break;
            }
            if (!feito) {
                falhas.append(QStringLiteral("Não foi possível desfazer a descompactação em \"%1\": %2")
                                  .arg(passo->caminho, motivoSistema(errno)));
            }
        }
        fPassos.clear();
        return falhas.join(QLatin1Char('\r'));
    }

private:
    struct TPasso {
        enum TTipo { Pasta, Preparacao, Posto, Guardado } tipo;
        QString caminho;
        QString guardado;
    };
    std::vector<TPasso> fPassos;
};

// Writes a new file (there must be none of that name) with `conteudo`; 0, or the error
// of the system that refused it (a full disk, a quota, a file grown past its limit).
int gravarNovo(const QString& nome, const QByteArray& conteudo)
{
    const int arquivo = ::open(nativo(nome).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (arquivo < 0) {
        return errno;
    }
    const char* resto = conteudo.constData();
    size_t faltam = static_cast<size_t>(conteudo.size());
    int erro = 0;
    while (faltam > 0 && erro == 0) {
        const ssize_t escritos = ::write(arquivo, resto, faltam);
        if (escritos < 0) {
            erro = errno == EINTR ? 0 : errno;
        } else if (escritos == 0) {
            erro = EIO;  // no progress: never waited for again
        } else {
            resto += escritos;
            faltam -= static_cast<size_t>(escritos);
        }
    }
    if (::close(arquivo) != 0 && erro == 0) {
        erro = errno;
    }
    return erro;
}

// Makes `pasta` and every folder above it that is missing, each recorded; when some are
// missing, `verificarExistente` is first given the nearest folder that exists (it raises
// to refuse making anything under it).
void criarPastas(const QString& pasta, TAlteracoes& alteracoes,
                 const std::function<void(const QString&)>& verificarExistente = {})
{
    QStringList faltam;
    QString atual = QDir::cleanPath(pasta);
    for (;;) {
        struct stat info {};
        if (::stat(nativo(atual).constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                throw EErro(mensagemPasta(faltam.isEmpty() ? atual : faltam.first(), motivoSistema(ENOTDIR)));
            }
            break;
        }
        if (errno != ENOENT) {
            throw EErro(mensagemPasta(atual, motivoSistema(errno)));
        }
        faltam.prepend(atual);
        const QString acima = QFileInfo(atual).path();
        if (acima == atual) {
            break;
        }
        atual = acima;
    }
    if (verificarExistente && !faltam.isEmpty()) {
        verificarExistente(atual);
    }
    for (const QString& p : std::as_const(faltam)) {
        if (::mkdir(nativo(p).constData(), 0777) != 0) {
            throw EErro(mensagemPasta(p, motivoSistema(errno)));
        }
        alteracoes.pastaFeita(p);
    }
}

// The work folder of an unpack, made inside the target under a name of its own that no
// entry's first part uses.
QString criarPreparacao(const QString& base, const QSet<QString>& primeirasPartes)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int tentativa = 0;; ++tentativa) {
        QString nome = QStringLiteral(".kz");
        while (nome.size() < TAMANHO_NOME_PREPARACAO) {
            nome += QLatin1Char(letras[QRandomGenerator::global()->bounded(int(sizeof letras - 1))]);
        }
        if (primeirasPartes.contains(nome)) {
            continue;
        }
        const QString caminho = base + QLatin1Char('/') + nome;
        if (::mkdir(nativo(caminho).constData(), 0700) == 0) {
            return caminho;
        }
        if (errno != EEXIST || tentativa >= 100) {
            throw EErro(mensagemPasta(caminho, motivoSistema(errno)));
        }
    }
}

}  // namespace

void TZip::extrair(const QString& pasta) const
{
    const QList<TEntrada> entradas = listar();
    QDir destino(pasta);
    const QString base = destino.absolutePath();
    const std::optional<TCaminhoResolvido> raizResolvida = resolver(base);
    if (!raizResolvida) {
        throw EErro(mensagemPasta(pasta, QStringLiteral("o caminho passa por um link simbólico que não leva a lugar algum")));
    }
    if (!raizResolvida->emPasta) {
        throw EErro(mensagemPasta(pasta, motivoSistema(ENOTDIR)));
    }
    const QString raiz = raizResolvida->caminho;
    const long maximoNome = nomeMaximo(base);

    // Every target is resolved and checked before anything is written: an archive
    // is unpacked whole or not at all.
    QStringList alvos;           // per entry; empty: the folder itself
    QStringList relativos;
    QHash<QString, int> porDestino;  // resolved target -> entry
    QSet<QString> arquivos;          // resolved targets of the file entries
    QSet<QString> primeirasPartes;
    QStringList resolvidos;
    for (int i = 0; i < entradas.size(); ++i) {
        const TEntrada& e = entradas[i];
        const QString motivo = motivoRecusa(e);
        if (!motivo.isEmpty()) {
            throw EErro(motivo);
        }
        const QString relativo = caminhoEntrada(e.nome);
        if (relativo.isEmpty()) {  // a folder entry of the folder itself
            alvos.append(QString());
            relativos.append(QString());
            resolvidos.append(QString());
            continue;
        }
        // too long a name or path is told as such before anything else is looked at
        const QString tamanho = motivoTamanho(e.nome, base, relativo, maximoNome);
        if (!tamanho.isEmpty()) {
            throw EErro(tamanho);
        }
        const QString alvo = QDir::cleanPath(base + QLatin1Char('/') + relativo);
        const std::optional<TCaminhoResolvido> r = resolver(alvo);
        if (!r) {
            throw EErro(QStringLiteral("O destino de \"%1\" passa por um link simbólico que não leva a lugar algum.")
                            .arg(e.nome));
        }
        if (!dentroDe(r->caminho, raiz)) {
            throw EErro(mensagemFora(e.nome));
        }
        const QFileInfo atual(alvo);
        if (!r->emPasta || (e.pasta && atual.exists() && !atual.isDir())) {
            throw EErro(QStringLiteral("O destino de \"%1\" não é uma pasta.").arg(e.nome));
        }
        if (!e.pasta && atual.isSymLink()) {
            throw EErro(QStringLiteral("O destino \"%1\" é um link simbólico.").arg(alvo));
        }
        if (!e.pasta && atual.isDir()) {
            throw EErro(QStringLiteral("O destino \"%1\" é uma pasta.").arg(alvo));
        }
        const auto outra = porDestino.constFind(r->caminho);
        if (outra != porDestino.constEnd()) {
            if (!e.pasta || !entradas[*outra].pasta) {
                throw EErro(QStringLiteral("O arquivo compactado contém duas entradas para o mesmo caminho: \"%1\" e \"%2\".")
                                .arg(entradas[*outra].nome, e.nome));
            }
        } else {
            porDestino.insert(r->caminho, i);
        }
        if (!e.pasta) {
            arquivos.insert(r->caminho);
        }
        alvos.append(alvo);
        relativos.append(relativo);
        resolvidos.append(r->caminho);
        primeirasPartes.insert(relativo.section(QLatin1Char('/'), 0, 0));
    }
    // no entry goes under another entry's file
    for (int i = 0; i < entradas.size(); ++i) {
        if (resolvidos[i].isEmpty()) {
            continue;
        }
        for (QString acima = QFileInfo(resolvidos[i]).path(); acima != raiz && dentroDe(acima, raiz);
             acima = QFileInfo(acima).path()) {
            if (arquivos.contains(acima)) {
                throw EErro(QStringLiteral("O arquivo compactado contém o arquivo \"%1\" usado como pasta por \"%2\".")
                                .arg(entradas[porDestino.value(acima)].nome, entradas[i].nome));
            }
        }
    }

    // Written first into a work folder inside the target, then moved into place; a
    // failure anywhere (a full disk, a quota, a folder that takes no writing) undoes
    // every change made, the folders made for it included.
    TAlteracoes alteracoes;
    try {
        criarPastas(base, alteracoes);
        const QString preparacao = criarPreparacao(base, primeirasPartes);
        alteracoes.preparacaoFeita(preparacao);
        const QString preparadas = preparacao + QStringLiteral("/e/");
        for (int i = 0; i < entradas.size(); ++i) {
            if (alvos[i].isEmpty()) {
                continue;
            }
            const QString preparado = preparadas + relativos[i];
            const QString pastaPreparada = entradas[i].pasta ? preparado : QFileInfo(preparado).path();
            TAlteracoes naPreparacao;  // it goes whole with the work folder
            criarPastas(pastaPreparada, naPreparacao);
            if (entradas[i].pasta) {
                continue;
            }
            const int erro = gravarNovo(preparado, ler(i));
            if (erro != 0) {
                throw EErro(mensagemGravacao(alvos[i], motivoSistema(erro)));
            }
        }

        // checked again as each entry is moved in: the folder may change meanwhile
        const auto dentro = [&raiz](const QString& caminho) {
            return dentroDe(QFileInfo(caminho).canonicalFilePath(), raiz);
        };
        int guardados = 0;
        for (int i = 0; i < entradas.size(); ++i) {
            const QString& alvo = alvos[i];
            if (alvo.isEmpty()) {
                continue;
            }
            const QString pastaAlvo = entradas[i].pasta ? alvo : QFileInfo(alvo).absolutePath();
            // the nearest folder that exists must already be inside (a link there would carry the entry out)
            criarPastas(pastaAlvo, alteracoes, [&](const QString& existente) {
                if (!dentro(existente)) {
                    throw EErro(mensagemFora(entradas[i].nome));
                }
            });
            if (!dentro(pastaAlvo)) {
                throw EErro(mensagemFora(entradas[i].nome));
            }
            if (entradas[i].pasta) {
                continue;
            }
            const QByteArray destinoNativo = nativo(alvo);
            struct stat info {};
            if (::lstat(destinoNativo.constData(), &info) == 0) {
                if (S_ISLNK(info.st_mode)) {
                    throw EErro(QStringLiteral("O destino \"%1\" é um link simbólico.").arg(alvo));
                }
                if (S_ISDIR(info.st_mode)) {
                    throw EErro(QStringLiteral("O destino \"%1\" é uma pasta.").arg(alvo));
                }
                // the file it replaces is kept aside until the whole archive is in place
                const QString guardado = preparacao + QStringLiteral("/g") + QString::number(guardados++);
                if (::rename(destinoNativo.constData(), nativo(guardado).constData()) != 0) {
                    throw EErro(mensagemGravacao(alvo, motivoSistema(errno)));
                }
                alteracoes.arquivoGuardado(alvo, guardado);
            }
            if (::rename(nativo(preparadas + relativos[i]).constData(), destinoNativo.constData()) != 0) {
                throw EErro(mensagemGravacao(alvo, motivoSistema(errno)));
            }
            alteracoes.arquivoPosto(alvo);
        }
        // in place: what is left of the work folder (the replaced files) goes
        QDir(preparacao).removeRecursively();
    } catch (const EMensagem& e) {
        const QString naoDesfeito = alteracoes.desfazer();
        throw EErro(naoDesfeito.isEmpty() ? e.mensagem() : e.mensagem() + QLatin1Char('\r') + naoDesfeito);
    } catch (...) {
        alteracoes.desfazer();
        throw;
    }
}

namespace {

// zlib's default level, as the run-time library's zip class writes (libzip's own
// default for deflate is the best compression, about twice the work on XML for a
// few bytes less)
constexpr int NIVEL_DEFLATE = 6;

// One compressor per thread, kept: its tables are set up once, not for every file.
libdeflate_compressor* compressor()
{
    struct TLiberar {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    thread_local std::unique_ptr<libdeflate_compressor, TLiberar> proprio(libdeflate_alloc_compressor(NIVEL_DEFLATE));
    if (!proprio) {
        throw EErro(QStringLiteral("Memória insuficiente para compactar."));
    }
    return proprio.get();
}

// An entry deflated ahead of the archive: libzip copies the deflated bytes into it
// as they are, with the size and CRC given here.
struct TEntradaDeflate {
    QByteArray deflate;
    zip_uint64_t tamanho = 0;
    zip_uint32_t crc = 0;
    time_t data = 0;
    zip_uint64_t lidos = 0;
    zip_error_t erro{};

    explicit TEntradaDeflate(const QByteArray& conteudo)
        : tamanho(static_cast<zip_uint64_t>(conteudo.size()))
        , data(std::time(nullptr))
    {
        zip_error_init(&erro);
        libdeflate_compressor* c = compressor();
        const auto bruto = static_cast<size_t>(conteudo.size());
        deflate.resize(static_cast<qsizetype>(libdeflate_deflate_compress_bound(c, bruto)));
        const size_t gerados = libdeflate_deflate_compress(c, conteudo.constData(), bruto, deflate.data(),
                                                           static_cast<size_t>(deflate.size()));
        if (gerados == 0) {
            throw EErro(QStringLiteral("Falha na compressão Deflate."));
        }
        deflate.truncate(static_cast<qsizetype>(gerados));
        crc = libdeflate_crc32(0, conteudo.constData(), bruto);
    }
    ~TEntradaDeflate() { zip_error_fini(&erro); }
    TEntradaDeflate(const TEntradaDeflate&) = delete;
    TEntradaDeflate& operator=(const TEntradaDeflate&) = delete;
};

zip_int64_t fonteDeflate(void* estado, void* dados, zip_uint64_t tamanho, zip_source_cmd_t comando)
{
    auto* entrada = static_cast<TEntradaDeflate*>(estado);
    switch (comando) {
    case ZIP_SOURCE_OPEN:
        entrada->lidos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t restam = static_cast<zip_uint64_t>(entrada->deflate.size()) - entrada->lidos;
        const zip_uint64_t n = std::min(tamanho, restam);
        std::memcpy(dados, entrada->deflate.constData() + entrada->lidos, n);
        entrada->lidos += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* info = static_cast<zip_stat_t*>(dados);
        zip_stat_init(info);
        info->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
        info->size = entrada->tamanho;
        info->comp_size = static_cast<zip_uint64_t>(entrada->deflate.size());
        info->crc = entrada->crc;
        info->comp_method = ZIP_CM_DEFLATE;
        info->mtime = entrada->data;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entrada->erro, dados, tamanho);
    case ZIP_SOURCE_FREE:
        delete entrada;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&entrada->erro, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Adds every entry as Deflate. The deflate data is made here (libdeflate: the same
// format as zlib's at a fraction of the work), not by libzip.
// A second entry of one name, or of a name that lands on the same path once unpacked,
// would take the first one's place: refused, so that no entry is lost without a word.
// Every name is checked as extrair checks it, so that what is written here unpacks:
// no "..", absolute or nameless entry, no folder entry holding bytes, no file that
// another entry uses as a folder.
void adicionarEntradas(zip_t* arquivo, const QList<QPair<QString, QByteArray>>& entradas, QString& atual)
{
    QSet<QString> caminhos;
    QHash<QString, QString> arquivos;  // path of every file entry -> its name
    QHash<QString, QString> pastas;  // path of every folder some entry lies under -> that entry
    for (const auto& [nome, conteudo] : entradas) {
        atual = nome;
        TZip::TEntrada verificada;
        verificada.nome = nome;
        verificada.pasta = nome.endsWith(QLatin1Char('/')) || nome.endsWith(QLatin1Char('\\'));
        verificada.tamanho = conteudo.size();
        const QString motivo = motivoRecusa(verificada);
        if (!motivo.isEmpty()) {
            throw EErro(motivo);
        }
        const QString caminho = caminhoEntrada(nome);
        if (caminhos.contains(caminho)) {
            throw EErro(QStringLiteral("Nome de arquivo duplicado no arquivo compactado."));
        }
        caminhos.insert(caminho);
        if (!verificada.pasta) {
            const auto usada = pastas.constFind(caminho);
            if (usada != pastas.constEnd()) {
                throw EErro(QStringLiteral("O arquivo compactado contém o arquivo \"%1\" usado como pasta por \"%2\".")
                                .arg(nome, *usada));
            }
            arquivos.insert(caminho, nome);
        }
        for (qsizetype barra = caminho.indexOf(QLatin1Char('/')); barra > 0;
             barra = caminho.indexOf(QLatin1Char('/'), barra + 1)) {
            const QString acima = caminho.left(barra);
            const auto arquivo = arquivos.constFind(acima);
            if (arquivo != arquivos.constEnd()) {
                throw EErro(QStringLiteral("O arquivo compactado contém o arquivo \"%1\" usado como pasta por \"%2\".")
                                .arg(*arquivo, nome));
            }
            pastas.insert(acima, nome);
        }
        auto* entrada = new TEntradaDeflate(conteudo);
        zip_source_t* fonte = zip_source_function(arquivo, fonteDeflate, entrada);
        if (fonte == nullptr) {
            delete entrada;
            throw EErro(QString::fromUtf8(zip_strerror(arquivo)));
        }
        // from here on the source owns the entry
        if (zip_file_add(arquivo, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(fonte);
            throw EErro(QString::fromUtf8(zip_strerror(arquivo)));
        }
    }
    atual.clear();
}

// The whole content of a source that holds a written archive.
QByteArray lerFonte(zip_source_t* fonte)
{
    if (zip_source_open(fonte) != 0) {
        throw EErro(QString::fromUtf8(zip_error_strerror(zip_source_error(fonte))));
    }
    QByteArray bytes;
    zip_int64_t tamanho = -1;
    if (zip_source_seek(fonte, 0, SEEK_END) == 0 && (tamanho = zip_source_tell(fonte)) >= 0
        && zip_source_seek(fonte, 0, SEEK_SET) == 0) {
        bytes.resize(static_cast<qsizetype>(tamanho));
        if (zip_source_read(fonte, bytes.data(), static_cast<zip_uint64_t>(tamanho)) != tamanho) {
            tamanho = -1;
        }
    }
    const QString motivo = tamanho < 0 ? QString::fromUtf8(zip_error_strerror(zip_source_error(fonte))) : QString();
    zip_source_close(fonte);
    if (tamanho < 0) {
        throw EErro(motivo);
    }
    return bytes;
}

}  // namespace

QByteArray TZip::criar(const QList<QPair<QString, QByteArray>>& entradas)
{
    QString atual;
    try {
        zip_error_t erro;
        zip_error_init(&erro);
        zip_source_t* memoria = zip_source_buffer_create(nullptr, 0, 0, &erro);
        zip_t* arquivo = memoria == nullptr ? nullptr : zip_open_from_source(memoria, ZIP_TRUNCATE, &erro);
        if (arquivo == nullptr) {
            const QString motivo = erroZip(&erro);
            zip_error_fini(&erro);
            if (memoria != nullptr) {
                zip_source_free(memoria);
            }
            throw EErro(motivo);
        }
        zip_error_fini(&erro);
        // the archive frees its source when closed: keep it to read what was written
        zip_source_keep(memoria);
        const auto liberarMemoria = qScopeGuard([memoria]() { zip_source_free(memoria); });
        try {
            adicionarEntradas(arquivo, entradas, atual);
        } catch (...) {
            zip_discard(arquivo);
            throw;
        }
        if (zip_close(arquivo) != 0) {
            const QString motivo = QString::fromUtf8(zip_strerror(arquivo));
            zip_discard(arquivo);
            throw EErro(motivo);
        }
        return lerFonte(memoria);
    } catch (const EMensagem& e) {
        throw EErro(QStringLiteral("Falha ao compactar o arquivo.\r\n") + atual + QStringLiteral("\r\n") + e.mensagem());
    }
}

void TZip::gravar(const QString& nomeZip, const QList<QPair<QString, QByteArray>>& entradas)
{
    const QByteArray bytes = criar(entradas);
    const QFileInfo info(nomeZip);
    if (!QDir().mkpath(info.absolutePath())) {
        throw EErro(QStringLiteral("Falha ao compactar o arquivo.\r\n\r\nNão foi possível criar a pasta \"%1\".")
                        .arg(info.absolutePath()));
    }
    // written beside the target under a name of its own and renamed over it: complete or not at all
    QFile temporario(nomeZip + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate64(), 36)
                     + QStringLiteral(".tmp"));
    const bool gravado = temporario.open(QIODevice::WriteOnly | QIODevice::NewOnly)
                         && temporario.write(bytes) == bytes.size() && temporario.flush();
    const QString motivo = gravado ? QString() : temporario.errorString();
    temporario.close();
    if (!gravado || ::rename(QFile::encodeName(temporario.fileName()).constData(),
                             QFile::encodeName(nomeZip).constData()) != 0) {
        const QString causa = gravado ? QString::fromLocal8Bit(std::strerror(errno)) : motivo;
        temporario.remove();
        throw EErro(QStringLiteral("Falha ao compactar o arquivo.\r\n\r\n")
                    + QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(nomeZip, causa));
    }
}
