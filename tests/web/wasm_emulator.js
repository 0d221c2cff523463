// DOSBox and DOSBox-X compiled to WebAssembly (npm "emulators", installed in web/) run headless
// under Node: start one on a folder of files and a dosbox.conf, wait for a file to appear or for
// text on its screen, type keys as key events (GLFW's key codes), and read its files back.
const fs = require("fs");
const path = require("path");
const { createRequire } = require("module");
const screenText = require("./screen_text.js");

const webRequire = createRequire(path.join(__dirname, "../../web/package.json"));

// The emulators' screenshot builds an ImageData, which Node lacks.
if (typeof globalThis.ImageData === "undefined") {
  globalThis.ImageData = class ImageData {
    constructor(data, width, height) {
      this.data = data;
      this.width = width;
      this.height = height;
    }
  };
}

let emulatorsLoaded = null;
function emulators() {
  if (emulatorsLoaded === null) {
    const main = webRequire.resolve("emulators");
    require(main);
    emulatorsLoaded = globalThis.emulators;
    emulatorsLoaded.pathPrefix = path.dirname(main) + "/";
  }
  return emulatorsLoaded;
}

const kBackends = { dosbox: "dosboxNode", "dosbox-x": "dosboxXNode" };

// Polls cond (an async function) until it gives a value other than undefined or the deadline
// passes; the value, or undefined at the deadline.
async function poll(cond, deadline, intervalMs = 100) {
  for (;;) {
    const value = await cond();
    if (value !== undefined) return value;
    if (Date.now() > deadline) return undefined;
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

// Every file of a host folder as { path: "prefix/REL/NAME", contents }.
function folderEntries(folder, prefix) {
  const entries = [];
  const walk = (dir, rel) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const host = path.join(dir, entry.name);
      const relative = rel === "" ? entry.name : rel + "/" + entry.name;
      if (entry.isDirectory()) walk(host, relative);
      else entries.push({ path: prefix + "/" + relative, contents: fs.readFileSync(host) });
    }
  };
  walk(folder, "");
  return entries;
}

// The files below a node of the emulator's file tree, as relative paths.
function treeFiles(node, rel = "") {
  const files = [];
  for (const child of node.nodes || []) {
    const relative = rel === "" ? child.name : rel + "/" + child.name;
    if (child.nodes !== null) files.push(...treeFiles(child, relative));
    else files.push(relative);
  }
  return files;
}

function treeNode(tree, relative) {
  let node = tree;
  for (const name of relative.split("/").filter((part) => part !== "")) {
    node = (node.nodes || []).find((child) => child.name === name);
    if (node === undefined) return undefined;
  }
  return node;
}

class WasmEmulator {
  // backend "dosbox" or "dosbox-x"; conf the whole dosbox.conf; files as folderEntries gives.
  static async start(backend, conf, files) {
    const start = emulators()[kBackends[backend]];
    if (start === undefined) throw new Error("unknown emulator " + backend);
    const ci = await start.call(emulators(), [
      { dosboxConf: conf, jsdosConf: { version: "8" } },
      // Each in an array of its own: a small Node Buffer is a view of a shared pool, and the
      // emulators send a view's whole underlying buffer.
      ...files.map((file) => ({ path: file.path, contents: new Uint8Array(file.contents) })),
    ]);
    return new WasmEmulator(ci);
  }

  constructor(ci) {
    this.ci = ci;
    this.log = "";
    this.keyTime = 0;
    ci.events().onStdout((message) => (this.log += message));
    ci.events().onMessage((type, ...args) => (this.log += `[${type}] ${args.join(" ")}\n`));
  }

  async tree() {
    return this.ci.fsTree();
  }

  // Waits until the file (a path in the emulator's file system) exists; false at the deadline.
  async waitForFile(relative, deadline) {
    return (
      (await poll(async () => (treeNode(await this.tree(), relative) ? true : undefined),
                  deadline)) === true
    );
  }

  async readFile(relative) {
    return Buffer.from(await this.ci.fsReadFile(relative));
  }

  async screenshot() {
    return this.ci.screenshot();
  }

  // The rows of the text screen (needs glyphs from Calibrate).
  async screenRows(glyphs) {
    return screenText.readScreen(await this.screenshot(), glyphs);
  }

