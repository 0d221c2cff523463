#!/usr/bin/env node
// Serves a folder on 127.0.0.1 with the types the page needs (application/wasm for the
// emulator) and prints its address.
//
//   node serve.js FOLDER [PORT]     (PORT 0 or none: VELOMAR_WEB_PORT, else 8208)
//
// A port that is not a whole number from 1 to 65535 (0 too, for PORT) is refused in one line that
// names it, exit code 2.
const http = require("http");
const fs = require("fs");
const path = require("path");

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

// Starts the server; resolves to it once it listens (server.address().port is the port).
function serve(folder, port) {
  const root = path.resolve(folder);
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
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404, { "Content-Type": "text/plain" });
        response.end("not found\n");
        return;
      }
      const type = kTypes[path.extname(file).toLowerCase()] || "application/octet-stream";
      response.writeHead(200, { "Content-Type": type, "Content-Length": bytes.length,
                                "Cache-Control": "no-cache" });
      response.end(request.method === "HEAD" ? undefined : bytes);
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
