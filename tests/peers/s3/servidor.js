'use strict';
// Object storage of the tests: s3rver on a free loopback port, behind a small
// recording front that keeps, for each request, its method, path, headers, the
// SHA-256 of its body and the result of its AWS Signature V4 check. s3rver checks
// no V4 signature and no ACL: the front checks each signature the way AWS and
// MinIO do (assinatura.js) and answers a refused request itself, with their
// status and error code, so a request they would refuse never reaches s3rver.
//
// node servidor.js --pasta DIR --log FILE --conta ID --chave SECRET [--porta N]
//                  [--parar-em FILE] [--somente-escrita]
// (--porta: the front's port, to come back on the same address after a stop;
// --parar-em: a file that, while it exists, holds "METHOD /path-prefix" (or "METHOD
// /path$" for that path exactly): the first request that matches is recorded, its
// connection dropped and the server ends,
// as storage that goes down in the middle of a request;
// --somente-escrita: the key pair may list and create buckets and put objects but
// not read them: a GET or HEAD of an object or of a bucket's listing is refused
// with 403 AccessDenied, as S3 refuses it to a key pair without read rights)
// Prints one JSON line {"porta": front, "portaS3": s3rver} when ready.
// Ends on SIGTERM or when its standard input closes.

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');

const { conferir } = require('./assinatura');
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
const somenteEscrita = process.argv.includes('--somente-escrita');
if (!pasta || !arquivoLog) {
  process.stderr.write('uso: servidor.js --pasta DIR --log FILE [--conta ID --chave SECRET]\n');
  process.exit(2);
}

// Only the tests' own key pair is known to the server.
AWSAccount.DUMMY_ACCOUNT.revokeAccessKey('S3RVER');
AWSAccount.DUMMY_ACCOUNT.createKeyPair(conta, chave);

const sha256 = (dados) => crypto.createHash('sha256').update(dados).digest('hex');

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
  if (i <= 0 || req.method !== regra.slice(0, i)) return false;
  const alvo = regra.slice(i + 1);
  return alvo.endsWith('$') ? req.url === alvo.slice(0, -1) : req.url.startsWith(alvo);
}

// A request for the contents of a bucket or of an object ("/bucket[/key]").
function isLeitura(req) {
  const caminho = req.url.split('?')[0];
  return (req.method === 'GET' || req.method === 'HEAD') && caminho.length > 1;
}

const escaparXml = (t) => String(t).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

function responderErro(req, res, status, codigo, mensagem) {
  const corpo = '<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>' + escaparXml(codigo) + '</Code><Message>'
    + escaparXml(mensagem) + '</Message><RequestId>' + crypto.randomBytes(8).toString('hex').toUpperCase()
    + '</RequestId></Error>';
  res.writeHead(status, { 'Content-Type': 'application/xml', 'Content-Length': Buffer.byteLength(corpo) });
  res.end(req.method === 'HEAD' ? undefined : corpo);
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
        conexao: req.socket.remotePort,
        assinatura: conferir({ metodo: req.method, url: req.url, cabecalhosBrutos: req.rawHeaders, corpo },
          { conta, chave, regiao: 'us-east-1' }),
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
      const { assinatura } = registro;
      if (!assinatura.valida) {
        registro.recusada = assinatura.codigo;
      } else if (somenteEscrita && isLeitura(req)) {
        registro.recusada = 'AccessDenied';
      }
      fs.writeSync(log, JSON.stringify(registro) + '\n');
      if (!assinatura.valida) {
        responderErro(req, res, assinatura.status, assinatura.codigo, assinatura.motivo);
        return;
      }
      if (registro.recusada) {
        responderErro(req, res, 403, 'AccessDenied', 'Access Denied');
        return;
      }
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
