// Runs the page's request check (tools/web-http-check.cpp, built for node) against a server on
// 127.0.0.1 with a route that answers bytes, one that echoes them, one that never answers and one
// that trickles an endless body. Run by scripts/test-web with HTTP_CHECK (the built check).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import http from 'node:http';
import { test } from 'node:test';

const bytes = Buffer.from(Array.from({ length: 256 }, (_, i) => i));

function serve() {
  const trickles = new Set();
  const server = http.createServer((request, response) => {
    if (request.method === 'GET' && request.url === '/bytes') {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(bytes);
    } else if (request.method === 'POST' && request.url === '/echo') {
      const parts = [];
      request.on('data', (part) => parts.push(part));
      request.on('end', () => response.writeHead(200).end(Buffer.concat(parts)));
    } else if (request.url === '/never') {
      // Takes the request and says nothing.
    } else if (request.url === '/trickle') {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      const timer = setInterval(() => response.write(' '), 50);
      trickles.add(timer);
      response.on('close', () => clearInterval(timer));
    } else {
      response.writeHead(404).end('no such thing');
    }
  });
  server.stop = () => {
    for (const timer of trickles) clearInterval(timer);
    server.closeAllConnections();
    server.close();
  };
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test('the page\'s requests: answers as bytes, time limits and cancellation', async () => {
  const server = await serve();
  try {
    const { port } = server.address();
    // A check that hangs is stopped: every request in it ends within a few seconds.
    const child = spawn(process.execPath, [process.env.HTTP_CHECK, `http://127.0.0.1:${port}`], {
      timeout: 20000,
    });
    let output = '';
    child.stdout.on('data', (data) => (output += data));
    child.stderr.on('data', (data) => (output += data));
    const code = await new Promise((resolve) => child.on('close', (status, signal) => resolve(signal ?? status)));
    console.log(output.trimEnd());
    assert.equal(code, 0, output);
  } finally {
    server.stop();
  }
});
