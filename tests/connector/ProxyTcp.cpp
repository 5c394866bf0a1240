/*
 * Relays TCP connections between two loopback ports from a thread with its own event loop. iniciar
 * starts the thread and blocks until it reports whether it listens; parar ends the loop and joins
 * the thread. The server and its sockets are created, used and destroyed inside that thread, so
 * the test's thread touches none of them.
 */
#include "ProxyTcp.h"

#include <QEventLoop>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

class TProxyTcp::TThread : public QThread {
public:
    TThread(quint16 porta, quint16 destino) : fPorta(porta), fDestino(destino) {}

    bool pronto()
    {
        // Waits for the one release that run makes; a second call for the same start would block
        // for good.
        fSinal.acquire();
        return fEscutando;
    }

protected:
    void run() override
    {
        // A local of run: when the loop ends, its destruction closes the port and the connections
        // it still owns.
        QTcpServer servidor;
        fEscutando = servidor.listen(QHostAddress::LocalHost, fPorta);
        // Released only after the result is stored, so the waiting thread reads the final value.
        fSinal.release();
        if (!fEscutando) {
            return;
        }
        QObject::connect(&servidor, &QTcpServer::newConnection, &servidor, [&servidor, this] {
            while (QTcpSocket* cliente = servidor.nextPendingConnection()) {
                // A child of the client socket, so the pair is deleted together.
                auto* destino = new QTcpSocket(cliente);
                QObject::connect(cliente, &QTcpSocket::readyRead, destino, [cliente, destino] {
                    // Bytes that arrive before the destination is connected stay in the client's
                    // buffer, and the connected handler below sends them.
                    if (destino->state() == QAbstractSocket::ConnectedState) {
                        destino->write(cliente->readAll());
                    }
                });
                QObject::connect(destino, &QTcpSocket::connected, cliente,
                                 [cliente, destino] { destino->write(cliente->readAll()); });
                QObject::connect(destino, &QTcpSocket::readyRead, cliente,
                                 [cliente, destino] { cliente->write(destino->readAll()); });
                QObject::connect(cliente, &QTcpSocket::disconnected, destino, [destino] { destino->disconnectFromHost(); });
                QObject::connect(destino, &QTcpSocket::disconnected, cliente, [cliente] { cliente->disconnectFromHost(); });
                QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
                // A refused destination closes the client too, which would otherwise wait for an
                // answer.
                QObject::connect(destino, &QAbstractSocket::errorOccurred, cliente,
                                 [cliente] { cliente->disconnectFromHost(); });
                destino->connectToHost(QHostAddress::LocalHost, fDestino);
            }
        });
        exec();
    }

private:
    quint16 fPorta;
    quint16 fDestino;
    bool fEscutando = false;
    QSemaphore fSinal;
};

TProxyTcp::TProxyTcp() = default;

TProxyTcp::~TProxyTcp()
{
    parar();
}

quint16 TProxyTcp::portaLivre()
{
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost, 0);
    return servidor.serverPort();
}

bool TProxyTcp::iniciar(quint16 porta, quint16 destino)
{
    // Frees the port first, so a restart may use the same one.
    parar();
    fThread = std::make_unique<TThread>(porta, destino);
    fThread->start();
    if (!fThread->pronto()) {
        // A QThread must have finished before it is destroyed, also when listening failed.
        fThread->wait();
        fThread.reset();
        return false;
    }
    return true;
}

void TProxyTcp::parar()
{
    if (fThread) {
        fThread->quit();
        fThread->wait();
        fThread.reset();
    }
}
