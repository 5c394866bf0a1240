// Fuzz target of the reading of fiscal XML files: whatever bytes a folder holds,
// the extraction answers or raises EErro, and never crashes or hangs.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QDate>
#include <QString>

#include "UCodificacao.h"
#include "UExcecoes.h"
#include "envio/UExtracao.h"

namespace {

// The same three readings the program's text loading can end in.
QString texto(const QByteArray& bytes, uint8_t modo)
{
    switch (modo % 3) {
    case 0:
        return QString::fromUtf8(bytes);
    case 1:
        return Codificacao::deWindows1252(bytes);
    default:
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    if (tamanho == 0) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(dados + 1), static_cast<qsizetype>(tamanho - 1));
    const QString xml = texto(bytes, dados[0]);
    const TListaEmpresas empresas{{QStringLiteral("11222333000181"), QStringLiteral("10"), {}},
                                  {QStringLiteral("123.456.789-09"), QStringLiteral("20"), {}}};
    const Extracao::TCamposXml campos = Extracao::lerCampos(xml);
    Extracao::verificarTipoEmpresa(campos.modelo, xml, empresas);
    Extracao::getInscricaoEvento(campos.chave, empresas, QStringLiteral("11222333000181"));
    try {
        const Extracao::TAvaliacao a =
            Extracao::avaliar(campos, xml, empresas, QStringLiteral("11222333000181"), QDate(2024, 1, 1), QDate(2024, 6, 1));
        Extracao::getCodigoTipo(a.tipo);
    } catch (const EErro&) {
        // a date or number that is not one: the cycle logs it and goes on
    }
    Extracao::getNomeZipDistinto(Extracao::getNomeZip(xml.left(64)), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    return 0;
}
