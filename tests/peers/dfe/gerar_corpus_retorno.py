#!/usr/bin/env python3
"""Seeds of the fuzzing of the DF-e answer reading, made from what the stand-in
services (servico_dfe.py) answer:

  gerar_corpus_retorno.py <folder>

Writes into <folder> one file per answer: the distribution answers of NF-e, CT-e
and MDF-e in their SOAP envelopes, with and without documents, for every cStat the
stand-in gives (found, nothing found, certificate of another company, resume point,
and the refusals of its checks), each document kind in its items (summaries,
full documents, events, cancelled and denied summaries, CT-e OS, MDF-e, an item
that cannot be unpacked), the bare retDistDFeInt, the SOAP fault; and each unpacked
document on its own (the target also packs its input as a docZip). The gzip
streams carry no time stamp, so the same files come out every time.
"""
import base64
import gzip
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import conferencia_dfe  # noqa: E402
import servico_dfe  # noqa: E402

EMITENTE = "99888777000166"
DESTINATARIO = "11222333000181"


def chave(n, modelo="55"):
    return "352403" + EMITENTE + modelo + "001" + "%09d" % n + "1123456780"


def res_nfe(c, situacao=1):
    return ('<resNFe xmlns="%s" versao="1.01"><chNFe>%s</chNFe><CNPJ>%s</CNPJ><xNome>FORNECEDOR SA</xNome>'
            '<IE>1</IE><dhEmi>2024-03-15T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>10.00</vNF><digVal>abc=</digVal>'
            '<dhRecbto>2024-03-15T10:00:01-03:00</dhRecbto><nProt>135240000000001</nProt><cSitNFe>%d</cSitNFe>'
            '</resNFe>' % (servico_dfe.NS_NFE, c, EMITENTE, situacao))


def proc_nfe(c, cstat=100):
    return ('<nfeProc xmlns="%s" versao="4.00"><NFe><infNFe Id="NFe%s" versao="4.00"><ide><cUF>35</cUF><mod>55</mod>'
            '<dhEmi>2024-03-15T10:00:00-03:00</dhEmi><dhSaiEnt>2024-03-16T08:30:00-03:00</dhSaiEnt><tpNF>1</tpNF>'
            '</ide><emit><CNPJ>%s</CNPJ><xNome>FORNECEDOR SA</xNome><IE>1</IE></emit><dest><CNPJ>%s</CNPJ>'
            '<xNome>EMPRESA TESTE LTDA</xNome></dest><total><ICMSTot><vNF>10.00</vNF></ICMSTot></total></infNFe>'
            '</NFe><protNFe versao="4.00"><infProt><chNFe>%s</chNFe><nProt>135240000000001</nProt><cStat>%d</cStat>'
            '</infProt></protNFe></nfeProc>' % (servico_dfe.NS_NFE, c, EMITENTE, DESTINATARIO, c, cstat))


def res_evento(ns, campo, c, tp_evento):
    return ('<resEvento xmlns="%s" versao="1.00"><cOrgao>91</cOrgao><CNPJ>%s</CNPJ><%s>%s</%s>'
            '<dhEvento>2024-03-15T10:00:00-03:00</dhEvento><tpEvento>%s</tpEvento><nSeqEvento>1</nSeqEvento>'
            '<xEvento>Evento</xEvento><dhRecbto>2024-03-15T10:00:01-03:00</dhRecbto><nProt>135240000000009</nProt>'
            '</resEvento>' % (ns, EMITENTE, campo, c, campo, tp_evento))


def proc_evento_nfe(c):
    return ('<procEventoNFe xmlns="%s" versao="1.00"><evento versao="1.00"><infEvento Id="ID110111%s01">'
            '<cOrgao>35</cOrgao><tpAmb>1</tpAmb><CNPJ>%s</CNPJ><chNFe>%s</chNFe>'
            '<dhEvento>2024-03-17T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>'
            '<verEvento>1.00</verEvento><detEvento versao="1.00"><descEvento>Cancelamento</descEvento>'
            '<nProt>135240000000001</nProt><xJust>Erro na digitacao dos dados</xJust></detEvento></infEvento>'
            '</evento><retEvento versao="1.00"><infEvento><tpAmb>1</tpAmb><cStat>135</cStat>'
            '<xMotivo>Evento registrado</xMotivo><chNFe>%s</chNFe></infEvento></retEvento></procEventoNFe>'
            % (servico_dfe.NS_NFE, c, EMITENTE, c, c))


