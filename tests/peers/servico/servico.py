#!/usr/bin/env python3
"""Stand-in of the maker's service API and download server, for the tests.

  servico.py --estado DIR --pki DIR --arquivos DIR

Service port: HTTPS with the test CA and plain HTTP on the same port (the first
byte of a connection tells: 0x16 opens a TLS handshake). The page
/kestro-connect/emissorAPI.php answers what DIR/roteiro.json scripts for its
`funcao`:
  {"geracao": N, "padrao": {...}, "funcoes": {"1": [{...}, ...]}}
with answers {"corpo": "...", "status": 200, "modo": "normal"|"travar"|"segurar"|"fechar",
"atrasoMs": 0, "paginaCompleta": false, "redirecionar": ""} ("redirecionar": the
Location of a redirect answered with "status", 302 when that is not a 3xx); a
list is used in order, the last one
repeating (counters restart when "geracao" changes). Other pages of the service
port ("/kestro-connect/" itself) are scripted the same way by path in
"caminhos": {"/kestro-connect/": [{...}]}; unscripted, the base path answers an
empty page and any other path 404.
Download port: HTTPS, files of --arquivos by path; "arquivos": {"/path": [{...}]}
scripts a path the same way ("status", "modo", "atrasoMs", and "arquivo": another
file of --arquivos served in its place).
"segurar" holds the answer until the test releases it (the file DIR/liberar exists),
then answers as scripted; a client that gives up first gets nothing.
Announcements (funcao 4) are remembered by company id and file digest
("arquivoHash"), as the service does: a second announcement of a remembered
digest that is scripted to answer "0" (send) answers the duplicate code "1"
instead. Every announcement received is remembered, also one whose answer hangs
or is dropped, except one answered with an error (an HTTP error status, a
negative or unreadable answer). The memory is kept until "memoria" of the
script changes.
GET and POST are both answered; a POST's body and every request's method and
headers are recorded. Every request is appended to DIR/registro.jsonl as it arrives. When ready, the
ports go to DIR/portas.json. The stand-in ends when its standard input closes.
"""
import argparse
import html
import json
import os
import select
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TRAVA = threading.Lock()
ESTADO = {"em_voo": 0, "geracao": None, "contadores": {}, "memoria": None, "anunciados": set()}
CODIGO_DUPLICADO = "1"
PARAR = threading.Event()


