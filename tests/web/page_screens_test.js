#!/usr/bin/env node
// The browser page (web/) on the screens of a table, each in a fresh browser context of
// headless Chromium, offline: the DOS screen's shape and share of the window, no horizontal
// scrolling, the Tab and Shift-Tab order with a visible focus (no key reaching DOS meanwhile),
// axe-core, a tap on the DOS screen and the terms answered through the keyboard field up to
// the release-directory prompt, then a cancel and a Restart from the same bundle.
//
//   node page_screens_test.js PAGE_FOLDER SCRDUMP.COM OUT_FOLDER [PART/PARTS]
//   Chromium: VELOMAR_CHROMIUM, else chromium or chromium-browser on PATH.
//   OUT_FOLDER gets test.log and, for each screen, NAME.png of the page once the installer ended.
//   PART/PARTS (2/4): only every PARTS-th screen of the table from the PART-th on, so that CTest
//   runs the parts side by side.
const path = require("path");
const { createRequire } = require("module");
const { kScreenTimeoutMs, runTest, screenReader, testLog, withBrowser } =
    require("./browser_page.js");

const webRequire = createRequire(path.join(__dirname, "../../web/package.json"));
const kAxe = webRequire.resolve("axe-core/axe.min.js");

// A phone in portrait, with a phone's browser and a touch screen; the others with a touch
// screen too, as laptops have, so that the tap is tried everywhere. panel: where the panel goes;
// scale: the whole number of pixels a column of the DOS screen's frame gets, where one fits.
const kScreens = [
  { name: "desktop-1920x1080", panel: "beside", scale: 2,
    viewport: { width: 1920, height: 1080, hasTouch: true } },
  { name: "laptop-1024x640", panel: "beside",
    viewport: { width: 1024, height: 640, hasTouch: true } },
  { name: "small-800x600", panel: "below",
    viewport: { width: 800, height: 600, hasTouch: true } },
  { name: "phone-390x844", panel: "below",
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) " +
               "Chrome/131.0.0.0 Mobile Safari/537.36" },
];
const kLeastShare = 0.85;
const kTitle = "Press any key to begin installation procedure";
// The page's controls and links in their Tab order; Restart and Start over only once the
// installer has ended.
const kOrderRunning = ["#dos", "#keyboard", "F10", "Esc", "Enter", "#full-screen", "VL2208SL.EXE",
                       "VL2208SL.ZIP"];
const kOrderEnded = ["#dos", "#keyboard", "F10", "Esc", "Enter", "#full-screen", "#restart",
                     "#start-over", "VL2208SL.EXE", "VL2208SL.ZIP"];

// The focused element (its id, else its text) and whether its focus shows: an outline or a
// border, at least 2 pixels wide and not transparent, that goes when the focus goes, with the
// element inside the window.
function focusState() {
  const element = document.activeElement;
  const mark = () => {
    const style = getComputedStyle(element);
    const visible = (colour) => !/^rgba\(.*, 0\)$|^transparent$/.test(colour);
    const outline = style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 &&
                    visible(style.outlineColor);
    const border = style.borderTopStyle !== "none" && parseFloat(style.borderTopWidth) >= 2 &&
                   visible(style.borderTopColor);
    if (outline) return `outline ${style.outlineColor}`;
    return border ? `border ${style.borderTopColor}` : "";
  };
  const focused = mark();
  element.blur();
  const unfocused = mark();
  element.focus();
  const box = element.getBoundingClientRect();
  const inside = box.width > 0 && box.top >= 0 && box.bottom <= window.innerHeight &&
                 box.left >= 0 && box.right <= document.documentElement.clientWidth;
  return { name: element.id ? "#" + element.id : element.textContent.trim(),
           shown: focused !== "" && focused !== unfocused && inside,
           where: `${focused || "no mark"} (unfocused: ${unfocused || "none"}) at ` +
                  `${Math.round(box.left)},${Math.round(box.top)}` };
}

