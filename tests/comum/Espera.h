#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// How a test waits: for the condition it needs, never for a fixed time. The machine may
// be kept busy by other work, so a wait's ceiling only bounds a hang: it is far above the
// slowest run, and reaching it is a failure, never a measure of speed.
namespace Espera {

// The ceiling of a wait for work of this machine (a window's step, a page load, a request
// to a stand-in on loopback, a child process starting or ending). Two minutes: with every
// core taken several times over, a step of the program's own tests was seen to take 90 s.
inline constexpr int LIMITE_MS = 120000;

// Lets this thread's events run (polling) until `condicao` holds; false when `limiteMs`
// passed first. Also on a thread without an event loop, where it only polls.
template <typename F>
bool aguardarAte(F&& condicao, int limiteMs = LIMITE_MS)
{
    QDeadlineTimer prazo(limiteMs);
    while (!condicao()) {
        if (prazo.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // the pace of the polling, not a wait for anything: the condition is asked again at once
        QThread::msleep(5);
    }
    return true;
}

// Lets this thread's events run until every timer it started with at most `atrasoMs` (a
// debounce, a single shot, a timer of a form) has had its turn, and what they posted has
// run, however late the machine runs them: a probe timer due after them fires after them,
// since due timers fire in the order they fall due. For a test that asserts such a timer
// did nothing. False only when the probe itself never fired within `limiteMs`.
bool aguardarTemporizadores(int atrasoMs, int limiteMs = LIMITE_MS);

}  // namespace Espera
