// Full screen: the control shows the page full screen with the DOS screen as large as the
// screen allows and only the panel's keys and state beside or below it (body.full-screen);
// the control or Esc leaves it, and that Esc never reaches DOS. Where the browser has no full
// screen for pages (a phone's), the page takes its whole window the same way.
(function () {
  const control = document.getElementById("full-screen");
  const root = document.documentElement;

  function isFull() {
    return document.body.classList.contains("full-screen");
  }

  // The page lays itself out again on a resize: the window's size or the panel's changed.
  function show(full) {
    document.body.classList.toggle("full-screen", full);
    control.setAttribute("aria-pressed", String(full));
    control.textContent = full ? "Leave full screen" : "Full screen";
    window.dispatchEvent(new Event("resize"));
  }

  function enter() {
    show(true);
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (request) Promise.resolve(request.call(root)).catch(() => {});
  }

  function leave() {
    show(false);
    const fullElement = document.fullscreenElement || document.webkitFullscreenElement;
    const exit = document.exitFullscreen || document.webkitExitFullscreen;
    if (fullElement && exit) Promise.resolve(exit.call(document)).catch(() => {});
  }

  // The browser's own way out (its Esc, its menu) leaves the page's full screen too.
  for (const type of ["fullscreenchange", "webkitfullscreenchange"]) {
    document.addEventListener(type, function () {
      const fullElement = document.fullscreenElement || document.webkitFullscreenElement;
      if (!fullElement && isFull()) show(false);
    });
  }

  // The control keeps the focus where it was, so that typing goes on reaching DOS.
  control.addEventListener("mousedown", function (event) {
    event.preventDefault();
  });
  control.addEventListener("click", function () {
    if (isFull()) leave();
    else enter();
  });

  // Esc in full screen leaves it; the key is the page's (page_keyboard.js asks first).
  function takesKey(event) {
    if (event.key !== "Escape" || !isFull()) return false;
    if (event.type === "keydown") leave();
    return true;
  }

  window.pageFullScreen = { takesKey, isFull };
})();
