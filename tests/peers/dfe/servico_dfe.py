#!/usr/bin/env python3
"""Stand-in of the national DF-e web services for the tests, on loopback.

HTTPS with a client certificate issued by the test CA (mutual TLS), SOAP 1.2 on
the paths of the real services:
  /NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx       distDFeInt (NF-e)
  /CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx       distDFeInt (CT-e)
  /ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx  distDFeInt (MDF-e)
  /NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx       envEvento
The CNPJ base (or the CPF) of each request must match the one of the client
certificate (ICP-Brasil SAN 2.16.76.1.3.3 / 2.16.76.1.3.1), else cStat 593 (a
refusal recorded as the others below).

The script (JSON, re-read at every request so a test can change it):
{
  "distribuicao": {"NFe": {"paginas": {"<ultNSU>": PAGINA}, "maxNSU": N, "falhasHttp": K}, "CTe": {...}},
  "porChave": {"<chave>": PAGINA},
  "eventos": {"<chave>": {"cStat": 135, "xMotivo": "..."}, "padrao": {...}},
  "falhasHttpEvento": K
}
An event answer may also be a list: the answers given in turn to that key's events, the last one repeating.
PAGINA = {"cStat": 138, "xMotivo": "...", "ultNSU": 40, "maxNSU": 120,
          "docs": [{"NSU": 1, "schema": "resNFe_v1.01", "xml": "<resNFe ...>"}]}
A doc with "docZipBruto" sends that text as its docZip instead of the zipped "xml".
A query whose ultNSU has no page is answered 137 (nothing found) at that NSU.
"falhasHttp": the first K queries of that family are answered HTTP 500; a top-level
"falhasHttpEvento": K does the same to the first K event requests.

Every request is first checked as the national services check it
(conferencia_dfe.py: edit characters, SOAP 1.2 and the WSDL namespaces, the SOAP
action, schema order, versao, tpAmb, the events' cOrgao, Id and signature, verified
with xmlsec1 against --ca); a refused request gets the services' answer (a SOAP
fault, the message's cStat, or the event's cStat in a processed batch) and is
appended to <folder>/rejeicoes.jsonl, so that a test can require that there is none.

Every request is appended to <folder>/requisicoes.jsonl; each event request's
envEvento is kept as <folder>/evento_<n>.xml (its text exactly as received).
Prints the port on stdout once listening.
"""
import argparse
import base64
import datetime
import gzip
import json
import os
import re
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.dont_write_bytecode = True  # nothing written into the source tree
import conferencia_dfe  # noqa: E402

NS_NFE = "http://www.portalfiscal.inf.br/nfe"
NS_CTE = "http://www.portalfiscal.inf.br/cte"
NS_MDFE = "http://www.portalfiscal.inf.br/mdfe"

ROTAS = {
    "/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx": ("NFe", NS_NFE, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe", "nfeDistDFeInteresse"),
    "/CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx": ("CTe", NS_CTE, "http://www.portalfiscal.inf.br/cte/wsdl/CTeDistribuicaoDFe", "cteDistDFeInteresse"),
    "/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx": ("MDFe", NS_MDFE, "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeDistribuicaoDFe", "mdfeDistDFeInteresse"),
}
ROTA_EVENTO = "/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"
WSDL_EVENTO = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4"

trava = threading.Lock()
contadores = {"evento": 0, "falhas": {}, "respostasEvento": {}}


def der_elementos(dados, inicio, fim):
    """(tag, start of content, end of content) of each DER element in [inicio, fim)."""
    i = inicio
    while i < fim:
        tag = dados[i]
        tam = dados[i + 1]
        i += 2
        if tam & 0x80:
            n = tam & 0x7F
            tam = int.from_bytes(dados[i:i + n], "big")
            i += n
        yield tag, i, i + tam
        i += tam


def inscricao_certificado(der):
    """CNPJ (2.16.76.1.3.3) or CPF (2.16.76.1.3.1) of the ICP-Brasil SAN of a DER certificate."""
    oids = {bytes.fromhex("0605604c010303"): "cnpj", bytes.fromhex("0605604c010301"): "cpf"}
    achado = {}
    for oid, nome in oids.items():
        pos = der.find(oid)
        if pos < 0:
            continue
        # [0] EXPLICIT { string }
        tag, ini, fim = next(der_elementos(der, pos + len(oid), len(der)))
        if tag != 0xA0:
            continue
        _, ini2, fim2 = next(der_elementos(der, ini, fim))
        texto = der[ini2:fim2].decode("latin-1")
        achado[nome] = texto[:14] if nome == "cnpj" else texto[8:19]
    return achado.get("cnpj") or achado.get("cpf") or ""


def tag(texto, nome):
    m = re.search(r"<%s(?:\s[^>]*)?>([^<]*)</%s>" % (nome, nome), texto)
    return m.group(1) if m else ""


def agora():
    return datetime.datetime.now(datetime.timezone(datetime.timedelta(hours=-3))).replace(microsecond=0).isoformat()


def envelope(conteudo):
    return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
            '<soap:Body>%s</soap:Body></soap:Envelope>' % conteudo)


