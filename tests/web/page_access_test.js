#!/usr/bin/env node
// The browser page (web/) for screen readers, other keyboards and full screen, in headless
// Chromium: the page's text mirror of the DOS screen equals the text these tests read from its
// frames, and tracks the field being edited and its cursor; the page announces new screens but
// not each step of the extraction's gauge; keys typed on a German layout (z on the US y key,
// ":" on Shift and the period key, "\" on AltGr and the sharp s key) type what they show; the
// full screen control and Esc leave full screen without Esc reaching DOS; axe-core finds no
// violation at all; and on a phone the DOS screen and the keyboard field stay in view when the
// on-screen keyboard takes the bottom of the window.
//
//   node page_access_test.js PAGE_FOLDER SCRDUMP.COM OUT_FOLDER
//   Chromium: VELOMAR_CHROMIUM, else chromium or chromium-browser on PATH.
//   OUT_FOLDER gets test.log and full-screen.png.
const path = require("path");
const { createRequire } = require("module");
const { kScreenTimeoutMs, runTest, screenReader, testLog, withBrowser } =
    require("./browser_page.js");
const { poll } = require("./wasm_emulator.js");

const kAxe = createRequire(path.join(__dirname, "../../web/package.json"))
    .resolve("axe-core/axe.min.js");
const kTitle = "Press any key to begin installation procedure";
// Code page 437 above 127 in Unicode, to compare the page's text with the codes read here.
const kHighHalf =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓" +
    "╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
const unicodeRow = (row) =>
  [...row].map((c) => (c.charCodeAt(0) < 0x80 ? c : kHighHalf[c.charCodeAt(0) - 0x80])).join("");

// Keys of a German layout: KeyboardEvent.key, the US key's code at that position, the Windows
// key code, and the modifiers (CDP: 1 Alt, 2 Ctrl, 8 Shift; AltGr is Ctrl and Alt).
const kGerman = {
  z: { code: "KeyY", keyCode: 90 },
  ":": { code: "Period", keyCode: 190, modifiers: 8 },
  "\\": { code: "Minus", keyCode: 219, modifiers: 3 },
};
const kNamed = {
  Enter: { code: "Enter", keyCode: 13, text: "\r" },
  Backspace: { code: "Backspace", keyCode: 8 },
  Escape: { code: "Escape", keyCode: 27 },
  F10: { code: "F10", keyCode: 121 },
  Home: { code: "Home", keyCode: 36 },
  End: { code: "End", keyCode: 35 },
};

async function germanKeyboard(page) {
  const cdp = await page.createCDPSession();
  const press = async (key) => {
    const letter = /^[a-y]$/.test(key)
        ? { code: "Key" + key.toUpperCase(), keyCode: key.toUpperCase().charCodeAt(0) } : null;
    const where = kNamed[key] || kGerman[key] || letter;  // the key's place on a German layout
    if (!where) throw new Error(`no German key for ${key}`);
    const text = where.text ?? ([...key].length === 1 ? key : undefined);
    const common = { key, code: where.code, windowsVirtualKeyCode: where.keyCode,
                     modifiers: where.modifiers || 0 };
    await cdp.send("Input.dispatchKeyEvent",
                   { type: text === undefined ? "rawKeyDown" : "keyDown", text, ...common });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...common });
  };
  return { press, type: async (text) => { for (const c of text) await press(c); } };
}

