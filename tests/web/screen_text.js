// Reads the 80x25 text screen of a js-dos emulator from its screenshot (RGBA, 8 or 9 by 14 or 16
// pixels a cell). The glyphs are learnt from the same emulator: a calibration run types a chart
// of known characters and saves the text screen with SCRDUMP, and each cell's shape in the
// screenshot becomes the key of its character. Cells whose shape was never seen read as "?",
// cells of one colour as a blank. Works in Node and, as plain source, inside a page.

const kColumns = 80;
const kRows = 25;

// The characters of the chart: printable ASCII and code page 437 above 127, 64 to a line (a
// shorter line than the screen, so that no line wraps).
function chartLines() {
  const lines = [];
  const codes = [];
  for (let c = 0x20; c < 0x7f; ++c) codes.push(c);
  for (let c = 0x80; c < 0xff; ++c) codes.push(c);
  for (let i = 0; i < codes.length; i += 64) lines.push(codes.slice(i, i + 64));
  return lines;
}

// A cell's shape: one character per pixel, "1" where it has the given colour.
function cellShape(image, column, row, colour) {
  const cellWidth = image.width / kColumns;
  const cellHeight = image.height / kRows;
  let shape = "";
  for (let y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
    for (let x = column * cellWidth; x < (column + 1) * cellWidth; ++x) {
      const i = (y * image.width + x) * 4;
      const rgb = (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
      shape += rgb === colour ? "1" : "0";
    }
  }
  return shape;
}

// The colours of a cell, most frequent first.
function cellColours(image, column, row) {
  const cellWidth = image.width / kColumns;
  const cellHeight = image.height / kRows;
  const counts = new Map();
  for (let y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
    for (let x = column * cellWidth; x < (column + 1) * cellWidth; ++x) {
      const i = (y * image.width + x) * 4;
      const rgb = (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
      counts.set(rgb, (counts.get(rgb) || 0) + 1);
    }
  }
  return [...counts.entries()].sort((a, b) => b[1] - a[1]).map((entry) => entry[0]);
}

// Learns glyphs from a screenshot and the SCRDUMP record (4,000 bytes of cells, then cursor row
// and column) of the same screen: { shape: character code }. The cursor's cell is left out.
function learnGlyphs(image, dump, glyphs = {}) {
  const cursorRow = dump[4000];
  const cursorColumn = dump[4001];
  for (let row = 0; row < kRows; ++row) {
    for (let column = 0; column < kColumns; ++column) {
      if (row === cursorRow && column === cursorColumn) continue;
      const code = dump[(row * kColumns + column) * 2];
      const colours = cellColours(image, column, row);
      if (colours.length !== 2) continue;
      // The chart is typed in the shell's grey on black: the less frequent colour is not
      // always the foreground ("_", "."), so the background is taken as the darker one.
      const [a, b] = colours;
      const foreground = brightness(a) > brightness(b) ? a : b;
      glyphs[cellShape(image, column, row, foreground)] = code;
    }
  }
  return glyphs;
}

function brightness(rgb) {
  return (rgb >> 16) + ((rgb >> 8) & 0xff) + (rgb & 0xff);
}

// A cell's character and background. Either colour may be the foreground: the shape that was
// learnt decides, the less frequent colour (a character's strokes) tried first. Where both
// colours are as frequent and both shapes were learnt (a left or right half block), the other
// reading goes along: the background of the cells around decides (readScreen).
function readCell(image, column, row, glyphs) {
  const colours = cellColours(image, column, row);
  if (colours.length < 2) return { code: 0x20, background: colours[0] };
  const readings = [];
  for (const [foreground, background] of [[colours[1], colours[0]], [colours[0], colours[1]]]) {
    const code = glyphs[cellShape(image, column, row, foreground)];
    if (code !== undefined) readings.push({ code, background });
  }
  if (readings.length === 0) return { code: 0x3f, background: colours[0] };
  const shape = cellShape(image, column, row, colours[0]);
  const even = [...shape].filter((bit) => bit === "1").length * 2 === shape.length;
  return readings.length === 2 && even ? { ...readings[0], other: readings[1] } : readings[0];
}

// The screen's rows as strings of code page 437 codes (String.fromCharCode of each byte).
function readScreen(image, glyphs) {
  const rows = [];
  for (let row = 0; row < kRows; ++row) {
    const cells = [];
    for (let column = 0; column < kColumns; ++column) {
      cells.push(readCell(image, column, row, glyphs));
    }
    let text = "";
    cells.forEach((cell, column) => {
      if (cell.other !== undefined) {
        // The nearest cell of the row with one reading, to the left first.
        const sure = (c) => cells[c].other === undefined;
        let near = null;
        for (let c = column - 1; c >= 0 && near === null; --c) if (sure(c)) near = c;
        for (let c = column + 1; c < kColumns && near === null; ++c) if (sure(c)) near = c;
        if (near !== null && cells[near].background === cell.other.background) cell = cell.other;
      }
      text += String.fromCharCode(cell.code);
    });
    rows.push(text);
  }
  return rows;
}

if (typeof module !== "undefined") {
  module.exports = { chartLines, learnGlyphs, readScreen, kColumns, kRows };
}
