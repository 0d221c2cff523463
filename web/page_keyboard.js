// Keys to DOS by what they type, whatever the keyboard's layout: a key that types a character
// (KeyboardEvent.key, AltGr characters included) sends the US keys that type that character in
// DOS, and a key that types none sends the DOS key of its name. js-dos would send the US key at
// the key's position instead (y for z on a German keyboard, no backslash), so keys typed on the
// DOS screen are caught before they reach it. Tab is left to the page, which moves the focus.
(function () {
  const dosScreen = document.getElementById("dos");

  // KeyboardEvent.key of the keys that type no character, by their names in dos_keys.js.
  const kKeyNames = {
    Escape: "esc", Enter: "enter", Backspace: "backspace", Insert: "ins", Delete: "del",
    Home: "home", End: "end", PageUp: "pgup", PageDown: "pgdn", ArrowUp: "up",
    ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right", Pause: "pause",
  };
  for (let n = 1; n <= 10; ++n) kKeyNames["F" + n] = "f" + n;

  // Typing goes to DOS from its screen, or with the focus nowhere.
  function typingGoesToDos(target) {
    return target === document.body || target === document.documentElement ||
           dosScreen.contains(target);
  }

  // The DOS key of a key that types no character (its KeyboardEvent.key), or null.
  function namedChord(key) {
    const name = Object.prototype.hasOwnProperty.call(kKeyNames, key) ? kKeyNames[key] : null;
    return name !== null && kNamedKeys[name] !== undefined ? [kNamedKeys[name]] : null;
  }

  // The chord (GLFW key codes held together) that a key event types in DOS, or null: a named
  // key, or the character a key typed, alone or with Shift, AltGr (which Windows reports as Ctrl
  // and Alt) or a Mac's Option. Shortcuts with Ctrl alone or Command are left to the browser.
  function chordOfKey(event) {
    const named = namedChord(event.key);
    if (named !== null || [...event.key].length !== 1) return named;
    if ((event.ctrlKey && !event.altKey) || event.metaKey) return null;
    return characterKeys(event.key);
  }

  // Presses and releases each chord in the emulator's input time, a few milliseconds apart, so
  // that a key typed twice is seen twice; the time starts afresh with each emulator.
  let keyTime = 0;
  let keyCi = null;
  function pressKeys(chords) {
    const ci = window.ci;
    if (!ci) return;
    if (ci !== keyCi) {
      keyCi = ci;
      keyTime = 0;
    }
    keyTime = Math.max(keyTime, Date.now() - ci.startedAt);
    for (const chord of chords) {
      for (const code of chord) ci.addKey(code, true, keyTime);
      keyTime += 20;
      for (const code of [...chord].reverse()) ci.addKey(code, false, keyTime);
      keyTime += 20;
    }
  }

  // Caught on the window's way down, before js-dos's own listener on the window: each key press
  // sends its whole chord (a held key repeats), releases only end the event.
  for (const type of ["keydown", "keyup"]) {
    window.addEventListener(type, function (event) {
      if (window.pageFullScreen && window.pageFullScreen.takesKey(event)) {
        event.stopPropagation();
        event.preventDefault();
        return;
      }
      if (event.key === "Tab" || !typingGoesToDos(event.target)) return;
      event.stopPropagation();
      if (type !== "keydown") return;
      const chord = chordOfKey(event);
      if (chord === null) return;
      event.preventDefault();
      pressKeys([chord]);
    }, true);
  }

  window.pageKeyboard = { chordOfKey, namedChord, pressKeys, typingGoesToDos };
})();
