#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

class QSocketNotifier;

// SIGTERM (the session ending, a service manager stopping the program), SIGINT
// (Ctrl+C in a terminal) and SIGHUP (the terminal closed) become the program's
// orderly close instead of ending it where it stands. The signal handler only
// asks for the close of the process (Encerramento: a flag that cuts every transfer
// short, also one the main thread itself is blocked in) and writes the signal's
// number into a pipe, the things it may safely do; the main thread's event loop
// reads it and calls `aoReceber` there.
//
// One instance at a time, on the main thread; the destructor puts the default
// handling back.
class TSinaisEncerramento : public QObject {
    Q_OBJECT
public:
    explicit TSinaisEncerramento(std::function<void(int sinal)> aoReceber, QObject* pai = nullptr);
    ~TSinaisEncerramento() override;
    TSinaisEncerramento(const TSinaisEncerramento&) = delete;
    TSinaisEncerramento& operator=(const TSinaisEncerramento&) = delete;

    // "SIGTERM", "SIGINT", "SIGHUP" (else "sinal <n>").
    static QString nome(int sinal);

private:
    void ler();

    std::function<void(int)> fAoReceber;
    std::unique_ptr<QSocketNotifier> fNotificador;
};
