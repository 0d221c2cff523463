#!/usr/bin/env node
// The browser page's weight: serves PAGE_FOLDER on 127.0.0.1 (web/serve.js) and loads it in
// headless Chromium, first with an empty cache (cold), then again in the same profile (warm).
// Prints for each the bytes transferred (headers and bodies as they came over the wire, the
// emulator's worker included) and the time from the start of navigation until the page's own
// text of the DOS screen shows the title screen, and the bytes of each file of the cold load.
// Not a test: the times are of this machine at this moment, compare them only within one run.
//
//   node page_bench.js PAGE_FOLDER
//   Chromium: VELOMAR_CHROMIUM, else chromium or chromium-browser on PATH.
const fs = require("fs");
const os = require("os");
const path = require("path");
const { createRequire } = require("module");
const { serve } = require("../web/serve.js");

const puppeteer = createRequire(path.join(__dirname, "../web/package.json"))("puppeteer-core");
const kTitle = "Press any key to begin installation procedure";
const kTimeoutMs = 120000;

function findChromium() {
  if (process.env.VELOMAR_CHROMIUM) return process.env.VELOMAR_CHROMIUM;
  for (const folder of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(folder || ".", name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no Chromium: set VELOMAR_CHROMIUM or install chromium");
}

// One load of the page: the bytes of each response by its path and the milliseconds until the
// title screen shows in the page's text of the DOS screen.
async function load(browser, address) {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  const urls = new Map();
  const bytes = new Map();
  cdp.on("Network.requestWillBeSent", (event) => urls.set(event.requestId, event.request.url));
  cdp.on("Network.loadingFinished", (event) => {
    const url = urls.get(event.requestId);
    if (url === undefined || !url.startsWith(address)) return;  // blob: and data: addresses
    const where = new URL(url).pathname;
    bytes.set(where, (bytes.get(where) || 0) + event.encodedDataLength);
  });
  const started = Date.now();
  await page.goto(address, { waitUntil: "load" });
  await page.waitForFunction((title) => window.pageReader &&
                                        window.pageReader.text().some((row) => row.includes(title)),
                             { timeout: kTimeoutMs, polling: 20 }, kTitle);
  const ms = Date.now() - started;
  await page.close();
  return { bytes, ms };
}

async function main() {
  const folder = process.argv[2];
  if (!folder || !fs.existsSync(path.join(folder, "index.html"))) {
    process.stderr.write("usage: page_bench.js PAGE_FOLDER (the folder holds index.html)\n");
    return 2;
  }
  const server = await serve(folder, 0);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velomar-page-bench-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
                                           defaultViewport: { width: 1280, height: 800 } });
  try {
    const cold = await load(browser, address);
    const warm = await load(browser, address);
    const total = (run) => [...run.bytes.values()].reduce((sum, n) => sum + n, 0);
    const files = [...cold.bytes.entries()].sort((a, b) => b[1] - a[1]);
    for (const [where, n] of files) {
      process.stdout.write(`  ${String(n).padStart(9)} bytes  ${where}\n`);
    }
    process.stdout.write(`cold cache: ${total(cold)} bytes in ${cold.bytes.size} files, title ` +
                         `screen after ${cold.ms} ms\n`);
    process.stdout.write(`warm cache: ${total(warm)} bytes in ${warm.bytes.size} files, title ` +
                         `screen after ${warm.ms} ms (${(warm.ms / cold.ms).toFixed(2)} of the ` +
                         `cold load's time, ${(total(warm) / total(cold)).toFixed(4)} of its ` +
                         "bytes)\n");
    return 0;
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then((code) => process.exit(code), (error) => {
  process.stderr.write(`page_bench.js: ${error && error.stack ? error.stack : error}\n`);
  process.exit(1);
});
