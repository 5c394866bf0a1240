#!/usr/bin/env python3
"""The signature check of the tests' object storage (servidor.js, assinatura.js)
against an independent signer: requests signed by botocore (Debian's
python3-botocore) are accepted and served by s3rver; tampered copies of them are
refused with the status and error code that AWS S3 answers, and never reach
s3rver. Also the write-only key mode: buckets listed and created, objects put,
every read of an object or of a bucket's listing refused with 403.

Exit 77 (skipped) when node, s3rver or botocore is missing, except under CI=true,
where a missing peer is a failure."""

import base64
import datetime
import hashlib
import http.client
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

AQUI = os.path.dirname(os.path.abspath(__file__))
SERVIDOR = os.path.join(AQUI, "servidor.js")
S3RVER = os.path.join(AQUI, "..", "node_modules", "s3rver", "package.json")
CONTA = "KESTROASSINATURA"
CHAVE = "segredo-da-conferencia"

try:
    import botocore.auth
    from botocore.auth import S3SigV4Auth
    from botocore.awsrequest import AWSRequest
    from botocore.credentials import Credentials
except ImportError:  # checked in main
    S3SigV4Auth = None


class Servidor:
    """servidor.js on a free loopback port, stopped by parar()."""

    def __init__(self, *extras):
        self.pasta = tempfile.mkdtemp(prefix="s3-assinatura-")
        self.log = os.path.join(self.pasta, "requisicoes.jsonl")
        self.processo = subprocess.Popen(
            ["node", SERVIDOR, "--pasta", os.path.join(self.pasta, "dados"), "--log", self.log,
             "--conta", CONTA, "--chave", CHAVE, *extras],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        linha = self.processo.stdout.readline()
        if not linha:
            raise RuntimeError("servidor.js did not start: " + self.processo.stderr.read().decode())
        self.porta = json.loads(linha)["porta"]

    def parar(self):
        self.processo.stdin.close()
        try:
            self.processo.wait(10)
        except subprocess.TimeoutExpired:
            self.processo.kill()
            self.processo.wait()
        self.processo.stdout.close()
        self.processo.stderr.close()
        shutil.rmtree(self.pasta, ignore_errors=True)

    def registros(self):
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(l) for l in f if l.strip()]


class Requisicao:
    """A request as it goes on the wire: signed by botocore, then sent as is
    (or tampered with) over http.client, which adds nothing but what is given."""

    def __init__(self, metodo, caminho, cabecalhos=None, corpo=b""):
        self.metodo = metodo
        self.caminho = caminho
        self.cabecalhos = dict(cabecalhos or {})
        self.corpo = corpo

    def assinar(self, porta, conta=CONTA, chave=CHAVE, regiao="us-east-1"):
        req = AWSRequest(method=self.metodo, url="http://127.0.0.1:%d%s" % (porta, self.caminho),
                         headers=self.cabecalhos, data=self.corpo)
        S3SigV4Auth(Credentials(conta, chave), "s3", regiao).add_auth(req)
        self.cabecalhos = {k: v for k, v in req.headers.items()}
        self.cabecalhos["Host"] = "127.0.0.1:%d" % porta
        return self

    def enviar(self, porta):
        conexao = http.client.HTTPConnection("127.0.0.1", porta, timeout=15)
        conexao.putrequest(self.metodo, self.caminho, skip_host=True, skip_accept_encoding=True)
        cabecalhos = dict(self.cabecalhos)
        if self.corpo or self.metodo in ("PUT", "POST"):
            cabecalhos["Content-Length"] = str(len(self.corpo))
        for nome, valor in cabecalhos.items():
            conexao.putheader(nome, valor)
        conexao.endheaders(self.corpo if self.corpo else None)
        resposta = conexao.getresponse()
        corpo = resposta.read()
        conexao.close()
        codigo = re.search(rb"<Code>([^<]*)</Code>", corpo)
        return resposta.status, codigo.group(1).decode() if codigo else ""


def sem(cabecalhos, nome):
    return {k: v for k, v in cabecalhos.items() if k.lower() != nome.lower()}


