'use strict';
// The AWS Signature V4 check of the tests' object storage, made the way AWS S3
// and MinIO make it on a request signed in its Authorization header: the
// signature is computed again from what arrived on the wire, and the request is
// refused, with the status and error code those services answer, when
// - the Authorization header is missing, malformed or not AWS4-HMAC-SHA256;
// - the key is unknown, or the scope's region, service or day is not ours;
// - x-amz-date is missing or more than 15 minutes away from now;
// - a header named in SignedHeaders is not in the request (libcurl before 8.3
//   signs the "Expect:" it was told to remove and then sends no Expect header);
// - "host" or an x-amz-* header of the request is not signed;
// - x-amz-content-sha256 is missing or is not the SHA-256 of the body
//   (UNSIGNED-PAYLOAD is accepted, as AWS accepts it; streaming is not served);
// - the signature differs.
//
// conferir({ metodo, url, cabecalhosBrutos, corpo }, { conta, chave, regiao, agora })
// url: the request target as sent ("/bucket/obj%20a?x=1"); cabecalhosBrutos:
// node's rawHeaders (name, value, name, value...); corpo: a Buffer.
// Answers { valida, status, codigo, motivo, idChave, escopo, assinados }.

const crypto = require('crypto');

const sha256 = (dados) => crypto.createHash('sha256').update(dados).digest('hex');
const hmac = (k, dados) => crypto.createHmac('sha256', k).update(dados).digest();

const LIMITE_DESVIO_MS = 15 * 60 * 1000;

// RFC 3986: everything but the unreserved characters is percent-encoded, in
// upper-case hexadecimal, byte by byte of the UTF-8 form.
function codificar(texto) {
  let saida = '';
  for (const byte of Buffer.from(texto, 'utf8')) {
    const c = String.fromCharCode(byte);
    if (/[A-Za-z0-9\-._~]/.test(c)) {
      saida += c;
    } else {
      saida += '%' + byte.toString(16).toUpperCase().padStart(2, '0');
    }
  }
  return saida;
}

function decodificar(texto) {
  try {
    return decodeURIComponent(texto);
  } catch (e) {
    return null;
  }
}

// S3 does not normalise the path: each segment is decoded and encoded again.
function uriCanonica(caminho) {
  const segmentos = caminho.split('/').map(decodificar);
  if (segmentos.includes(null)) return null;
  return segmentos.map(codificar).join('/');
}

function consultaCanonica(consulta) {
  if (!consulta) return '';
  const pares = [];
  for (const parte of consulta.split('&')) {
    if (parte === '') continue;
    const i = parte.indexOf('=');
    const nome = decodificar(i >= 0 ? parte.slice(0, i) : parte);
    const valor = decodificar(i >= 0 ? parte.slice(i + 1) : '');
    if (nome === null || valor === null) return null;
    pares.push([codificar(nome), codificar(valor)]);
  }
  pares.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0));
  return pares.map(([k, v]) => k + '=' + v).join('&');
}

// Header names in lower case, each with every value it came with, in order.
function cabecalhosDoFio(brutos) {
  const mapa = new Map();
  for (let i = 0; i + 1 < brutos.length; i += 2) {
    const nome = brutos[i].toLowerCase();
    if (!mapa.has(nome)) mapa.set(nome, []);
    mapa.get(nome).push(brutos[i + 1]);
  }
  return mapa;
}

const valorCanonico = (valores) => valores.map((v) => v.trim().replace(/\s+/g, ' ')).join(',');

// "20261217T095029Z" as a time, or NaN.
function lerDataAmz(texto) {
  const m = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/.exec(texto || '');
  if (!m) return NaN;
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]);
}

function recusa(status, codigo, motivo, extra = {}) {
  return { valida: false, status, codigo, motivo, ...extra };
}

