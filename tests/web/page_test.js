#!/usr/bin/env node
// The browser page (web/) in headless Chromium: served from 127.0.0.1 alone, every request to
// another host fails the test. Real keyboard events go through the title, the terms, the
// archive's prompt (with the integrity test) and the install prompt, each sent once the screen
// shows it; the installed files are read back through window.ci and compared byte for byte
// with the product's, and the keys the installer leaves start the product.
//
//   node page_test.js PAGE_FOLDER SCRDUMP.COM OUT_FOLDER
//   Chromium: VELOMAR_CHROMIUM, else chromium or chromium-browser on PATH.
//   OUT_FOLDER gets test.log, title.png and last.png.
const fs = require("fs");
const os = require("os");
const path = require("path");
const { createRequire } = require("module");
const { calibrate, poll } = require("./wasm_emulator.js");
const screenText = require("./screen_text.js");
const { serve } = require("../../web/serve.js");

const puppeteer = createRequire(path.join(__dirname, "../../web/package.json"))("puppeteer-core");

const kNames = ["VL.EXE", "VLUTIL.EXE", "VL01.158", "VL02.158", "VL03.158", "VL04.158",
                "VL05.158", "X00.EXE", "MCFILES.ZIP", "MCFILES.LST", "PCFILES.ZIP",
                "PCFILES.LST", "USA-EAST.COS", "VL-USA.TXT", "VL-EUR.TXT", "VL-AUS.TXT",
                "VL-LIC.TXT", "VLNET.168", "VLHELP.TXT", "VLHELP.IDX"];
const kScreenTimeoutMs = 120000;

function findChromium() {
  if (process.env.VELOMAR_CHROMIUM) return process.env.VELOMAR_CHROMIUM;
  for (const folder of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(folder || ".", name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (error) { /* not here */ }
    }
  }
  return null;
}

async function main() {
  const [pageFolder, scrdump, out] = process.argv.slice(2);
  fs.mkdirSync(out, { recursive: true });
  const logLines = [];
  const log = (line) => {
    logLines.push(line);
    process.stdout.write(line + "\n");
    fs.writeFileSync(path.join(out, "test.log"), logLines.join("\n") + "\n");
  };
  const failures = [];
  const fail = (message) => {
    failures.push(message);
    log("FAILED: " + message);
  };

  const chromium = findChromium();
  if (chromium === null) throw new Error("no Chromium: set VELOMAR_CHROMIUM or install chromium");
  // The page runs DOSBox (WebAssembly): the same build, under Node, shows its glyphs.
  const glyphs = await calibrate("dosbox", scrdump);
  if (glyphs instanceof Error) throw glyphs;

  const server = await serve(pageFolder, 0);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velomar-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`, "--window-size=1280,800"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           defaultViewport: { width: 1280, height: 800 } });
  try {
    const page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on("request", (request) => {
      const url = new URL(request.url());
      if (url.protocol === "data:" || url.protocol === "blob:" ||
          (url.hostname === "127.0.0.1" && url.port === String(server.address().port))) {
        request.continue();
      } else {
        fail(`request to another host: ${request.url()}`);
        request.abort();
      }
    });
    page.on("response", (response) => {
      if (response.status() >= 400) fail(`${response.status()} for ${response.url()}`);
    });
    page.on("pageerror", (error) => log(`page error: ${error.message}`));

    log(`page ${address} in ${chromium}`);
    await page.goto(address, { waitUntil: "load" });
    await page.waitForFunction(() => window.ci !== undefined, { timeout: kScreenTimeoutMs });
    // The .wasm came with its type (a browser compiles it as it streams only then).
    const wasmType = await page.evaluate(async () =>
      (await fetch("emulators/wdosbox.wasm", { method: "HEAD" })).headers.get("Content-Type"));
    if (wasmType !== "application/wasm") fail(`emulators/wdosbox.wasm served as ${wasmType}`);

    const rows = async () => {
      const shot = await page.evaluate(async () => {
        const image = await window.ci.screenshot();
        let binary = "";
        for (let i = 0; i < image.data.length; i += 0x8000) {
          binary += String.fromCharCode.apply(null, image.data.subarray(i, i + 0x8000));
        }
        return { width: image.width, height: image.height, data: btoa(binary) };
      });
      return screenText.readScreen(
          { width: shot.width, height: shot.height, data: Buffer.from(shot.data, "base64") },
          glyphs);
    };
    let lastRows = [];
    const waitForText = async (text) => {
      const found = await poll(async () => {
        try {
          lastRows = await rows();
        } catch (error) {
          return undefined;  // no frame yet
        }
        return lastRows.some((row) => row.includes(text)) ? true : undefined;
      }, Date.now() + kScreenTimeoutMs, 250);
      if (!found) throw new Error(`the screen never showed "${text}":\n${lastRows.join("\n")}`);
      log(`screen shows "${text}"`);
    };

    // Keys go to the emulator's element, as a click on it gives it the focus.
    await page.click("#dos");
    await waitForText("Press any key to begin installation procedure");
    await page.screenshot({ path: path.join(out, "title.png") });
    await page.keyboard.press("Enter");
    await waitForText("SOFTWARE LICENSE AGREEMENT");
    await page.keyboard.type("agree");
    await page.keyboard.press("Enter");
    await waitForText("DIRECTORY CONTAINING RELEASE");
    // The page's F10 button (not every laptop has the key): the integrity test, then the next
    // prompt, and the keyboard still reaches the emulator afterwards.
    await page.click('button[data-key="299"]');
    await waitForText("DIRECTORY TO INSTALL VELOMAR");
    await page.keyboard.type("c");
    await page.keyboard.down("Shift");
    await page.keyboard.press("Semicolon");
    await page.keyboard.up("Shift");
    await page.keyboard.type("\\velomar");
    await waitForText("c:\\velomar");  // as typed; the installer takes it in upper case
    await page.keyboard.press("F10");
    // COMMAND.COM reads the keys the installer left and starts the (sample) product.
    await waitForText("Velomar 2208 would start here");
    await page.screenshot({ path: path.join(out, "last.png") });

    const read = async (file) => Buffer.from(await page.evaluate(async (name) => {
      const bytes = await window.ci.fsReadFile(name);
      let binary = "";
      for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
      return btoa(binary);
    }, file), "base64");
    for (const name of kNames) {
      const expected = fs.readFileSync(path.join(pageFolder, "product", name));
      const installed = await read(`VELOMAR/${name}`).catch(() => null);
      if (installed === null) fail(`VELOMAR/${name} was not installed`);
      else if (!installed.equals(expected)) fail(`VELOMAR/${name} differs from the product's`);
    }
    const remembered = (await read("VELOMAR/VELOMAR.INS").catch(() => Buffer.alloc(0))).toString();
    if (remembered !== "C:\\INSTALL\r\nC:\\VELOMAR\r\n") fail(`VELOMAR.INS holds ${JSON.stringify(remembered)}`);
    log(`compared the ${kNames.length} installed files with the product's`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  log(failures.length === 0 ? "the page installed Velomar" : `${failures.length} failures`);
  return failures.length === 0 ? 0 : 1;
}

main().then((code) => process.exit(code), (error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + "\n");
  process.exit(1);
});