def proc_cte(c, raiz="cteProc", info="infCte", mod="57"):
    return ('<%s xmlns="%s" versao="4.00"><CTe><%s Id="CTe%s" versao="4.00"><ide><cUF>35</cUF><mod>%s</mod>'
            '<dhEmi>2024-03-15T10:00:00-03:00</dhEmi></ide><emit><CNPJ>%s</CNPJ><xNome>TRANSPORTADORA SA</xNome>'
            '<IE>1</IE></emit><vPrest><vTPrest>150.00</vTPrest></vPrest></%s></CTe><protCTe versao="4.00"><infProt>'
            '<chCTe>%s</chCTe><nProt>135240000000002</nProt><cStat>100</cStat></infProt></protCTe></%s>'
            % (raiz, servico_dfe.NS_CTE, info, c, mod, EMITENTE, info, c, raiz))


def proc_mdfe(c):
    return ('<mdfeProc xmlns="%s" versao="3.00"><MDFe><infMDFe Id="MDFe%s" versao="3.00"><ide><cUF>35</cUF>'
            '<mod>58</mod><dhEmi>2024-03-15T10:00:00-03:00</dhEmi></ide><emit><CNPJ>%s</CNPJ>'
            '<xNome>TRANSPORTADORA SA</xNome></emit></infMDFe></MDFe><protMDFe versao="3.00"><infProt>'
            '<chMDFe>%s</chMDFe><nProt>935240000000003</nProt><cStat>100</cStat></infProt></protMDFe></mdfeProc>'
            % (servico_dfe.NS_MDFE, c, EMITENTE, c))


def doc(nsu, schema, xml):
    return {"NSU": nsu, "schema": schema, "xml": xml}


def documentos():
    """(name, family, item) of every document kind the distribution carries."""
    return [
        ("resNFe", "NFe", doc(1, "resNFe_v1.01.xsd", res_nfe(chave(1)))),
        ("resNFe_cancelada", "NFe", doc(2, "resNFe_v1.01.xsd", res_nfe(chave(2), 3))),
        ("resNFe_denegada", "NFe", doc(3, "resNFe_v1.01.xsd", res_nfe(chave(3), 2))),
        ("procNFe", "NFe", doc(4, "procNFe_v4.00.xsd", proc_nfe(chave(4)))),
        ("procNFe_denegada", "NFe", doc(5, "procNFe_v4.00.xsd", proc_nfe(chave(5), 110))),
        ("resEvento_NFe", "NFe", doc(6, "resEvento_v1.01.xsd",
                                     res_evento(servico_dfe.NS_NFE, "chNFe", chave(1), "110111"))),
        ("procEventoNFe", "NFe", doc(7, "procEventoNFe_v1.00.xsd", proc_evento_nfe(chave(4)))),
        ("procCTe", "CTe", doc(8, "procCTe_v4.00.xsd", proc_cte(chave(8, "57")))),
        ("procCTeOS", "CTe", doc(9, "procCTeOS_v4.00.xsd", proc_cte(chave(9, "67"), "cteOSProc", "infCte", "67"))),
        ("procGTVe", "CTe", doc(10, "procGTVe_v4.00.xsd", proc_cte(chave(10, "64"), "GTVeProc", "infCte", "64"))),
        ("resEvento_CTe", "CTe", doc(11, "resEvento_v1.00.xsd",
                                     res_evento(servico_dfe.NS_CTE, "chCTe", chave(8, "57"), "610110"))),
        ("procMDFe", "MDFe", doc(12, "procMDFe_v3.00.xsd", proc_mdfe(chave(12, "58")))),
    ]


