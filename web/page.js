// Starts the bundle (the release in C:\INSTALL, started by its dosbox.conf) in js-dos with
// everything served from here: the emulator from emulators/, nothing from another host. Once
// the emulator runs, its command interface is window.ci, for the page's test and for scripts.
(function () {
  const status = document.getElementById("status");
  const dos = Dos(document.getElementById("dos"), {
    url: "velomar.jsdos",
    pathPrefix: new URL("emulators/", document.baseURI).href,
    backend: "dosbox",
    autoStart: true,
    kiosk: true,
    renderBackend: "canvas",
    onEvent: function (event, arg) {
      if (event === "ci-ready") {
        window.ci = arg;
        status.textContent = "Running. Click the screen to type.";
      }
    },
  });
  window.dos = dos;

  // The buttons press and release the key in the emulator (its own key codes) and leave the
  // keyboard's focus where it was, so that typing goes on reaching the emulator.
  for (const button of document.querySelectorAll("button[data-key]")) {
    button.addEventListener("mousedown", function (event) {
      event.preventDefault();
    });
    button.addEventListener("click", function () {
      if (window.ci) window.ci.simulateKeyPress(Number(button.dataset.key));
    });
  }
})();
