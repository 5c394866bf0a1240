#pragma once

#include <QString>

// The installation settings: "instalacao.ini" beside the program, section
// "[Instalacao]". Addresses of the maker's services, storage and mail accounts,
// CA files and keys live here, never in the program.
// Values are never logged or shown. A missing key means "not configured".
namespace Instalacao {

// Keys of the settings file.
inline constexpr const char* SERVIDOR_SERVICO = "ServidorServico";
inline constexpr const char* SERVIDOR_DOWNLOAD = "ServidorDownload";
inline constexpr const char* ARMAZENAMENTO_ENDPOINT = "ArmazenamentoEndpoint";
inline constexpr const char* ARMAZENAMENTO_PROTOCOLO = "ArmazenamentoProtocolo";
inline constexpr const char* ARMAZENAMENTO_CONTA = "ArmazenamentoConta";
inline constexpr const char* ARMAZENAMENTO_CHAVE = "ArmazenamentoChave";
inline constexpr const char* EMAIL_SERVIDOR = "EmailServidor";
inline constexpr const char* EMAIL_PORTA = "EmailPorta";
inline constexpr const char* EMAIL_CONTA = "EmailConta";
inline constexpr const char* EMAIL_SENHA = "EmailSenha";
inline constexpr const char* EMAIL_SUPORTE = "EmailSuporte";
inline constexpr const char* ARQUIVO_CA = "ArquivoCA";
inline constexpr const char* DFE_ARQUIVO_CA = "DfeArquivoCA";
inline constexpr const char* DFE_ENDERECO_BASE = "DfeEnderecoBase";
inline constexpr const char* PKCS11_MODULO = "Pkcs11Modulo";
inline constexpr const char* CHAVE_EMBARALHAMENTO = "ChaveEmbaralhamento";  // key of the stored-password scramble
inline constexpr const char* BANCO_SENHA = "BancoSenha";                  // administrator password of the Firebird server
inline constexpr const char* COMPARTILHAMENTO_REDE = "CompartilhamentoRede";  // mounted folder of the office's network share
inline constexpr const char* SENHA_MESTRE_HASH = "SenhaMestreHash";  // salted PBKDF2 hash of the master password

QString NOME_ARQUIVO();     // "instalacao.ini"
QString caminhoArquivo();   // in the program's folder

// The value of a key, or `padrao` when the key is missing.
QString valor(const char* chave, const QString& padrao = {});
bool temValor(const char* chave);

// Writes one key (the file is created with mode 0600). For set-up tools and tests.
void gravar(const char* chave, const QString& valor);

}  // namespace Instalacao
