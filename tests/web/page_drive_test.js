#!/usr/bin/env node
// The browser page's drive C: and status in headless Chromium, tried as a visitor would: an
// installation, Restart and the upgrade that it finds, a file written at the DOS prompt, a
// reload of the page with everything still there, a cancel, and Start over with the release's
// own drive and a fresh installation on it; then, on a page whose release lacks its last byte,
// the installer's refusal. Each status the page says is recorded as it is said and checked; the
// DOS screen after the installer ends as after any program, and DOS sees no drive Y:. A console
// error or a page error at any point fails the test.
//
//   node page_drive_test.js PAGE_FOLDER SCRDUMP.COM OUT_FOLDER keep|over|refusal
//   Chromium: VELOMAR_CHROMIUM, else chromium or chromium-browser on PATH.
//   OUT_FOLDER gets test.log (and upgraded.png). The parts, which CTest runs side by side, each
//   after a first installation: keep, Restart with the upgrade it finds, a file written at the
//   prompt and a reload; over, Restart with a cancel, then Start over and a fresh installation;
//   refusal, the page whose release lacks its last byte.
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { kScreenTimeoutMs, runTest, screenReader, testLog, withBrowser } =
    require("./browser_page.js");
const { poll } = require("./wasm_emulator.js");

const kNames = ["VL.EXE", "VLUTIL.EXE", "VL01.158", "VL02.158", "VL03.158", "VL04.158",
                "VL05.158", "X00.EXE", "MCFILES.ZIP", "MCFILES.LST", "PCFILES.ZIP",
                "PCFILES.LST", "USA-EAST.COS", "VL-USA.TXT", "VL-EUR.TXT", "VL-AUS.TXT",
                "VL-LIC.TXT", "VLNET.168", "VLHELP.TXT", "VLHELP.IDX"];
const kTitle = "Press any key to begin installation procedure";
const kLoading = /^Loading DOSBox and the release/;
const kInstalled = /^The installer has ended: Velomar is installed in C:\\VELOMAR \(exit code 0\)/;
const kUpgraded =
    /^The installer has ended: it upgraded the installation in C:\\VELOMAR \(exit code 0\)/;
const kCancelled = /^The installer has ended: the installation was cancelled \(exit code 0\)/;
const kRefused = /^The installer has ended: it refused to run \(exit code 200\)/;

// COMMAND's prompt in a directory, the cursor perhaps after it.
const kPrompt = (directory) => new RegExp(`^${directory.replace(/\\/g, "\\\\")}>.?$`);

// Every text that #status gets, in order, from the document's start on (window.statusLog).
function recordStatus() {
  window.statusLog = [];
  new MutationObserver(function (changes) {
    const status = document.getElementById("status");
    if (status !== null && changes.some((change) => status.contains(change.target))) {
      window.statusLog.push(status.textContent);
    }
  }).observe(document, { childList: true, characterData: true, subtree: true });
}

// Puppeteer types a shifted character without Shift, and js-dos takes the key's code: these
// are typed with Shift held.
const kShifted = { ":": "Semicolon", ">": "Period" };

// A copy of the page (its files linked) whose bundle holds the release without its last byte,
// which the installer refuses as invalid. The copy's folder; the caller removes it.
function pageWithSpoiltRelease(pageFolder) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "velomar-spoilt-page-"));
  for (const name of fs.readdirSync(pageFolder)) {
    if (name === "velomar.jsdos") continue;
    fs.symlinkSync(path.join(pageFolder, name), path.join(folder, name));
  }
  const bundle = path.join(folder, "bundle");
  fs.mkdirSync(bundle);
  execFileSync("unzip", ["-q", path.join(pageFolder, "velomar.jsdos"), "-d", bundle]);
  const release = path.join(bundle, "INSTALL", "VL2208SL.EXE");
  fs.truncateSync(release, fs.statSync(release).size - 1);
  execFileSync("zip", ["-q", "-X", "-r", path.join(folder, "velomar.jsdos"), "."], { cwd: bundle });
  return folder;
}

