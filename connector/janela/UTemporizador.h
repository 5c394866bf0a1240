#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QTimer;

// A timer of the main window as its handlers see it: on or off, an interval and
// the handler it runs. The window's state class holds four of these and never
// touches a QTimer, so tests drive the timers with a manual clock instead of
// waiting; the program binds each one to a QTimer (TTemporizadorQt).
class TTemporizador {
public:
    explicit TTemporizador(int intervaloMs = 1000) : fIntervaloMs(intervaloMs) {}
    virtual ~TTemporizador() = default;
    TTemporizador(const TTemporizador&) = delete;
    TTemporizador& operator=(const TTemporizador&) = delete;

    bool isAtivo() const { return fAtivo; }
    // Switching on starts a full interval; switching on a running timer changes nothing.
    virtual void setAtivo(bool ativo)
    {
        if (ativo != fAtivo) {
            fAtivo = ativo;
            ++fGeracao;
        }
    }
    int getIntervalo() const { return fIntervaloMs; }
    // A new interval restarts a running timer, as the platform's timers do.
    virtual void setIntervalo(int ms)
    {
        fIntervaloMs = ms;
        ++fGeracao;
    }
    // Grows each time the timer is switched or given an interval (a manual clock
    // restarts its count then).
    quint64 getGeracao() const { return fGeracao; }

    // The handler run on each tick (on the main thread).
    std::function<void()> aoDisparar;
    void disparar()
    {
        if (aoDisparar) {
            aoDisparar();
        }
    }

private:
    bool fAtivo = false;
    int fIntervaloMs;
    quint64 fGeracao = 0;
};

// Makes the timers of the window: plain ones for tests, QTimer-backed ones in the program.
using TFabricaTemporizador = std::function<std::unique_ptr<TTemporizador>(int intervaloMs)>;

// The program's timer: a QTimer on the main thread that follows isAtivo and the interval.
class TTemporizadorQt : public TTemporizador {
public:
    explicit TTemporizadorQt(int intervaloMs);
    ~TTemporizadorQt() override;

    void setAtivo(bool ativo) override;
    void setIntervalo(int ms) override;

    static TFabricaTemporizador fabrica();

private:
    std::unique_ptr<QTimer> fTimer;
};