class ConferenciaDaAssinatura(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.servidor = Servidor()
        cls.porta = cls.servidor.porta
        status, _ = Requisicao("PUT", "/conferencia").assinar(cls.porta).enviar(cls.porta)
        assert status == 200, status

    @classmethod
    def tearDownClass(cls):
        cls.servidor.parar()

    def aceita(self, req):
        status, codigo = req.assinar(self.porta).enviar(self.porta)
        self.assertEqual((status, codigo), (200, ""), "%s %s" % (req.metodo, req.caminho))
        ultimo = self.servidor.registros()[-1]
        self.assertTrue(ultimo["assinatura"]["valida"], ultimo["assinatura"])

    def recusa(self, req, status, codigo):
        self.assertEqual(req.enviar(self.porta), (status, codigo))
        ultimo = self.servidor.registros()[-1]
        self.assertFalse(ultimo["assinatura"]["valida"])
        self.assertEqual(ultimo["recusada"], codigo)

    def test_aceitaOQueOBotocoreAssina(self):
        corpo = b"PK\x03\x04 conte\xc3\xbado \x00\x01"
        casos = [
            Requisicao("GET", "/"),
            Requisicao("PUT", "/conferencia/nota%20a%C3%A7%C3%A3o%2Bx.zip",
                       {"Content-Type": "application/zip", "x-amz-acl": "private",
                        "x-amz-meta-content-type": "text/xml",
                        "Content-MD5": base64.b64encode(hashlib.md5(corpo).digest()).decode()},
                       corpo),
            Requisicao("HEAD", "/conferencia/nota%20a%C3%A7%C3%A3o%2Bx.zip"),
            Requisicao("GET", "/conferencia/nota%20a%C3%A7%C3%A3o%2Bx.zip"),
            Requisicao("GET", "/conferencia?prefix=nota%20a&max-keys=5&delimiter=%2F"),
        ]
        for req in casos:
            with self.subTest(metodo=req.metodo, caminho=req.caminho):
                self.aceita(req)

    def test_recusaCopiasAlteradas(self):
        corpo = b"<xml>documento</xml>"
        assinado = lambda **k: Requisicao("PUT", "/conferencia/alterado.zip",  # noqa: E731
                                          {"Content-Type": "application/zip", "x-amz-acl": "private"},
                                          corpo).assinar(self.porta, **k)

        def trocar(req, **mudancas):
            for nome, valor in mudancas.items():
                setattr(req, nome, valor)
            return req

        sem_md5 = assinado()
        # a header named in SignedHeaders that does not go on the wire
        com_md5 = Requisicao("PUT", "/conferencia/alterado.zip",
                             {"Content-Type": "application/zip",
                              "Content-MD5": base64.b64encode(hashlib.md5(corpo).digest()).decode()},
                             corpo).assinar(self.porta)
        outro = b"<xml>outro documento</xml>"
        casos = [
            ("cabecalho assinado ausente", trocar(com_md5, cabecalhos=sem(com_md5.cabecalhos, "Content-MD5")),
             403, "AccessDenied"),
            ("x-amz sem assinatura", trocar(assinado(), cabecalhos={**sem_md5.cabecalhos, "x-amz-meta-extra": "1"}),
             403, "AccessDenied"),
            ("corpo trocado", trocar(assinado(), corpo=outro), 400, "XAmzContentSHA256Mismatch"),
            ("corpo e hash trocados",
             trocar(assinado(), corpo=outro,
                    cabecalhos={**sem(sem_md5.cabecalhos, "X-Amz-Content-SHA256"),
                                "X-Amz-Content-SHA256": hashlib.sha256(outro).hexdigest()}),
             403, "SignatureDoesNotMatch"),
            ("outra regiao", assinado(regiao="sa-east-1"), 400, "AuthorizationHeaderMalformed"),
            ("chave desconhecida", assinado(conta="OUTRACONTA"), 403, "InvalidAccessKeyId"),
            ("segredo errado", assinado(chave="outro-segredo"), 403, "SignatureDoesNotMatch"),
            ("assinatura alterada",
             trocar(assinado(), cabecalhos={**sem_md5.cabecalhos,
                                            "Authorization": re.sub(r"Signature=(.)", lambda m: "Signature="
                                                                    + ("0" if m.group(1) != "0" else "1"),
                                                                    sem_md5.cabecalhos["Authorization"])}),
             403, "SignatureDoesNotMatch"),
            ("caminho alterado", trocar(assinado(), caminho="/conferencia/outro.zip"), 403, "SignatureDoesNotMatch"),
            ("cabecalho assinado alterado",
             trocar(assinado(), cabecalhos={**sem_md5.cabecalhos, "x-amz-acl": "public-read"}),
             403, "SignatureDoesNotMatch"),
            ("sem x-amz-content-sha256",
             trocar(assinado(), cabecalhos=sem(sem_md5.cabecalhos, "X-Amz-Content-SHA256")), 403, "AccessDenied"),
            ("sem autorizacao", trocar(assinado(), cabecalhos=sem(sem_md5.cabecalhos, "Authorization")),
             403, "AccessDenied"),
        ]
        for nome, req, status, codigo in casos:
            with self.subTest(nome):
                self.recusa(req, status, codigo)
        # none of them reached s3rver
        self.assertEqual(Requisicao("HEAD", "/conferencia/alterado.zip").assinar(self.porta).enviar(self.porta),
                         (404, ""))
        self.assertEqual(Requisicao("HEAD", "/conferencia/outro.zip").assinar(self.porta).enviar(self.porta),
                         (404, ""))

    def test_recusaDataForaDoLimite(self):
        real = datetime.datetime
        atraso = datetime.timedelta(minutes=16)

        class Relogio(real):
            @classmethod
            def utcnow(cls):
                return real.utcnow() - atraso

            @classmethod
            def now(cls, tz=None):
                return real.now(tz) - atraso

        relogio = mock.Mock(wraps=datetime)
        relogio.datetime = Relogio
        # older botocore reads datetime.datetime.utcnow(), newer get_current_datetime()
        atual = getattr(botocore.auth, "get_current_datetime", None)
        with mock.patch("botocore.auth.datetime", relogio), \
                mock.patch.object(botocore.auth, "get_current_datetime", lambda *a, **k: atual(*a, **k) - atraso,
                                  create=True):
            req = Requisicao("GET", "/").assinar(self.porta)
        self.recusa(req, 403, "RequestTimeTooSkewed")


class ChaveSomenteEscrita(unittest.TestCase):
    def test_leiturasRecusadasEscritasAceitas(self):
        servidor = Servidor("--somente-escrita")
        try:
            p = servidor.porta
            self.assertEqual(Requisicao("PUT", "/escrita").assinar(p).enviar(p), (200, ""))
            self.assertEqual(Requisicao("PUT", "/escrita/a.zip", {"Content-Type": "application/zip"},
                                        b"zip").assinar(p).enviar(p), (200, ""))
            self.assertEqual(Requisicao("GET", "/").assinar(p).enviar(p), (200, ""))
            self.assertEqual(Requisicao("GET", "/escrita/a.zip").assinar(p).enviar(p), (403, "AccessDenied"))
            self.assertEqual(Requisicao("HEAD", "/escrita/a.zip").assinar(p).enviar(p), (403, ""))
            self.assertEqual(Requisicao("HEAD", "/escrita/b.zip").assinar(p).enviar(p), (403, ""))
            self.assertEqual(Requisicao("GET", "/escrita?prefix=a").assinar(p).enviar(p), (403, "AccessDenied"))
            # the object is there all the same
            self.assertTrue(os.path.isdir(os.path.join(servidor.pasta, "dados", "escrita")))
        finally:
            servidor.parar()


def faltando():
    if shutil.which("node") is None:
        return "node"
    if not os.path.exists(S3RVER):
        return "tests/peers/node_modules/s3rver (run scripts/setup.sh)"
    if S3SigV4Auth is None:
        return "python3-botocore (run scripts/setup.sh)"
    return None


if __name__ == "__main__":
    motivo = faltando()
    if motivo:
        print("missing peer: " + motivo, file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    unittest.main()
