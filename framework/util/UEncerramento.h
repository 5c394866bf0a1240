#pragma once

// The close of the process. Once asked (it is never undone), every transfer of the
// process ends at its next progress report, one not yet started never reaches its
// peer, and every task of the pool counts as cancelled. The program body then waits
// for the pool (Tarefas::encerrar) and for the transfers in progress before it tears
// the libraries down: OpenSSL cleans itself up at exit, and no thread may still be
// inside it by then.
namespace Encerramento {

// Asks for the close. It only stores a flag, so a signal handler may call it.
void solicitar() noexcept;
bool isSolicitado() noexcept;

// One transfer in progress (an HTTP request, a mail), counted from its construction
// to its destruction so that the close can wait for it. Built on the thread that runs
// the transfer, before its handle is made, and kept until the handle is freed; a
// transfer that finds the close asked after building it (isSolicitado; libcurl asks
// before it connects) does not start, so none can begin once the close has found none
// in progress.
class TTransferencia {
public:
    TTransferencia() noexcept;
    ~TTransferencia();
    TTransferencia(const TTransferencia&) = delete;
    TTransferencia& operator=(const TTransferencia&) = delete;
};

// Transfers in progress anywhere in the process.
int transferenciasEmAndamento() noexcept;

// Waits up to `milissegundos` (negative: no limit) until no transfer is in
// progress; true when none is. Nothing is processed meanwhile.
bool aguardarTransferencias(int milissegundos);

// The end of the process, before its libraries are torn down: asks for the close, then
// waits up to `milissegundos` in all for every task of the pool and its threads
// (Tarefas::encerrar) and for every transfer in progress on any other thread. True
// when nothing of them runs any more.
bool concluir(int milissegundos);

}  // namespace Encerramento
