#!/usr/bin/env node
// Writes the page's glyph table, dos_glyphs.js: the shape of every character of code page 437
// (but 127 and 255) in the font of the page's own DOSBox build, and the pixel rows of its text
// cursor. The build runs that DOSBox headless under Node: a batch file clears the screen and
// types a chart of the characters, so that each cell's character is known by its place, and
// waits with the cursor on the line below the chart. The page reads its DOS screen with it.
//
//   node make_glyphs.js OUT.js
const fs = require("fs");
const path = require("path");

const kColumns = 80;
const kRows = 25;
const kPerLine = 64;  // shorter than a screen line, so that no line of the chart wraps
const kTimeoutMs = 60000;

// The characters of the chart, line by line.
function chartLines() {
  const codes = [];
  for (let c = 0x20; c < 0x7f; ++c) codes.push(c);
  for (let c = 0x80; c < 0xff; ++c) codes.push(c);
  const lines = [];
  for (let i = 0; i < codes.length; i += kPerLine) lines.push(codes.slice(i, i + kPerLine));
  return lines;
}

// A cell's pixels in the foreground colour, one hexadecimal number a pixel row: the key that
// web/page_reader.js looks characters up by.
function cellShape(frame, column, row, colour) {
  const width = frame.width / kColumns;
  const height = frame.height / kRows;
  const digits = Math.ceil(width / 4);
  let shape = "";
  for (let y = row * height; y < (row + 1) * height; ++y) {
    let bits = 0;
    for (let x = column * width; x < (column + 1) * width; ++x) {
      const i = (y * frame.width + x) * 4;
      const rgb = (frame.data[i] << 16) | (frame.data[i + 1] << 8) | frame.data[i + 2];
      bits = bits * 2 + (rgb === colour ? 1 : 0);
    }
    shape += bits.toString(16).padStart(digits, "0");
  }
  return shape;
}

function pixel(frame, x, y) {
  const i = (y * frame.width + x) * 4;
  return (frame.data[i] << 16) | (frame.data[i + 1] << 8) | frame.data[i + 2];
}

// The glyphs of a frame that shows the chart, or null when it does not (yet): the chart's
// foreground is the colour of the strokes of "!", its first character but the blank.
function learn(frame, lines) {
  const cellWidth = frame.width / kColumns;
  const cellHeight = frame.height / kRows;
  const background = pixel(frame, 0, 0);
  let foreground = null;
  for (let y = 0; y < cellHeight && foreground === null; ++y) {
    for (let x = cellWidth; x < 2 * cellWidth; ++x) {
      if (pixel(frame, x, y) !== background) foreground = pixel(frame, x, y);
    }
  }
  if (foreground === null) return null;
  const shapes = {};
  lines.forEach((codes, row) => {
    codes.forEach((code, column) => {
      const shape = cellShape(frame, column, row, foreground);
      if (!(shape in shapes) && /[^0]/.test(shape)) shapes[shape] = code;
    });
  });
  // Every printable ASCII character has a shape of its own.
  if (new Set(Object.values(shapes)).size < 0x7e - 0x20) return null;
  return { cellWidth, cellHeight, foreground, shapes };
}

// The pixel rows that the cursor lights in its cell (column 0 of the line below the chart), from
// a frame that shows it lit: the blinking cursor shows in about every other frame.
function cursorRows(frame, row, foreground) {
  const cellWidth = frame.width / kColumns;
  const cellHeight = frame.height / kRows;
  const rows = [];
  for (let y = 0; y < cellHeight; ++y) {
    let lit = true;
    for (let x = 0; x < cellWidth; ++x) {
      lit = lit && pixel(frame, x, row * cellHeight + y) === foreground;
    }
    if (lit) rows.push(y);
  }
  return rows;
}

async function main() {
  const out = process.argv[2];
  if (!out) {
    process.stderr.write("usage: make_glyphs.js OUT.js\n");
    return 2;
  }
  // The emulators' screenshot builds an ImageData, which Node lacks.
  globalThis.ImageData ??= class {
    constructor(data, width, height) {
      Object.assign(this, { data, width, height });
    }
  };
  const main = require.resolve("emulators", { paths: [__dirname] });
  require(main);
  const emulators = globalThis.emulators;
  emulators.pathPrefix = path.dirname(main) + "/";

  const lines = chartLines();
  const chart = Buffer.concat(lines.flatMap((codes) => [Buffer.from(codes), Buffer.from("\r\n")]));
  const conf = "[dosbox]\nmachine=svga_s3\n[cpu]\ncycles=max\n[autoexec]\nmount c .\nc:\n" +
               "call CHART.BAT\n";
  const batch = "@echo off\r\ncls\r\ntype CHART.TXT\r\npause >nul\r\n";
  const ci = await emulators.dosboxNode([
    { dosboxConf: conf, jsdosConf: { version: "8" } },
    { path: "CHART.TXT", contents: new Uint8Array(chart) },
    { path: "CHART.BAT", contents: new Uint8Array(Buffer.from(batch)) },
  ]);
  try {
    const deadline = Date.now() + kTimeoutMs;
    // The cursor below the chart shows that the whole chart has been typed.
    let glyphs = null;
    let cursor = [];
    while (Date.now() < deadline && cursor.length === 0) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      const frame = await ci.screenshot().catch(() => null);
      glyphs = frame === null ? null : learn(frame, lines);
      if (glyphs !== null) cursor = cursorRows(frame, lines.length, glyphs.foreground);
    }
    if (cursor.length === 0) {
      process.stderr.write("make_glyphs.js: no frame showed the chart and the cursor below it\n");
      return 1;
    }
    const table = { cellWidth: glyphs.cellWidth, cellHeight: glyphs.cellHeight,
                    cursorRows: cursor, shapes: glyphs.shapes };
    fs.writeFileSync(out,
                     "// The characters of the page's DOSBox font by their shapes and the " +
                     "rows of its cursor,\n// made by the build (web/make_glyphs.js).\n" +
                     `const kDosGlyphs = ${JSON.stringify(table)};\n` +
                     'if (typeof module !== "undefined") module.exports = { kDosGlyphs };\n');
    return 0;
  } finally {
    await ci.exit();
  }
}

main().then((code) => process.exit(code), (error) => {
  process.stderr.write(`make_glyphs.js: ${error && error.stack ? error.stack : error}\n`);
  process.exit(1);
});
