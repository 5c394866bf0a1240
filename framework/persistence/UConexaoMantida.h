#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "UBancoDados.h"

class TConexao;

// A unit of work kept between the user's actions for reading (a list's pages, a context's
// cached tables): its attachment outlives each read, so it may die while nobody uses it (the
// server restarted, the attachment killed, the network cut, the program's own disconnect of
// every connection). A read that finds the kept attachment lost is done again, once, on a new
// unit of work; only the failure of that second read reaches the caller. Main thread only, as
// its readers.
class TConexaoMantida {
public:
    TConexaoMantida();
    ~TConexaoMantida();
    TConexaoMantida(const TConexaoMantida&) = delete;
    TConexaoMantida& operator=(const TConexaoMantida&) = delete;

    // The unit of work on the configuration (none: the default one, taken on first use), made
    // when there is none or when the one kept works on another configuration.
    TConexao& getConexao(BancoDados::TConfiguracao* configuracao = nullptr);
    bool temConexao() const { return conexao != nullptr; }
    // Lets go of the unit of work: the next read attaches anew.
    void descartar();

    // Runs `leitura` on the unit of work of the configuration (`nova`: it never served a read
    // before, so nothing read through an earlier one holds for it). When the unit had served a
    // read and its attachment is found lost, the read runs once more on a new one. A failure
    // lets go of the unit; a lost attachment reaches the caller as "Falha ao criar a conexão
    // com o banco de dados para a configuração ..." with the engine's text in the log, any
    // other failure as it came.
    void ler(BancoDados::TConfiguracao* configuracao,
             const std::function<void(TConexao& conexao, bool nova)>& leitura);

    // Whether the failure says that the attachment is gone or the server cannot be reached.
    static bool isAnexoPerdido(const std::exception& e);

private:
    std::unique_ptr<TConexao> conexao;
    // The unit of work served a read: its attachment has been kept since.
    bool usada = false;
};
