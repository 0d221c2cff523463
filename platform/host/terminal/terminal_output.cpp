#include "platform/host/terminal/terminal_output.h"

#include <curses.h>
#include <term.h>

#include "platform/host/terminal/terminal_glyphs.h"
#include "platform/video.h"

namespace {

// How a cell looks on the terminal: an attribute byte seen through the display's kind.
struct Look {
  int foreground = -1, background = -1;  // terminal colours, -1 for none (monochrome)
  bool bold = false, blink = false, reverse = false, underline = false;
  bool invisible = false;
  bool operator==(const Look& o) const {
    return foreground == o.foreground && background == o.background && bold == o.bold &&
           blink == o.blink && reverse == o.reverse && underline == o.underline;
  }
};

struct OutputState {
  bool monochrome = false;
  bool sixteenColours = false;  // otherwise 8, bright foreground as bold
  bool utf8 = true;
  bool lastCellScrolls = false;  // writing the terminal's bottom-right cell scrolls it
  bool clearsInColour = false;   // clearing fills with the current background (bce)
  char lineDrawing[128] = {};    // the terminal's character for each VT100 line-drawing key
  // What the terminal shows, as far as known.
  uint8_t shown[kVideoBytes] = {};
  bool shownValid = false;
  bool lookKnown = false;
  Look look;
  bool lineSet = false;       // the line-drawing set is on
  int row = -1, column = -1;  // the terminal's cursor, -1 when not known
  int visibility = -1;
};
OutputState Output;

const char* Capability(const char* name) noexcept {
  const char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? "" : s;
}

// terminfo strings go through tputs, so that padding ("$<5>") becomes what the terminal needs.
std::string* Target = nullptr;
int PutByte(int c) {
  Target->push_back(static_cast<char>(c));
  return c;
}
void Put(std::string& out, const char* s) noexcept {
  if (s == nullptr || *s == '\0') return;
  Target = &out;
  tputs(s, 1, PutByte);
  Target = nullptr;
}

// DOS colour numbers (blue 1, green 2, cyan 3, red 4, ...) as the terminal's (red 1, green 2,
// yellow 3, blue 4, ...).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// On a monochrome display: a background makes reverse video, foreground 1 on black
// underlines, bit 3 is bright, nothing lit (foreground and background black) is invisible.
Look LookOf(uint8_t attr) noexcept {
  const int foreground = attr & 0x0F;
  const int background = attr >> 4 & 0x07;
  Look look;
  look.blink = (attr & 0x80) != 0;
  if (Output.monochrome) {
    if (background != 0) {
      look.reverse = true;
    } else if ((foreground & 7) == 0) {
      look.invisible = true;
    } else if ((foreground & 7) == 1) {
      look.underline = true;
    }
    look.bold = (foreground & 8) != 0;
    return look;
  }
  look.foreground = kAnsiColour[foreground & 7] + (Output.sixteenColours ? foreground & 8 : 0);
  look.background = kAnsiColour[background];
  look.bold = !Output.sixteenColours && (foreground & 8) != 0;
  return look;
}

// Appends s to out, each SGR sequence ("CSI params m") of s that follows another one merged into
// it: the terminal applies the parameters in the same order either way, and the change of
// attributes costs two bytes less for each merged sequence.
void AppendMergingSgr(std::string& out, const std::string& s) {
  size_t lastFinal = std::string::npos;  // the "m" of the sequence that out ends with, from s
  for (size_t at = 0; at < s.size();) {
    size_t end = at;
    if (s.compare(at, 2, "\x1b[") == 0) {
      end = at + 2;
      while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';')) ++end;
    }
    if (end == at || end == s.size() || s[end] != 'm') {
      out.push_back(s[at++]);
      continue;
    }
    std::string params = s.substr(at + 2, end - at - 2);
    if (lastFinal != std::string::npos && lastFinal + 1 == out.size()) {
      // "CSI m" is "CSI 0 m": a reset keeps its place among the parameters.
      if (out[lastFinal - 1] == '[') out.insert(lastFinal++, 1, '0');
      if (params.empty()) params = "0";
      params.insert(params.begin(), ';');
      out.insert(lastFinal, params);
    } else {
      out.append(s, at, end + 1 - at);
    }
    lastFinal = out.size() - 1;
    at = end + 1;
  }
}

void SetLook(std::string& out, const Look& want) noexcept {
  if (Output.lookKnown && Output.look == want) return;
  const Look& now = Output.look;
  std::string change;
  // Attributes go off only all at once (sgr0), which also ends the line-drawing set.
  if (!Output.lookKnown || (now.bold && !want.bold) || (now.blink && !want.blink) ||
      (now.reverse && !want.reverse) || (now.underline && !want.underline)) {
    Put(change, Capability("sgr0"));
    Output.look = Look();
    Output.lineSet = false;
  }
  if (want.bold && !now.bold) Put(change, Capability("bold"));
  if (want.blink && !now.blink) Put(change, Capability("blink"));
  if (want.reverse && !now.reverse) Put(change, Capability("rev"));
  if (want.underline && !now.underline) Put(change, Capability("smul"));
  if (want.foreground >= 0 && want.foreground != now.foreground)
    Put(change, tiparm(Capability("setaf"), want.foreground));
  if (want.background >= 0 && want.background != now.background)
    Put(change, tiparm(Capability("setab"), want.background));
  AppendMergingSgr(out, change);
  Output.look = want;
  Output.lookKnown = true;
}

