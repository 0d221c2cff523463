#!/usr/bin/env node
// Runs a DOS harness session (tests/support/dos_session.h) under an emulator in WebAssembly, as
// DOSBox would run it: drive C: holds the files of SESSION/c, RUN.BAT is called, and afterwards
// SESSION/c holds the files of the emulator's C: again.
//
//   node run_dos_session.js SESSION
//     SESSION/dosbox.conf   the settings, up to and including the line "[autoexec]"
//     SESSION/session.txt   one "name value" a line:
//                             emulator dosbox-x|dosbox   timeout SECONDS
//                             shell 1   (a command interpreter reads the keyboard after the
//                                        batch, until a typed EXIT ends it)
//                             exit CHORDS   (the keys that type that EXIT)
//                             scrdump PATH   (SCRDUMP.COM, to learn the glyphs for key steps)
//     SESSION/keys.txt      optional key steps, one a line: TEXT<TAB>CHORDS, the keys typed as
//                           key events once a row of the screen holds TEXT
//   CHORDS are GLFW key codes, those of a key held together joined by "+", one chord after the
//   other separated by blanks ("340+69 257": Shift with E, then Enter), as the harness makes
//   them from its key notation (tests/support/dos_keys.h).
//   Writes SESSION/screen.txt (the last text screen, when the screen was read). Exit code 0
//   when the batch ended in time, 2 when it did not, 1 on any other failure.
//
// A batch may name host paths below SESSION/c (mount d "SESSION/c/SPACE"): they are given as the
// emulator's own.
//
// DOSBox-X's shell drops the keys that a program started from its prompt leaves in the keyboard
// buffer (DOSBox and MS-DOS keep them), so a typed EXIT, as the VL stand-in types, never reaches
// it. With "shell 1" the runner types EXIT itself once the shell is back at an empty prompt
// after a line read at it.
const fs = require("fs");
const path = require("path");
const { WasmEmulator, calibrate, folderEntries, poll } = require("./wasm_emulator.js");

// The emulator's view: drive C: is the folder "C", the runner's own files are in "RUNNER"
// (drive Y:), out of the tests' sight.
const kEndMark = "RUNNER/END.TXT";
const kBatchMark = "RUNNER/BATCH.TXT";
const kShellBanner = "command shell";

// The shell ran a line typed at its prompt and waits at the next one: after its banner, a
// prompt with a command, and an empty prompt last.
function shellBackAtPrompt(rows) {
  const shown = rows.map((row) => row.trimEnd());
  while (shown.length > 0 && shown[shown.length - 1] === "") shown.pop();
  const banner = shown.findLastIndex((row) => row.includes(kShellBanner));
  const prompt = /^[A-Z]:\\[^>]*>/;
  if (banner < 0 || shown.length === 0) return false;
  const last = shown[shown.length - 1];
  if (!prompt.test(last) || last.replace(prompt, "") !== "") return false;
  return shown.slice(banner + 1, -1).some((row) => prompt.test(row) && row.replace(prompt, "") !== "");
}

function readSettings(file) {
  const settings = {};
  for (const line of fs.readFileSync(file, "latin1").split("\n")) {
    const blank = line.indexOf(" ");
    if (blank > 0) settings[line.slice(0, blank)] = line.slice(blank + 1).trim();
  }
  return settings;
}

// The chords of CHORDS, each an array of key codes.
function readChords(text) {
  const code = (digits) => {
    if (!/^[0-9]+$/.test(digits)) throw new Error(`not a key code: ${digits}`);
    return Number(digits);
  };
  return text.split(" ").filter((chord) => chord !== "").map((chord) => chord.split("+").map(code));
}

function readKeySteps(file) {
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, "latin1").split("\n").filter((line) => line !== "").map((line) => {
    const tab = line.indexOf("\t");
    if (tab < 0) throw new Error(`key step without a tab: ${line}`);
    return { text: line.slice(0, tab), chords: readChords(line.slice(tab + 1)) };
  });
}

async function main() {
  const session = path.resolve(process.argv[2] || "");
  const settings = readSettings(path.join(session, "session.txt"));
  const steps = readKeySteps(path.join(session, "keys.txt"));
  const backend = settings.emulator || "dosbox-x";
  const deadline = Date.now() + 1000 * Number(settings.timeout || 60);
  const drive = path.join(session, "c");
  const machine = /^machine=(.*)$/m.exec(fs.readFileSync(path.join(session, "dosbox.conf"), "latin1"));

  const shell = settings.shell === "1";
  let glyphs = null;
  if (steps.length > 0 || shell) {
    glyphs = await calibrate(backend, settings.scrdump, machine ? machine[1].trim() : "svga_s3");
    if (glyphs instanceof Error) throw glyphs;
  }

  const files = folderEntries(drive, "C").map((file) => {
    if (file.path !== "C/RUN.BAT") return file;
    const batch = file.contents.toString("latin1").split(drive).join("C");
    return { path: file.path, contents: Buffer.from(batch, "latin1") };
  });
  files.push({ path: "RUNNER/README.TXT", contents: Buffer.from("the runner's drive\r\n") });
  const conf = fs.readFileSync(path.join(session, "dosbox.conf"), "latin1") +
               "\nmount c C\nmount y RUNNER\nc:\ncall RUN.BAT\n" +
               (shell ? "echo batch>Y:\\BATCH.TXT\ncommand\n" : "") + "echo end>Y:\\END.TXT\n";

  const emulator = await WasmEmulator.start(backend, conf, files);
  let ended = false;
  try {
    for (const step of steps) {
      if (!(await emulator.waitForText(step.text, glyphs, deadline))) {
        process.stderr.write(`the screen never showed "${step.text}":\n` +
                             (emulator.lastRows || []).join("\n") + "\n");
        break;
      }
      emulator.typeKeys(step.chords);
    }
    if (shell && (await emulator.waitForFile(kBatchMark, deadline))) {
      const back = await poll(async () => {
        const rows = await emulator.screenRows(glyphs);
        return shellBackAtPrompt(rows) ? true : undefined;
      }, deadline, 200);
      if (back) emulator.typeKeys(readChords(settings.exit || ""));
    }
    ended = await emulator.waitForFile(kEndMark, deadline);
    if (glyphs !== null) {
      // A frame may lag behind the screen, drawn in part: the last screen is the one that two
      // readings in a row agree on (or the last read, after a few seconds).
      let rows = await emulator.screenRows(glyphs);
      const settled = Math.min(deadline, Date.now() + 3000);
      for (;;) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        const again = await emulator.screenRows(glyphs);
        const same = again.join("\n") === rows.join("\n");
        rows = again;
        if (same || Date.now() > settled) break;
      }
      fs.writeFileSync(path.join(session, "screen.txt"), rows.join("\n") + "\n", "latin1");
    }
    await emulator.writeBack("C", drive);
  } finally {
    process.stdout.write(emulator.log);
    await emulator.exit();
  }
  if (!ended) process.stderr.write("the batch did not end in time\n");
  return ended ? 0 : 2;
}

main().then((code) => process.exit(code), (error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + "\n");
  process.exit(1);
});