async function main() {
  const [pageFolder, scrdump, out] = process.argv.slice(2);
  const report = testLog(out);
  const { log, fail } = report;

  await withBrowser(pageFolder, scrdump, report, async ({ browser, address, glyphs, guard }) => {
    const page = await browser.newPage();
    await guard(page);
    page.on("pageerror", (error) => fail(`page error: ${error.message}`));
    await page.goto(address, { waitUntil: "load" });
    await page.waitForFunction(() => window.ci !== undefined, { timeout: kScreenTimeoutMs });
    const { rows, waitForText } = screenReader(page, glyphs, report);
    const mirror = () => page.evaluate(() => ({
      rows: [...document.querySelectorAll("#reader-rows > div")].map((row) => row.textContent),
      field: document.getElementById("reader-field").textContent,
    }));

    // The mirror's rows equal the rows read here, cell for cell; the cursor blinks over a cell
    // that reads "?" here, so a frame without it is waited for.
    const checkMirror = async (when) => {
      let seen = null;
      const same = await poll(async () => {
        const read = (await rows()).map(unicodeRow);
        seen = { read, shown: (await mirror()).rows };
        return read.join("\n") === seen.shown.join("\n") ? true : undefined;
      }, Date.now() + 10000, 200);
      if (same) log(`${when}: the page's text equals the DOS screen's`);
      else {
        fail(`${when}: the page's text\n${seen.shown.join("\n")}\n` +
             `is not the screen's\n${seen.read.join("\n")}`);
      }
    };
    const checkField = async (expected, when) => {
      const field = await poll(async () => {
        const { field } = await mirror();
        return field === expected ? field : undefined;
      }, Date.now() + 5000, 100);
      if (field === undefined) {
        fail(`${when}: the page says "${(await mirror()).field}", not "${expected}"`);
      }
      else log(`${when}: ${expected}`);
    };

    await page.click("#dos");
    await waitForText(kTitle);
    await checkMirror("title screen");
    await checkField("No field is being edited.", "title screen");
    // Announced once it has settled, with its words, without the "*INSTALLATION*" pattern
    // around the banner.
    const newsOf = () => page.$eval("#reader-news", (element) => element.textContent);
    await poll(async () => ((await newsOf()) !== "" ? true : undefined), Date.now() + 5000, 100);
    const news = await newsOf();
    if (!news.includes(kTitle) || !news.includes("Welcome to Velomar!") ||
        /INSTAL|STALL/.test(news)) {
      fail(`the title screen was announced as "${news}"`);
    }
    log(`title screen announced: ${news}`);

    // Full screen, left by Esc and then by the control; neither Esc nor the control's clicks
    // end the title screen, which any key would.
    const screenState = () => page.evaluate(() => ({
      full: document.body.classList.contains("full-screen"),
      element: document.fullscreenElement !== null,
      pressed: document.getElementById("full-screen").getAttribute("aria-pressed"),
      help: document.querySelector("aside").getClientRects().length > 0,
      width: document.querySelector("#dos canvas").getBoundingClientRect().width,
      focus: document.activeElement.id,
    }));
    const before = await screenState();
    for (const how of ["Esc", "the control"]) {
      await page.click("#full-screen");
      await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 10000 })
          .catch(() => fail("the control did not take the page full screen"));
      const full = await screenState();
      log(`full screen: ${JSON.stringify(full)}`);
      if (!full.full || full.pressed !== "true" || full.help || full.width < before.width) {
        fail(`full screen shows ${JSON.stringify(full)} (before: ${JSON.stringify(before)})`);
      }
      if (full.focus !== "dos") fail(`in full screen the focus is on "${full.focus}"`);
      if (how === "Esc") {
        await page.screenshot({ path: path.join(out, "full-screen.png") });
        await page.keyboard.press("Escape");
      } else {
        await page.click("#full-screen");
      }
      await page.waitForFunction(() => document.fullscreenElement === null &&
                                       !document.body.classList.contains("full-screen"),
                                 { timeout: 10000 })
          .catch(() => fail(`${how} did not leave full screen`));
      const left = await screenState();
      if (left.pressed !== "false" || !left.help) fail(`after ${how}: ${JSON.stringify(left)}`);
      await new Promise((resolve) => setTimeout(resolve, 500));
      await waitForText(kTitle);
      log(`${how} left full screen, and DOS still shows its title screen`);
    }

    // A German keyboard: z on the US y key, then Backspace and e, answer the terms only when z
    // came as z (the field shows it) and Backspace reached DOS.
    const german = await germanKeyboard(page);
    await page.focus("#dos");
    await german.press("Enter");
    await waitForText("SOFTWARE LICENSE AGREEMENT");
    await checkMirror("terms screen");
    await checkField('Field being edited: empty, the cursor on character 1 of 5.', "terms");
    await german.type("agrez");
    await waitForText("agrez");
    await checkField('Field being edited: "agrez", the cursor after its last character.', "terms");
    await german.press("Backspace");
    await german.press("e");
    await waitForText("agree");
    await german.press("Enter");
    await waitForText("DIRECTORY CONTAINING RELEASE");
    await german.press("F10");
    await waitForText("DIRECTORY TO INSTALL VELOMAR");
    // ":" and "\" as a German keyboard types them (as US keys: ">" and "[").
    await german.type("c:\\velomar");
    await waitForText("c:\\velomar");
    await checkField('Field being edited: "c:\\velomar", the cursor on character 11 of 56.',
                     "install directory");
    await german.press("Home");
    await checkField('Field being edited: "c:\\velomar", the cursor on character 1 of 56.', "Home");
    await german.press("End");
    await checkField('Field being edited: "c:\\velomar", the cursor on character 11 of 56.', "End");
    await checkMirror("install directory");

    // The extraction: a few announcements, not one a file.
    await page.evaluate(() => {
      window.announcements = [];
      new MutationObserver(() => window.announcements.push(
          document.getElementById("reader-news").textContent))
          .observe(document.getElementById("reader-news"), { childList: true, characterData: true,
                                                             subtree: true });
    });
    await german.press("F10");
    const installed = await poll(() => page.evaluate(async () => {
      const tree = await window.ci.fsTree();
      const folder = (tree.nodes || []).find((node) => node.name === "VELOMAR");
      return folder && (folder.nodes || []).some((node) => node.name === "VELOMAR.INS") ? true
                                                                                      : undefined;
    }), Date.now() + kScreenTimeoutMs, 250);
    if (!installed) fail("the installer did not write VELOMAR\\VELOMAR.INS");
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const heard = await page.evaluate(() => window.announcements);
    for (const text of heard) log(`announced: ${text.slice(0, 100)}`);
    log(`${heard.length} announcements from F10 on`);
    if (heard.length < 1 || heard.length > 5) {
      fail(`${heard.length} announcements through the extraction`);
    }
    await checkMirror("after the installer");

    // axe-core, from this machine: no violation of any impact.
    await page.addScriptTag({ path: kAxe });
    const violations = await page.evaluate(async () =>
      (await window.axe.run(document, { resultTypes: ["violations"] })).violations.map(
          (v) => `${v.impact}: ${v.id} (${v.help}), ${v.nodes.length} element(s)`));
    for (const v of violations) fail(`axe ${v}`);
    log(`axe-core found ${violations.length} violation(s)`);
    await page.close();

    // A phone whose on-screen keyboard takes the bottom half of the window: the DOS screen and
    // the keyboard field stay in the window.
    const context = await browser.createBrowserContext();
    try {
      const phone = await context.newPage();
      await guard(phone);
      const size = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                     hasTouch: true };
      await phone.setViewport(size);
      await phone.goto(address, { waitUntil: "load" });
      await phone.waitForFunction(() => window.ci !== undefined, { timeout: kScreenTimeoutMs });
      await screenReader(phone, glyphs, report).waitForText(kTitle);
      await phone.tap("#dos");
      await phone.setViewport({ ...size, height: 420 });
      await new Promise((resolve) => setTimeout(resolve, 500));
      const boxes = await phone.evaluate(() => {
        const box = (selector) => {
          const b = document.querySelector(selector).getBoundingClientRect();
          return { top: b.top, bottom: b.bottom, width: b.width, height: b.height };
        };
        return { dos: box("#dos canvas"), field: box("#keyboard"), height: window.innerHeight,
                 focus: document.activeElement.id };
      });
      log(`phone with its keyboard up: ${JSON.stringify(boxes)}`);
      if (boxes.focus !== "keyboard") fail(`the tap gave the focus to "${boxes.focus}"`);
      for (const name of ["dos", "field"]) {
        if (boxes[name].top < -0.5 || boxes[name].bottom > boxes.height + 0.5) {
          fail(`with the phone's keyboard up the ${name} is out of view: ${JSON.stringify(boxes)}`);
        }
      }
      if (Math.abs(boxes.dos.width / boxes.dos.height - 4 / 3) > 0.01) {
        fail(`with the phone's keyboard up the DOS screen is not 4:3: ${JSON.stringify(boxes)}`);
      }
    } finally {
      await context.close();
    }
  });
  const { failures } = report;
  log(failures.length === 0 ? "the page serves screen readers, keyboards and full screen"
                            : `${failures.length} failures`);
  return failures.length === 0 ? 0 : 1;
}

runTest(main);
