#pragma once

#include <atomic>
#include <shared_mutex>
#include <thread>

// A multi-reader, single-writer lock that the thread holding it may take again: a writer
// may re-enter as writer or reader, a reader may re-enter as reader. A reader never
// becomes a writer while it reads (that would wait for itself): take the writer side first.
class TSincronizadorLeituraEscrita {
public:
    void bloquearLeitura();
    void liberarLeitura();
    void bloquearEscrita();
    void liberarEscrita();

private:
    std::shared_mutex fTrava;
    std::atomic<std::thread::id> fEscritor{};
    int fProfundidadeEscrita = 0;  // only the writer touches it
};

class TLeitura {
public:
    explicit TLeitura(TSincronizadorLeituraEscrita& s) : fS(s) { fS.bloquearLeitura(); }
    ~TLeitura() { fS.liberarLeitura(); }
    TLeitura(const TLeitura&) = delete;
    TLeitura& operator=(const TLeitura&) = delete;

private:
    TSincronizadorLeituraEscrita& fS;
};

class TEscrita {
public:
    explicit TEscrita(TSincronizadorLeituraEscrita& s) : fS(s) { fS.bloquearEscrita(); }
    ~TEscrita() { fS.liberarEscrita(); }
    TEscrita(const TEscrita&) = delete;
    TEscrita& operator=(const TEscrita&) = delete;

private:
    TSincronizadorLeituraEscrita& fS;
};