// The page on a release that the installer refuses: the status names the refusal and its exit
// code, and the DOS screen goes on as after any program.
async function checkRefusal(pageFolder, scrdump, report) {
  const spoilt = pageWithSpoiltRelease(pageFolder);
  try {
    await withBrowser(spoilt, scrdump, report, async ({ browser, address, glyphs, guard }) => {
      const page = await browser.newPage();
      await guard(page);
      page.on("pageerror", (error) => report.fail(`page error: ${error.message}`));
      page.on("console", (message) => {
        if (message.type() === "error") report.fail(`console error: ${message.text()}`);
      });
      const { rows, waitForText } = screenReader(page, glyphs, report);
      await page.goto(address, { waitUntil: "load" });
      await page.waitForFunction(() => window.ci !== undefined, { timeout: kScreenTimeoutMs });
      await waitForText("Release file invalid");
      await page.waitForFunction((source) => new RegExp(source).test(
          document.getElementById("status").textContent), { timeout: kScreenTimeoutMs },
                                 kRefused.source).catch(() => {});
      const said = await page.$eval("#status", (status) => status.textContent);
      if (!kRefused.test(said)) report.fail(`after the refusal the status says "${said}"`);
      else report.log(`refused: the status says "${said}"`);
      const screen = (await rows()).map((row) => row.trimEnd());
      const refusal = screen.indexOf("Release file invalid");
      if (screen[refusal + 1] !== "" || !kPrompt("C:\\INSTALL").test(screen[refusal + 2] || "")) {
        report.fail(`after the refusal the screen shows ${JSON.stringify(screen.slice(refusal))}`);
      }
    });
  } finally {
    fs.rmSync(spoilt, { recursive: true, force: true });
  }
}

async function main() {
  const [pageFolder, scrdump, out, part] = process.argv.slice(2);
  if (!["keep", "over", "refusal"].includes(part)) throw new Error(`not a part: ${part}`);
  const report = testLog(out);
  const { log } = report;

  if (part === "refusal") await checkRefusal(pageFolder, scrdump, report);
  else await visit(pageFolder, scrdump, out, part, report);
  const { failures } = report;
  log(failures.length === 0 ? "the page kept its drive and told each run's end"
                            : `${failures.length} failures`);
  return failures.length === 0 ? 0 : 1;
}

