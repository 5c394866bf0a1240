// Fuzz target of the reading of the DF-e distribution answers: whatever the
// service sends (SOAP envelope, retDistDFeInt, docZip base64 of gzip), the reading
// answers or raises EErro, and never crashes or hangs.
#include <cstddef>
#include <cstdint>

#include <zlib.h>

#include <QByteArray>

#include "UExcecoes.h"
#include "UTransporteDfe.h"

namespace {

QByteArray gzip(const QByteArray& dados)
{
    z_stream z = {};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray saida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return saida;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    try {
        lerRetDistDFeInt(bytes);
    } catch (const EErro&) {
    }
    // the same bytes as one docZip's content, and packed as a real one
    try {
        descompactarDocZip(bytes);
    } catch (const EErro&) {
    }
    const QByteArray envelope = "<retDistDFeInt><cStat>138</cStat><ultNSU>1</ultNSU><maxNSU>1</maxNSU><loteDistDFeInt>"
                                "<docZip NSU=\"1\" schema=\"procNFe_v4.00.xsd\">" +
                                gzip(bytes).toBase64() + "</docZip></loteDistDFeInt></retDistDFeInt>";
    try {
        lerRetDistDFeInt(envelope);
    } catch (const EErro&) {
    }
    return 0;
}
