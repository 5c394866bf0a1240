"""What the national DF-e services check on every request before they answer it.

Used by servico_dfe.py (the stand-in of the services). conferir() raises Rejeicao
for a request that a national service refuses:
  - edit characters (line feed, carriage return, tab) anywhere in the message: 588;
  - the SOAP layer: SOAP 1.2 envelope, the operation and nfeDadosMsg elements in
    the WSDL namespace of the service, the action parameter of the Content-Type:
    HTTP 500 with a SOAP fault, as the services' SOAP stack answers;
  - the message: namespace and element order of the schema (215), `versao` (239),
    `tpAmb` (252);
  - each event: `cOrgao` 91 (the national environment), the `Id` built from the
    event code, the key and the sequence, the description of the event code, the
    signature's shape (298) and its verification with xmlsec1 against the test CA (297).
"""
import datetime
import os
import re
import subprocess
import tempfile
import xml.etree.ElementTree as ET

NS_SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
NS_DSIG = "http://www.w3.org/2000/09/xmldsig#"
NS_NFE = "http://www.portalfiscal.inf.br/nfe"
NS_CTE = "http://www.portalfiscal.inf.br/cte"
NS_MDFE = "http://www.portalfiscal.inf.br/mdfe"

C14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"
RSA_SHA1 = NS_DSIG + "rsa-sha1"
SHA1 = NS_DSIG + "sha1"
ENVELOPED = NS_DSIG + "enveloped-signature"

MOTIVO_588 = ("Rejeição: Não é permitida a presença de caracteres de edição no início/fim da mensagem "
              "ou entre as tags da mensagem")
MOTIVO_215 = "Rejeição: Falha no schema XML"
MOTIVO_239 = "Rejeição: Cabeçalho - Versão do arquivo XML não suportada"
MOTIVO_252 = "Rejeição: Ambiente informado diverge do Ambiente de recebimento"
MOTIVO_250 = "Rejeição: Código do órgão de recepção do evento diverge do Ambiente Nacional"
MOTIVO_297 = "Rejeição: Assinatura difere do calculado"
MOTIVO_298 = "Rejeição: Assinatura difere do padrão do Sistema"

# the distribution services: path -> family, message namespace, versao, WSDL, operation, data element
DISTRIBUICAO = {
    "/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx":
        ("NFe", NS_NFE, "1.01", "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe", "nfeDistDFeInteresse",
         "nfeDadosMsg"),
    "/CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx":
        ("CTe", NS_CTE, "1.00", "http://www.portalfiscal.inf.br/cte/wsdl/CTeDistribuicaoDFe", "cteDistDFeInteresse",
         "cteDadosMsg"),
    "/ws/MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx":
        ("MDFe", NS_MDFE, "1.00", "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeDistribuicaoDFe",
         "mdfeDistDFeInteresse", "mdfeDadosMsg"),
}
EVENTO = "/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"
WSDL_EVENTO = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4"
ACAO_EVENTO = WSDL_EVENTO + "/nfeRecepcaoEvento"

UFS = {"11", "12", "13", "14", "15", "16", "17", "21", "22", "23", "24", "25", "26", "27", "28", "29", "31", "32",
       "33", "35", "41", "42", "43", "50", "51", "52", "53"}
EVENTOS = {"210200": "Confirmacao da Operacao", "210210": "Ciencia da Operacao",
           "210220": "Desconhecimento da Operacao", "210240": "Operacao nao Realizada"}


class Rejeicao(Exception):
    """A refused request. nivel: "soap" (HTTP 500 fault), "mensagem" (the answer's cStat)
    or "evento" (the cStat of that event's answer inside a processed batch)."""

    def __init__(self, cstat, motivo, detalhe="", nivel="mensagem"):
        super().__init__("%s %s %s" % (cstat, motivo, detalhe))
        self.cstat = cstat
        self.motivo = motivo
        self.detalhe = detalhe
        self.nivel = nivel


def local(elemento):
    return elemento.tag.split("}", 1)[-1]


def espaco(elemento):
    return elemento.tag[1:].split("}", 1)[0] if elemento.tag.startswith("{") else ""


def esquema(detalhe):
    return Rejeicao(215, MOTIVO_215, detalhe)


