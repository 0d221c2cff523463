#!/usr/bin/env node
// Serves a folder on 127.0.0.1 with the types the page needs (application/wasm for the
// emulator) and prints its address. Text and WebAssembly go gzipped to a browser that takes it
// (compressed once a file version), and every file carries an ETag, so that a browser with the
// page in its cache asks again (no-cache: a page just built shows at once) and gets 304.
//
//   node serve.js FOLDER [PORT]     (PORT 0 or none: VELOMAR_WEB_PORT, else 8208)
//
// A port that is not a whole number from 1 to 65535 (0 too, for PORT) is refused in one line that
// names it, exit code 2.
const http = require("http");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".json": "application/json",
  ".png": "image/png",
  ".woff": "font/woff",
  ".jsdos": "application/zip",
  ".zip": "application/zip",
  ".exe": "application/octet-stream",
};

// The types worth compressing: the others (ZIP archives, the release, images, fonts) are
// compressed already.
const kCompressed = new Set([".html", ".js", ".mjs", ".css", ".wasm", ".json"]);

// Starts the server; resolves to it once it listens (server.address().port is the port).
function serve(folder, port) {
  const root = path.resolve(folder);
  const compressed = new Map();  // by file: the ETag of its last version and its gzipped bytes
  const server = http.createServer((request, response) => {
    let file;
    try {
      file = path.join(root, decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname));
    } catch (error) {  // a malformed address
      response.writeHead(400, { "Content-Type": "text/plain" });
      response.end("bad request\n");
      return;
    }
    if (file !== root && !file.startsWith(root + path.sep)) file = root;
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, "index.html");
    fs.stat(file, (statError, stat) => {
      fs.readFile(file, (error, bytes) => {
        if (statError || error) {
          response.writeHead(404, { "Content-Type": "text/plain" });
          response.end("not found\n");
          return;
        }
        const extension = path.extname(file).toLowerCase();
        const gzip = kCompressed.has(extension) &&
                     /\bgzip\b/.test(request.headers["accept-encoding"] || "");
        const tag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}` +
                    `${gzip ? "-gz" : ""}"`;
        const headers = { "Content-Type": kTypes[extension] || "application/octet-stream",
                          "Cache-Control": "no-cache", ETag: tag, Vary: "Accept-Encoding" };
        if (request.headers["if-none-match"] === tag) {
          response.writeHead(304, headers);
          response.end();
          return;
        }
        let body = bytes;
        if (gzip) {
          if (compressed.get(file)?.tag !== tag) {
            compressed.set(file, { tag, bytes: zlib.gzipSync(bytes, { level: 9 }) });
          }
          body = compressed.get(file).bytes;
          headers["Content-Encoding"] = "gzip";
        }
        headers["Content-Length"] = body.length;
        response.writeHead(200, headers);
        response.end(request.method === "HEAD" ? undefined : body);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

// The port that text names, from min to 65535 in decimal digits; null for anything else.
function portNumber(text, min) {
  if (!/^[0-9]{1,5}$/.test(text)) return null;
  const port = Number(text);
  return port >= min && port <= 65535 ? port : null;
}

// The port to listen on: PORT, else VELOMAR_WEB_PORT, else 8208; the process ends with one line
// and exit code 2 when the one given cannot be read.
function chosenPort(argument, setting) {
  const refuse = (what, min) => {
    process.stderr.write(`serve.js: ${what} is not a whole number from ${min} to 65535\n`);
    process.exit(2);
  };
  if (argument !== undefined && argument !== "") {
    const port = portNumber(argument, 0);
    if (port === null) refuse(`PORT ${argument}`, 0);
    if (port !== 0) return port;
  }
  if (setting !== undefined && setting !== "") {
    const port = portNumber(setting, 1);
    if (port === null) refuse(`VELOMAR_WEB_PORT=${setting}`, 1);
    return port;
  }
  return 8208;
}

if (require.main === module) {
  const folder = process.argv[2];
  if (!folder || !fs.existsSync(path.join(folder, "index.html"))) {
    process.stderr.write("usage: serve.js FOLDER [PORT] (FOLDER holds index.html)\n");
    process.exit(1);
  }
  const port = chosenPort(process.argv[3], process.env.VELOMAR_WEB_PORT);
  serve(folder, port).then((server) => {
    process.stdout.write(`Serving ${path.resolve(folder)} at http://127.0.0.1:${server.address().port}/ ` +
                         "(Ctrl-C ends it)\n");
  }, (error) => {
    process.stderr.write(`cannot listen on 127.0.0.1:${port}: ${error.message}\n`);
    process.exit(1);
  });
}

module.exports = { serve };
