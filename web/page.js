// Starts the bundle (the release in C:\INSTALL, started by its dosbox.conf) in js-dos with
// everything served from here: the emulator from emulators/, nothing from another host. Once
// the emulator runs, its command interface is window.ci, for the page's test and for scripts.
// The bundle is fetched once; Restart starts a new emulator from the same bytes.
(function () {
  const dosScreen = document.getElementById("dos");
  const status = document.getElementById("status");
  const keyboard = document.getElementById("keyboard");
  const restart = document.getElementById("restart");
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

  // --- The emulator, its state and Restart -----------------------------------------------------
  let bundle = null;
  let player = null;
  let run = 0;

  function say(text) {
    status.textContent = text;
  }

  // The autoexec writes Y:\ENDED.TXT (the bundle's PAGE) after the installer: "ended", or
  // "refused" for a non-zero exit code.
  async function watchForEnd(ci, thisRun) {
    while (thisRun === run) {
      const tree = await ci.fsTree().catch(() => null);
      const folder = tree && (tree.nodes || []).find((node) => node.name === "PAGE");
      if (folder && (folder.nodes || []).some((node) => node.name === "ENDED.TXT")) {
        const how = await ci.fsReadFile("PAGE/ENDED.TXT").catch(() => new Uint8Array(0));
        if (thisRun !== run) return;
        say(new TextDecoder().decode(how).startsWith("refused")
            ? "The installer refused to run (exit code 200). Restart runs it again."
            : "The installer has ended and DOS waits at its prompt. " +
              "Restart runs the installer again from the start.");
        restart.hidden = false;
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  }

  async function start() {
    const thisRun = ++run;
    say("Loading DOSBox and the release\u2026");
    try {
      if (bundle === null) {
        const response = await fetch("velomar.jsdos");
        if (!response.ok) throw new Error(`velomar.jsdos: ${response.status}`);
        bundle = await response.blob();
      }
    } catch (error) {
      say(`The release could not be loaded (${error.message}). Reload the page to try again.`);
      return;
    }
    const url = URL.createObjectURL(bundle);
    const element = document.createElement("div");
    element.className = "player";
    dosScreen.replaceChildren(element);
    player = Dos(element, {
      url: url,
      pathPrefix: new URL("emulators/", document.baseURI).href,
      backend: "dosbox",
      autoStart: true,
      autoSave: false,
      kiosk: true,
      renderBackend: "canvas",
      renderAspect: "4/3",
      imageRendering: "pixelated",
      onEvent: function (event, arg) {
        if (event !== "ci-ready" || thisRun !== run) return;
        URL.revokeObjectURL(url);
        window.ci = arg;
        window.pageReader.start(arg);
        say("DOS is running the installer.");
        watchForEnd(arg, thisRun);
      },
    });
    window.dos = player;
  }

  restart.addEventListener("click", async function () {
    restart.hidden = true;
    showDosScreen();
    ++run;
    window.ci = undefined;
    say("Stopping DOSBox\u2026");
    await player.stop().catch(() => {});
    start();
  });

  start();
})();
