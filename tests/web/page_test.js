#!/usr/bin/env node
// The browser page (web/) in headless Chromium: served from 127.0.0.1 alone, every request to
// another host fails the test. Real keyboard events go through the title, the terms, the
// archive's prompt (with the integrity test) and the install prompt, each sent once the screen
// shows it; the installed files are read back through window.ci and compared byte for byte
// with the product's, and the keys the installer leaves start the product. Then the release is
// started again at the DOS prompt for an upgrade, whose export runs the sample's VL.
//
//   node page_test.js PAGE_FOLDER SCRDUMP.COM OUT_FOLDER
//   Chromium: VELOMAR_CHROMIUM, else chromium or chromium-browser on PATH.
//   OUT_FOLDER gets test.log, title.png and last.png.
const fs = require("fs");
const path = require("path");
const { kScreenTimeoutMs, runTest, screenReader, testLog, withBrowser } = require("./browser_page.js");

const kNames = ["VL.EXE", "VLUTIL.EXE", "VL01.158", "VL02.158", "VL03.158", "VL04.158",
                "VL05.158", "X00.EXE", "MCFILES.ZIP", "MCFILES.LST", "PCFILES.ZIP",
                "PCFILES.LST", "USA-EAST.COS", "VL-USA.TXT", "VL-EUR.TXT", "VL-AUS.TXT",
                "VL-LIC.TXT", "VLNET.168", "VLHELP.TXT", "VLHELP.IDX"];

async function main() {
  const [pageFolder, scrdump, out] = process.argv.slice(2);
  const report = testLog(out);
  const { log, fail } = report;

  await withBrowser(pageFolder, scrdump, report, async ({ browser, address, glyphs, guard }) => {
    const page = await browser.newPage();
    await guard(page);

    await page.goto(address, { waitUntil: "load" });
    await page.waitForFunction(() => window.ci !== undefined, { timeout: kScreenTimeoutMs });
    // The .wasm came with its type (a browser compiles it as it streams only then).
    const wasmType = await page.evaluate(async () =>
      (await fetch("emulators/wdosbox.wasm", { method: "HEAD" })).headers.get("Content-Type"));
    if (wasmType !== "application/wasm") fail(`emulators/wdosbox.wasm served as ${wasmType}`);

    const { waitForText } = screenReader(page, glyphs, report);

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
    await page.click('button[data-key="f10"]');
    await waitForText("DIRECTORY TO INSTALL VELOMAR");
    await page.keyboard.type("c");
    await page.keyboard.down("Shift");
    await page.keyboard.press("Semicolon");
    await page.keyboard.up("Shift");
    await page.keyboard.type("\\velomar");
    await waitForText("c:\\velomar");  // as typed; the installer takes it in upper case
    await page.keyboard.press("F10");
    // COMMAND.COM reads the keys the installer left and starts the (sample) product.
    await waitForText("This is the sample product of the Velomar 2208 demos");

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

    // An upgrade typed at the prompt: both prompts hold the remembered directories.
    await page.keyboard.type("cd \\install");
    await page.keyboard.press("Enter");
    await page.keyboard.type("vl2208sl");
    await page.keyboard.press("Enter");
    await waitForText("Press any key to begin installation procedure");
    await page.keyboard.press("Enter");
    await waitForText("SOFTWARE LICENSE AGREEMENT");
    await page.keyboard.type("agree");
    await page.keyboard.press("Enter");
    await waitForText("DIRECTORY CONTAINING RELEASE");
    await page.keyboard.press("F10");
    await waitForText("DIRECTORY TO INSTALL VELOMAR");
    await page.keyboard.press("F10");
    await waitForText("Upgrade to 2208 is complete.");
    await page.screenshot({ path: path.join(out, "last.png") });
    // The old VL's export, which says where it came from.
    const exported = (await read("VELOMAR/VELOMAR.AUT").catch(() => Buffer.alloc(0))).toString();
    const from = "; from the sample product of the Velomar 2208 demos, not a real installation\r\n";
    if (!exported.startsWith("; Velomar configuration, exported by VL EXPORT\r\n" + from)) {
      fail(`VELOMAR.AUT holds ${JSON.stringify(exported)}`);
    }
    log("the upgrade ran the sample's VL EXPORT");
  });
  const { failures } = report;
  log(failures.length === 0 ? "the page installed and upgraded Velomar" : `${failures.length} failures`);
  return failures.length === 0 ? 0 : 1;
}

runTest(main);