void SetLineSet(std::string& out, bool on) noexcept {
  if (Output.lineSet == on) return;
  Put(out, Capability(on ? "smacs" : "rmacs"));
  Output.lineSet = on;
}

// The shortest of the terminal's ways to the cell: the absolute move, home, and where the
// cursor's row or column is already the one wanted, a move along it.
void MoveTo(std::string& out, int row, int column) noexcept {
  if (Output.row == row && Output.column == column) return;
  std::string best;
  Put(best, tiparm(Capability("cup"), row, column));
  const auto consider = [&best](const char* s) {
    std::string way;
    Put(way, s);
    if (!way.empty() && way.size() < best.size()) best = way;
  };
  if (row == 0 && column == 0) consider(Capability("home"));
  if (Output.row == row && Output.column >= 0) {
    if (column == 0) consider(Capability("cr"));
    if (*Capability("hpa") != '\0') consider(tiparm(Capability("hpa"), column));
  }
  if (Output.column == column && Output.row >= 0 && *Capability("vpa") != '\0')
    consider(tiparm(Capability("vpa"), row));
  out += best;
  Output.row = row;
  Output.column = column;
}

void SendGlyph(std::string& out, uint8_t character, bool invisible) noexcept {
  if (invisible) character = ' ';
  if (Output.utf8) {
    AppendUtf8(out, Cp437ToUnicode(character));
    return;
  }
  const char line = Cp437LineDrawing(character);
  const char drawn = line != 0 ? Output.lineDrawing[static_cast<uint8_t>(line)] : 0;
  SetLineSet(out, drawn != 0);
  out.push_back(drawn != 0 ? drawn : Cp437StandIn(character));
}

// Cells between two changed ones on a row that are sent again instead of a cursor move.
constexpr int kResendCells = 6;

void SendCell(std::string& out, const uint8_t* cells, int i, int width) noexcept {
  const int r = i / kScreenColumns, c = i % kScreenColumns;
  const Look look = LookOf(cells[i * 2 + 1]);
  MoveTo(out, r, c);
  SetLook(out, look);
  SendGlyph(out, cells[i * 2], look.invisible);
  Output.shown[i * 2] = cells[i * 2];
  Output.shown[i * 2 + 1] = cells[i * 2 + 1];
  // After the last column the cursor's place depends on the terminal (it may wait to wrap).
  Output.column = c + 1 < width && c + 1 < kScreenColumns ? c + 1 : -1;
}

}  // namespace

void OutputStart(bool monochrome, int colours, bool utf8) noexcept {
  Output = OutputState();
  Output.monochrome = monochrome || colours < 8 || *Capability("setaf") == '\0';
  Output.sixteenColours = colours >= 16;
  Output.utf8 = utf8;
  Output.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  Output.clearsInColour = tigetflag("bce") > 0;
  // acsc: pairs of a VT100 key and the terminal's own character for it.
  const char* pairs = Capability("acsc");
  if (*Capability("smacs") != '\0') {
    for (size_t i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; i += 2) {
      const auto key = static_cast<uint8_t>(pairs[i]);
      if (key < sizeof Output.lineDrawing) Output.lineDrawing[key] = pairs[i + 1];
    }
  }
}

void OutputForget() noexcept {
  Output.shownValid = false;
  Output.lookKnown = false;
  Output.lineSet = false;
  Output.row = Output.column = -1;
  Output.visibility = -1;
}

void OutputFrame(const uint8_t* cells, int row, int column, int visibility, int height, int width,
                 std::string& out) {
  if (!Output.shownValid) {
    SetLook(out, LookOf(0x07));
    if (!Output.utf8) Put(out, Capability("enacs"));
    Put(out, Capability("clear"));
    Output.row = Output.column = 0;
    // A terminal that clears in the current colours (bce) now shows blanks in attribute 7;
    // one that clears in its own colours needs every cell sent.
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
      Output.shown[i * 2] = Output.clearsInColour ? ' ' : 0xFF;
      Output.shown[i * 2 + 1] = Output.clearsInColour ? 0x07 : 0xFF;
    }
  }
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    const uint8_t character = cells[i * 2];
    const uint8_t attr = cells[i * 2 + 1];
    if (Output.shown[i * 2] == character && Output.shown[i * 2 + 1] == attr) continue;
    const int r = i / kScreenColumns, c = i % kScreenColumns;
    if (Output.lastCellScrolls && r == height - 1 && c == width - 1) continue;
    // A few unchanged cells just before are sent again rather than moved over: cheaper than a
    // cursor move, and a text stays whole in what the terminal gets.
    if (Output.row == r && Output.column >= 0 && c > Output.column &&
        c - Output.column <= kResendCells) {
      for (int k = r * kScreenColumns + Output.column; k < i; ++k) SendCell(out, cells, k, width);
    }
    SendCell(out, cells, i, width);
  }
  Output.shownValid = true;
  SetLineSet(out, false);
  // A hidden cursor is left where the last cell put it, so that the next change there (the
  // gauge's next cell) needs no move; it is placed once it shows, and on every way out.
  if (visibility != 0) MoveTo(out, row, column);
  if (visibility != Output.visibility) {
    const char* cvvis = Capability("cvvis");
    Put(out, visibility == 0                     ? Capability("civis")
             : visibility == 2 && *cvvis != '\0' ? cvvis
                                                 : Capability("cnorm"));
    Output.visibility = visibility;
  }
}
