#!/usr/bin/python3
"""SMTP server with implicit TLS and login for the tests, on loopback.

Every accepted message is stored as <n>.eml in the given folder, with <n>.json
beside it holding what the tests check (login, envelope, decoded headers, the
HTML part and the attachments), read back with Python's own mail parser.
Prints "PORTA <n>" once it listens; ends when its standard input closes."""

import argparse
import asyncio
import hashlib
import json
import logging
import os
import ssl
import sys
import warnings
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Armazem:
    def __init__(self, pasta):
        self.pasta = pasta
        self.contador = 0

    async def handle_DATA(self, server, session, envelope):
        self.contador += 1
        base = os.path.join(self.pasta, str(self.contador))
        conteudo = envelope.original_content or envelope.content
        with open(base + ".eml", "wb") as f:
            f.write(conteudo)
        msg = BytesParser(policy=policy.default).parsebytes(conteudo)
        html = None
        anexos = []
        for parte in msg.walk():
            if parte.is_multipart():
                continue
            if parte.get_filename():
                dados = parte.get_payload(decode=True) or b""
                anexos.append({
                    "nome": parte.get_filename(),
                    "tipo": parte.get_content_type(),
                    "tamanho": len(dados),
                    "md5": hashlib.md5(dados).hexdigest().upper(),
                })
            elif parte.get_content_type() == "text/html" and html is None:
                html = {
                    "charset": parte.get_content_charset(),
                    "texto": parte.get_content(),
                }
        resumo = {
            "login": session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None,
            "autenticado": bool(session.authenticated),
            "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "assunto": str(msg["Subject"]),
            "de": str(msg["From"]),
            "para": str(msg["To"]),
            "cabecalhos": [k for k in msg.keys()],
            "html": html,
            "anexos": anexos,
        }
        with open(base + ".json", "w", encoding="utf-8") as f:
            json.dump(resumo, f, ensure_ascii=False)
        return "250 Message accepted for delivery"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert", required=True)
    ap.add_argument("--chave", required=True)
    ap.add_argument("--pasta", required=True)
    ap.add_argument("--usuario", required=True)
    ap.add_argument("--senha", required=True)
    args = ap.parse_args()
    # TLS is implicit here: aiosmtpd's warnings about login without STARTTLS do not apply
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)

    contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    contexto.load_cert_chain(args.cert, args.chave)

    def autenticar(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.usuario
              and auth_data.password.decode() == args.senha)
        if ok:
            return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)

    armazem = Armazem(args.pasta)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def fabrica():
        # TLS is implicit on this port, so login needs no STARTTLS
        return SMTP(armazem, hostname="localhost", authenticator=autenticar,
                    auth_required=True, auth_require_tls=False)

    servidor = loop.run_until_complete(
        loop.create_server(fabrica, host="127.0.0.1", port=0, ssl=contexto))
    porta = servidor.sockets[0].getsockname()[1]
    print("PORTA %d" % porta, flush=True)

    # ends when the test closes our standard input (or dies)
    loop.add_reader(sys.stdin.fileno(), lambda: (sys.stdin.buffer.read1(4096) or loop.stop()))
    try:
        loop.run_forever()
    finally:
        servidor.close()


if __name__ == "__main__":
    main()