def ret_dist(ns, pagina, ult_pedido, max_padrao):
    cstat = int(pagina.get("cStat", 137))
    motivo = pagina.get("xMotivo", "Nenhum documento localizado" if cstat == 137 else "Documento localizado")
    ult = int(pagina.get("ultNSU", ult_pedido))
    mx = int(pagina.get("maxNSU", max_padrao))
    partes = ['<retDistDFeInt xmlns="%s" versao="1.01"><tpAmb>1</tpAmb><verAplic>1.7.6</verAplic>' % ns,
              "<cStat>%d</cStat><xMotivo>%s</xMotivo><dhResp>%s</dhResp>" % (cstat, motivo, agora()),
              "<ultNSU>%015d</ultNSU><maxNSU>%015d</maxNSU>" % (ult, mx)]
    docs = pagina.get("docs", [])
    if docs:
        partes.append("<loteDistDFeInt>")
        for d in docs:
            # "docZipBruto": the item's content as given (an item that cannot be unpacked)
            zipado = d.get("docZipBruto") or base64.b64encode(gzip.compress(d["xml"].encode("utf-8"))).decode("ascii")
            partes.append('<docZip NSU="%015d" schema="%s">%s</docZip>' % (int(d["NSU"]), d["schema"], zipado))
        partes.append("</loteDistDFeInt>")
    partes.append("</retDistDFeInt>")
    return "".join(partes)


