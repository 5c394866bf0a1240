/*
 * Runs one SQL statement with named parameters on a TFbConexao and hands its rows out as QVariant
 * values. rodar is the centre: it prepares the statement if needed, has montarEntrada pack the
 * parameters into an input message, then executes or opens a cursor, and buscarLinha and lerValor
 * turn each output buffer into a row. The prepared statement is kept between runs until the SQL or
 * the connection changes. Rows are either all buffered in fLinhas or, when fUnidirecional is set,
 * held one at a time while the cursor stays open. Work on the engine is done under the
 * connection's lock, and aposInstrucao follows each run.
 */
#include "UFbConsulta.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include <firebird/Interface.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "UCodificacao.h"
#include "UFbCliente.h"
#include "UFbConexao.h"

using namespace Firebird;
using FbCliente::chamar;

namespace {

// Day 0 of the engine's dates (17 November 1858) as a Julian day.
constexpr qint64 JULIANO_BASE = 2400001;
constexpr unsigned DECIMOS_MILISSEGUNDO = 10;  // engine time units per millisecond
// Size of the pieces in which blobs are read and written; 32768 octets stays below the 65535 a
// blob segment can hold.
constexpr unsigned SEGMENTO_BLOB = 32 * 1024;
constexpr unsigned TAMANHO_MAXIMO_VARCHAR = 32765;  // octets of the engine's longest VARCHAR

// Tells the statements that rodar opens with a cursor from those it runs with execute, which give
// one output row at most.
bool isInstrucaoSelect(unsigned tipo)
{
    return tipo == isc_info_sql_stmt_select || tipo == isc_info_sql_stmt_select_for_upd;
}

// Reads a whole blob into memory; an empty blob gives an empty array. Callers are already inside a
// chamar: the EBancoDados raised by this inner one passes through the outer one unchanged, since
// that catches FbException alone.
QByteArray lerBlob(IAttachment* anexo, ITransaction* transacao, ISC_QUAD id)
{
    QByteArray bytes;
    chamar([&](ThrowStatusWrapper* st) {
        IBlob* blob = anexo->openBlob(st, transacao, &id, 0, nullptr);
        try {
            char segmento[SEGMENTO_BLOB];
            for (;;) {
                unsigned lidos = 0;
                const int r = blob->getSegment(st, sizeof(segmento), segmento, &lidos);
                // RESULT_SEGMENT means the segment is longer than the buffer and its rest comes
                // with the next call, so those octets are kept like those of RESULT_OK. Another
                // result ends the reading.
                if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) {
                    break;
                }
                bytes.append(segmento, static_cast<qsizetype>(lidos));
            }
            // A successful close also releases the blob interface, so release is called on the
            // failure path alone.
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    return bytes;
}

// Creates a blob in the given transaction and returns the id that createBlob filled in. Empty
// input skips the loop and still yields a blob, an empty one, not a null.
ISC_QUAD gravarBlob(IAttachment* anexo, ITransaction* transacao, const QByteArray& bytes)
{
    ISC_QUAD id{};
    chamar([&](ThrowStatusWrapper* st) {
        IBlob* blob = anexo->createBlob(st, transacao, &id, 0, nullptr);
        try {
            // 80000 octets go out as segments of 32768, 32768 and 14464.
            for (qsizetype i = 0; i < bytes.size(); i += SEGMENTO_BLOB) {
                const auto tamanho = static_cast<unsigned>(std::min<qsizetype>(SEGMENTO_BLOB, bytes.size() - i));
                blob->putSegment(st, tamanho, bytes.constData() + i);
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    return id;
}

// The charset is not consulted: the connection attaches with WIN1252, so text reaches the client
// in that set whatever the column declares. Callers must sort out OCTETS first, because those are
// raw bytes.
QString textoDe(const QByteArray& bytes, unsigned charset)
{
    Q_UNUSED(charset);
    return Codificacao::deWindows1252(bytes);
}

// The engine stores decimals as integers with a negative scale: 12345 with scale -2 is divided by
// 10 to the power 2 and gives 123.45.
QVariant numeroEscalado(qint64 valor, int escala)
{
    if (escala == 0) {
        return QVariant(valor);
    }
    return QVariant(static_cast<double>(valor) / std::pow(10.0, -escala));
}

// One value of a message, as the layer answers it.
QVariant lerValor(ThrowStatusWrapper* st, IMessageMetadata* meta, const unsigned char* buffer, unsigned i,
                  IAttachment* anexo, ITransaction* transacao)
{
    // Each column has a null indicator in the message; a value other than zero means NULL,
    // answered as an invalid QVariant.
    if (*reinterpret_cast<const short*>(buffer + meta->getNullOffset(st, i)) != 0) {
        return {};
    }
    const unsigned char* dado = buffer + meta->getOffset(st, i);
    // The lowest bit of a type code just says that the column may be null, so it is cleared before
    // comparing: 449 becomes 448, which is SQL_VARYING.
    const unsigned tipo = meta->getType(st, i) & ~1u;
    const unsigned charset = meta->getCharSet(st, i);
    const int escala = meta->getScale(st, i);
    switch (tipo) {
    case SQL_TEXT: {
        const QByteArray bytes(reinterpret_cast<const char*>(dado), meta->getLength(st, i));
        if (charset == FbCliente::CHARSET_OCTETS) {
            return bytes;
        }
        QString texto = textoDe(bytes, charset);
        // CHAR values come padded with blanks to their declared length: AB in a CHAR(5) arrives
        // with three blanks after it and leaves as AB. Blanks that were really stored at the end
        // are lost with them.
        qsizetype fim = texto.size();
        while (fim > 0 && texto[fim - 1] == QLatin1Char(' ')) {
            --fim;
        }
        texto.truncate(fim);
        return texto;
    }
    case SQL_VARYING: {
        quint16 tamanho = 0;
        // A VARCHAR is a 2-octet length followed by the text, hence the + 2 below. memcpy is used
        // for the numbers in this switch so that reading them does not depend on how the buffer is
        // aligned.
        std::memcpy(&tamanho, dado, sizeof(tamanho));
        const QByteArray bytes(reinterpret_cast<const char*>(dado) + 2, tamanho);
        return charset == FbCliente::CHARSET_OCTETS ? QVariant(bytes) : QVariant(textoDe(bytes, charset));
    }
    case SQL_SHORT: {
        qint16 v = 0;
        std::memcpy(&v, dado, sizeof(v));
        // Without a scale, 16 and 32-bit columns answer an int while SQL_INT64 answers a qint64;
        // with a scale all three answer a double.
        return escala == 0 ? QVariant(static_cast<int>(v)) : numeroEscalado(v, escala);
    }
    case SQL_LONG: {
        qint32 v = 0;
        std::memcpy(&v, dado, sizeof(v));
        return escala == 0 ? QVariant(static_cast<int>(v)) : numeroEscalado(v, escala);
    }
    case SQL_INT64: {
        qint64 v = 0;
        std::memcpy(&v, dado, sizeof(v));
        return numeroEscalado(v, escala);
    }
    case SQL_FLOAT: {
        float v = 0;
        std::memcpy(&v, dado, sizeof(v));
        return static_cast<double>(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v = 0;
        std::memcpy(&v, dado, sizeof(v));
        return v;
    }
    case SQL_BOOLEAN:
        return *dado != 0;
    case SQL_TYPE_DATE: {
        ISC_DATE d = 0;
        std::memcpy(&d, dado, sizeof(d));
        return QDate::fromJulianDay(JULIANO_BASE + d);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t = 0;
        std::memcpy(&t, dado, sizeof(t));
        // 01:00 is 36000000 engine units, divided by 10 to 3600000 milliseconds. Anything finer
        // than a millisecond is cut off.
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / DECIMOS_MILISSEGUNDO));
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts{};
        std::memcpy(&ts, dado, sizeof(ts));
        return QDateTime(QDate::fromJulianDay(JULIANO_BASE + ts.timestamp_date),
                         QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.timestamp_time / DECIMOS_MILISSEGUNDO)));
    }
    case SQL_BLOB: {
        ISC_QUAD id{};
        std::memcpy(&id, dado, sizeof(id));
        // The content is fetched along with the row, so the value stays usable after the cursor or
        // the transaction has ended.
        const QByteArray bytes = lerBlob(anexo, transacao, id);
        if (meta->getSubType(st, i) == isc_blob_text && charset != FbCliente::CHARSET_OCTETS) {
            return textoDe(bytes, charset);
        }
        return bytes;
    }
    case SQL_NULL:
        return {};
    default:
        // A column type without a case stops the read with an error, so it cannot pass for a NULL.
        throw EBancoDados(QStringLiteral("Tipo de dado não suportado pela conexão: %1").arg(tipo));
    }
}

// The dataset field of an output column. Texts come in the connection's character
// set, Windows-1252, one byte per character: their length in bytes is their size.
TCampoDataSet definicaoCampo(ThrowStatusWrapper* st, IMessageMetadata* meta, unsigned i, const QString& nome)
{
    // The type starts as Desconhecido and keeps it when the switch has no case for the column.
    TCampoDataSet campo{nome, TTipoCampo::Desconhecido, 0};
    const bool octetos = meta->getCharSet(st, i) == FbCliente::CHARSET_OCTETS;
    switch (meta->getType(st, i) & ~1u) {
    case SQL_TEXT:
    case SQL_VARYING:
        // Columns of raw octets are described as Blob with size 0, matching lerValor, which
        // answers them as a QByteArray.
        campo.tipo = octetos ? TTipoCampo::Blob : TTipoCampo::Texto;
        campo.tamanho = octetos ? 0 : static_cast<int>(meta->getLength(st, i));
        break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A NUMERIC(10,2) has scale -2 and so becomes Decimal; the same storage with scale 0 is
        // Inteiro.
        campo.tipo = meta->getScale(st, i) == 0 ? TTipoCampo::Inteiro : TTipoCampo::Decimal;
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        campo.tipo = TTipoCampo::Decimal;
        break;
    case SQL_BOOLEAN:
        campo.tipo = TTipoCampo::Booleano;
        break;
    case SQL_TYPE_DATE:
        campo.tipo = TTipoCampo::Data;
        break;
    case SQL_TYPE_TIME:
        campo.tipo = TTipoCampo::Hora;
        break;
    case SQL_TIMESTAMP:
        campo.tipo = TTipoCampo::DataHora;
        break;
    case SQL_BLOB:
        campo.tipo = TTipoCampo::Blob;
        break;
    default:
        break;
    }
    return campo;
}

// Decides which parameters are sent as SQL NULL. In Qt 6 a QVariant that holds a null QString is
// not null itself, so it goes out as an empty text.
bool isNulo(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

}  // namespace

TFbConsulta::TFbConsulta(TFbConexao* conexao) : fNativo(std::make_unique<TFbInstrucaoNativa>())
{
    setConexao(conexao);
}

TFbConsulta::~TFbConsulta()
{
    setConexao(nullptr);
}

void TFbConsulta::setConexao(TFbConexao* conexao)
{
    if (conexao == fConexao) {
        return;
    }
    // The statement belongs to the old connection's attachment, so it is freed and the query
    // unregistered, under that connection's lock, before the pointer changes. The destructor
    // relies on this by passing nullptr.
    if (fConexao) {
        std::lock_guard trava(fConexao->trava());
        liberarInstrucao();
        fConexao->desregistrarConsulta(this);
    }
    fConexao = conexao;
    if (fConexao) {
        fConexao->registrarConsulta(this);
    }
}

void TFbConsulta::setSql(const QString& sql)
{
    // The same text returns early, which keeps the prepared statement and the parameter values
    // already set.
    if (sql == fSql) {
        return;
    }
    if (fConexao) {
        std::lock_guard trava(fConexao->trava());
        liberarInstrucao();
    } else {
        liberarInstrucao();
    }
    fSql = sql;
    fPosicional = converterParametrosNomeados(sql);
    // New text starts with one unset value per entry in nomes, so values given for the previous
    // SQL do not carry over.
    QList<TValorParametro> valores(fPosicional.nomes.size());
    fValores = valores;
}

int TFbConsulta::indiceParametro(const QString& nome) const
{
    for (qsizetype i = 0; i < fPosicional.nomes.size(); ++i) {
        if (fPosicional.nomes[i].compare(nome, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TFbConsulta::hasParametro(const QString& nome) const
{
    return indiceParametro(nome) >= 0;
}

void TFbConsulta::setParametro(const QString& nome, const QVariant& valor)
{
    const int i = indiceParametro(nome);
    if (i < 0) {
        throw EBancoDados(QStringLiteral("Parâmetro \"%1\" não encontrado.").arg(nome));
    }
    // The second member says whether the value was given as raw bytes; setParametroBytes passes
    // true, and montarEntrada then sends the octets without a character conversion.
    fValores[i] = TValorParametro{valor, false};
}

void TFbConsulta::setParametroBytes(const QString& nome, const QByteArray& bytes)
{
    const int i = indiceParametro(nome);
    if (i < 0) {
        throw EBancoDados(QStringLiteral("Parâmetro \"%1\" não encontrado.").arg(nome));
    }
    fValores[i] = TValorParametro{bytes, true};
}

// An unknown name answers an invalid QVariant here, the same as a parameter not yet set, whereas
// the setters throw.
QVariant TFbConsulta::getValorParametro(const QString& nome) const
{
    const int i = indiceParametro(nome);
    return i < 0 ? QVariant() : fValores[i].valor;
}

// Looks among the outputs of the last run, which rodar stores as RET_ plus the column's name: the
// column ID is asked for as RET_ID, in upper or lower case.
QVariant TFbConsulta::getParametroSaida(const QString& nome) const
{
    for (auto it = fSaida.cbegin(); it != fSaida.cend(); ++it) {
        if (it.key().compare(nome, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    throw EBancoDados(QStringLiteral("Parâmetro \"%1\" não encontrado.").arg(nome));
}

QStringList TFbConsulta::listarParametrosSaida() const
{
    return fSaida.keys();
}

void TFbConsulta::fecharCursor()
{
    if (fNativo->cursor) {
        // The member is cleared before closing, so a close that fails cannot leave a cursor to be
        // used or closed again. close releases the interface on success, the catch on failure, and
        // the error is dropped.
        IResultSet* cursor = fNativo->cursor;
        fNativo->cursor = nullptr;
        try {
            chamar([&](ThrowStatusWrapper* st) { cursor->close(st); });
        } catch (...) {
            cursor->release();
        }
    }
    // A one-way query has no buffered rows to go on with, so losing its cursor ends it. A buffered
    // query keeps its position and its rows.
    if (fUnidirecional) {
        fEof = true;
    }
}

// Frees in order of dependence: cursor, output metadata, statement. With fNativo->instrucao null
// the next rodar prepares again, so the query can still be used afterwards. The connection calls
// this on its queries before it detaches or drops the database.
void TFbConsulta::liberarInstrucao()
{
    fecharCursor();
    fAberta = false;
    fEof = true;
    if (fNativo->metaSaida) {
        fNativo->metaSaida->release();
        fNativo->metaSaida = nullptr;
    }
    if (fNativo->instrucao) {
        IStatement* instrucao = fNativo->instrucao;
        fNativo->instrucao = nullptr;
        try {
            chamar([&](ThrowStatusWrapper* st) { instrucao->free(st); });
        } catch (...) {
            instrucao->release();
        }
    }
}

void TFbConsulta::fechar()
{
    if (fConexao) {
        std::lock_guard trava(fConexao->trava());
        // Noted before the cursor closes: if rows were still being read, aposInstrucao must run so
        // that auto-commit commits what a procedure behind them wrote. Without an open cursor
        // there is nothing new to commit. The statement itself stays prepared.
        const bool cursorAberto = fNativo->cursor != nullptr;
        fecharCursor();
        if (cursorAberto) {
            fConexao->aposInstrucao(false);
        }
    } else {
        fecharCursor();
    }
    fAberta = false;
    fEof = true;
    fLinhas.clear();
}

void TFbConsulta::preparar()
{
    // The comma expression makes sure that a transaction exists before its pointer is read.
    ITransaction* transacao = (fConexao->garantirTransacao(), fConexao->getNativo()->transacao);
    const QByteArray sql = Codificacao::paraWindows1252(fPosicional.sql);
    chamar([&](ThrowStatusWrapper* st) {
        // The SQL is sent in Windows-1252 to match the attachment. Length 0 tells the engine that
        // the text ends at its null character, and 3 is the dialect.
        fNativo->instrucao = fConexao->getNativo()->anexo->prepare(st, transacao, 0, sql.constData(), 3,
                                                   IStatement::PREPARE_PREFETCH_METADATA);
        fTipoInstrucao = fNativo->instrucao->getType(st);
        fNativo->metaSaida = fNativo->instrucao->getOutputMetadata(st);
        // The buffer holds one output row and is used again for each fetch, so its values have to
        // be copied out before the next one.
        fBufferSaida = QByteArray(static_cast<qsizetype>(fNativo->metaSaida->getMessageLength(st)), '\0');
    });
}

// Builds the input message in two passes: the first chooses the type of each placeholder from the
// value given, the second writes the values at the offsets of the finished metadata. Returns the
// buffer and, through metadadosOpacos, metadata that the caller must release. Without placeholders
// both are empty. A statement must be prepared already.
QByteArray TFbConsulta::montarEntrada(void*& metadadosOpacos)
{
    IMessageMetadata* metadados = nullptr;
    metadadosOpacos = nullptr;
    const auto quantidade = static_cast<unsigned>(fPosicional.ocorrencias.size());
    if (quantidade == 0) {
        return {};
    }
    QByteArray buffer;
    fConexao->garantirTransacao();
    ITransaction* transacao = fConexao->getNativo()->transacao;
    chamar([&](ThrowStatusWrapper* st) {
        IMessageMetadata* descrita = fNativo->instrucao->getInputMetadata(st);
        IMetadataBuilder* construtor = nullptr;
        try {
            construtor = descrita->getBuilder(st);
            for (unsigned i = 0; i < quantidade; ++i) {
                // ocorrencias gives, for each placeholder, the index of its value: with 0, 1, 0
                // the first and third placeholders both read fValores[0].
                const TValorParametro& p = fValores[fPosicional.ocorrencias[static_cast<qsizetype>(i)]];
                const unsigned tipo = descrita->getType(st, i) & ~1u;
                // A null needs no type of its own, and a blob parameter is sent as a blob id, so
                // both keep the engine's description.
                if (isNulo(p.valor) || tipo == SQL_BLOB) {
                    continue;  // as described
                }
                // Declares the placeholder with the value's own type and leaves the conversion to
                // the column's type to the engine. Setting the lowest bit of the type makes it
                // nullable.
                auto definir = [&](unsigned novoTipo, unsigned tamanho, unsigned charset = 0) {
                    // Checked before the message exists, which lets the second pass keep the
                    // length in 16 bits.
                    if (novoTipo == SQL_VARYING && tamanho > TAMANHO_MAXIMO_VARCHAR) {
                        throw EBancoDados(QStringLiteral("Valor longo demais para o parâmetro \"%1\".")
                                              .arg(fPosicional.nomes[fPosicional.ocorrencias[static_cast<qsizetype>(i)]]));
                    }
                    construtor->setType(st, i, novoTipo | 1u);
                    construtor->setSubType(st, i, 0);
                    construtor->setScale(st, i, 0);
                    construtor->setCharSet(st, i, charset);
                    construtor->setLength(st, i, tamanho);
                };
                const QVariant& v = p.valor;
                const int id = v.metaType().id();
                if (p.bytes || id == QMetaType::QByteArray) {
                    // An empty value still declares one octet; its real length, 0, goes in the
                    // prefix written by the second pass.
                    definir(SQL_VARYING, static_cast<unsigned>(std::max<qsizetype>(1, v.toByteArray().size())),
                            FbCliente::CHARSET_OCTETS);
                } else if (id == QMetaType::Bool) {
                    // A column that is not BOOLEAN gets the flag as a 16-bit 0 or 1.
                    if (tipo == SQL_BOOLEAN) {
                        definir(SQL_BOOLEAN, 1);
                    } else {
                        definir(SQL_SHORT, 2);
                    }
                } else if (id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::LongLong ||
                           id == QMetaType::ULongLong || id == QMetaType::Short || id == QMetaType::UShort ||
                           id == QMetaType::Long || id == QMetaType::ULong || id == QMetaType::Char ||
                           id == QMetaType::UChar || id == QMetaType::SChar) {
                    definir(SQL_INT64, 8);
                } else if (id == QMetaType::Double || id == QMetaType::Float) {
                    definir(SQL_DOUBLE, 8);
                } else if (id == QMetaType::QDate) {
                    definir(SQL_TYPE_DATE, 4);
                } else if (id == QMetaType::QTime) {
                    definir(SQL_TYPE_TIME, 4);
                } else if (id == QMetaType::QDateTime) {
                    definir(SQL_TIMESTAMP, 8);
                } else {
                    const unsigned charset = descrita->getCharSet(st, i) == FbCliente::CHARSET_OCTETS
                                                 ? FbCliente::CHARSET_OCTETS
                                                 : FbCliente::CHARSET_WIN1252;
                    // Measured after the conversion because the message counts octets: Ação takes
                    // 4 in Windows-1252.
                    const qsizetype tamanho = Codificacao::paraWindows1252(v.toString()).size();
                    definir(SQL_VARYING, static_cast<unsigned>(std::max<qsizetype>(1, tamanho)), charset);
                }
            }
            // Each pointer is set to null once released, so the catch below does not release it a
            // second time if a later step throws.
            metadados = construtor->getMetadata(st);
            construtor->release();
            construtor = nullptr;
            descrita->release();
            descrita = nullptr;

            // The offsets depend on the types just chosen, so the buffer is sized and filled from
            // the new metadata, not from the one first described.
            buffer = QByteArray(static_cast<qsizetype>(metadados->getMessageLength(st)), '\0');
            auto* base = reinterpret_cast<unsigned char*>(buffer.data());
            for (unsigned i = 0; i < quantidade; ++i) {
                const TValorParametro& p = fValores[fPosicional.ocorrencias[static_cast<qsizetype>(i)]];
                auto* nulo = reinterpret_cast<short*>(base + metadados->getNullOffset(st, i));
                unsigned char* dado = base + metadados->getOffset(st, i);
                if (isNulo(p.valor)) {
                    *nulo = -1;
                    continue;
                }
                *nulo = 0;
                const QVariant& v = p.valor;
                switch (metadados->getType(st, i) & ~1u) {
                case SQL_BLOB: {
                    const bool binario = p.bytes || v.metaType().id() == QMetaType::QByteArray;
                    const QByteArray bytes = binario ? v.toByteArray() : Codificacao::paraWindows1252(v.toString());
                    // The blob is written right away in the connection's transaction and the
                    // message carries just its id, so the statement has to run in that same
                    // transaction.
                    const ISC_QUAD blob = gravarBlob(fConexao->getNativo()->anexo, transacao, bytes);
                    std::memcpy(dado, &blob, sizeof(blob));
                    break;
                }
                case SQL_VARYING: {
                    // Octets go out untouched when both the column and the value are binary; text
                    // meant for an OCTETS column is sent as its Windows-1252 bytes.
                    const QByteArray bytes = metadados->getCharSet(st, i) == FbCliente::CHARSET_OCTETS &&
                                                     (p.bytes || v.metaType().id() == QMetaType::QByteArray)
                                                 ? v.toByteArray()
                                                 : Codificacao::paraWindows1252(v.toString());
                    const auto tamanho = static_cast<quint16>(bytes.size());
                    std::memcpy(dado, &tamanho, sizeof(tamanho));
                    std::memcpy(dado + 2, bytes.constData(), tamanho);
                    break;
                }
                case SQL_BOOLEAN:
                    *dado = v.toBool() ? 1 : 0;
                    break;
                // This type is declared above for a bool alone, so writing 0 or 1 covers it.
                case SQL_SHORT: {
                    const qint16 valor = v.toBool() ? 1 : 0;
                    std::memcpy(dado, &valor, sizeof(valor));
                    break;
                }
                case SQL_INT64: {
                    const qint64 valor = v.toLongLong();
                    std::memcpy(dado, &valor, sizeof(valor));
                    break;
                }
                case SQL_DOUBLE: {
                    const double valor = v.toDouble();
                    std::memcpy(dado, &valor, sizeof(valor));
                    break;
                }
                case SQL_TYPE_DATE: {
                    // Reverse of lerValor: 17 November 1858 has Julian day 2400001 and is sent as
                    // 0, the day after as 1.
                    const auto valor = static_cast<ISC_DATE>(v.toDate().toJulianDay() - JULIANO_BASE);
                    std::memcpy(dado, &valor, sizeof(valor));
                    break;
                }
                case SQL_TYPE_TIME: {
                    // 10:30 is 37800000 milliseconds after midnight and is sent as 378000000
                    // units.
                    const auto valor = static_cast<ISC_TIME>(v.toTime().msecsSinceStartOfDay()) * DECIMOS_MILISSEGUNDO;
                    std::memcpy(dado, &valor, sizeof(valor));
                    break;
                }
                case SQL_TIMESTAMP: {
                    const QDateTime dh = v.toDateTime();
                    ISC_TIMESTAMP valor{};
                    // Date and time are taken as the QDateTime shows them, with no change of time
                    // zone.
                    valor.timestamp_date = static_cast<ISC_DATE>(dh.date().toJulianDay() - JULIANO_BASE);
                    valor.timestamp_time = static_cast<ISC_TIME>(dh.time().msecsSinceStartOfDay()) * DECIMOS_MILISSEGUNDO;
                    std::memcpy(dado, &valor, sizeof(valor));
                    break;
                }
                default:
                    break;
                }
            }
        } catch (...) {
            // Reached from either pass, so it frees just what is still held; the caller gets no
            // metadata to release when this throws.
            if (construtor) {
                construtor->release();
            }
            if (descrita) {
                descrita->release();
            }
            if (metadados) {
                metadados->release();
                metadados = nullptr;
            }
            throw;
        }
    });
    metadadosOpacos = metadados;
    return buffer;
}

// Fetches the next row and appends it to fLinhas; needs an open cursor. The row is appended after
// all its columns were converted, so a failure halfway leaves no partial row behind. False means
// that there are no more rows.
bool TFbConsulta::buscarLinha()
{
    bool achou = false;
    QList<QVariant> linha;
    chamar([&](ThrowStatusWrapper* st) {
        auto* buffer = reinterpret_cast<unsigned char*>(fBufferSaida.data());
        if (fNativo->cursor->fetchNext(st, buffer) != IStatus::RESULT_OK) {
            return;
        }
        achou = true;
        const unsigned n = fNativo->metaSaida->getCount(st);
        // Blob columns are opened while the row is converted, and that needs a transaction.
        ITransaction* transacao = (fConexao->garantirTransacao(), fConexao->getNativo()->transacao);
        for (unsigned i = 0; i < n; ++i) {
            linha.append(lerValor(st, fNativo->metaSaida, buffer, i, fConexao->getNativo()->anexo, transacao));
        }
    });
    if (achou) {
        fLinhas.append(linha);
    }
    return achou;
}

// Shared body of abrir, atualizar and executar. Rows are kept when abrirCursor is true; otherwise
// the statement runs to its end and the rows are dropped.
void TFbConsulta::rodar(bool abrirCursor)
{
    if (!fConexao) {
        throw EBancoDados(QStringLiteral("Conexão com o banco de dados não está ativa."));
    }
    // checked under the lock: a disconnect from another thread cannot come in between
    std::lock_guard trava(fConexao->trava());
    if (!fConexao->isConectado()) {
        throw EBancoDados(QStringLiteral("Conexão com o banco de dados não está ativa."));
    }
    // Everything from the previous run is cleared before anything can fail, so after an error the
    // query is closed and empty instead of showing old rows.
    fecharCursor();
    fAberta = false;
    fEof = true;
    fLinhas.clear();
    fLinhaAtual = 0;
    fSaida.clear();
    fCampos.clear();
    fCamposBlob.clear();
    fDefinicoesCampos.clear();
    // A statement prepared by an earlier run is used again; just the parameter values are packed
    // anew.
    if (!fNativo->instrucao) {
        preparar();
    }
    void* entradaOpaca = nullptr;
    QByteArray bufferEntrada = montarEntrada(entradaOpaca);
    auto* entrada = static_cast<IMessageMetadata*>(entradaOpaca);
    const bool select = isInstrucaoSelect(fTipoInstrucao);
    try {
        chamar([&](ThrowStatusWrapper* st) {
            const unsigned n = fNativo->metaSaida->getCount(st);
            for (unsigned i = 0; i < n; ++i) {
                // The alias is the name the SQL gives the column, and the fields are looked up by
                // it.
                fCampos.append(Codificacao::deWindows1252(QByteArray(fNativo->metaSaida->getAlias(st, i))));
                fCamposBlob.append((fNativo->metaSaida->getType(st, i) & ~1u) == SQL_BLOB);
                fDefinicoesCampos.append(definicaoCampo(st, fNativo->metaSaida, i, fCampos.constLast()));
            }
            ITransaction* transacao = (fConexao->garantirTransacao(), fConexao->getNativo()->transacao);
            void* dadosEntrada = bufferEntrada.isEmpty() ? nullptr : bufferEntrada.data();
            if (select) {
                fNativo->cursor = fNativo->instrucao->openCursor(st, transacao, entrada, dadosEntrada, fNativo->metaSaida, 0);
            } else {
                auto* buffer = reinterpret_cast<unsigned char*>(fBufferSaida.data());
                // The engine gets no output buffer when the statement returns no columns.
                fNativo->instrucao->execute(st, transacao, entrada, dadosEntrada, n > 0 ? fNativo->metaSaida : nullptr,
                                    n > 0 ? buffer : nullptr);
                fLinhasAfetadas = static_cast<qint64>(fNativo->instrucao->getAffectedRecords(st));
                if (n > 0) {
                    QList<QVariant> linha;
                    for (unsigned i = 0; i < n; ++i) {
                        const QVariant valor = lerValor(st, fNativo->metaSaida, buffer, i, fConexao->getNativo()->anexo, transacao);
                        fSaida.insert(QStringLiteral("RET_") + fCampos[static_cast<qsizetype>(i)], valor);
                        linha.append(valor);
                    }
                    // The output row is kept as an ordinary row too, so a statement with a
                    // RETURNING clause can be opened and read like a query.
                    fLinhas.append(linha);
                }
            }
        });
    } catch (...) {
        if (entrada) {
            entrada->release();
        }
        throw;
    }
    // The input metadata is no longer needed once the statement has started, so it is released
    // here, or in the catch above if the start failed.
    if (entrada) {
        entrada->release();
    }
    if (select) {
        // A one-way query reads its first row now and leaves the cursor open for proximo.
        // Otherwise all rows are read and the cursor closed, also for executar, so that a
        // selectable procedure runs to its end.
        if (abrirCursor && fUnidirecional) {
            buscarLinha();
        } else {
            while (buscarLinha()) {
            }
            fecharCursor();
        }
        // Asked after the fetching because the counts grow as rows are read; a one-way query has
        // read one row at most by now.
        chamar([&](ThrowStatusWrapper* st) { fLinhasAfetadas = static_cast<qint64>(fNativo->instrucao->getAffectedRecords(st)); });
    }
    // Anything but a plain SELECT is noted as a possible write. This comes before fAberta is set,
    // so a commit that fails leaves the query closed.
    fConexao->aposInstrucao(!select || fTipoInstrucao == isc_info_sql_stmt_select_for_upd);
    fAberta = abrirCursor;
    fEof = fLinhas.isEmpty();
    if (!abrirCursor) {
        fLinhas.clear();
    }
}

void TFbConsulta::abrir()
{
    rodar(true);
}

// Runs the statement again with the current parameter values and goes back to the first row.
void TFbConsulta::atualizar()
{
    rodar(true);
}

void TFbConsulta::executar()
{
    rodar(false);
}

void TFbConsulta::proximo()
{
    if (fEof) {
        return;
    }
    if (fUnidirecional) {
        std::lock_guard trava(fConexao->trava());
        // A one-way query holds just the current row, which is why getValor reads index 0 for it.
        fLinhas.clear();
        // The end of the rows, or a cursor already closed, finishes the query. Closing comes
        // before aposInstrucao so that the commit finds the reading done.
        if (!fNativo->cursor || !buscarLinha()) {
            fecharCursor();
            fEof = true;
            fConexao->aposInstrucao(false);  // what the rows' procedure wrote, in auto-commit
        }
        return;
    }
    // With 3 buffered rows the index goes 0, 1, 2, and the step to 3 sets fEof.
    ++fLinhaAtual;
    fEof = fLinhaAtual >= fLinhas.size();
}

// Ignores case, and when two columns share a name the first one is found.
int TFbConsulta::indiceCampo(const QString& nome) const
{
    for (qsizetype i = 0; i < fCampos.size(); ++i) {
        if (fCampos[i].compare(nome, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QVariant TFbConsulta::getValor(int indice) const
{
    if (indice < 0 || indice >= fCampos.size()) {
        throw EBancoDados(QStringLiteral("Campo de índice %1 não encontrado.").arg(indice));
    }
    const qsizetype linha = fUnidirecional ? 0 : fLinhaAtual;
    // A valid column with no current row answers an invalid QVariant, while an index outside the
    // columns throws above.
    if (fEof || linha >= fLinhas.size()) {
        return {};
    }
    return fLinhas[linha][indice];
}

QVariant TFbConsulta::getValor(const QString& nome) const
{
    const int i = indiceCampo(nome);
    if (i < 0) {
        throw EBancoDados(QStringLiteral("Campo \"%1\" não encontrado.").arg(nome));
    }
    return getValor(i);
}

// True for real blob columns alone: a CHAR or VARCHAR of octets answers false although its field
// definition says Blob. An index out of range is false too.
bool TFbConsulta::isBlob(int indice) const
{
    return indice >= 0 && indice < fCamposBlob.size() && fCamposBlob[indice];
}

QString TFbConsulta::getTexto(const QString& nome) const
{
    const QVariant v = getValor(nome);
    // Binary values are decoded as Windows-1252, so text kept in a binary blob can be read this
    // way; getBytes does the reverse for text values. A NULL gives an empty text.
    return v.metaType().id() == QMetaType::QByteArray ? Codificacao::deWindows1252(v.toByteArray()) : v.toString();
}

QByteArray TFbConsulta::getBytes(const QString& nome) const
{
    const QVariant v = getValor(nome);
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : Codificacao::paraWindows1252(v.toString());
}

qint64 TFbConsulta::getInteiro(const QString& nome) const
{
    // A NULL, or being past the last row, gives 0, so a caller who must tell it from a stored 0
    // needs getValor.
    return getValor(nome).toLongLong();
}
