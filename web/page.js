// Starts the bundle (the release in C:\INSTALL, started by its dosbox.conf) in js-dos with
// everything served from here: the emulator from emulators/, nothing from another host. Once
// the emulator runs, its command interface is window.ci, for the page's test and for scripts.
// The bundle is fetched once; Restart starts a new emulator from the same bytes on the drive C:
// that the page keeps, Start over on the release's own.
(function () {
  const dosScreen = document.getElementById("dos");
  const status = document.getElementById("status");
  const keyboard = document.getElementById("keyboard");
  const restart = document.getElementById("restart");
  const startOver = document.getElementById("start-over");
  const controls = document.getElementById("controls");
  const keys = document.getElementById("keys");

  // --- Layout: the DOS screen 4:3 and as large as the window allows ---------------------------
  // Its frame is 640 pixels wide (80 columns of 8): a whole multiple of that in device pixels
  // keeps every column equally wide, taken where it leaves at least kLeastShare of the largest
  // 4:3 screen. The panel goes beside the screen when that still leaves the screen its share,
  // below it otherwise, with room for its row of keys right under the screen where that fits.
  const kLeastShare = 0.85;
  const kFrameWidth = 640;
  const kPanelLeastEm = 16;
  const kFocusFrame = 3;  // the border of #dos, on each side

  function screenWidth(largest, least) {
    const pixels = window.devicePixelRatio || 1;
    const whole = Math.floor((largest * pixels) / kFrameWidth) * kFrameWidth / pixels;
    return whole >= least ? whole : Math.floor(largest / 4) * 4;  // a height of whole pixels
  }

  // The height that shows: a phone's on-screen keyboard covers the bottom of the window (the
  // visual viewport shrinks), a zoom does not make the screen smaller.
  function viewHeight() {
    const view = window.visualViewport;
    return view && Math.abs(view.scale - 1) < 0.01 ? Math.min(view.height, window.innerHeight)
                                                   : window.innerHeight;
  }

  function layOut() {
    const root = document.documentElement;
    const width = root.clientWidth - 2 * kFocusFrame;
    const height = viewHeight() - 2 * kFocusFrame;
    const full = Math.min(width, (height * 4) / 3);
    const least = kLeastShare * full;
    const panelLeast = kPanelLeastEm * parseFloat(getComputedStyle(root).fontSize);
    const beside = Math.min(width - panelLeast, (height * 4) / 3);
    let largest = beside;
    document.body.classList.toggle("panel-below", beside < least);
    if (beside < least) {
      const row = keys.getBoundingClientRect().bottom - controls.getBoundingClientRect().top;
      largest = Math.min(width, ((height - row) * 4) / 3);
      if (largest < least) largest = full;
    }
    const screen = screenWidth(largest, least);
    root.style.setProperty("--screen-width", screen + "px");
    root.style.setProperty("--screen-height", (screen * 3) / 4 + "px");
  }
  // With the keyboard field typing to DOS, the DOS screen stays in view above the keyboard.
  function fitView() {
    layOut();
    if (document.activeElement === keyboard) {
      window.scrollTo(0, dosScreen.getBoundingClientRect().top + window.scrollY);
    }
  }
  window.addEventListener("resize", fitView);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", fitView);
  layOut();

  // --- Keys to DOS ------------------------------------------------------------------------------
  // js-dos would take every key that reaches the window (but those of text fields). Keys typed
  // on the DOS screen (or with the focus nowhere) go to DOS by what they type
  // (page_keyboard.js), and no other key reaches js-dos: Tab always moves through the page (the
  // installer ignores it) and Esc on the page gives the focus back to the DOS screen, bringing
  // it into sight.
  function showDosScreen() {
    dosScreen.focus({ preventScroll: true });
    dosScreen.scrollIntoView({ block: "nearest", inline: "nearest" });
  }

  const { namedChord, pressKeys, typingGoesToDos } = window.pageKeyboard;
  for (const type of ["keydown", "keyup"]) {
    document.addEventListener(type, function (event) {
      const toDos = typingGoesToDos(event.target);
      if (toDos && event.key !== "Tab") return;
      event.stopPropagation();
      if (!toDos && type === "keydown" && event.key === "Escape") {
        event.preventDefault();
        showDosScreen();
      }
    });
  }

  // The buttons press their key and leave the focus where it was, so that typing goes on
  // reaching the emulator.
  for (const button of document.querySelectorAll("button[data-key]")) {
    button.addEventListener("mousedown", function (event) {
      event.preventDefault();
    });
    button.addEventListener("click", function () {
      pressKeys([[kNamedKeys[button.dataset.key]]]);
    });
  }

  // The keyboard field brings up a touch screen's keyboard: what is typed into it goes to DOS
  // as key events, and the field stays empty.
  keyboard.addEventListener("keydown", function (event) {
    const named = event.key === "Escape" ? null : namedChord(event.key);  // Esc: to the DOS screen
    if (named === null) return;
    event.preventDefault();
    pressKeys([named]);
  });
  // A word being composed (an input method) goes once it is complete.
  function sendTyped() {
    pressKeys([...keyboard.value].map(characterKeys).filter((chord) => chord !== null));
    keyboard.value = "";
  }
  keyboard.addEventListener("input", function (event) {
    if (!event.isComposing) sendTyped();
  });
  keyboard.addEventListener("compositionend", sendTyped);

  // A mouse gives the DOS screen the focus; a tap gives it to the keyboard field, which brings
  // up the on-screen keyboard, and the mouse events that follow a tap leave it there. (Caught on
  // their way down: js-dos stops them at its canvas.)
  let pointer = "mouse";
  dosScreen.addEventListener("pointerdown", function (event) {
    pointer = event.pointerType;
    if (pointer === "mouse") showDosScreen();
  }, true);
  dosScreen.addEventListener("mousedown", function (event) {
    if (pointer !== "mouse") event.preventDefault();
  }, true);
  dosScreen.addEventListener("pointerup", function (event) {
    if (event.pointerType !== "mouse") keyboard.focus();
  }, true);

  // --- The emulator, its state, Restart and Start over ------------------------------------------
  // Each run starts from the release's bundle with the kept changes of drive C: over it
  // (page_drive.js); page_status.js tells how the installer ended.
  let bundleUrl = null;  // the bundle, fetched once, kept for every run
  let player = null;
  let keeper = null;
  let run = 0;

  function say(text) {
    status.textContent = text;
  }

  function showEndControls(shown) {
    restart.hidden = !shown;
    startOver.hidden = !shown;
  }

  // how: "first", "again" (Restart) or "over" (Start over).
  async function start(how) {
    const thisRun = ++run;
    say("Loading DOSBox and the release\u2026");
    let kept = null;
    try {
      if (bundleUrl === null) {
        const response = await fetch("velomar.jsdos");
        if (!response.ok) throw new Error(`velomar.jsdos: ${response.status}`);
        bundleUrl = URL.createObjectURL(await response.blob());
      }
    } catch (error) {
      say(`The release could not be loaded (${error.message}). Reload the page to try again.`);
      return;
    }
    let keptNote = "";
    try {
      kept = await pageDrive.load();
    } catch (error) {
      keptNote = ` Drive C: cannot be kept in this browser (${error.message || error.name}).`;
    }
    if (thisRun !== run) return;
    const element = document.createElement("div");
    element.className = "player";
    dosScreen.replaceChildren(element);
    player = Dos(element, {
      url: bundleUrl,
      // The drive's kept changes, laid over the bundle; js-dos's own storage of changes is not
      // used.
      fsChanges: { pull: async () => (kept === null ? null : kept.slice()) },
      pathPrefix: new URL("emulators/", document.baseURI).href,
      backend: "dosbox",
      autoStart: true,
      autoSave: false,
      kiosk: true,
      renderBackend: "canvas",
      renderAspect: "4/3",
      imageRendering: "pixelated",
      onEvent: function (event, ci) {
        if (event !== "ci-ready" || thisRun !== run) return;
        window.ci = ci;
        window.pageReader.start(ci);
        const running = {
          first: "DOS is running the installer.",
          again: "DOS is running the installer again, on drive C: as the last run left it.",
          over: "DOS is running the installer on the release's own drive C:.",
        }[how];
        say(running + keptNote);
        const thisKeeper = pageDrive.keep(ci, kept, function (error) {
          if (thisRun === run) keptNote = ` Drive C: could not be kept (${error.message}).`;
        });
        keeper = thisKeeper;
        pageStatus.watchForEnd(ci, async function (exitCode) {
          const before = pageDrive.listFiles(await thisKeeper.first);
          const after = pageDrive.listFiles(await thisKeeper.save());
          if (thisRun !== run) return;
          say(pageStatus.describeEnd(exitCode, before, after) + keptNote);
          showEndControls(true);
        });
      },
    });
    window.dos = player;
  }

  // Ends the run: the drive kept (or forgotten, for Start over) before the emulator stops.
  async function stopRun(keepDrive) {
    showEndControls(false);
    showDosScreen();
    ++run;
    window.ci = undefined;
    say("Stopping DOSBox\u2026");
    const ending = keeper;
    keeper = null;
    if (ending !== null) await ending.stop(keepDrive);
    if (!keepDrive) await pageDrive.forget().catch(() => {});
    await player.stop().catch(() => {});
  }

  restart.addEventListener("click", async function () {
    await stopRun(true);
    start("again");
  });

  startOver.addEventListener("click", async function () {
    await stopRun(false);
    start("over");
  });

  start("first");
})();
