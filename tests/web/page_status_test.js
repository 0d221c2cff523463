#!/usr/bin/env node
// What the page's status says at the end of a run (web/page_status.js), from the exit code and the
// drive's files as the run found and left them: installed, upgraded, cancelled, refused, and an
// installation that did not complete, which also ends with exit code 200 but has written outside
// the release's folder.
//
//   node page_status_test.js
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const source = fs.readFileSync(path.join(__dirname, "../../web/page_status.js"), "utf8");
const context = {};
vm.runInNewContext(`${source}\nthis.pageStatus = pageStatus;`, context);
const { describeEnd } = context.pageStatus;

const release = [["INSTALL/VL2208SL.EXE", { crc: 1, size: 10, stamp: 5 }],
                 ["INSTALL/VL2208SL.ZIP", { crc: 2, size: 11, stamp: 5 }]];
const remembered = ["INSTALL/VELOMAR.INS", { crc: 3, size: 24, stamp: 9 }];
const drive = (...files) => new Map([...release, ...files]);
const program = (stamp) => ["VELOMAR/VL.EXE", { crc: 4, size: 5744, stamp }];

const cases = [
  { what: "a fresh installation", code: "0", before: drive(),
    after: drive(remembered, program(9)), says: /Velomar is installed in C:\\VELOMAR/ },
  { what: "an upgrade", code: "0", before: drive(remembered, program(7)),
    after: drive(remembered, program(9)), says: /upgraded the installation in C:\\VELOMAR/ },
  { what: "a cancel over an installation", code: "0", before: drive(remembered, program(7)),
    after: drive(remembered, program(7)), says: /was cancelled/ },
  { what: "a refusal at the start", code: "200", before: drive(), after: drive(),
    says: /refused to run \(exit code 200\)/ },
  { what: "a refusal for disk space, the directories remembered", code: "200", before: drive(),
    after: drive(remembered), says: /refused to run/ },
  { what: "an installation that did not complete", code: "200", before: drive(),
    after: drive(remembered, ["VELOMAR/VLINSTAL.$$$", { crc: 0, size: 0, stamp: 9 }],
                 ["VELOMAR/VL01.158", { crc: 5, size: 99, stamp: 9 }]),
    says: /installation is NOT complete \(exit code 200\)/ },
  { what: "an exit code the installer never gives", code: "1-199", before: drive(),
    after: drive(), says: /exit code of 1-199/ },
];

let failures = 0;
for (const c of cases) {
  const said = describeEnd(c.code, c.before, c.after);
  if (!c.says.test(said)) {
    ++failures;
    console.log(`FAILED: ${c.what}: the status says "${said}"`);
  } else {
    console.log(`${c.what}: "${said}"`);
  }
}
console.log(failures === 0 ? "every end told as it was" : `${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