def filhos(elemento, ns, esperados, onde):
    """The element children of `elemento`, which must be, in this order, the names of
    `esperados` in namespace `ns`; a name "A|B" is a choice. No text between them."""
    lista = list(elemento)
    nomes = [local(f) for f in lista]
    if len(lista) != len(esperados) or any(n not in e.split("|") for n, e in zip(nomes, esperados)):
        raise esquema("%s: elementos %s, esperados %s" % (onde, nomes, esperados))
    for f in lista:
        if espaco(f) != ns:
            raise esquema("%s: %s no namespace '%s', esperado '%s'" % (onde, local(f), espaco(f), ns))
        if (f.tail or "").strip():
            raise esquema("%s: texto depois de %s" % (onde, local(f)))
    if (elemento.text or "").strip():
        raise esquema("%s: texto antes dos elementos" % onde)
    return lista


def valor(elemento, padrao, onde):
    texto = elemento.text or ""
    if len(elemento) or not re.fullmatch(padrao, texto):
        raise esquema("%s: valor '%s' fora do padrão %s" % (onde, texto, padrao))
    return texto


def exigir_versao(elemento, versao, onde):
    v = elemento.get("versao")
    if v is None:
        raise esquema("%s sem o atributo versao" % onde)
    if v != versao:
        raise Rejeicao(239, MOTIVO_239, "%s versao '%s', esperada '%s'" % (onde, v, versao))


def acao_soap(content_type):
    for parte in content_type.split(";")[1:]:
        nome, _, v = parte.strip().partition("=")
        if nome.strip().lower() == "action":
            return v.strip().strip('"')
    return ""


def conferir_soap(content_type, corpo, wsdl, acao):
    """The SOAP layer, then the edit characters; answers the SOAP Body element."""
    if not content_type.split(";")[0].strip() == "application/soap+xml":
        raise Rejeicao(0, "SOAP 1.2 esperado", content_type, "soap")
    recebida = acao_soap(content_type)
    if recebida != acao:
        raise Rejeicao(0, "Ação SOAP não reconhecida", "action '%s', esperada '%s'" % (recebida, acao), "soap")
    try:
        raiz = ET.fromstring(corpo.encode("utf-8"))
    except ET.ParseError as e:
        raise Rejeicao(0, "XML mal formado", str(e), "soap")
    if raiz.tag != "{%s}Envelope" % NS_SOAP12:
        raise Rejeicao(0, "Envelope SOAP 1.2 esperado", raiz.tag, "soap")
    partes = [f for f in raiz if f.tag != "{%s}Header" % NS_SOAP12]
    if len(partes) != 1 or partes[0].tag != "{%s}Body" % NS_SOAP12:
        raise Rejeicao(0, "Body SOAP 1.2 esperado", str([f.tag for f in raiz]), "soap")
    edicao = re.search(r"[\r\n\t]", corpo)
    if edicao:
        pos = edicao.start()
        raise Rejeicao(588, MOTIVO_588, "caractere %r na posição %d: %s" % (corpo[pos], pos, corpo[max(0, pos - 60):pos + 60]))
    return partes[0]


def dados_msg(corpo_soap, caminho):
    """The message element inside the body of the service at `caminho`."""
    if caminho == EVENTO:
        cadeia = [("{%s}nfeDadosMsg" % WSDL_EVENTO)]
    else:
        _, _, _, wsdl, operacao, dados = DISTRIBUICAO[caminho]
        cadeia = ["{%s}%s" % (wsdl, operacao), "{%s}%s" % (wsdl, dados)]
    atual = corpo_soap
    for nome in cadeia:
        lista = list(atual)
        if len(lista) != 1 or lista[0].tag != nome:
            raise Rejeicao(0, "Operação não reconhecida", "esperado %s, recebido %s" % (nome, [f.tag for f in lista]),
                           "soap")
        atual = lista[0]
    lista = list(atual)
    if len(lista) != 1:
        raise esquema("%s com %d elementos" % (local(atual), len(lista)))
    return lista[0]


