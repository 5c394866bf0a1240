#include "UFbCliente.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>
#include <strings.h>

#include <QByteArray>

#include "UCodificacao.h"
#include "UConsulta.h"

using namespace Firebird;

namespace FbCliente {

bool prepararNomesArquivoUtf8(const char* localidade)
{
    const char* codigo = nl_langinfo(CODESET);
    if (codigo && (std::strcmp(codigo, "UTF-8") == 0 || strcasecmp(codigo, "utf8") == 0)) {
        return true;
    }
    return std::setlocale(LC_CTYPE, localidade) != nullptr;
}

IMaster* master()
{
    static IMaster* const m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    static IUtil* const u = master()->getUtilInterface();
    return u;
}

TStatus::TStatus() : fStatus(master()->getStatus()), fWrapper(fStatus) {}

TStatus::~TStatus()
{
    fWrapper.dispose();
}

QString mensagemStatus(IStatus* status)
{
    char buffer[4096];
    util()->formatStatus(buffer, sizeof(buffer) - 1, status);
    buffer[sizeof(buffer) - 1] = '\0';
    const QByteArray bytes(buffer);
    // the engine's texts come in the attachment's character set
    return (Codificacao::isUtf8Valido(bytes) ? QString::fromUtf8(bytes) : Codificacao::deWindows1252(bytes)).trimmed();
}

long codigoStatus(IStatus* status)
{
    const intptr_t* erros = status->getErrors();
    return erros && erros[0] == isc_arg_gds ? static_cast<long>(erros[1]) : 0;
}

QList<long> codigosStatus(IStatus* status)
{
    // the vector is pairs of a kind and its value (a text, a number, a code), ended by isc_arg_end
    QList<long> codigos;
    for (const intptr_t* e = status->getErrors(); e && *e != isc_arg_end; e += 2) {
        if (*e == isc_arg_gds) {
            codigos << static_cast<long>(e[1]);
        } else if (*e == isc_arg_cstring) {
            ++e;  // a counted text takes its length and its address
        }
    }
    return codigos;
}

void chamar(const std::function<void(ThrowStatusWrapper*)>& acao)
{
    TStatus status;
    try {
        acao(&status);
    } catch (const FbException& e) {
        throw EBancoDados(mensagemStatus(e.getStatus()), codigoStatus(e.getStatus()), codigosStatus(e.getStatus()));
    }
}

}  // namespace FbCliente
