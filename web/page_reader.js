// The DOS screen as text, for screen readers: DOSBox shows its text screen only as frames, so
// each cell of the latest frame is looked up by its shape in the glyph table of the same DOSBox
// build (dos_glyphs.js, kDosGlyphs). The page keeps a visually hidden mirror of the 25 rows (box
// and block characters hidden from speech), the field being edited with the cursor's place,
// and a live region that announces a new screen once it has settled, not each step of a gauge.
// window.pageReader.start(ci) follows an emulator; pageReader.text() gives the rows.
(function () {
  const kColumns = 80;
  const kRows = 25;
  const kSampleMs = 100;
  // The cursor blinks: it stands where it was last seen lit unless it stays dark this long.
  const kCursorGoneMs = 700;
  // A screen counts as new when at least this share of its written rows differ from the screen
  // announced last (a gauge step or a typed character changes one or two).
  const kNewScreenShare = 0.5;
  // A new screen is announced once a sample finds it unchanged, or this long after it came.
  const kSettleMs = 1000;
  // Other changes (a gauge, a message, lines at the DOS prompt) are announced once the screen
  // has not changed for this long, but for the row of the field being edited.
  const kQuietMs = 1500;
  const kHighHalf =
      "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓" +
      "╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
  // Lines, boxes, blocks and shades draw the screen's frames: not said.
  const kDrawing = /[\u2500-\u259f\u25a0]+/g;

  function unicodeOf(code) {
    return code < 0x80 ? String.fromCharCode(code) : kHighHalf[code - 0x80];
  }

  // --- Cells of a frame ------------------------------------------------------------------------
  // The frame as the emulator sends it: RGB or RGBA bytes, row by row.
  function colourAt(frame, x, y) {
    const i = (y * frame.width + x) * frame.step;
    return (frame.data[i] << 16) | (frame.data[i + 1] << 8) | frame.data[i + 2];
  }

  // A cell: its character, the colours of its strokes and background, whether the cursor is lit
  // in it, and its shape without the cursor's rows (to keep its character while the cursor
  // blinks over it).
  function readCell(frame, column, row) {
    const { cellWidth, cellHeight, cursorRows, shapes } = kDosGlyphs;
    const x0 = column * cellWidth;
    const y0 = row * cellHeight;
    const counts = new Map();
    for (let y = y0; y < y0 + cellHeight; ++y) {
      for (let x = x0; x < x0 + cellWidth; ++x) {
        const rgb = colourAt(frame, x, y);
        counts.set(rgb, (counts.get(rgb) || 0) + 1);
      }
    }
    const colours = [...counts.entries()].sort((a, b) => a[1] - b[1]).map((entry) => entry[0]);
    if (colours.length === 1) {
      return { code: 0x20, background: colours[0], cursor: false, bare: "" };
    }
    const digits = Math.ceil(cellWidth / 4);
    const shapeOf = (colour, skipCursor) => {
      let shape = "";
      for (let y = 0; y < cellHeight; ++y) {
        let bits = 0;
        const hidden = skipCursor && cursorRows.includes(y);
        for (let x = x0; x < x0 + cellWidth; ++x) {
          bits = bits * 2 + (!hidden && colourAt(frame, x, y0 + y) === colour ? 1 : 0);
        }
        shape += bits.toString(16).padStart(digits, "0");
      }
      return shape;
    };
    const blank = "0".repeat(digits * cellHeight);
    // Either colour may be the strokes: the rarer one is tried first. Where both are as
    // frequent and both shapes are characters (a left or right half block), the other reading
    // goes along for readFrame to choose by the background around the cell.
    const readings = [];
    for (const [foreground, background] of [[colours[0], colours[1]], [colours[1], colours[0]]]) {
      const code = shapes[shapeOf(foreground, false)];
      if (code !== undefined) {
        const bare = shapeOf(foreground, true);
        readings.push({ code, foreground, background, cursor: false, bare });
      }
    }
    if (readings.length === 2 && counts.get(colours[0]) === counts.get(colours[1])) {
      return { ...readings[0], other: readings[1] };
    }
    if (readings.length > 0) return readings[0];
    // The cursor lights whole pixel rows in the strokes' colour.
    for (const [foreground, background] of [[colours[0], colours[1]], [colours[1], colours[0]]]) {
      let lit = true;
      for (const y of cursorRows) {
        for (let x = x0; x < x0 + cellWidth; ++x) {
          lit = lit && colourAt(frame, x, y0 + y) === foreground;
        }
      }
      if (!lit) continue;
      const bare = shapeOf(foreground, true);
      const code = bare === blank ? 0x20 : shapes[bare];
      if (code !== undefined) return { code, foreground, background, cursor: true, bare };
    }
    return { code: 0x3f, foreground: colours[0], background: colours[1], cursor: false,
             bare: null };
  }

  // --- The screen as text ----------------------------------------------------------------------
  // What was read last: each cell (its character as last read without the cursor over it), and
  // the cursor's cell and when it was last seen lit.
  function emptyState() {
    return { cells: new Array(kColumns * kRows).fill(null), cursor: null, cursorSeen: 0,
             field: null };
  }

  // Of a cell's two readings, the one on the background of the nearest cell of the row that
  // has but one reading, to the left first.
  function chooseReadings(cells) {
    cells.forEach((cell, column) => {
      if (cell.other === undefined) return;
      const sure = (c) => cells[c].other === undefined;
      let near = null;
      for (let c = column - 1; c >= 0 && near === null; --c) if (sure(c)) near = c;
      for (let c = column + 1; c < kColumns && near === null; ++c) if (sure(c)) near = c;
      if (near !== null && cells[near].background === cell.other.background) {
        cells[column] = cell.other;
      }
    });
  }

  function readFrame(frame, state, now) {
    let lit = null;
    for (let row = 0; row < kRows; ++row) {
      const read = [];
      for (let column = 0; column < kColumns; ++column) read.push(readCell(frame, column, row));
      chooseReadings(read);
      for (let column = 0; column < kColumns; ++column) {
        const index = row * kColumns + column;
        const cell = read[column];
        const before = state.cells[index];
        if (cell.cursor) {
          lit = index;
          // A character whose strokes reach into the cursor's rows ("_") keeps its code.
          if (before !== null && before.bare === cell.bare) cell.code = before.code;
        }
        state.cells[index] = cell;
      }
    }
    if (lit !== null) {
      state.cursor = lit;
      state.cursorSeen = now;
    }
  }

  function rowsOf(state) {
    const rows = [];
    for (let row = 0; row < kRows; ++row) {
      let text = "";
      for (let column = 0; column < kColumns; ++column) {
        const cell = state.cells[row * kColumns + column];
        text += unicodeOf(cell === null ? 0x20 : cell.code);
      }
      rows.push(text);
    }
    return rows;
  }

  // The field being edited: the cells of the cursor's row on the background of the cursor's
  // cell when it came. The editor starts on the field's first cell; typed into the last cell,
  // the cursor stands just right of the field, which stays the field.
  function fieldOf(state) {
    if (state.cursor === null) {
      state.field = null;
      return null;
    }
    const row = Math.floor(state.cursor / kColumns);
    const at = state.cursor % kColumns;
    const known = state.field;
    if (known === null || known.row !== row || at < known.first || at > known.last + 1) {
      const background = (column) => state.cells[row * kColumns + column].background;
      let first = at;
      let last = at;
      while (first > 0 && background(first - 1) === background(at)) --first;
      while (last + 1 < kColumns && background(last + 1) === background(at)) ++last;
      state.field = { row, first, last };
    }
    const { first, last } = state.field;
    const text = rowsOf(state)[row].slice(first, last + 1);
    return { row, first, width: last - first + 1, text, position: at - first };
  }

  function spoken(text) {
    return text.replace(kDrawing, " ").replace(/\s+/g, " ").trim();
  }

  // The smallest period of a word that repeats a shorter piece at least three times, or 0.
  function period(word) {
    for (let p = 1; p * 3 <= word.length; ++p) {
      let repeats = true;
      for (let i = p; i < word.length && repeats; ++i) repeats = word[i] === word[i - p];
      if (repeats) return p;
    }
    return 0;
  }

  // What an announcement says of rows: their words without the drawing characters, and
  // without a pattern that fills the background (the title's "*INSTALLATION*" all over, a
  // gauge's dots): a word of at least 8 characters that repeats a piece, and every piece of that
  // pattern that shows between the words.
  function speech(rows) {
    const words = spoken(rows.join("\n")).split(" ").filter((word) => word !== "");
    const patterns = [];
    for (const word of words) {
      const p = word.length >= 8 ? period(word) : 0;
      if (p > 0) patterns.push(word.slice(0, p).repeat(Math.ceil(word.length / p) + 2));
    }
    return words.filter((word) => !patterns.some((pattern) => pattern.includes(word))).join(" ");
  }

  function fieldSentence(field) {
    if (field === null) return "No field is being edited.";
    const typed = field.text.replace(/[ _]+$/, "");
    const where = field.position >= field.width
        ? "after its last character"
        : `on character ${field.position + 1} of ${field.width}`;
    return `Field being edited: ${typed === "" ? "empty" : `"${typed}"`}, the cursor ${where}.`;
  }

  // --- The page's mirror -----------------------------------------------------------------------
  const rowsElement = document.getElementById("reader-rows");
  const fieldElement = document.getElementById("reader-field");
  const newsElement = document.getElementById("reader-news");
  const rowElements = [];
  for (let row = 0; row < kRows; ++row) {
    const element = document.createElement("div");
    rowsElement.appendChild(element);
    rowElements.push(element);
  }

  // A row's text with the runs of drawing characters in spans that speech skips: the text
  // content stays the row's exact text.
  function showRow(element, text) {
    const parts = [];
    let last = 0;
    for (const match of text.matchAll(kDrawing)) {
      if (match.index > last) parts.push(document.createTextNode(text.slice(last, match.index)));
      const drawing = document.createElement("span");
      drawing.setAttribute("aria-hidden", "true");
      drawing.textContent = match[0];
      parts.push(drawing);
      last = match.index + match[0].length;
    }
    if (last < text.length) parts.push(document.createTextNode(text.slice(last)));
    element.replaceChildren(...parts);
  }

  let state = emptyState();
  let shown = new Array(kRows).fill(null);
  let announced = new Array(kRows).fill("");
  let newSince = null;  // when the screen first differed from the one announced
  let lastChange = 0;
  let frame = null;
  let fresh = false;
  let timer = null;
  let followed = null;

  function isNewScreen(rows) {
    let written = 0;
    let changed = 0;
    for (let row = 0; row < kRows; ++row) {
      if (rows[row].trim() === "" && announced[row].trim() === "") continue;
      ++written;
      if (rows[row] !== announced[row]) ++changed;
    }
    return written > 0 && changed >= kNewScreenShare * written;
  }

  // The field goes with it when the cursor has been seen lit after the screen's last change: a
  // cursor seen only while the screen was being drawn stood where the program was writing.
  function cursorSeenSinceChange() {
    return state.cursor !== null && state.cursorSeen > lastChange;
  }

  function announce(rows, said) {
    announced = rows;
    const field = cursorSeenSinceChange() ? fieldOf(state) : null;
    const text = speech(said);
    newsElement.textContent = field === null ? text : `${text} ${fieldSentence(field)}`;
  }

  // The rows that changed since the last announcement, but the field's.
  function changedRows(rows) {
    const field = fieldOf(state);
    return rows.filter((text, row) => text !== announced[row] &&
                                      (field === null || row !== field.row) && spoken(text) !== "");
  }

  // Reads the latest frame when one came since the last sample; a screen that no frame has
  // changed for a sample has settled.
  function sample() {
    if (followed === null) return;
    const now = Date.now();
    let unchanged = true;
    if (fresh && frame !== null) {
      fresh = false;
      readFrame(frame, state, now);
      const rows = rowsOf(state);
      rows.forEach((text, row) => {
        if (text === shown[row]) return;
        unchanged = false;
        lastChange = now;
        showRow(rowElements[row], text);
      });
      shown = rows;
    }
    if (state.cursor !== null && now - state.cursorSeen > kCursorGoneMs) state.cursor = null;
    const sentence = fieldSentence(fieldOf(state));
    if (fieldElement.textContent !== sentence) fieldElement.textContent = sentence;
    if (shown[0] === null) return;  // no frame read yet
    if (newSince === null && isNewScreen(shown)) newSince = now;
    // A settled screen waits for its cursor to be seen again, or to be gone, before it is told.
    const cursorKnown = state.cursor === null || cursorSeenSinceChange();
    if (newSince !== null && ((unchanged && cursorKnown) || now - newSince >= kSettleMs)) {
      announce(shown, shown);
      newSince = null;
    } else if (newSince === null && now - lastChange >= kQuietMs) {
      const changed = changedRows(shown);
      if (changed.length > 0) announce(shown, changed);
    }
  }

  function start(ci) {
    followed = ci;
    state = emptyState();
    shown = new Array(kRows).fill(null);
    announced = new Array(kRows).fill("");
    newSince = null;
    lastChange = 0;
    frame = null;
    ci.events().onFrame(function (rgb, rgba) {
      if (followed !== ci) return;
      const data = rgb !== null ? rgb : rgba;
      const width = ci.width();
      const height = ci.height();
      // Only the 80 by 25 text screen in cells of the table's size is read.
      if (data === null || width !== kColumns * kDosGlyphs.cellWidth ||
          height !== kRows * kDosGlyphs.cellHeight) {
        return;
      }
      frame = { data, width, height, step: rgb !== null ? 3 : 4 };
      fresh = true;
    });
    if (timer === null) timer = setInterval(sample, kSampleMs);
  }

  window.pageReader = { start, text: () => shown.map((row) => row ?? ""),
                        field: () => fieldOf(state) };
})();