def conferir_distribuicao(caminho, content_type, corpo):
    familia, ns, versao, wsdl, operacao, _ = DISTRIBUICAO[caminho]
    msg = dados_msg(conferir_soap(content_type, corpo, wsdl, wsdl + "/" + operacao), caminho)
    if msg.tag != "{%s}distDFeInt" % ns:
        raise esquema("esperado {%s}distDFeInt, recebido %s" % (ns, msg.tag))
    exigir_versao(msg, versao, "distDFeInt")
    chave = {"NFe": "consChNFe", "CTe": "consChCTe", "MDFe": "consChMDFe"}[familia]
    ordem = ["tpAmb", "CNPJ|CPF", "distNSU|consNSU|" + chave]
    if familia != "MDFe":
        ordem.insert(1, "cUFAutor")
    lista = filhos(msg, ns, ordem, "distDFeInt")
    tp_amb = valor(lista[0], r"[12]", "tpAmb")
    if familia != "MDFe" and valor(lista[1], r"\d{2}", "cUFAutor") not in UFS:
        raise esquema("cUFAutor '%s' não é uma UF" % lista[1].text)
    inscricao = lista[-2]
    valor(inscricao, r"\d{14}" if local(inscricao) == "CNPJ" else r"\d{11}", local(inscricao))
    consulta = lista[-1]
    nome = local(consulta)
    campo = {"distNSU": "ultNSU", "consNSU": "NSU", chave: "ch" + familia}[nome]
    (item,) = filhos(consulta, ns, [campo], nome)
    valor(item, r"\d{44}" if nome == chave else r"\d{15}", campo)
    if tp_amb != "1":
        raise Rejeicao(252, MOTIVO_252, "tpAmb %s" % tp_amb)