// A visitor's way from a first installation: on to a reload (keep), or to Start over and a
// fresh installation (over).
async function visit(pageFolder, scrdump, out, part, report) {
  const { log, fail } = report;
  await withBrowser(pageFolder, scrdump, report, async ({ browser, address, glyphs, guard }) => {
    const page = await browser.newPage();
    await guard(page);
    page.on("pageerror", (error) => fail(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error") fail(`console error: ${message.text()}`);
    });
    await page.evaluateOnNewDocument(recordStatus);
    const { rows, waitForText } = screenReader(page, glyphs, report);

    const typeDos = async (text) => {
      for (const c of text) {
        if (kShifted[c] === undefined) {
          await page.keyboard.type(c);
          continue;
        }
        await page.keyboard.down("Shift");
        await page.keyboard.press(kShifted[c]);
        await page.keyboard.up("Shift");
      }
    };
    const statusLog = () => page.evaluate(() => window.statusLog.splice(0));
    // The texts said since the last look must have the patterns in this order, the last of them
    // the one shown now (waited for).
    const checkStatus = async (when, ...patterns) => {
      const last = patterns[patterns.length - 1];
      await page.waitForFunction((source) => new RegExp(source).test(
          document.getElementById("status").textContent), { timeout: kScreenTimeoutMs },
                                 last.source).catch(() => {});
      const said = await statusLog();
      let matched = 0;
      for (const text of said) {
        if (matched < patterns.length && patterns[matched].test(text)) ++matched;
      }
      if (matched < patterns.length || !last.test(said[said.length - 1] || "")) {
        fail(`${when}: the status said ${JSON.stringify(said)}`);
      } else {
        log(`${when}: the status says "${said[said.length - 1]}"`);
      }
    };
    const endControlsShown = async (when, shown) => {
      const hidden = await page.evaluate(() => ["restart", "start-over"].map(
          (id) => document.getElementById(id).hidden));
      if (hidden.some((h) => h === shown)) {
        fail(`${when}: Restart and Start over hidden ${JSON.stringify(hidden)}`);
      }
    };
    const newRun = async () => {
      await page.waitForFunction(() => window.ci !== undefined && window.ci !== window.endedCi,
                                 { timeout: kScreenTimeoutMs });
      await page.evaluate(() => (window.endedCi = window.ci));
      await waitForText(kTitle);
    };
    const click = async (selector) => {
      await page.evaluate(() => (window.endedCi = window.ci));
      await page.click(selector);
    };
    // The names in a folder of drive C: ("" its root), and a file that is there (reading a
    // missing one throws inside the emulator).
    const listFolder = (folder) => page.evaluate(async (wanted) => {
      let node = await window.ci.fsTree();
      for (const name of wanted.split("/").filter((part) => part !== "")) {
        node = (node.nodes || []).find((child) => child.name === name) || { nodes: [] };
      }
      return (node.nodes || []).map((child) => child.name).sort();
    }, folder);
    const readFile = async (file) => {
      const bytes = await page.evaluate(async (name) => {
        const data = await window.ci.fsReadFile(name);
        let binary = "";
        for (let i = 0; i < data.length; i += 0x8000) {
          binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        }
        return btoa(binary);
      }, file);
      return Buffer.from(bytes, "base64");
    };
    // The drive as the page keeps it (IndexedDB), as text: the ZIP's names are readable in it.
    const keptDrive = () => page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open("velomar-page");
      open.onerror = () => resolve(null);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains("drives")) return resolve(null);
        const get = db.transaction("drives").objectStore("drives").get("C");
        get.onsuccess = () => resolve(get.result ? new TextDecoder("latin1").decode(get.result)
                                                 : null);
        get.onerror = () => resolve(null);
      };
    }));
    const waitUntilKept = async (name) => {
      const kept = await poll(async () => (((await keptDrive()) || "").includes(name) || undefined),
                              Date.now() + kScreenTimeoutMs, 250);
      if (kept) log(`the page keeps ${name}`);
      else fail(`the page never kept ${name}`);
    };
    const installTo = async (directory) => {
      await page.keyboard.press("Enter");
      await waitForText("SOFTWARE LICENSE AGREEMENT");
      await page.keyboard.type("agree");
      await page.keyboard.press("Enter");
      await waitForText("DIRECTORY CONTAINING RELEASE");
      await page.keyboard.press("Escape");  // no integrity test
      await waitForText("DIRECTORY TO INSTALL VELOMAR");
      if (directory !== null) {
        await typeDos(directory);
        await waitForText(directory);
      }
      await page.keyboard.press("F10");
    };

    // A first visit: the release's own drive, a fresh installation.
    await page.goto(address, { waitUntil: "load" });
    await newRun();
    await checkStatus("first visit", kLoading, /^DOS is running the installer\.$/);
    await endControlsShown("running", false);
    await page.click("#dos");
    await installTo("c:\\velomar");
    await checkStatus("installed", kInstalled);
    await endControlsShown("installed", true);

    if (part === "keep") {
      // Restart: the same drive; the installer remembers C:\VELOMAR and upgrades it.
      await click("#restart");
      await newRun();
      await checkStatus("Restart", /^Stopping DOSBox/, kLoading,
                        /^DOS is running the installer again, on drive C: as the last run left it/);
      await installTo(null);
      await waitForText("Upgrade to 2208 is complete");
      await checkStatus("upgraded", kUpgraded);
      // As after any program: one line end and COMMAND's prompt, nothing else below.
      const screen = await rows();
      await page.screenshot({ path: path.join(out, "upgraded.png") });
      const done = screen.findIndex((row) => row.includes("Upgrade to 2208 is complete"));
      const below = screen.slice(done + 1).map((row) => row.trimEnd());
      if (below.length < 2 || below[0] !== "" || !kPrompt("C:\\VELOMAR").test(below[1]) ||
          below.slice(2).some((row) => row !== "")) {
        fail(`after the upgrade's last line the screen shows ${JSON.stringify(below)}`);
      }
      await typeDos("y:");
      await page.keyboard.press("Enter");
      await waitForText("Drive Y does not exist!");
      await typeDos("echo kept>kept.txt");
      await page.keyboard.press("Enter");
      await waitUntilKept("VELOMAR/KEPT.TXT");

      // A reload: the installation and the file are still there.
      await page.reload({ waitUntil: "load" });
      await newRun();
      await checkStatus("reload", kLoading, /^DOS is running the installer\.$/);
      const installed = await listFolder("VELOMAR");
      for (const name of [...kNames, "KEPT.TXT"].filter((name) => !installed.includes(name))) {
        fail(`after the reload VELOMAR/${name} is missing`);
      }
      for (const name of kNames.filter((name) => installed.includes(name))) {
        if (!(await readFile(`VELOMAR/${name}`)).equals(
                fs.readFileSync(path.join(pageFolder, "product", name)))) {
          fail(`after the reload VELOMAR/${name} differs from the product's`);
        }
      }
      if (installed.includes("KEPT.TXT") &&
          (await readFile("VELOMAR/KEPT.TXT")).toString() !== "kept\r\n") {
        fail("after the reload VELOMAR/KEPT.TXT does not hold what was written");
      }
      log(`after the reload the ${kNames.length} installed files and KEPT.TXT are there`);
      return;
    }

    // Restart, and a cancel: the installation stays and the status tells the cancel.
    await click("#restart");
    await newRun();
    await checkStatus("Restart", /^Stopping DOSBox/, kLoading,
                      /^DOS is running the installer again, on drive C: as the last run left it/);
    await page.keyboard.press("Enter");
    await waitForText("SOFTWARE LICENSE AGREEMENT");
    await page.keyboard.press("Escape");
    await waitForText("Velomar installation cancelled.");
    await checkStatus("cancelled", kCancelled);
    const cancelled = (await rows()).map((row) => row.trimEnd());
    if (cancelled[1] !== "" || !kPrompt("C:\\INSTALL").test(cancelled[2])) {
      fail(`after the cancel the screen shows ${JSON.stringify(cancelled.slice(0, 4))}`);
    }

    // Start over: the release's own drive, nothing kept, and a fresh installation on it.
    await click("#start-over");
    await newRun();
    await checkStatus("Start over", /^Stopping DOSBox/, kLoading,
                      /^DOS is running the installer on the release's own drive C:/);
    const drive = (await listFolder("")).filter((name) => name !== ".jsdos");
    const install = await listFolder("INSTALL");
    if (drive.join(" ") !== "INSTALL" || install.join(" ") !== "VL2208SL.EXE VL2208SL.ZIP") {
      fail(`after Start over drive C: holds ${drive.join(", ")}; INSTALL ${install.join(", ")}`);
    }
    // What the page keeps now is the new run's drive: none of the earlier files.
    const keptNow = (await keptDrive()) || "";
    if (/VELOMAR|KEPT\.TXT/.test(keptNow)) fail("after Start over the page keeps earlier files");
    await installTo("c:\\velomar");
    await checkStatus("installed again", kInstalled);
    const remembered = await readFile("VELOMAR/VELOMAR.INS");
    if (remembered.toString() !== "C:\\INSTALL\r\nC:\\VELOMAR\r\n") {
      fail(`the fresh installation's VELOMAR.INS holds ${remembered}`);
    }
  });
}

runTest(main);