def ler_roteiro(pasta):
    try:
        with open(os.path.join(pasta, "roteiro.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def registrar(pasta, entrada):
    linha = json.dumps(entrada, ensure_ascii=False) + "\n"
    with TRAVA:
        with open(os.path.join(pasta, "registro.jsonl"), "a", encoding="utf-8") as f:
            f.write(linha)
            f.flush()


def escolher_resposta(roteiro, secao, chave, padrao):
    with TRAVA:
        geracao = roteiro.get("geracao")
        if geracao != ESTADO["geracao"]:
            ESTADO["geracao"] = geracao
            ESTADO["contadores"] = {}
        lista = (roteiro.get(secao) or {}).get(chave)
        if not lista:
            return padrao
        contador = secao + ":" + chave
        i = ESTADO["contadores"].get(contador, 0)
        ESTADO["contadores"][contador] = i + 1
        return lista[min(i, len(lista) - 1)]


def anunciar(roteiro, consulta, resposta):
    """The answer to an announcement, after the service's memory of digests."""
    chave = (consulta.get("id", ""), consulta.get("arquivoHash", ""))
    corpo = str(resposta.get("corpo", "")).strip()
    recusado = int(resposta.get("status", 200)) >= 400
    if resposta.get("modo", "normal") == "normal" and not recusado:
        try:
            recusado = int(corpo) < 0
        except ValueError:
            recusado = True
    with TRAVA:
        if roteiro.get("memoria") != ESTADO["memoria"]:
            ESTADO["memoria"] = roteiro.get("memoria")
            ESTADO["anunciados"] = set()
        conhecido = chave in ESTADO["anunciados"]
        if not recusado:
            ESTADO["anunciados"].add(chave)
    if conhecido and corpo == "0":
        resposta = dict(resposta)
        resposta["corpo"] = CODIGO_DUPLICADO
    return resposta


class Servidor(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, endereco, tratador, contexto, so_tls, estado, arquivos, nome):
        super().__init__(endereco, tratador)
        self.contexto = contexto
        self.so_tls = so_tls
        self.estado = estado
        self.arquivos = arquivos
        self.nome = nome

    def finish_request(self, request, client_address):
        conexao = request
        try:
            request.settimeout(15)
            primeiro = request.recv(1, socket.MSG_PEEK)
            if not primeiro:
                return
            if primeiro[0] == 0x16:
                conexao = self.contexto.wrap_socket(request, server_side=True)
            elif self.so_tls:
                return
            conexao.settimeout(None)
            self.RequestHandlerClass(conexao, client_address, self)
        except (OSError, ssl.SSLError):
            pass
        finally:
            if conexao is not request:
                try:
                    conexao.close()
                except OSError:
                    pass


class Tratador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, formato, *args):
        pass

    def esquema(self):
        return "https" if isinstance(self.connection, ssl.SSLSocket) else "http"

    def do_POST(self):
        tamanho = int(self.headers.get("Content-Length", "0") or "0")
        self.do_GET(self.rfile.read(tamanho) if tamanho > 0 else b"")

    def do_GET(self, corpo=None):
        servidor = self.server
        inicio = time.time()
        with TRAVA:
            ESTADO["em_voo"] += 1 if servidor.nome == "servico" else 0
            simultaneas = ESTADO["em_voo"]
        decrementado = [False]

        def liberar():
            if not decrementado[0] and servidor.nome == "servico":
                decrementado[0] = True
                with TRAVA:
                    ESTADO["em_voo"] -= 1

        try:
            partes = urllib.parse.urlsplit(self.path)
            itens = urllib.parse.parse_qsl(partes.query, keep_blank_values=True)
            registrar(servidor.estado, {
                "servidor": servidor.nome, "esquema": self.esquema(), "caminho": self.path,
                "path": urllib.parse.unquote(partes.path), "itens": itens,
                "inicio": inicio, "simultaneas": simultaneas,
                "metodo": self.command,
                "corpo": (corpo or b"").decode("latin-1"),
                "cabecalhos": {k.lower(): v for k, v in self.headers.items()},
            })
            if servidor.nome == "download":
                liberar()
                self.servir_arquivo(urllib.parse.unquote(partes.path))
            else:
                self.servir_api(partes, dict(itens), liberar)
        finally:
            liberar()

    def enviar(self, status, corpo, tipo="text/html; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(corpo)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(corpo)
        self.wfile.flush()
        self.close_connection = True

    def servir_api(self, partes, consulta, liberar):
        roteiro = ler_roteiro(self.server.estado)
        caminho = urllib.parse.unquote(partes.path)
        if caminho.endswith("/kestro-connect/emissorAPI.php"):
            resposta = escolher_resposta(roteiro, "funcoes", consulta.get("funcao", ""), roteiro.get("padrao") or {})
            if consulta.get("funcao") == "4":
                resposta = anunciar(roteiro, consulta, resposta)
        else:
            # Any other page (the base path that the connectivity test asks for):
            # scripted by path; unscripted, the base path is an empty page and
            # everything else is not found.
            padrao = {} if caminho.rstrip("/").endswith("/kestro-connect") else {"status": 404}
            resposta = escolher_resposta(roteiro, "caminhos", caminho, padrao)
        if not self.aplicar_modo(resposta, liberar):
            return
        status = int(resposta.get("status", 200))
        corpo = resposta.get("corpo", "")
        if resposta.get("redirecionar"):
            liberar()
            self.send_response(status if 300 <= status < 400 else 302)
            self.send_header("Location", resposta["redirecionar"])
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.flush()
            self.close_connection = True
            return
        if status >= 400:
            pagina = "<html><body><h1>%d</h1></body></html>" % status
        elif resposta.get("paginaCompleta"):
            pagina = corpo
        else:
            pagina = "<html><head><title>Kestro</title></head><body>" + corpo + "</body></html>"
        liberar()
        self.enviar(status, pagina.encode("utf-8"))

    def aplicar_modo(self, resposta, liberar):
        # False when the mode already ended the exchange (hang, dropped connection).
        modo = resposta.get("modo", "normal")
        atraso = resposta.get("atrasoMs", 0) / 1000.0
        if modo == "travar":
            self.aguardar_fechamento(120.0)
            return False
        if modo == "segurar":
            liberado = os.path.join(self.server.estado, "liberar")
            if not self.aguardar_fechamento(None, lambda: os.path.exists(liberado)):
                return False
        if atraso > 0:
            # a slow answer, as scripted: the stand-in is slow on purpose, nobody waits for this
            time.sleep(atraso)
        if modo == "fechar":
            liberar()
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.close_connection = True
            return False
        return True

    def aguardar_fechamento(self, limite, liberado=lambda: False):
        # Holds the answer until the client gives up (closes), the limit (None: none)
        # or `liberado`; True only for the last (the exchange goes on).
        fim = None if limite is None else time.time() + limite
        while (fim is None or time.time() < fim) and not PARAR.is_set():
            if liberado():
                return True
            legivel, _, _ = select.select([self.connection], [], [], 0.05)
            if legivel:
                try:
                    if not self.connection.recv(1):
                        break
                except (OSError, ssl.SSLError):
                    break
        self.close_connection = True
        return False

    def servir_arquivo(self, caminho):
        resposta = escolher_resposta(ler_roteiro(self.server.estado), "arquivos", caminho, {})
        if not self.aplicar_modo(resposta, lambda: None):
            return
        status = int(resposta.get("status", 200))
        if status >= 400:
            self.enviar(status, ("<html><body><h1>%d</h1></body></html>" % status).encode("utf-8"))
            return
        raiz = os.path.realpath(self.server.arquivos)
        alvo = os.path.realpath(os.path.join(raiz, (resposta.get("arquivo") or caminho).lstrip("/")))
        if not alvo.startswith(raiz + os.sep) or not os.path.isfile(alvo):
            self.enviar(404, b"<html><body>404</body></html>")
            return
        with open(alvo, "rb") as f:
            dados = f.read()
        self.enviar(200, dados, "application/octet-stream")


def vigiar_entrada():
    # The test process holds our standard input: when it ends, so do we.
    try:
        while sys.stdin.buffer.read(1024):
            pass
    except OSError:
        pass
    PARAR.set()
    os._exit(0)


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("--estado", required=True)
    argumentos.add_argument("--pki", required=True)
    argumentos.add_argument("--arquivos", required=True)
    a = argumentos.parse_args()

    contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexto.minimum_version = ssl.TLSVersion.TLSv1_2
    contexto.load_cert_chain(os.path.join(a.pki, "servidor-cadeia.pem"), os.path.join(a.pki, "servidor.key"))

    servico = Servidor(("127.0.0.1", 0), Tratador, contexto, False, a.estado, a.arquivos, "servico")
    download = Servidor(("127.0.0.1", 0), Tratador, contexto, True, a.estado, a.arquivos, "download")
    for s in (servico, download):
        threading.Thread(target=s.serve_forever, daemon=True).start()

    temporario = os.path.join(a.estado, "portas.json.tmp")
    with open(temporario, "w", encoding="utf-8") as f:
        json.dump({"servico": servico.server_address[1], "download": download.server_address[1]}, f)
    os.replace(temporario, os.path.join(a.estado, "portas.json"))

    vigiar_entrada()


if __name__ == "__main__":
    main()