class Tratador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()

    def responder(self, status, corpo, tipo="application/soap+xml; charset=utf-8"):
        dados = corpo.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(dados)))
        self.end_headers()
        self.wfile.write(dados)

    def registrar(self, corpo, inscricao_cert):
        with trava:
            with open(os.path.join(self.server.pasta, "requisicoes.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps({"caminho": self.path, "tipo": self.headers.get("Content-Type", ""),
                                    "corpo": corpo, "inscricaoCertificado": inscricao_cert}) + "\n")

    def roteiro(self):
        with open(self.server.roteiro, encoding="utf-8") as f:
            return json.load(f)

    def do_GET(self):
        self.responder(405, "metodo nao suportado", "text/plain")

    def do_POST(self):
        tamanho = int(self.headers.get("Content-Length", "0"))
        corpo = self.rfile.read(tamanho).decode("utf-8", "replace")
        der = self.connection.getpeercert(binary_form=True) or b""
        inscricao_cert = inscricao_certificado(der)
        self.registrar(corpo, inscricao_cert)
        self.corpo_atual = corpo
        if not self.headers.get("Content-Type", "").startswith("application/soap+xml"):
            self.responder(415, "SOAP 1.2 esperado", "text/plain")
            return
        caminho = self.path.split("?")[0]
        rejeicao_evento = None
        try:
            if caminho in ROTAS:
                conferencia_dfe.conferir_distribuicao(caminho, self.headers.get("Content-Type", ""), corpo)
            elif caminho == ROTA_EVENTO:
                rejeicao_evento = self.conferir_eventos(corpo)
        except conferencia_dfe.Rejeicao as r:
            self.rejeitar(caminho, r)
            return
        if caminho in ROTAS:
            self.distribuicao(caminho, corpo, inscricao_cert)
        elif caminho == ROTA_EVENTO:
            self.evento(corpo, inscricao_cert, rejeicao_evento)
        else:
            self.responder(404, "nao encontrado", "text/plain")

    def conferir_eventos(self, corpo):
        """Checks the batch (raises Rejeicao) and then each event: the first event's
        refusal, recorded, or None."""
        eventos = conferencia_dfe.conferir_envio_evento(self.headers.get("Content-Type", ""), corpo)
        m = re.search(r"<(\w+:)?envEvento[\s>].*</(\w+:)?envEvento>", corpo, re.S)
        texto_env = m.group(0) if m else corpo
        for n, evento in enumerate(eventos, 1):
            try:
                conferencia_dfe.conferir_evento(evento, n, texto_env, self.server.ca, self.server.pasta)
            except conferencia_dfe.Rejeicao as r:
                self.registrar_rejeicao(ROTA_EVENTO, r)
                return r
        return None

    def registrar_rejeicao(self, caminho, r):
        with trava:
            with open(os.path.join(self.server.pasta, "rejeicoes.jsonl"), "a", encoding="utf-8") as f:
                f.write(json.dumps({"caminho": caminho, "cStat": r.cstat, "xMotivo": r.motivo,
                                    "detalhe": r.detalhe}, ensure_ascii=False) + "\n")

    def rejeitar(self, caminho, r):
        """The services' answer to a refused request."""
        self.registrar_rejeicao(caminho, r)
        if r.nivel == "soap":
            self.responder(500, envelope('<soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code>'
                                         '<soap:Reason><soap:Text xml:lang="pt">%s</soap:Text></soap:Reason>'
                                         '</soap:Fault>' % r.motivo))
        elif caminho in ROTAS:
            familia, ns, wsdl, operacao = ROTAS[caminho]
            ret = ret_dist(ns, {"cStat": r.cstat, "xMotivo": r.motivo, "ultNSU": 0, "maxNSU": 0}, 0, 0)
            self.responder(200, envelope('<%sResponse xmlns="%s"><%sResult>%s</%sResult></%sResponse>'
                                         % (operacao, wsdl, operacao, ret, operacao, operacao)))
        else:
            ret = ('<retEnvEvento xmlns="%s" versao="1.00"><idLote>%s</idLote><tpAmb>1</tpAmb>'
                   '<verAplic>AN_1.5.0</verAplic><cOrgao>91</cOrgao><cStat>%d</cStat><xMotivo>%s</xMotivo>'
                   '</retEnvEvento>' % (NS_NFE, tag(self.corpo_atual, "idLote"), r.cstat, r.motivo))
            self.responder(200, envelope('<nfeRecepcaoEventoNFResult xmlns="%s">%s</nfeRecepcaoEventoNFResult>'
                                         % (WSDL_EVENTO, ret)))

    def confere_inscricao(self, inscricao, inscricao_cert):
        if len(inscricao) == 14 and len(inscricao_cert) == 14:
            return inscricao[:8] == inscricao_cert[:8]
        return inscricao == inscricao_cert

    def fora_do_ar(self, servico, limite):
        """Answers HTTP 500, as a service that is down, to the first `limite` requests
        of `servico`; True when it did."""
        with trava:
            feitas = contadores["falhas"].get(servico, 0)
            falhar = feitas < int(limite)
            if falhar:
                contadores["falhas"][servico] = feitas + 1
        if falhar:
            self.responder(500, envelope('<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>'
                                         '<soap:Reason><soap:Text xml:lang="pt">Servico indisponivel</soap:Text>'
                                         '</soap:Reason></soap:Fault>'))
        return falhar

    def distribuicao(self, caminho, corpo, inscricao_cert):
        familia, ns, wsdl, operacao = ROTAS[caminho]
        roteiro = self.roteiro()
        config = roteiro.get("distribuicao", {}).get(familia, {})
        if self.fora_do_ar(familia, config.get("falhasHttp", 0)):
            return
        inscricao = tag(corpo, "CNPJ") or tag(corpo, "CPF")
        ult = tag(corpo, "ultNSU")
        chave = tag(corpo, "chNFe") or tag(corpo, "chCTe") or tag(corpo, "chMDFe")
        if not self.confere_inscricao(inscricao, inscricao_cert):
            motivo = "Rejeicao: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital"
            self.registrar_rejeicao(caminho, conferencia_dfe.Rejeicao(
                593, motivo, "consultado %s, certificado %s" % (inscricao, inscricao_cert)))
            pagina = {"cStat": 593, "xMotivo": motivo, "ultNSU": 0, "maxNSU": 0}
        elif chave:
            pagina = roteiro.get("porChave", {}).get(chave, {"cStat": 137, "xMotivo": "Nenhum documento localizado"})
            pagina = dict(pagina)
            pagina.setdefault("ultNSU", 0)
            pagina.setdefault("maxNSU", 0)
        else:
            if not re.fullmatch(r"\d{15}", ult):
                self.responder(400, "ultNSU invalido", "text/plain")
                return
            pagina = config.get("paginas", {}).get(str(int(ult)),
                                                   {"cStat": 137, "xMotivo": "Nenhum documento localizado",
                                                    "ultNSU": int(ult), "maxNSU": config.get("maxNSU", int(ult))})
        ret = ret_dist(ns, pagina, int(ult or 0), config.get("maxNSU", 0))
        self.responder(200, envelope('<%sResponse xmlns="%s"><%sResult>%s</%sResult></%sResponse>'
                                     % (operacao, wsdl, operacao, ret, operacao, operacao)))

    def evento(self, corpo, inscricao_cert, rejeicao=None):
        roteiro = self.roteiro()
        if self.fora_do_ar("evento", roteiro.get("falhasHttpEvento", 0)):
            return
        inicio = corpo.find("<envEvento")
        fim = corpo.find("</envEvento>")
        with trava:
            contadores["evento"] += 1
            n = contadores["evento"]
        if inicio >= 0 and fim > inicio:
            with open(os.path.join(self.server.pasta, "evento_%03d.xml" % n), "w", encoding="utf-8") as f:
                f.write(corpo[inicio:fim + len("</envEvento>")])
        chave = tag(corpo, "chNFe")
        inscricao = tag(corpo, "CNPJ") or tag(corpo, "CPF")
        tp_evento = tag(corpo, "tpEvento")
        if rejeicao is not None:
            resposta = {"cStat": rejeicao.cstat, "xMotivo": rejeicao.motivo}
        elif not self.confere_inscricao(inscricao, inscricao_cert):
            resposta = {"cStat": 593, "xMotivo": "Rejeicao: CNPJ-Base do autor difere do CNPJ-Base do Certificado Digital"}
            self.registrar_rejeicao(ROTA_EVENTO, conferencia_dfe.Rejeicao(
                593, resposta["xMotivo"], "autor %s, certificado %s" % (inscricao, inscricao_cert), "evento"))
        else:
            eventos = roteiro.get("eventos", {})
            resposta = eventos.get(chave, eventos.get("padrao", {"cStat": 135, "xMotivo": "Evento registrado e vinculado a NF-e"}))
            if isinstance(resposta, list):
                # answers in turn for that key; the last one repeats
                with trava:
                    vez = contadores["respostasEvento"].get(chave, 0)
                    contadores["respostasEvento"][chave] = vez + 1
                resposta = resposta[min(vez, len(resposta) - 1)]
        cstat = int(resposta["cStat"])
        ret = ('<retEnvEvento xmlns="%s" versao="1.00"><idLote>%s</idLote><tpAmb>1</tpAmb><verAplic>AN_1.5.0</verAplic>'
               '<cOrgao>91</cOrgao><cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo>'
               '<retEvento versao="1.00"><infEvento><tpAmb>1</tpAmb><verAplic>AN_1.5.0</verAplic><cOrgao>91</cOrgao>'
               '<cStat>%d</cStat><xMotivo>%s</xMotivo><chNFe>%s</chNFe><tpEvento>%s</tpEvento>'
               '<xEvento>Ciencia da Operacao</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>%s</dhRegEvento>'
               '%s</infEvento></retEvento></retEnvEvento>'
               % (NS_NFE, tag(corpo, "idLote"), cstat, resposta["xMotivo"], chave, tp_evento, agora(),
                  "<nProt>891%012d</nProt>" % n if cstat in (135, 136) else ""))
        self.responder(200, envelope('<nfeRecepcaoEventoNFResult xmlns="%s">%s</nfeRecepcaoEventoNFResult>'
                                     % (WSDL_EVENTO, ret)))


class Servidor(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def get_request(self):
        sock, endereco = self.socket.accept()
        return sock, endereco

    def finish_request(self, request, client_address):
        # the TLS handshake runs on the request's own thread
        try:
            conexao = self.contexto.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            request.close()
            return
        Tratador(conexao, client_address, self)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert", required=True)
    ap.add_argument("--chave", required=True)
    ap.add_argument("--ca", required=True)
    ap.add_argument("--roteiro", required=True)
    ap.add_argument("--pasta", required=True)
    args = ap.parse_args()

    contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexto.minimum_version = ssl.TLSVersion.TLSv1_2
    contexto.load_cert_chain(args.cert, args.chave)
    contexto.load_verify_locations(args.ca)
    contexto.verify_mode = ssl.CERT_REQUIRED

    servidor = Servidor(("127.0.0.1", 0), Tratador)
    servidor.contexto = contexto
    servidor.roteiro = args.roteiro
    servidor.pasta = args.pasta
    servidor.ca = args.ca
    print(servidor.server_address[1], flush=True)
    try:
        servidor.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
