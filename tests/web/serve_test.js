#!/usr/bin/env node
// The page's server (web/serve.js) on a folder of real files in a temporary directory: text and
// WebAssembly go gzipped to a client that takes gzip and as they are to one that does not, ZIP
// archives never gzipped; each answer's ETag brings 304 without a body when sent back, and a
// changed file gets a new ETag and its new bytes.
//
//   node serve_test.js
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { serve } = require("../../web/serve.js");

function get(port, where, headers) {
  return new Promise((resolve, reject) => {
    http.get({ host: "127.0.0.1", port, path: where, headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks) }));
    }).on("error", reject);
  });
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "velomar-serve-"));
  const failures = [];
  const check = (ok, what) => {
    if (!ok) failures.push(what);
    process.stdout.write(`${ok ? "ok" : "FAILED"}: ${what}\n`);
  };
  const files = {
    "index.html": Buffer.from("<!DOCTYPE html><title>t</title>\n".repeat(40)),
    "page.js": Buffer.from("const x = 1;\n".repeat(200)),
    "dosbox.wasm": Buffer.concat([Buffer.from([0, 0x61, 0x73, 0x6d]), Buffer.alloc(4000, 7)]),
    "bundle.jsdos": Buffer.concat([Buffer.from("PK\x03\x04"), Buffer.alloc(4000, 1)]),
  };
  for (const [name, bytes] of Object.entries(files)) {
    fs.writeFileSync(path.join(folder, name), bytes);
  }
  const server = await serve(folder, 0);
  const port = server.address().port;
  try {
    const cases = [
      { where: "/", file: "index.html", gzip: true },
      { where: "/page.js", file: "page.js", gzip: true },
      { where: "/dosbox.wasm", file: "dosbox.wasm", gzip: true },
      { where: "/bundle.jsdos", file: "bundle.jsdos", gzip: false },
    ];
    for (const c of cases) {
      for (const accept of ["gzip, deflate", undefined]) {
        const headers = accept === undefined ? {} : { "Accept-Encoding": accept };
        const first = await get(port, c.where, headers);
        const gzipped = first.headers["content-encoding"] === "gzip";
        const body = gzipped ? zlib.gunzipSync(first.body) : first.body;
        const label = `${c.where} (${accept === undefined ? "no gzip" : accept})`;
        check(first.status === 200 && body.equals(files[c.file]), `${label}: the file's bytes`);
        check(gzipped === (c.gzip && accept !== undefined),
              `${label}: ${gzipped ? "gzipped" : "as it is"}, ${first.body.length} bytes`);
        check(Number(first.headers["content-length"]) === first.body.length,
              `${label}: Content-Length`);
        const again = await get(port, c.where, { ...headers, "If-None-Match": first.headers.etag });
        check(again.status === 304 && again.body.length === 0, `${label}: 304 for its ETag`);
      }
    }
    // A rebuilt file: a new ETag, so that the old one brings the new bytes.
    const before = await get(port, "/page.js", {});
    const changed = Buffer.from("const y = 22;\n");
    fs.writeFileSync(path.join(folder, "page.js"), changed);
    const after = await get(port, "/page.js", { "If-None-Match": before.headers.etag });
    check(after.status === 200 && after.body.equals(changed) &&
          after.headers.etag !== before.headers.etag,
          "a changed file: its new bytes for the old ETag");
  } finally {
    server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.stdout.write(failures.length === 0 ? "the server serves\n"
                                             : `${failures.length} failures\n`);
  return failures.length === 0 ? 0 : 1;
}

main().then((code) => process.exit(code), (error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + "\n");
  process.exit(1);
});
