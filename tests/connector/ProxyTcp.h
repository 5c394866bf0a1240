#pragma once

#include <memory>

#include <QtGlobal>

// A TCP relay on a loopback port of the test's choosing, run on its own thread:
// while it is stopped nothing listens on that port (a peer "offline"), and once
// started every connection is passed through to the destination port. Lets a
// test bring a peer up on an address the program already has in its settings.
class TProxyTcp {
public:
    TProxyTcp();
    ~TProxyTcp();
    TProxyTcp(const TProxyTcp&) = delete;
    TProxyTcp& operator=(const TProxyTcp&) = delete;

    // A loopback port that was free a moment ago.
    static quint16 portaLivre();

    // Listens on `porta` and relays to 127.0.0.1:`destino`; false when it could not listen.
    bool iniciar(quint16 porta, quint16 destino);
    void parar();

private:
    class TThread;
    std::unique_ptr<TThread> fThread;
};
