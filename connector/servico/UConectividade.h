#pragma once

#include <QString>

// Whether the program is online: a plain HTTP GET of the service's base path on
// the service host (without TLS). Any answer, also an HTTP error status, means
// that the service can be reached; only a failure to get an answer (no route,
// name not resolved, connection refused, time-out) means offline.
namespace Conectividade {

// Time limits of the test (bounded, so the main thread never waits long).
struct TLimites {
    int conexaoMs = 5000;
    int totalMs = 10000;
};
void setLimites(const TLimites& limites);
TLimites getLimites();

// "http://" + the service host of the installation + "/kestro-connect/"; empty when
// the host is not configured.
QString urlTeste();

// The test against the installation's service host (false when not configured).
bool validarConexaoInternet();
// The test against any address.
bool validarConexaoInternet(const QString& url);

}  // namespace Conectividade
