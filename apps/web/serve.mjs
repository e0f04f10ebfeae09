// A small static file server for the page: `node serve.mjs DIR [PORT]` serves DIR on 127.0.0.1
// (PORT 0 or none: any free port) and prints the address. Only files inside DIR are served, each
// with a tag of its size and time so that a browser's second ask of an unchanged file is short;
// the tests import serve() to run the same server in their own process.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.ttf': 'font/ttf',
};

export function serve(dir, port = 0, onRequest = null) {
  const root = resolve(dir);
  const server = createServer(async (request, response) => {
    let status = 200;
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      let file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw Object.assign(new Error('outside'), { status: 403 });
      let info = await stat(file);
      if (info.isDirectory()) {
        file = join(file, 'index.html');
        info = await stat(file);
      }
      // Every answer is checked again before it is used ('no-cache'); a file unchanged since is
      // answered "not modified", without its body.
      const tag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`;
      const headers = { 'Cache-Control': 'no-cache', ETag: tag };
      if (request.headers['if-none-match'] === tag) {
        status = 304;
        response.writeHead(304, headers);
        response.end();
      } else {
        const body = await readFile(file);
        response.writeHead(200, {
          'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
          'Content-Length': body.length,
          ...headers,
        });
        response.end(request.method === 'HEAD' ? undefined : body);
      }
    } catch (e) {
      status = e.status || (e.code === 'ENOENT' || e.code === 'ENOTDIR' ? 404 : 500);
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(`${status}\n`);
    }
    if (onRequest) onRequest(request.method, request.url, status);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const portNumber = Number(port || 0);
  if (!Number.isInteger(portNumber) || portNumber < 0 || portNumber > 65535) {
    console.error(`serve.mjs: '${port}' is not a port number`);
    process.exit(2);
  }
  serve(dir, portNumber).then(
    (server) => {
      console.log(`farmhop: serving the game at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
    },
    (e) => {
      console.error(`farmhop: cannot serve on 127.0.0.1:${portNumber}: ${e.message}`);
      process.exit(1);
    });
}
