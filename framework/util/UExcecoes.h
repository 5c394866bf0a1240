#pragma once

#include <exception>
#include <string>

#include <QString>

// The framework's own exceptions: callers tell the kind of a failure by its class.
// Messages are Portuguese; a line break inside a framework message is a single "\r",
// and a layer that re-raises puts its own text, "\r", then the caught message.

// Base of every exception the system raises with a message of its own.
class EMensagem : public std::exception {
public:
    explicit EMensagem(const QString& mensagem);
    const char* what() const noexcept override { return fUtf8.c_str(); }
    const QString& mensagem() const { return fMensagem; }
    // Puts a layer's own text in front: "texto\rmensagem".
    void prefixar(const QString& texto);
    void setMensagem(const QString& mensagem);

private:
    QString fMensagem;
    std::string fUtf8;
};

// The framework's family; never raised itself.
class EExcecao : public EMensagem {
public:
    using EMensagem::EMensagem;
};

class ECampoObrigatorio : public EExcecao {
public:
    // classe: qualified name of the entity class ("Unit.TClass"); empty when none was given.
    ECampoObrigatorio(const QString& msg, const QString& campo, const QString& classe = {});
    const QString& getNomeAtributo() const { return fNomeAtributo; }
    const QString& getNomeClasse() const { return fNomeClasse; }

private:
    QString fNomeAtributo;
    QString fNomeClasse;
};

class EObjetoNulo : public EExcecao { public: using EExcecao::EExcecao; };
class EAtributoNaoEncontrado : public EExcecao { public: using EExcecao::EExcecao; };
class EObjetoIncompativel : public EExcecao { public: using EExcecao::EExcecao; };
class ECondicao : public EExcecao { public: using EExcecao::EExcecao; };
class EClasseNula : public EExcecao { public: using EExcecao::EExcecao; };
class ETiposIncompativeis : public EExcecao { public: using EExcecao::EExcecao; };
class EParametroForaIntervalo : public EExcecao { public: using EExcecao::EExcecao; };

// A plain failure with a message, outside the framework family.
class EErro : public EMensagem { public: using EMensagem::EMensagem; };

// The silent abort: ends an operation after the user has been told. Retry and
// message routines let it pass. Not part of the EExcecao family.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Raises the silent abort.
[[noreturn]] void abortarSilenciosamente();

// Message of any exception: the system's own text, or what() read as UTF-8.
QString mensagemDe(const std::exception& e);
