// The script's text form. Every line is one action; a `#` at the start of a line or after
// a blank starts a comment. Coordinates are screen pixels and must lie on the screen.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "device/headless/headless_device.h"
#include "gdi/dc.h"

namespace handheld::headless {
namespace {

constexpr long kMaxWheelNotches = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The words before the comment. Split by hand: a script may have millions of lines, and a
// stream for each would cost more than the rest of the check.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size() || line[i] == '#') break;  // a # after a blank, or at the start
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i]) && !(line[i] == '#' && i > 0 && IsBlank(line[i - 1]))) ++i;
    words.emplace_back(line, start, i - start);
  }
  return words;
}

bool Number(const std::string& word, long min, long max, long& out) {
  if (word.empty()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (!(word[i] >= '0' && word[i] <= '9') && !(i == 0 && word[i] == '-' && word.size() > 1)) return false;
  errno = 0;
  long v = std::strtol(word.c_str(), nullptr, 10);
  if (errno != 0 || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

bool ParseScriptLine(const std::string& line, std::vector<ScriptAction>& out, std::string& error) {
  std::vector<std::string> w = Words(line);
  if (w.empty()) return true;
  const std::string& name = w[0];
  ScriptAction a;
  size_t args = w.size() - 1;
  auto wantArgs = [&](size_t lo, size_t hi, const char* form) {
    if (args < lo || args > hi) {
      error = std::string(args < lo ? "too few" : "too many") + " values for '" + QuoteText(name) + "' (" + form + ")";
      return false;
    }
    return true;
  };
  auto coordinate = [&](size_t i, bool vertical, int& out) {
    long v;
    long max = (vertical ? gdi::kScreenHeight : gdi::kScreenWidth) - 1;
    if (!Number(w[i], 0, max, v)) {
      error = "bad " + std::string(vertical ? "y" : "x") + " '" + QuoteText(w[i]) + "' for '" + name + "' (0 to " +
              std::to_string(max) + ")";
      return false;
    }
    out = int(v);
    return true;
  };
  if (name == "press" || name == "move" || name == "release" || name == "tap") {
    if (!wantArgs(2, 2, "X Y") || !coordinate(1, false, a.x) || !coordinate(2, true, a.y)) return false;
    a.kind = name == "press"     ? ScriptActionKind::Press
             : name == "move"    ? ScriptActionKind::Move
             : name == "release" ? ScriptActionKind::Release
                                 : ScriptActionKind::Tap;
  } else if (name == "drag") {
    if (!wantArgs(4, 5, "X1 Y1 X2 Y2 [STEPS]") || !coordinate(1, false, a.x) || !coordinate(2, true, a.y) ||
        !coordinate(3, false, a.x2) || !coordinate(4, true, a.y2))
      return false;
    a.kind = ScriptActionKind::Drag;
    if (args == 5) {
      long steps;
      if (!Number(w[5], 1, 10000, steps)) {
        error = "bad number of steps '" + QuoteText(w[5]) + "' for 'drag' (1 to 10000)";
        return false;
      }
      a.steps = int(steps);
    }
  } else if (name == "wheel") {
    if (!wantArgs(3, 4, "X Y N [shift]") || !coordinate(1, false, a.x) || !coordinate(2, true, a.y)) return false;
    long notches;
    if (!Number(w[3], -kMaxWheelNotches, kMaxWheelNotches, notches) || notches == 0) {
      error = "bad number of notches '" + QuoteText(w[3]) + "' for 'wheel' (1 to " + std::to_string(kMaxWheelNotches) +
              ", negative up)";
      return false;
    }
    if (args == 4 && w[4] != "shift") {
      error = "bad word '" + QuoteText(w[4]) + "' for 'wheel' (only 'shift' may follow N)";
      return false;
    }
    a.kind = ScriptActionKind::Wheel;
    a.notches = int(notches);
    a.horizontal = args == 4;
  } else if (name == "wait") {
    long ms;
    if (!wantArgs(1, 1, "MS")) return false;
    if (!Number(w[1], 0, 86400000, ms)) {
      error = "bad time '" + QuoteText(w[1]) + "' for 'wait' (milliseconds, 0 to 86400000)";
      return false;
    }
    a.kind = ScriptActionKind::Wait;
    a.ms = uint32_t(ms);
  } else if (name == "shot") {
    if (!wantArgs(1, 1, "FILE.png")) return false;
    a.kind = ScriptActionKind::Shot;
    a.file = w[1];
  } else if (name == "close") {
    if (!wantArgs(0, 0, "no values")) return false;
    a.kind = ScriptActionKind::Close;
  } else {
    error = "unknown action '" + QuoteText(name) + "'";
    return false;
  }
  out.push_back(std::move(a));
  return true;
}

}  // namespace handheld::headless

namespace handheld {

namespace {

// Goes over a script's lines, giving each good action to take with its line number; false
// with "line N: what is wrong" at the first bad line.
template <typename Take>
bool ForEachScriptLine(const std::string& text, Take take, std::string& error) {
  std::vector<ScriptAction> parsed;
  int number = 0;
  for (size_t pos = 0; pos < text.size();) {
    ++number;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // The line that holds the first byte past the limit is where the script goes wrong.
    if (text.size() > headless::kMaxScriptBytes && end >= headless::kMaxScriptBytes) {
      error = "line " + std::to_string(number) + ": the script goes on past " +
              std::to_string(headless::kMaxScriptBytes >> 20) + " MiB";
      return false;
    }
    size_t length = end - pos;
    if (length > 0 && text[end - 1] == '\r') --length;
    if (length > headless::kMaxScriptLineBytes) {
      error = "line " + std::to_string(number) + ": the line is longer than " +
              std::to_string(headless::kMaxScriptLineBytes) + " bytes";
      return false;
    }
    std::string what;
    parsed.clear();
    if (!headless::ParseScriptLine(text.substr(pos, length), parsed, what)) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    }
    for (ScriptAction& a : parsed) {
      a.line = number;
      take(std::move(a));
    }
    pos = end + 1;
  }
  return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string& error) {
  actions.clear();
  if (!ForEachScriptLine(
          text, [&](ScriptAction&& a) { actions.push_back(std::move(a)); }, error)) {
    actions.clear();
    return false;
  }
  return true;
}

namespace headless {

bool CheckScript(const std::string& text, std::string& error) {
  return ForEachScriptLine(
      text, [](ScriptAction&&) {}, error);
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text (the Unicode
// standard's table of well-formed byte sequences: no overlong form, no surrogate, nothing
// past U+10FFFF), or 0 when it starts with none.
size_t WellFormedLength(std::string_view text) {
  auto at = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  auto in = [&](size_t i, unsigned lo, unsigned hi) { return at(i) >= lo && at(i) <= hi; };
  const unsigned c = at(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const bool second = c == 0xE0 ? in(1, 0xA0, 0xBF) : c == 0xED ? in(1, 0x80, 0x9F) : in(1, 0x80, 0xBF);
    return second && in(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const bool second = c == 0xF0 ? in(1, 0x90, 0xBF) : c == 0xF4 ? in(1, 0x80, 0x8F) : in(1, 0x80, 0xBF);
    return second && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

void AppendEscaped(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  if (c == '\t')
    out += "\\t";
  else if (c == '\n')
    out += "\\n";
  else if (c == '\r')
    out += "\\r";
  else
    out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
}

}  // namespace

// A character is shown as it is when it is printable and well-formed UTF-8; control
// characters (C0, DEL and the C1 controls U+0080..U+009F, which terminals obey too) and
// every byte that is not part of a well-formed sequence are escaped, a byte at a time.
std::string QuoteText(const std::string& text) {
  constexpr size_t kMaxQuoted = 60;
  std::string out;
  size_t shown = 0;
  size_t i = 0;
  for (; i < text.size() && shown < kMaxQuoted; ++shown) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = WellFormedLength(std::string_view(text).substr(i));
    const bool control =
        c < 0x20 || c == 0x7F || (c == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (length == 0 || control) {
      for (size_t k = 0; k < std::max<size_t>(length, 1); ++k)
        AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
      i += std::max<size_t>(length, 1);
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace headless

HeadlessScript& HeadlessScript::Press(int x, int y) {
  ScriptAction a;
  a.kind = ScriptActionKind::Press;
  a.x = x;
  a.y = y;
  actions_.push_back(a);
  return *this;
}

HeadlessScript& HeadlessScript::Move(int x, int y) {
  Press(x, y);
  actions_.back().kind = ScriptActionKind::Move;
  return *this;
}

HeadlessScript& HeadlessScript::Release(int x, int y) {
  Press(x, y);
  actions_.back().kind = ScriptActionKind::Release;
  return *this;
}

HeadlessScript& HeadlessScript::Tap(int x, int y) {
  Press(x, y);
  actions_.back().kind = ScriptActionKind::Tap;
  return *this;
}

HeadlessScript& HeadlessScript::Drag(int x1, int y1, int x2, int y2, int steps) {
  ScriptAction a;
  a.kind = ScriptActionKind::Drag;
  a.x = x1;
  a.y = y1;
  a.x2 = x2;
  a.y2 = y2;
  a.steps = steps;
  actions_.push_back(a);
  return *this;
}

HeadlessScript& HeadlessScript::Wheel(int x, int y, int notches, bool horizontal) {
  ScriptAction a;
  a.kind = ScriptActionKind::Wheel;
  a.x = x;
  a.y = y;
  a.notches = notches;
  a.horizontal = horizontal;
  actions_.push_back(a);
  return *this;
}

HeadlessScript& HeadlessScript::Wait(uint32_t ms) {
  ScriptAction a;
  a.kind = ScriptActionKind::Wait;
  a.ms = ms;
  actions_.push_back(a);
  return *this;
}

HeadlessScript& HeadlessScript::Shot(const std::string& file) {
  ScriptAction a;
  a.kind = ScriptActionKind::Shot;
  a.file = file;
  actions_.push_back(a);
  return *this;
}

HeadlessScript& HeadlessScript::Close() {
  ScriptAction a;
  a.kind = ScriptActionKind::Close;
  actions_.push_back(a);
  return *this;
}

HeadlessScript& HeadlessScript::Call(std::function<void()> fn) {
  ScriptAction a;
  a.kind = ScriptActionKind::Call;
  a.call = std::move(fn);
  actions_.push_back(std::move(a));
  return *this;
}

}  // namespace handheld
