// What the browser page's tests share: headless Chromium on the page served from 127.0.0.1
// alone (a request to another host is a failure), a log, and the DOS screen's text read from
// window.ci's screenshots with the glyphs that the same DOSBox build shows under Node.
const fs = require("fs");
const os = require("os");
const path = require("path");
const { createRequire } = require("module");
const { calibrate, poll } = require("./wasm_emulator.js");
const screenText = require("./screen_text.js");
const { serve } = require("../../web/serve.js");

const puppeteer = createRequire(path.join(__dirname, "../../web/package.json"))("puppeteer-core");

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

// The log (OUT/test.log, and stdout) and the failures of one run.
function testLog(out) {
  fs.mkdirSync(out, { recursive: true });
  const lines = [];
  const report = {
    failures: [],
    log(line) {
      lines.push(line);
      process.stdout.write(line + "\n");
      fs.writeFileSync(path.join(out, "test.log"), lines.join("\n") + "\n");
    },
    fail(message) {
      report.failures.push(message);
      report.log("FAILED: " + message);
    },
  };
  return report;
}

// Serves the page, learns the glyphs and starts Chromium; run(session) gets { browser, address,
// glyphs, guard(page) } and everything is closed afterwards. guard(page) fails the test on a
// request to another host and on an HTTP error, and logs the page's errors.
async function withBrowser(pageFolder, scrdump, report, run) {
  const chromium = findChromium();
  if (chromium === null) throw new Error("no Chromium: set VELOMAR_CHROMIUM or install chromium");
  // The page runs DOSBox (WebAssembly): the same build, under Node, shows its glyphs.
  const glyphs = await calibrate("dosbox", scrdump);
  if (glyphs instanceof Error) throw glyphs;

  const server = await serve(pageFolder, 0);
  const port = String(server.address().port);
  const address = `http://127.0.0.1:${port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velomar-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`, "--window-size=1280,800"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           defaultViewport: { width: 1280, height: 800 } });
  const guard = async (page) => {
    await page.setRequestInterception(true);
    page.on("request", (request) => {
      const url = new URL(request.url());
      if (url.protocol === "data:" || url.protocol === "blob:" ||
          (url.hostname === "127.0.0.1" && url.port === port)) {
        request.continue();
      } else {
        report.fail(`request to another host: ${request.url()}`);
        request.abort();
      }
    });
    page.on("response", (response) => {
      if (response.status() >= 400) report.fail(`${response.status()} for ${response.url()}`);
    });
    page.on("pageerror", (error) => report.log(`page error: ${error.message}`));
  };
  try {
    report.log(`page ${address} in ${chromium}`);
    return await run({ browser, address, glyphs, guard });
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The rows of the page's DOS screen (window.ci's screenshot), and waitForText(text), which
// waits until a row holds the text and throws with the last screen otherwise.
function screenReader(page, glyphs, report) {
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
        return undefined;  // no frame yet (or no emulator)
      }
      return lastRows.some((row) => row.includes(text)) ? true : undefined;
    }, Date.now() + kScreenTimeoutMs, 250);
    if (!found) throw new Error(`the screen never showed "${text}":\n${lastRows.join("\n")}`);
    report.log(`screen shows "${text}"`);
  };
  return { rows, waitForText };
}

// Runs main (which resolves to the exit code) and exits with it; 1 on an exception.
function runTest(main) {
  main().then((code) => process.exit(code), (error) => {
    process.stderr.write(String(error && error.stack ? error.stack : error) + "\n");
    process.exit(1);
  });
}

module.exports = { kScreenTimeoutMs, runTest, screenReader, testLog, withBrowser };
