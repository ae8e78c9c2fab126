// The script's text form. Every line is one action; a `#` at the start of a line or after
// a blank starts a comment. Coordinates are screen pixels and must lie on the screen.
#include <cerrno>
#include <cstdlib>

#include "device/headless/headless_device.h"
#include "gdi/dc.h"
#include "runtime/utf8.h"

namespace handheld::headless {
namespace {

// The limit holds for both directions: the parser accepts -1000 to 1000 and refuses 0 separately.
constexpr long kMaxWheelNotches = 1000;

// A fixed set, whatever the locale. '\r' is in it, so a stray carriage return separates words and
// does not stick to a value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The words before the comment. Split by hand: a script may have millions of lines, and a
// stream for each would cost more than the rest of the check.
std::vector<std::string> Words(const std::string& line) {
  // A # begins a comment only where a word could begin: "tap 5 6 #x" gives tap, 5 and 6, while
  // "shot a#b.png" keeps a#b.png whole. There is no quoting, so a word cannot hold a blank.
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

// Takes the whole word as a decimal number from min to max, both included. The character check
// comes first because strtol alone would accept "+5", leading blanks or "12abc". A lone "-" is
// refused. `out` is set only on success.
bool Number(const std::string& word, long min, long max, long& out) {
  if (word.empty()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (!(word[i] >= '0' && word[i] <= '9') && !(i == 0 && word[i] == '-' && word.size() > 1)) return false;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would make a good number look bad.
  errno = 0;
  long v = std::strtol(word.c_str(), nullptr, 10);
  if (errno != 0 || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

// Adds at most one action to `out`. The action is built in a local and appended at the very end,
// so a bad line leaves `out` as it was; `error` is written only on failure.
bool ParseScriptLine(const std::string& line, std::vector<ScriptAction>& out, std::string& error) {
  std::vector<std::string> w = Words(line);
  if (w.empty()) return true;
  const std::string& name = w[0];
  const ScriptActionForm* form = nullptr;
  for (const ScriptActionForm& f : kScriptActions)
    if (name == f.name) form = &f;
  if (form == nullptr) {
    error = "unknown action '" + QuoteText(name) + "'";
    return false;
  }
  ScriptAction a;
  a.kind = form->kind;
  const size_t args = w.size() - 1;
  // This check also guards the indexing below: w[1] up to w[minValues] exist from here on, and a
  // value past them may be read only after a test of args. "drag 1 2 3 4" has args 4, so there is
  // no w[5].
  if (args < size_t(form->minValues) || args > size_t(form->maxValues)) {
    error = std::string(args < size_t(form->minValues) ? "too few" : "too many") + " values for '" + QuoteText(name) +
            "' (" + (*form->form != '\0' ? form->form : "no values") + ")";
    return false;
  }
  // Reads w[i] as a screen coordinate. The largest value is the size less one, because pixels
  // count from 0. On failure it has already written the message, so callers just return false.
  auto coordinate = [&](size_t i, bool vertical, int& value) {
    long v;
    long max = (vertical ? gdi::kScreenHeight : gdi::kScreenWidth) - 1;
    if (!Number(w[i], 0, max, v)) {
      error = "bad " + std::string(vertical ? "y" : "x") + " '" + QuoteText(w[i]) + "' for '" + name + "' (0 to " +
              std::to_string(max) + ")";
      return false;
    }
    value = int(v);
    return true;
  };
  switch (a.kind) {
    case ScriptActionKind::Press:
    case ScriptActionKind::Move:
    case ScriptActionKind::Release:
    case ScriptActionKind::Tap:
      if (!coordinate(1, false, a.x) || !coordinate(2, true, a.y)) return false;
      break;
    case ScriptActionKind::Drag:
      if (!coordinate(1, false, a.x) || !coordinate(2, true, a.y) || !coordinate(3, false, a.x2) ||
          !coordinate(4, true, a.y2))
        return false;
      // Without the fifth value a.steps keeps the value that ScriptAction starts with.
      if (args == 5) {
        long steps;
        if (!Number(w[5], 1, 10000, steps)) {
          error = "bad number of steps '" + QuoteText(w[5]) + "' for 'drag' (1 to 10000)";
          return false;
        }
        a.steps = int(steps);
      }
      break;
    case ScriptActionKind::Wheel: {
      if (!coordinate(1, false, a.x) || !coordinate(2, true, a.y)) return false;
      long notches;
      // Zero lies inside the range given to Number, so it needs its own test. That test must come
      // second: notches has no value when Number fails.
      if (!Number(w[3], -kMaxWheelNotches, kMaxWheelNotches, notches) || notches == 0) {
        error = "bad number of notches '" + QuoteText(w[3]) + "' for 'wheel' (1 to " +
                std::to_string(kMaxWheelNotches) + ", negative up)";
        return false;
      }
      if (args == 4 && w[4] != "shift") {
        error = "bad word '" + QuoteText(w[4]) + "' for 'wheel' (only 'shift' may follow N)";
        return false;
      }
      a.notches = int(notches);
      a.horizontal = args == 4;
      break;
    }
    case ScriptActionKind::Wait: {
      long ms;
      // The upper limit is 24 hours (24 * 60 * 60 * 1000 ms), which fits the uint32_t it is stored
      // in.
      if (!Number(w[1], 0, 86400000, ms)) {
        error = "bad time '" + QuoteText(w[1]) + "' for 'wait' (milliseconds, 0 to 86400000)";
        return false;
      }
      a.ms = uint32_t(ms);
      break;
    }
    case ScriptActionKind::Shot:
      // The name is not checked here. It is one word, so "shot my file.png" has already failed
      // with too many values.
      a.file = w[1];
      break;
    case ScriptActionKind::Close:
    // kScriptActions has no row for Call, so no line of text leads here with it.
    case ScriptActionKind::Call:  // made in code only
      break;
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
  // Kept outside the loop so that its storage is reused from line to line. It holds one action at
  // most, none for a blank or comment line.
  std::vector<ScriptAction> parsed;
  int number = 0;
  // An empty text has no lines and is good. A final newline does not begin another line: after
  // "close\n" pos is 6, the size of the text, and the loop ends.
  for (size_t pos = 0; pos < text.size();) {
    ++number;
    size_t end = text.find('\n', pos);
    // The last line may lack its newline. Below, a line counts as holding its newline at `end`, so
    // a text of exactly 16 MiB passes, and one byte more fails at the line that holds byte index
    // 16777216.
    if (end == std::string::npos) end = text.size();
    // The line that holds the first byte past the limit is where the script goes wrong.
    if (text.size() > headless::kMaxScriptBytes && end >= headless::kMaxScriptBytes) {
      error = "line " + std::to_string(number) + ": the script goes on past " +
              std::to_string(headless::kMaxScriptBytes >> 20) + " MiB";
      return false;
    }
    size_t length = end - pos;
    // Lines ending in CR LF are accepted: for "close\r\n" the length goes from 6 to 5. The
    // carriage return is dropped before the length check, so it does not count towards the limit.
    if (length > 0 && text[end - 1] == '\r') --length;
    if (length > headless::kMaxScriptLineBytes) {
      error = "line " + std::to_string(number) + ": the line is longer than " +
              std::to_string(headless::kMaxScriptLineBytes) + " bytes";
      return false;
    }
    std::string what;
    // The action of the line before was moved from but is still in the vector; without this it
    // would be handed to `take` again.
    parsed.clear();
    if (!headless::ParseScriptLine(text.substr(pos, length), parsed, what)) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    }
    for (ScriptAction& a : parsed) {
      // ParseScriptLine sees one line and cannot know its number. The count includes blank and
      // comment lines, so it matches what an editor shows.
      a.line = number;
      take(std::move(a));
    }
    pos = end + 1;
  }
  return true;
}

}  // namespace

// All or nothing: what `actions` held is dropped first, and a bad line also drops the good actions
// before it.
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

// Walks the text just as ParseScript does, so the two accept the same scripts, but each action is
// discarded as soon as its line has parsed.
bool CheckScript(const std::string& text, std::string& error) {
  return ForEachScriptLine(
      text, [](ScriptAction&&) {}, error);
}

std::string QuoteText(const std::string& text) {
  constexpr size_t kMaxQuoted = 60;
  static const char kHex[] = "0123456789abcdef";
  // The codec marks each byte that belongs to no well-formed character as U+DC80..U+DCFF.
  std::u32string characters;
  DecodeUtf8(text, Utf8Errors::Escape, characters);
  std::string out;
  auto hex = [&](unsigned byte) {
    out += "\\x";
    out += kHex[(byte >> 4) & 15];
    out += kHex[byte & 15];
  };
  // Plain characters are copied from the original bytes and not encoded again, so `at` must
  // advance past every character, escaped ones too.
  size_t at = 0;  // the byte where characters[i] starts
  size_t i = 0;
  for (; i < characters.size() && i < kMaxQuoted; ++i) {
    const char32_t c = characters[i];
    // The codec's marks must be tested before the size ranges: U+DC80 would otherwise count as 3
    // bytes, though it stands for one, and `at` would run ahead of the text. An é (U+00E9) counts
    // 2.
    const size_t bytes = c >= 0xDC80 && c <= 0xDCFF ? 1 : c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c < 0x20 || c == 0x7F)
      hex(unsigned(c));
    else if (c >= 0x80 && c <= 0x9F) {  // the C1 controls, whose bytes a terminal may obey too
      // In UTF-8 these are the byte C2 followed by a byte equal to the code point, so U+0085 comes
      // out as \xc2\x85.
      hex(0xC2);
      hex(unsigned(c));
    } else if (c >= 0xDC80 && c <= 0xDCFF)
      hex(unsigned(c - 0xDC00));
    else
      out.append(text, at, bytes);
    at += bytes;
  }
  // The limit counts characters of the input, not of the result: 60 newlines give 120 characters
  // and no dots, 61 give the dots.
  if (i < characters.size()) out += "...";
  return out;
}

}  // namespace headless

// The builder methods append in call order and return the script for chaining. Unlike the text
// form, they check no ranges: coordinates and counts go in as given.
HeadlessScript& HeadlessScript::Press(int x, int y) {
  ScriptAction a;
  a.kind = ScriptActionKind::Press;
  a.x = x;
  a.y = y;
  actions_.push_back(a);
  return *this;
}

// Press, Move, Release and Tap use the same two fields, so this appends a press and then changes
// the kind of that last action.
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

// The name is stored as given, so here it may hold blanks, which the text form cannot express.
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

// The one way to put a Call into a script. The function is moved into the action, and the action
// into the list, so what it captured is not copied again.
HeadlessScript& HeadlessScript::Call(std::function<void()> fn) {
  ScriptAction a;
  a.kind = ScriptActionKind::Call;
  a.call = std::move(fn);
  actions_.push_back(std::move(a));
  return *this;
}

}  // namespace handheld