  // Waits until a row of the screen contains the text; the rows then, or undefined at the
  // deadline (this.lastRows holds the last screen read).
  async waitForText(text, glyphs, deadline) {
    return poll(async () => {
      try {
        this.lastRows = await this.screenRows(glyphs);
      } catch (error) {
        return undefined;  // no frame yet
      }
      return this.lastRows.some((row) => row.includes(text)) ? this.lastRows : undefined;
    }, deadline, 200);
  }

  // Types chords (arrays of GLFW key codes held together) a few milliseconds of emulated input
  // time apart, so that a key pressed twice is seen twice.
  typeKeys(chords) {
    const now = Date.now() - this.ci.startedAt;
    this.keyTime = Math.max(this.keyTime, now);
    for (const chord of chords) {
      for (const code of chord) this.ci.addKey(code, true, this.keyTime);
      this.keyTime += 20;
      for (const code of [...chord].reverse()) this.ci.addKey(code, false, this.keyTime);
      this.keyTime += 20;
    }
  }

  // Copies every file below the emulator's folder into the host folder and removes the host
  // files that it no longer has.
  async writeBack(relative, hostFolder) {
    const node = treeNode(await this.tree(), relative);
    const files = node === undefined ? [] : treeFiles(node);
    const kept = new Set(files);
    for (const file of files) {
      const host = path.join(hostFolder, file);
      fs.mkdirSync(path.dirname(host), { recursive: true });
      fs.writeFileSync(host, await this.readFile(relative + "/" + file));
    }
    for (const entry of folderEntries(hostFolder, "")) {
      const file = entry.path.slice(1);
      if (!kept.has(file)) fs.rmSync(path.join(hostFolder, file));
    }
  }

  async exit() {
    await this.ci.exit();
  }
}

const kChartDone = "CHART.BIN";

// Learns the glyphs of an emulator's text screen: a run of its own types the chart, SCRDUMP
// saves the text screen, and a screenshot that agrees with it cell by cell (a frame may lag
// behind video memory) is learnt from. The glyphs, or an Error.
async function calibrate(backend, scrdumpPath, machine = "svga_s3", timeoutMs = 60000) {
  const chart = screenText.chartLines().map((codes) => Buffer.from(codes));
  const crlf = Buffer.from("\r\n");
  const conf = `[dosbox]\nmachine=${machine}\n[cpu]\ncycles=max\n[autoexec]\nmount c .\nc:\n` +
               "call CAL.BAT\n";
  const emulator = await WasmEmulator.start(backend, conf, [
    { path: "CHART.TXT", contents: Buffer.concat(chart.flatMap((line) => [line, crlf])) },
    { path: "SCRDUMP.COM", contents: fs.readFileSync(scrdumpPath) },
    // The shell waits in PAUSE (saying nothing) while the screenshot is taken. No CLS: the
    // WebAssembly DOSBox-X now and then stops in it, and SCRDUMP records whatever is shown.
    { path: "CAL.BAT", contents: Buffer.from("@echo off\r\ntype CHART.TXT\r\n" +
                                             `SCRDUMP ${kChartDone}\r\npause >nul\r\n`) },
  ]);
  try {
    const deadline = Date.now() + timeoutMs;
    if (!(await emulator.waitForFile(kChartDone, deadline))) {
      return new Error("calibration: SCRDUMP did not run\n" + emulator.log);
    }
    const dump = await emulator.readFile(kChartDone);
    const glyphs = await poll(async () => {
      let shot;
      try {
        shot = await emulator.screenshot();
      } catch (error) {
        return undefined;  // no frame yet
      }
      const learnt = screenText.learnGlyphs(shot, dump);
      // Every printable ASCII character must have been learnt from this frame (above 127 some
      // glyphs look alike, and blocks of one colour have no shape).
      const known = new Set(Object.values(learnt));
      for (let code = 0x21; code < 0x7f; ++code) if (!known.has(code)) return undefined;
      return learnt;
    }, deadline, 200);
    return glyphs === undefined ? new Error("calibration: no frame showed the chart") : glyphs;
  } finally {
    await emulator.exit();
  }
}

module.exports = { WasmEmulator, calibrate, folderEntries, poll };
