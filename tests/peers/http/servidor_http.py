#!/usr/bin/env python3
"""Loopback HTTP(S) server for the download tests.

Serves the files of --pasta; "/status/<code>" answers that status with a small body;
"/parado" sends the headers, then stalls; "/conexao" answers the client's port (one
port for every request a kept connection carries). Prints "PORTA <n>" once
listening (port 0 picks a free one) and runs until killed.
"""
import argparse
import http.server
import ssl
import sys
import threading


class Tratador(http.server.SimpleHTTPRequestHandler):
    # every answer has its length: a client may keep the connection
    protocol_version = "HTTP/1.1"

    def log_message(self, formato, *args):
        pass

    def do_GET(self):
        if self.path == "/conexao":
            corpo = str(self.client_address[1]).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(corpo)))
            self.end_headers()
            self.wfile.write(corpo)
            return
        if self.path.startswith("/status/"):
            codigo = int(self.path.rsplit("/", 1)[1])
            corpo = ("pagina de erro %d" % codigo).encode()
            self.send_response(codigo)
            self.send_header("Content-Length", str(len(corpo)))
            self.end_headers()
            self.wfile.write(corpo)
            return
        if self.path == "/parado":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.flush()
            threading.Event().wait(600)
            return
        super().do_GET()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pasta", required=True)
    p.add_argument("--certificado")
    p.add_argument("--chave")
    a = p.parse_args()

    def fabrica(*args, **kwargs):
        return Tratador(*args, directory=a.pasta, **kwargs)

    servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), fabrica)
    servidor.daemon_threads = True
    if a.certificado:
        contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexto.minimum_version = ssl.TLSVersion.TLSv1_2
        contexto.load_cert_chain(a.certificado, a.chave)
        servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
    print("PORTA %d" % servidor.server_address[1], flush=True)
    servidor.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
