// The key codes the emulators take (GLFW's) for the keys of a US keyboard, and the keys that type
// a character, Shift with them where the keyboard needs it. Works in Node and, as plain source,
// inside the page.
const kShift = 340;
const kCtrl = 341;
const kNamedKeys = {
  enter: 257, esc: 256, tab: 258, backspace: 259, space: 32, up: 265, down: 264, left: 263,
  right: 262, home: 268, end: 269, pgup: 266, pgdn: 267, ins: 260, del: 261, pause: 284,
};
const kPlain = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
const kShifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";

// The chord (key codes held together) that types the character c, or null when no key types it.
function characterKeys(c) {
  let at = kPlain.indexOf(c);
  const shifted = at < 0;
  if (shifted) at = kShifted.indexOf(c);
  if (at < 0) return null;
  const plain = kPlain[at];
  const code = plain >= "a" && plain <= "z" ? plain.toUpperCase().charCodeAt(0) : plain.charCodeAt(0);
  return shifted && c !== " " ? [kShift, code] : [code];
}

if (typeof module !== "undefined") {
  module.exports = { characterKeys, kCtrl, kNamedKeys, kShift };
}