def envelope_dist(familia, ret):
    for caminho, (fam, ns, wsdl, operacao) in servico_dfe.ROTAS.items():
        if fam == familia:
            return servico_dfe.envelope('<%sResponse xmlns="%s"><%sResult>%s</%sResult></%sResponse>'
                                        % (operacao, wsdl, operacao, ret, operacao, operacao))
    raise KeyError(familia)


def ns_familia(familia):
    return {"NFe": servico_dfe.NS_NFE, "CTe": servico_dfe.NS_CTE, "MDFe": servico_dfe.NS_MDFE}[familia]


def main():
    pasta = sys.argv[1]
    os.makedirs(pasta, exist_ok=True)
    # the gzip of the stand-in without a time stamp
    compactar = gzip.compress
    gzip.compress = lambda dados: compactar(dados, mtime=0)
    servico_dfe.agora = lambda: "2024-03-20T10:00:00-03:00"

    arquivos = {}
    itens = documentos()
    for familia in ("NFe", "CTe", "MDFe"):
        ns = ns_familia(familia)
        docs = [d for _, f, d in itens if f == familia]
        respostas = {
            "138_documentos": {"cStat": 138, "ultNSU": 12, "maxNSU": 40, "docs": docs},
            "138_fim": {"cStat": 138, "ultNSU": 12, "maxNSU": 12, "docs": docs[:1]},
            "137_nada": {"cStat": 137, "ultNSU": 40, "maxNSU": 40},
            "593_outro_cnpj": {"cStat": 593, "xMotivo": "Rejeicao: CNPJ-Base consultado difere do CNPJ-Base do "
                                                        "Certificado Digital", "ultNSU": 0, "maxNSU": 0},
            "656_retomada": {"cStat": 656, "xMotivo": "Rejeicao: Consumo Indevido [MenorNSUConsulta:50]",
                             "ultNSU": 0, "maxNSU": 0},
            "138_item_invalido": {"cStat": 138, "ultNSU": 2, "maxNSU": 2,
                                  "docs": [dict(docs[0], docZipBruto="H4sIAAAAAAAA/wrJSM0BAAAA//8DAA=="),
                                           dict(docs[0], NSU=2, docZipBruto="*nao-base64*")]},
        }
        for cstat, motivo in ((588, conferencia_dfe.MOTIVO_588), (215, conferencia_dfe.MOTIVO_215),
                              (239, conferencia_dfe.MOTIVO_239), (252, conferencia_dfe.MOTIVO_252)):
            respostas["%d_recusa" % cstat] = {"cStat": cstat, "xMotivo": motivo, "ultNSU": 0, "maxNSU": 0}
        for nome, pagina in respostas.items():
            ret = servico_dfe.ret_dist(ns, pagina, 0, 0)
            arquivos["%s_%s.xml" % (familia, nome)] = envelope_dist(familia, ret)
            if nome == "138_documentos":
                arquivos["%s_retDistDFeInt.xml" % familia] = ret
    for nome, familia, d in itens:
        # each item's own answer, and its document as the target packs it
        arquivos["%s_138_%s.xml" % (familia, nome)] = envelope_dist(
            familia, servico_dfe.ret_dist(ns_familia(familia), {"cStat": 138, "ultNSU": d["NSU"], "maxNSU": d["NSU"],
                                                                "docs": [d]}, 0, 0))
        arquivos["documento_%s.xml" % nome] = d["xml"]
    arquivos["falha_soap.xml"] = servico_dfe.envelope(
        '<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>'
        '<soap:Text xml:lang="pt">Servico indisponivel</soap:Text></soap:Reason></soap:Fault>')
    arquivos["docZip_procNFe.b64"] = base64.b64encode(gzip.compress(proc_nfe(chave(4)).encode("utf-8"))).decode()

    for nome, texto in arquivos.items():
        with open(os.path.join(pasta, nome), "w", encoding="utf-8") as f:
            f.write(texto)
    print(len(arquivos))


if __name__ == "__main__":
    main()