async function checkScreen(browser, address, glyphs, guard, screen, report, out) {
  const { log, fail } = report;
  const failAt = (message) => fail(`${screen.name}: ${message}`);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await guard(page);
    let bundleRequests = 0;
    page.on("request", (request) => {
      if (new URL(request.url()).pathname === "/velomar.jsdos") ++bundleRequests;
    });
    page.on("pageerror", (error) => failAt(`page error: ${error.message}`));
    if (screen.userAgent) await page.setUserAgent(screen.userAgent);
    await page.setViewport(screen.viewport);
    await page.goto(address, { waitUntil: "load" });
    await page.waitForFunction(() => window.ci !== undefined, { timeout: kScreenTimeoutMs });
    await page.evaluate(() => (window.loadedOnce = true));
    const { waitForText } = screenReader(page, glyphs, report);
    log(`${screen.name}: the emulator runs`);

    // The canvas is the DOS screen: 4:3, its share of the largest 4:3 rectangle the window
    // holds, wholly in the window while the page is at its top, and the page as wide as the
    // window.
    const checkLayout = async (when) => {
      const shape = await page.evaluate(() => {
        const box = document.querySelector("#dos canvas").getBoundingClientRect();
        const panel = document.getElementById("panel").getBoundingClientRect();
        const root = document.documentElement;
        return { left: box.left + window.scrollX, top: box.top + window.scrollY,
                 width: box.width, height: box.height,
                 panel: panel.left >= box.right ? "beside"
                        : panel.top >= box.bottom ? "below" : "over",
                 windowWidth: root.clientWidth, windowHeight: window.innerHeight,
                 pageWidth: root.scrollWidth };
      });
      const largest = Math.min(shape.windowWidth, (shape.windowHeight * 4) / 3);
      log(`${screen.name}, ${when}: DOS screen ${shape.width}x${shape.height} at ` +
          `${shape.left},${shape.top}, ${Math.round((100 * shape.width) / largest)}% of the ` +
          `largest 4:3 screen, the panel ${shape.panel} it; page ${shape.pageWidth} wide`);
      if (Math.abs(shape.width / shape.height - 4 / 3) > 0.01) {
        failAt(`${when}: the DOS screen is ${shape.width}x${shape.height}, not 4:3`);
      }
      if (shape.width < kLeastShare * largest - 0.5) {
        failAt(`${when}: the DOS screen is ${shape.width} wide, ` +
               `less than ${kLeastShare} of ${largest}`);
      }
      if (shape.left < 0 || shape.top < 0 || shape.left + shape.width > shape.windowWidth + 0.5 ||
          shape.top + shape.height > shape.windowHeight + 0.5) {
        failAt(`${when}: the DOS screen is not wholly in the window at the top of the page`);
      }
      if (shape.panel !== screen.panel) {
        failAt(`${when}: the panel is ${shape.panel} the DOS screen`);
      }
      if (screen.scale && shape.width !== 640 * screen.scale) {
        failAt(`${when}: the DOS screen is ${shape.width} wide, not ${screen.scale} x 640`);
      }
      if (shape.pageWidth > shape.windowWidth) {
        failAt(`${when}: the page scrolls sideways (${shape.pageWidth} > ${shape.windowWidth})`);
      }
    };

    // From the DOS screen, Tab through the page and Shift-Tab back: the order, a visible focus
    // at each stop, and (on the title screen) no key reaching DOS.
    const checkTabOrder = async (order, when) => {
      await page.focus("#dos");
      const forward = [await page.evaluate(focusState)];
      for (let i = 1; i < order.length; ++i) {
        await page.keyboard.press("Tab");
        forward.push(await page.evaluate(focusState));
      }
      const backward = [];
      for (let i = 1; i < order.length; ++i) {
        await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        await page.keyboard.up("Shift");
        backward.push(await page.evaluate(focusState));
      }
      const names = (stops) => stops.map((stop) => stop.name).join(", ");
      if (names(forward) !== order.join(", ")) failAt(`${when}: Tab goes ${names(forward)}`);
      if (names(backward) !== order.slice(0, -1).reverse().join(", ")) {
        failAt(`${when}: Shift-Tab goes ${names(backward)}`);
      }
      for (const stop of [...forward, ...backward]) {
        if (!stop.shown) failAt(`${when}: the focus of ${stop.name} does not show (${stop.where})`);
      }
      log(`${screen.name}, ${when}: Tab order ${names(forward)}`);
    };

    await waitForText(kTitle);
    await checkLayout("running");
    await checkTabOrder(kOrderRunning, "running");
    // Keys typed on the page stay there; Esc takes typing back to DOS, in sight, and is not
    // typed there either.
    await page.focus('a[href="VL2208SL.ZIP"]');
    await page.keyboard.press("x");
    await page.keyboard.press("Escape");
    const back = await page.evaluate(focusState);
    if (back.name !== "#dos" || !back.shown) {
      failAt(`Esc on the page left the focus on ${back.name} (${back.where})`);
    }
    await waitForText(kTitle);  // neither Tab, Shift, x nor Esc ended the title screen

    // A tap gives the keyboard field the focus; a phone's keyboard types characters without key
    // events (sendCharacter), Enter and Backspace with them. "agrex", Backspace and "e" answer
    // "agree" only when the Backspace reaches DOS.
    await page.tap("#dos");
    const tapped = await page.evaluate(() => document.activeElement.id);
    if (tapped !== "keyboard") failAt(`a tap on the DOS screen gave the focus to "${tapped}"`);
    await page.keyboard.press("Enter");
    await waitForText("SOFTWARE LICENSE AGREEMENT");
    for (const c of "agrex") await page.keyboard.sendCharacter(c);
    await page.keyboard.press("Backspace");
    await page.keyboard.sendCharacter("e");
    await page.keyboard.press("Enter");
    await waitForText("DIRECTORY CONTAINING RELEASE");
    const kept = await page.evaluate(() => document.getElementById("keyboard").value);
    if (kept !== "") failAt(`the keyboard field kept ${JSON.stringify(kept)}`);

    // The page's Esc skips the integrity test and cancels at the install prompt; the page then
    // says that the installer has ended and offers Restart.
    await page.tap('button[data-key="esc"]');
    await waitForText("DIRECTORY TO INSTALL VELOMAR");
    await page.tap('button[data-key="esc"]');
    await waitForText("Velomar installation cancelled.");
    await page.waitForFunction(() => !document.getElementById("restart").hidden,
                               { timeout: kScreenTimeoutMs });
    const ended = await page.$eval("#status", (status) => status.textContent);
    if (!/ended/.test(ended)) failAt(`after the cancel the status says "${ended}"`);
    await checkLayout("ended");
    await checkTabOrder(kOrderEnded, "ended");
    await page.screenshot({ path: path.join(out, `${screen.name}.png`) });

    // axe-core, from this machine, on the page with every control shown.
    await page.addScriptTag({ path: kAxe });
    const violations = await page.evaluate(async () =>
      (await window.axe.run(document, { resultTypes: ["violations"] })).violations.map(
          (v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.length })));
    for (const v of violations) {
      const line = `axe ${v.impact}: ${v.id} (${v.help}), ${v.nodes} element(s)`;
      if (v.impact === "serious" || v.impact === "critical") failAt(line);
      else log(`${screen.name}: ${line}`);
    }
    log(`${screen.name}: axe-core found ${violations.length} violation(s)`);

    // Restart: a new emulator from the bundle already loaded, in the same page.
    await page.evaluate(() => (window.endedCi = window.ci));
    await page.tap("#restart");
    await page.waitForFunction(() => window.ci !== undefined && window.ci !== window.endedCi,
                               { timeout: kScreenTimeoutMs });
    await waitForText(kTitle);
    const after = await page.evaluate(() => ({
      loadedOnce: window.loadedOnce === true,
      restartHidden: document.getElementById("restart").hidden,
      status: document.getElementById("status").textContent,
    }));
    if (!after.loadedOnce) failAt("Restart reloaded the page");
    if (bundleRequests !== 1) failAt(`velomar.jsdos was requested ${bundleRequests} times`);
    if (!after.restartHidden || !/running/.test(after.status)) {
      const shown = after.restartHidden ? "hidden" : "shown";
      failAt(`after Restart: status "${after.status}", Restart ${shown}`);
    }
    log(`${screen.name}: Restart started the installer again`);
  } finally {
    await context.close();
  }
}

async function main() {
  const [pageFolder, scrdump, out, part = "1/1"] = process.argv.slice(2);
  const report = testLog(out);
  const [first, parts] = part.split("/").map(Number);
  if (!(parts >= 1 && first >= 1 && first <= parts)) throw new Error(`not a part: ${part}`);
  const screens = kScreens.filter((screen, i) => i % parts === first - 1);
  await withBrowser(pageFolder, scrdump, report, async ({ browser, address, glyphs, guard }) => {
    for (const screen of screens) {
      const started = Date.now();
      await checkScreen(browser, address, glyphs, guard, screen, report, out);
      report.log(`${screen.name}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
    }
  });
  const { failures } = report;
  report.log(failures.length === 0 ? "the page served every screen"
                                   : `${failures.length} failures`);
  return failures.length === 0 ? 0 : 1;
}

runTest(main);
