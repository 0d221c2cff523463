// What the page says once the installer has ended, read from what the run left: its exit code,
// which the autoexec sends to DOS's standard output (dosbox.conf), and the files it wrote on
// drive C:. An installation and an upgrade both extract VL.EXE into the install directory; an
// upgrade is one into a directory that held VL.EXE before, as the installer itself decides. A
// cancel writes no VL.EXE. Exit code 200 is a refusal, which writes nothing outside the release's
// own folder, or an installation that did not complete, which has written there.
const pageStatus = (function () {
  const kEndLine = /velomar-page: the installer ended, exit code (\d+(?:-\d+)?)/;

  // Calls onEnd(exit code, as text) once DOS's standard output says that the installer has
  // ended. The emulator holds back what DOS wrote until a first listener comes, so nothing is
  // missed when this is the first.
  function watchForEnd(ci, onEnd) {
    let output = "";
    let ended = false;
    ci.events().onStdout(function (text) {
      if (ended) return;
      output = (output + text).slice(-4096);
      const found = kEndLine.exec(output);
      if (found === null) return;
      ended = true;
      onEnd(found[1]);
    });
  }

  // The DOS directory of a path in the drive's ZIP ("VELOMAR/VL.EXE" -> "C:\VELOMAR").
  function dosDirectory(path) {
    const parts = path.split("/").slice(0, -1);
    return parts.length === 0 ? "C:\\" : "C:\\" + parts.join("\\");
  }

  // Written in this run: new, or changed in its bytes or its time stamp (an upgrade by the same
  // release writes the same bytes again).
  function writtenThisRun(before, after) {
    return [...after].filter(function ([path, file]) {
      const was = before.get(path);
      return was === undefined || was.crc !== file.crc || was.size !== file.size ||
             was.stamp !== file.stamp;
    }).map(([path]) => path);
  }

  // before and after: the drive's files (pageDrive.listFiles) as the run found and left them;
  // releaseFolder: the release's own folder in them ("INSTALL/").
  function describeEnd(exitCode, before, after, releaseFolder = "INSTALL/") {
    const again = " Restart runs it again on this drive.";
    const written = writtenThisRun(before, after);
    if (exitCode === "200") {
      if (written.some((path) => !path.toUpperCase().startsWith(releaseFolder))) {
        return "The installer has ended: the installation is NOT complete (exit code 200), as " +
               "DOS shows." + again;
      }
      return "The installer has ended: it refused to run (exit code 200), as DOS shows." + again;
    }
    if (exitCode !== "0") {
      return `The installer has ended with an exit code of ${exitCode}, which it never ` +
             "gives." + again;
    }
    const program = written.find((path) => /(^|\/)VL\.EXE$/i.test(path));
    if (program === undefined) {
      return "The installer has ended: the installation was cancelled (exit code 0), nothing " +
             "was installed." + again;
    }
    const directory = dosDirectory(program);
    if (before.has(program)) {
      return `The installer has ended: it upgraded the installation in ${directory} ` +
             "(exit code 0)." + again;
    }
    return `The installer has ended: Velomar is installed in ${directory} (exit code 0).` +
           again + " It finds the installation and upgrades it.";
  }

  return { watchForEnd, describeEnd };
})();
