#pragma once

#include <QDate>
#include <QString>

#include "servico/UEmpresas.h"

// The reading of one fiscal XML file by the send cycle: the event kind, the
// access key, model, issue date and number cut from known tags, the role a
// registered company plays in the document, and whether the document is one
// to send. Pure functions of the text: safe on any thread, never touching a file.
namespace Extracao {

// Event kinds, as the pending list shows them.
QString EVENTO_CTE();   // "Evento CT-e"
QString EVENTO_NFE();   // "Evento NF-e"
QString EVENTO_CFE();   // "Evento CF-e"

// Roles of a company in a document.
QString EMISSOR();       // "Emissor"
QString DESTINATARIO();  // "Destinatário"
QString REMETENTE();     // "Remetente"
QString RECEBEDOR();     // "Recebedor"

// An inscription as rows and bucket names carry it: without ".", ",", "/" and
// "-", trimmed (removerPontuacao without its expression engine, since this runs
// for every company of every file of a scan).
QString semPontuacao(const QString& inscricao);

// Whether two inscriptions are the same company: without punctuation and without
// regard to case (an alphanumeric CNPJ has upper-case letters, and one typed or
// stored in lower case is the same).
bool isMesmaInscricao(const QString& a, const QString& b);

// The bucket of a company: its inscription without punctuation, in lower case (S3
// refuses upper-case bucket names; numeric CNPJs and CPFs are unchanged).
QString getNomeBucket(const QString& inscricao);

// verificarEvento: the first of "eventoCTe", "procEventoNFe", "CFeCanc" found
// anywhere in the text decides; empty when none (not an event).
QString verificarEvento(const QString& xml);

// What the cycle cuts from one file.
struct TCamposXml {
    QString evento;        // event kind, empty for a document
    QString chave;         // access key; empty: not a fiscal document
    QString modelo;        // "55", "65", "57", "59" (empty for most events)
    QString dataEmissao;   // "DD/MM/YYYY" as converted from the XML (may be malformed)
    QString numero;        // as written in the XML
    bool isEvento() const { return !evento.isEmpty(); }
};

// NF-e/NFC-e ("chNFe", "mod", "dhEmi", "nNF"), else CT-e ("chCTe", "mod", "dhEmi",
// "nCT"), else CF-e SAT (the key of `Id="CFe…"`, "mod", "dEmi" as YYYYMMDD, "nCFe").
TCamposXml lerCampos(const QString& xml);

struct TPapelEmpresa {
    QString tipo;        // the role, empty when no registered company plays one
    QString inscricao;   // the company that gave the role (else: see verificarTipoEmpresa)
};

// verificarTipoEmpresa: for each company in order until a role is found: models
// 55, 59 and 65 look at "emit" (Emissor), model 55 also at "dest" (Destinatário);
// model 57 at "rem", "receb", "dest". A 14-character inscription is compared with
// the "CNPJ" field, any other with "CPF", without regard to case. Without a role
// the inscription is that of the last company examined (empty for an empty list).
TPapelEmpresa verificarTipoEmpresa(const QString& modelo, const QString& xml, const TListaEmpresas& empresas);

// The company an event belongs to: the registered company whose CNPJ (or CPF,
// as "000" and its 11 digits) stands in the key's issuer characters, positions 7
// to 20 (letters and digits for an alphanumeric CNPJ; compared without regard to
// case); else the account's company `inscricaoConta`.
QString getInscricaoEvento(const QString& chave, const TListaEmpresas& empresas, const QString& inscricaoConta);

// The decision on one file, before its digest is looked up.
struct TAvaliacao {
    bool aceito = false;
    QString dataEmissao;   // today's date for an event that carries none
    QString numero;        // as a whole number, leading zeros dropped
    QString situacao;      // "0" document with a role, "1" event
    QString tipo;          // role, or the event kind
    QString inscricao;     // the company the row belongs to
};

// adicionarArquivo before the digest: the role; an event without an issue date
// gets `hoje`; the issue date must be a date (EErro otherwise); a document is
// accepted with a role, model, date and number and not dated before
// `filtroData`; an event when it has neither role nor model. A number that is
// not a whole number raises EErro.
TAvaliacao avaliar(const TCamposXml& campos, const QString& xml, const TListaEmpresas& empresas,
                   const QString& inscricaoConta, const QDate& filtroData, const QDate& hoje);

// The role code sent to the service: "EMI" 0, "DEST" 1, "REM" 2, "REC" 3,
// "EVENTO" 4 (first found in the upper-cased role), else empty.
QString getCodigoTipo(const QString& tipo);

// The zip's file name: the XML's name with its last three characters replaced
// by "zip" ("nota.xml" and "nota.XML" give "nota.zip").
QString getNomeZip(const QString& nomeXml);
// The distinct name a zip takes when its usual one is already used by another
// document: its base name, "_" and the XML's MD5 ("nota_0A1B….zip").
QString getNomeZipDistinto(const QString& nomeZip, const QString& md5Xml);

}  // namespace Extracao