function conferir(req, conf) {
  const regiaoEsperada = conf.regiao || 'us-east-1';
  const agora = conf.agora === undefined ? Date.now() : conf.agora;
  const cabecalhos = cabecalhosDoFio(req.cabecalhosBrutos);
  const um = (nome) => (cabecalhos.has(nome) ? cabecalhos.get(nome)[0] : undefined);

  const autorizacao = um('authorization');
  if (autorizacao === undefined) {
    return recusa(403, 'AccessDenied', 'Access Denied');
  }
  const espaco = autorizacao.indexOf(' ');
  const algoritmo = espaco > 0 ? autorizacao.slice(0, espaco) : autorizacao;
  if (algoritmo !== 'AWS4-HMAC-SHA256') {
    return recusa(400, 'InvalidArgument', 'Unsupported Authorization Type');
  }
  const partes = new Map();
  for (const parte of autorizacao.slice(espaco + 1).split(',')) {
    const i = parte.indexOf('=');
    if (i > 0) partes.set(parte.slice(0, i).trim(), parte.slice(i + 1).trim());
  }
  const credencial = partes.get('Credential');
  const listaAssinados = partes.get('SignedHeaders');
  const assinatura = partes.get('Signature');
  if (!credencial || !listaAssinados || !assinatura || partes.size !== 3) {
    return recusa(400, 'AuthorizationHeaderMalformed',
      'The authorization header is malformed; it requires Credential, SignedHeaders and Signature.');
  }
  const escopoPartes = credencial.split('/');
  if (escopoPartes.length !== 5 || escopoPartes[4] !== 'aws4_request') {
    return recusa(400, 'AuthorizationHeaderMalformed', 'The authorization header is malformed; the Credential is mal-formed.');
  }
  const [idChave, dia, regiao, servico] = escopoPartes;
  const escopo = escopoPartes.slice(1).join('/');
  const assinados = listaAssinados.split(';');
  const base = { idChave, escopo, assinados };
  if (idChave !== conf.conta) {
    return recusa(403, 'InvalidAccessKeyId', 'The AWS Access Key Id you provided does not exist in our records.', base);
  }
  if (regiao !== regiaoEsperada) {
    return recusa(400, 'AuthorizationHeaderMalformed',
      `The authorization header is malformed; the region '${regiao}' is wrong; expecting '${regiaoEsperada}'`, base);
  }
  if (servico !== 's3') {
    return recusa(400, 'AuthorizationHeaderMalformed',
      `The authorization header is malformed; incorrect service '${servico}'. This endpoint belongs to 's3'.`, base);
  }

  const dataAmz = um('x-amz-date');
  const momento = lerDataAmz(dataAmz);
  if (Number.isNaN(momento)) {
    return recusa(403, 'AccessDenied', 'AWS authentication requires a valid Date or x-amz-date header', base);
  }
  if (dataAmz.slice(0, 8) !== dia) {
    return recusa(400, 'AuthorizationHeaderMalformed',
      'The authorization header is malformed; Invalid credential date. Date is not the same as X-Amz-Date.', base);
  }
  if (Math.abs(agora - momento) > LIMITE_DESVIO_MS) {
    return recusa(403, 'RequestTimeTooSkewed',
      'The difference between the request time and the current time is too large.', base);
  }

  if (assinados.some((n) => n !== n.toLowerCase() || n === '')
      || assinados.some((n, i) => i > 0 && assinados[i - 1] >= n)) {
    return recusa(400, 'AuthorizationHeaderMalformed',
      'The authorization header is malformed; SignedHeaders must be lower case, sorted and without repeats.', base);
  }
  for (const nome of assinados) {
    if (!cabecalhos.has(nome)) {
      return recusa(403, 'AccessDenied',
        `'${nome}' is named as a SignedHeader, but it does not exist in the HTTP request`, base);
    }
  }
  const naoAssinados = [...cabecalhos.keys()]
    .filter((n) => (n === 'host' || n.startsWith('x-amz-')) && !assinados.includes(n));
  if (naoAssinados.length > 0) {
    return recusa(403, 'AccessDenied',
      'There were headers present in the request which were not signed: ' + naoAssinados.join(', '), base);
  }

  const hashDeclarado = um('x-amz-content-sha256');
  if (hashDeclarado === undefined) {
    return recusa(400, 'InvalidRequest', 'Missing required header for this request: x-amz-content-sha256', base);
  }
  if (hashDeclarado.startsWith('STREAMING-')) {
    return recusa(501, 'NotImplemented', 'Streaming uploads are not served here.', base);
  }
  if (hashDeclarado !== 'UNSIGNED-PAYLOAD') {
    if (!/^[0-9a-f]{64}$/.test(hashDeclarado)) {
      return recusa(400, 'InvalidArgument',
        'x-amz-content-sha256 must be UNSIGNED-PAYLOAD, STREAMING-AWS4-HMAC-SHA256-PAYLOAD, or a valid sha256 value.', base);
    }
    if (hashDeclarado !== sha256(req.corpo)) {
      return recusa(400, 'XAmzContentSHA256Mismatch',
        "The provided 'x-amz-content-sha256' header does not match what was computed.", base);
    }
  }

  const alvo = req.url;
  const interrogacao = alvo.indexOf('?');
  const uri = uriCanonica(interrogacao >= 0 ? alvo.slice(0, interrogacao) : alvo);
  const consulta = consultaCanonica(interrogacao >= 0 ? alvo.slice(interrogacao + 1) : '');
  if (uri === null || consulta === null) {
    return recusa(400, 'InvalidURI', "Couldn't parse the specified URI.", base);
  }
  const linhasCabecalhos = assinados.map((n) => n + ':' + valorCanonico(cabecalhos.get(n)) + '\n').join('');
  const canonica = [req.metodo, uri, consulta, linhasCabecalhos, listaAssinados, hashDeclarado].join('\n');
  const texto = ['AWS4-HMAC-SHA256', dataAmz, escopo, sha256(canonica)].join('\n');
  let k = hmac('AWS4' + conf.chave, dia);
  k = hmac(k, regiao);
  k = hmac(k, servico);
  k = hmac(k, 'aws4_request');
  const esperada = crypto.createHmac('sha256', k).update(texto).digest('hex');
  if (esperada !== assinatura) {
    return recusa(403, 'SignatureDoesNotMatch',
      'The request signature we calculated does not match the signature you provided. Check your key and signing method.',
      base);
  }
  return { valida: true, status: 200, codigo: '', motivo: '', ...base };
}

module.exports = { conferir };
