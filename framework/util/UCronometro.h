#pragma once

#include <cstdint>

#include <QString>

// The framework's stopwatch on the steady clock (nanosecond ticks), with a registry of
// shared stopwatches by name and a plain text log of timed steps.
class TCronometro {
public:
    struct TVariaveisTempo {
        int64_t horas = 0;
        int64_t minutos = 0;
        int64_t segundos = 0;
        int64_t milisegundos = 0;
        int64_t microsegundos = 0;
    };

    // A running stopwatch, not registered ("Cronometro" when the name is empty).
    explicit TCronometro(const QString& identificador = {});

    // The registered stopwatch of that name, created running on first request.
    static TCronometro* getInstancia(const QString& identificador);
    // Frees every registered stopwatch.
    static void zerarTodos();

    void iniciar();
    void reiniciar();
    void parar();

    int64_t getTempoDecorrido() const;
    int64_t getTempoInicial() const;
    static int64_t getFrequencia();
    double getTempoSegundos() const;
    int64_t getTempoMilisegundos() const;
    int64_t getTempoMicrosegundos() const;
    TVariaveisTempo getVariaveisTempo() const;
    // "h:mm:ss:mmm:uuu"
    QString getTempoFormatado() const;
    static QString formatarMicrosegundos(int64_t microsegundos);
    // Microseconds split into hours, minutes, seconds, milliseconds and microseconds.
    static TVariaveisTempo dividir(int64_t microsegundos);

    // Message boxes with the elapsed time.
    void mostrarTempo(const QString& mensagem = {}) const;
    void mostrarTempoMicrosegundos(const QString& mensagem = {}) const;

    void pularLinha();
    // Appends a timed line to the stopwatch's file and restarts it.
    void salvarLog(const QString& mensagem = {});
    // Appends a line without time and without restart.
    void salvarLogTitulo(const QString& mensagem);
    void salvarLogTitulo(const QString& nomeArquivo, const QString& mensagem);

    const QString& getIdentificador() const { return fIdentificador; }

private:
    void escreverLinha(const QString& nomeArquivo, const QString& mensagem, bool comTempo);
    static int64_t agora();

    int64_t fTempo1 = 0;
    int64_t fTempo2 = 0;
    QString fIdentificador;
    bool fPularProximaLinha = false;
};