def conferir_envio_evento(content_type, corpo):
    """The batch: raises Rejeicao for the whole message; answers the evento elements."""
    msg = dados_msg(conferir_soap(content_type, corpo, WSDL_EVENTO, ACAO_EVENTO), EVENTO)
    if msg.tag != "{%s}envEvento" % NS_NFE:
        raise esquema("esperado {%s}envEvento, recebido %s" % (NS_NFE, msg.tag))
    exigir_versao(msg, "1.00", "envEvento")
    lista = list(msg)
    if not 2 <= len(lista) <= 21:
        raise esquema("envEvento com %d elementos" % len(lista))
    filhos(msg, NS_NFE, ["idLote"] + ["evento"] * (len(lista) - 1), "envEvento")
    valor(lista[0], r"\d{1,15}", "idLote")
    eventos = lista[1:]
    for evento in eventos:
        exigir_versao(evento, "1.00", "evento")
        # the event and its signature
        info, assinatura = list(evento)[:2] if len(evento) == 2 else (None, None)
        if info is None or info.tag != "{%s}infEvento" % NS_NFE or assinatura.tag != "{%s}Signature" % NS_DSIG:
            raise esquema("evento: elementos %s, esperados infEvento e Signature" % [f.tag for f in evento])
        filhos(info, NS_NFE, ["cOrgao", "tpAmb", "CNPJ|CPF", "chNFe", "dhEvento", "tpEvento", "nSeqEvento",
                              "verEvento", "detEvento"], "infEvento")
        valor(info.find("{%s}cOrgao" % NS_NFE), r"\d{2}", "cOrgao")
        valor(info.find("{%s}tpAmb" % NS_NFE), r"[12]", "tpAmb")
        autor = list(info)[2]
        valor(autor, r"\d{14}" if local(autor) == "CNPJ" else r"\d{11}", local(autor))
        valor(info.find("{%s}chNFe" % NS_NFE), r"\d{44}", "chNFe")
        dh = valor(info.find("{%s}dhEvento" % NS_NFE), r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", "dhEvento")
        try:
            datetime.datetime.fromisoformat(dh)
        except ValueError:
            raise esquema("dhEvento '%s' não é uma data" % dh)
        valor(info.find("{%s}tpEvento" % NS_NFE), r"\d{6}", "tpEvento")
        valor(info.find("{%s}nSeqEvento" % NS_NFE), r"[1-9]\d?", "nSeqEvento")
        valor(info.find("{%s}verEvento" % NS_NFE), r"1\.00", "verEvento")
        det = info.find("{%s}detEvento" % NS_NFE)
        exigir_versao(det, "1.00", "detEvento")
        tp = info.find("{%s}tpEvento" % NS_NFE).text
        filhos(det, NS_NFE, ["descEvento", "xJust"] if tp == "210240" else ["descEvento"], "detEvento")
        if not re.fullmatch(r"ID\d{52}", info.get("Id") or ""):
            raise esquema("Id '%s' fora do padrão ID + 52 dígitos" % info.get("Id"))
    return eventos


def conferir_evento(evento, n, texto_env, ca, pasta):
    """One event of a batch whose shape passed: the rules of the event and its
    signature (the n-th Signature of the batch text `texto_env`, verified with xmlsec1)."""
    info = evento.find("{%s}infEvento" % NS_NFE)
    campo = lambda nome: info.find("{%s}%s" % (NS_NFE, nome)).text
    tp_evento = campo("tpEvento")
    if campo("tpAmb") != "1":
        raise Rejeicao(252, MOTIVO_252, "tpAmb %s" % campo("tpAmb"), "evento")
    if campo("cOrgao") != "91":
        raise Rejeicao(250, MOTIVO_250, "cOrgao %s" % campo("cOrgao"), "evento")
    if tp_evento not in EVENTOS:
        raise Rejeicao(215, MOTIVO_215, "tpEvento %s" % tp_evento, "evento")
    desc = info.find("{%s}detEvento/{%s}descEvento" % (NS_NFE, NS_NFE)).text
    if desc != EVENTOS[tp_evento]:
        raise Rejeicao(215, MOTIVO_215, "descEvento '%s' para o evento %s" % (desc, tp_evento), "evento")
    esperado = "ID%s%s%02d" % (tp_evento, campo("chNFe"), int(campo("nSeqEvento")))
    if info.get("Id") != esperado:
        raise Rejeicao(215, MOTIVO_215, "Id '%s', esperado '%s'" % (info.get("Id"), esperado), "evento")
    conferir_forma_assinatura(evento.find("{%s}Signature" % NS_DSIG), esperado)
    verificar_assinatura(texto_env, n, ca, pasta)


def conferir_forma_assinatura(assinatura, id_evento):
    def exigir(condicao, detalhe):
        if not condicao:
            raise Rejeicao(298, MOTIVO_298, detalhe, "evento")

    d = lambda nome: "{%s}%s" % (NS_DSIG, nome)
    partes = list(assinatura)
    exigir([f.tag for f in partes] == [d("SignedInfo"), d("SignatureValue"), d("KeyInfo")],
           "Signature: %s" % [local(f) for f in partes])
    info, valor_assinatura, chave = partes
    itens = list(info)
    exigir([f.tag for f in itens] == [d("CanonicalizationMethod"), d("SignatureMethod"), d("Reference")],
           "SignedInfo: %s" % [local(f) for f in itens])
    exigir(itens[0].get("Algorithm") == C14N, "CanonicalizationMethod %s" % itens[0].get("Algorithm"))
    exigir(itens[1].get("Algorithm") == RSA_SHA1, "SignatureMethod %s" % itens[1].get("Algorithm"))
    referencia = itens[2]
    exigir(referencia.get("URI") == "#" + id_evento, "Reference URI %s" % referencia.get("URI"))
    ref = list(referencia)
    exigir([f.tag for f in ref] == [d("Transforms"), d("DigestMethod"), d("DigestValue")],
           "Reference: %s" % [local(f) for f in ref])
    exigir([t.get("Algorithm") for t in ref[0]] == [ENVELOPED, C14N], "Transforms")
    exigir(ref[1].get("Algorithm") == SHA1, "DigestMethod %s" % ref[1].get("Algorithm"))
    base64 = r"[A-Za-z0-9+/]+={0,2}"
    exigir(re.fullmatch(base64, ref[2].text or "") is not None, "DigestValue")
    exigir(re.fullmatch(base64, valor_assinatura.text or "") is not None, "SignatureValue")
    certificado = chave.find("%s/%s" % (d("X509Data"), d("X509Certificate")))
    exigir(certificado is not None and re.fullmatch(base64, certificado.text or "") is not None, "X509Certificate")


def verificar_assinatura(texto_env, n, ca, pasta):
    fd, arquivo = tempfile.mkstemp(prefix="verificar_", suffix=".xml", dir=pasta)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(texto_env)
        r = subprocess.run(
            ["xmlsec1", "--verify", "--id-attr:Id", NS_NFE + ":infEvento", "--trusted-pem", ca,
             "--enabled-key-data", "x509", "--node-xpath",
             "(//*[local-name()='Signature' and namespace-uri()='%s'])[%d]" % (NS_DSIG, n), arquivo],
            capture_output=True, text=True, timeout=60)
    except FileNotFoundError:
        raise Rejeicao(297, MOTIVO_297, "xmlsec1 não instalado: a assinatura não pôde ser verificada", "evento")
    finally:
        os.unlink(arquivo)
    if r.returncode != 0:
        raise Rejeicao(297, MOTIVO_297, (r.stderr + r.stdout).strip()[-2000:], "evento")
