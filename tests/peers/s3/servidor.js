'use strict';
// Object storage of the tests: s3rver on a free loopback port, behind a small
// recording proxy that keeps, for each request, its method, path, headers, the
// SHA-256 of its body and whether its AWS Signature V4 matches the key pair.
// s3rver itself checks no V4 signature and no ACL, so the tests read this log.
//
// node servidor.js --pasta DIR --log FILE --conta ID --chave SECRET [--porta N] [--parar-em FILE]
// (--porta: the proxy's port, to come back on the same address after a stop;
// --parar-em: a file that, while it exists, holds "METHOD /path-prefix": the first
// request that matches is recorded, its connection dropped and the server ends,
// as storage that goes down in the middle of a request)
// Prints one JSON line {"porta": proxy, "portaS3": s3rver} when ready.
// Ends on SIGTERM or when its standard input closes.

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');

const S3rver = require(path.join(__dirname, '..', 'node_modules', 's3rver'));
const AWSAccount = require(path.join(__dirname, '..', 'node_modules', 's3rver', 'lib', 'models', 'account'));

function argumento(nome, padrao) {
  const i = process.argv.indexOf('--' + nome);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : padrao;
}

const pasta = argumento('pasta');
const arquivoLog = argumento('log');
const conta = argumento('conta', 'KESTROTESTE');
const chave = argumento('chave', 'segredo-de-teste');
const porta = Number(argumento('porta', '0'));
const arquivoParada = argumento('parar-em');
if (!pasta || !arquivoLog) {
  process.stderr.write('uso: servidor.js --pasta DIR --log FILE [--conta ID --chave SECRET]\n');
  process.exit(2);
}

// Only the tests' own key pair is known to the server.
AWSAccount.DUMMY_ACCOUNT.revokeAccessKey('S3RVER');
AWSAccount.DUMMY_ACCOUNT.createKeyPair(conta, chave);

const sha256 = (dados) => crypto.createHash('sha256').update(dados).digest('hex');
const hmac = (k, dados) => crypto.createHmac('sha256', k).update(dados).digest();

// Read at each request, so a test can arm it while the client is running.
function deveParar(req) {
  if (!arquivoParada) return false;
  let regra;
  try {
    regra = fs.readFileSync(arquivoParada, 'utf8').trim();
  } catch (e) {
    return false;
  }
  const i = regra.indexOf(' ');
  return i > 0 && req.method === regra.slice(0, i) && req.url.startsWith(regra.slice(i + 1));
}

// The signature the client should have sent, computed from what arrived.
function conferirAssinatura(req, corpo) {
  const autorizacao = req.headers['authorization'] || '';
  const m = /^AWS4-HMAC-SHA256 Credential=([^/]+)\/(\d{8})\/([^/]+)\/([^/]+)\/aws4_request, ?SignedHeaders=([^,]+), ?Signature=([0-9a-f]{64})$/.exec(autorizacao);
  if (!m) return { valida: false, motivo: 'autorizacao ausente ou malformada' };
  const [, idChave, dia, regiao, servico, assinados, assinatura] = m;
  const data = req.headers['x-amz-date'] || '';
  const url = new URL(req.url, 'http://local');
  const consulta = [...url.searchParams.entries()]
    .map(([k, v]) => [encodeURIComponent(k), encodeURIComponent(v)])
    .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1] < b[1] ? -1 : 1))
    .map(([k, v]) => k + '=' + v)
    .join('&');
  const nomes = assinados.split(';');
  const cabecalhos = nomes.map((n) => n + ':' + String(req.headers[n] ?? '').trim().replace(/\s+/g, ' ') + '\n').join('');
  const hashCorpo = req.headers['x-amz-content-sha256'] || sha256(corpo);
  const canonica = [req.method, url.pathname, consulta, cabecalhos, assinados, hashCorpo].join('\n');
  const escopo = [dia, regiao, servico, 'aws4_request'].join('/');
  const texto = ['AWS4-HMAC-SHA256', data, escopo, sha256(canonica)].join('\n');
  let k = hmac('AWS4' + chave, dia);
  k = hmac(k, regiao);
  k = hmac(k, servico);
  k = hmac(k, 'aws4_request');
  const esperada = crypto.createHmac('sha256', k).update(texto).digest('hex');
  return {
    valida: idChave === conta && esperada === assinatura,
    idChave, escopo, assinados: nomes,
    motivo: idChave !== conta ? 'chave desconhecida' : esperada !== assinatura ? 'assinatura difere' : '',
  };
}

async function iniciar() {
  fs.mkdirSync(pasta, { recursive: true });
  const s3 = new S3rver({ address: '127.0.0.1', port: 0, directory: pasta, silent: true });
  const endereco = await s3.run();
  const log = fs.openSync(arquivoLog, 'a');

  const proxy = http.createServer((req, res) => {
    const partes = [];
    req.on('data', (d) => partes.push(d));
    req.on('end', () => {
      const corpo = Buffer.concat(partes);
      const registro = {
        metodo: req.method,
        caminho: req.url,
        cabecalhos: req.headers,
        sha256Corpo: sha256(corpo),
        tamanhoCorpo: corpo.length,
        assinatura: conferirAssinatura(req, corpo),
      };
      if (deveParar(req)) {
        registro.parado = true;
        fs.writeSync(log, JSON.stringify(registro) + '\n');
        req.socket.destroy();
        proxy.close();
        s3.close().finally(() => process.exit(0));
        setTimeout(() => process.exit(0), 500).unref();
        return;
      }
      fs.writeSync(log, JSON.stringify(registro) + '\n');
      const repasse = http.request(
        { host: '127.0.0.1', port: endereco.port, method: req.method, path: req.url, headers: req.headers },
        (r) => {
          res.writeHead(r.statusCode, r.headers);
          r.pipe(res);
        },
      );
      repasse.on('error', () => {
        res.writeHead(502);
        res.end();
      });
      repasse.end(corpo);
    });
  });
  await new Promise((ok, falha) => {
    proxy.once('error', falha);
    proxy.listen(porta, '127.0.0.1', ok);
  });
  process.stdout.write(JSON.stringify({ porta: proxy.address().port, portaS3: endereco.port }) + '\n');

  const encerrar = () => {
    proxy.close();
    s3.close().finally(() => process.exit(0));
    setTimeout(() => process.exit(0), 500).unref();
  };
  process.on('SIGTERM', encerrar);
  process.stdin.on('end', encerrar);
  process.stdin.resume();
}

iniciar().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exit(1);
});
