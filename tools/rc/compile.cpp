// The resource script's parser, over the tokens of lexer.h; see rc.h for the language.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <utility>

#include "lexer.h"
#include "menuformat.h"
#include "rc.h"
#include "regular_file.h"
#include "utf8.h"

namespace tessrc {
namespace {

using namespace handheld::resources;

// A parser over the token stream, one token of lookahead.
class Parser {
 public:
  // Only scriptPath is copied into a member of its own; options, out and defines are kept as
  // references and must outlive the parser. The constructor can throw CompileError, since it
  // already reads tokens.
  Parser(const std::string& text, int firstLine, const std::string& scriptPath, const Options& options, Script& out,
         std::map<std::string, int64_t>& defines, bool inDefine = false)
      : lexer_(text, firstLine),
        scriptPath_(scriptPath),
        options_(options),
        out_(out),
        defines_(defines),
        inDefine_(inDefine) {
    // Loads the lookahead token that the other methods expect in cur_. Directives at the top of
    // the script are carried out here.
    Advance();
  }

  // Ends because Statement either consumes at least one token or throws.
  void Run() {
    while (cur_.kind != Tok::End) Statement();
  }

  // The value of a #define line: one expression and nothing after it.
  int64_t WholeExpression() {
    Value v = Expression();
    // Without this test "#define A 1 2" would quietly give A the value 1.
    if (cur_.kind != Tok::End) Fail("unexpected text after the value" + Found());
    return v.value;
  }

  // isLong decides how many bytes DataBlock writes for the value: four if set, otherwise two.
  struct Value {
    int64_t value = 0;
    bool isLong = false;
  };

  // Values are 64-bit while they are worked out; a sum that leaves that range is an error,
  // never a wrapped number (a chain of #defines that each double the one before does).
  Value Expression() {
    // Operators here have one precedence and group from the left, unlike C: 1 | 1 + 1 is (1 | 1) +
    // 1 = 2, not 3.
    Nest nest(*this);
    Value v = Unary();
    for (;;) {
      Tok op = cur_.kind;
      if (op != Tok::Pipe && op != Tok::Plus && op != Tok::Minus) return v;
      // The operator's line is kept because the right-hand side may move the parser on to a later
      // line.
      int line = cur_.line;
      Advance();
      Value rhs = Unary();
      bool overflow = false;
      if (op == Tok::Pipe) v.value |= rhs.value;
      if (op == Tok::Plus) overflow = __builtin_add_overflow(v.value, rhs.value, &v.value);
      if (op == Tok::Minus) overflow = __builtin_sub_overflow(v.value, rhs.value, &v.value);
      if (overflow) throw CompileError(line, "value out of range");
      // One long operand makes the whole result long, so 1 + 2L takes four bytes in a data block.
      v.isLong = v.isLong || rhs.isLong;
    }
  }

  Token cur_;

 private:
  // Expressions nest by recursion: parentheses and unary operators are limited to this
  // depth, so that no script can exhaust the stack.
  static constexpr int kMaxNesting = 256;
  // Expression and Unary each hold one Nest, so a pair of parentheses costs two levels: a number
  // inside 127 pairs uses 256 levels and passes, 128 pairs fail. The destructor gives the level
  // back on return, so expressions side by side do not add up.
  struct Nest {
    explicit Nest(Parser& owner) : parser(owner) {
      // When Fail throws here the destructor does not run and depth_ stays one too high. That has
      // no effect, because a CompileError ends the parse.
      if (++parser.depth_ > kMaxNesting) parser.Fail("expression nested too deeply");
    }
    ~Nest() { --parser.depth_; }
    Parser& parser;
  };

  // Directives are handled between any two tokens, so a #define may stand inside a table or menu.
  // It takes effect only when the token before it is consumed. The loop is needed because several
  // directives can follow each other.
  void Advance() {
    cur_ = lexer_.Next();
    while (cur_.kind == Tok::Directive) {
      if (inDefine_) throw CompileError(cur_.line, "a directive inside a #define");
      Define(cur_);
      cur_ = lexer_.Next();
    }
  }

  // "#define NAME expression"; the expression may use the names defined before it.
  void Define(const Token& directive) {
    // The comparison is exact, so "#DEFINE" is refused along with other directives.
    if (directive.word != "define") throw CompileError(directive.line, "unsupported directive #" + directive.word);
    const std::string& rest = directive.rest;
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    size_t start = i;
    while (i < rest.size() && IsWordChar(rest[i])) ++i;
    // The name ends at the first character that cannot belong to a word. There are no macro
    // parameters: "#define A(5)" gives A the value 5.
    std::string name = rest.substr(start, i - start);
    if (name.empty() || !IsWordStart(name[0])) throw CompileError(directive.line, "#define needs a name");
    Script scratch;
    // A second parser works out the value. It shares defines_, so earlier names resolve, and
    // starts at the directive's line, so errors point there. The scratch script only fills the
    // constructor's parameter; parsing an expression adds no resources.
    Parser value(rest.substr(i), directive.line, scriptPath_, options_, scratch, defines_, true);
    if (value.cur_.kind == Tok::End) throw CompileError(directive.line, "#define " + name + " needs a value");
    // The right side is evaluated before the entry is made, so a first "#define A A + 1" fails as
    // undefined. A later definition replaces the earlier one: after "#define A 1" the same line
    // gives 2.
    defines_[name] = value.WholeExpression();
  }

  // Reports the line of the current token. Code that has already moved past the token at fault
  // saves its line and throws CompileError itself.
  [[noreturn]] void Fail(const std::string& message) const { throw CompileError(cur_.line, message); }

  // The argument must be in capitals. Keywords match in either case, while names in defines_ must
  // match exactly.
  bool IsWord(const char* upper) const { return cur_.kind == Tok::Word && Upper(cur_.word) == upper; }

  void Expect(Tok kind, const char* what) {
    if (cur_.kind != kind) Fail(std::string("expected ") + what + Found());
    Advance();
  }

  // The text starts with a comma because callers append it to their message.
  std::string Found() const {
    switch (cur_.kind) {
      case Tok::End:
        return ", found the end of the script";
      case Tok::Word:
        return ", found '" + Quote(cur_.word) + "'";
      case Tok::Number:
        return ", found the number " + std::to_string(cur_.number);
      case Tok::String:
        return ", found a string";
      default:
        return ", found a symbol";
    }
  }

  // Signs and ~ bind tighter than the binary operators, so -1 + 2 is 1. The operand's isLong is
  // passed on.
  Value Unary() {
    Nest nest(*this);
    if (cur_.kind == Tok::Minus) {
      int line = cur_.line;
      Advance();
      Value v = Unary();
      // Only the smallest 64-bit number overflows here, as it has no positive counterpart.
      if (__builtin_sub_overflow(int64_t(0), v.value, &v.value)) throw CompileError(line, "value out of range");
      return v;
    }
    if (cur_.kind == Tok::Tilde) {
      Advance();
      Value v = Unary();
      v.value = ~v.value;
      return v;
    }
    if (cur_.kind == Tok::Plus) {
      Advance();
      return Unary();
    }
    if (cur_.kind == Tok::LParen) {
      Advance();
      Value v = Expression();
      Expect(Tok::RParen, "')'");
      return v;
    }
    if (cur_.kind == Tok::Number) {
      Value v{cur_.number, cur_.isLong};
      Advance();
      return v;
    }
    if (cur_.kind == Tok::Word) {
      auto it = defines_.find(cur_.word);
      if (it == defines_.end()) Fail("undefined name '" + Quote(cur_.word) + "'");
      // defines_ stores no isLong, so a name counts as short even if it was defined as 5L. In a
      // data block, NAME + 0L forces four bytes.
      Value v{it->second, false};
      Advance();
      return v;
    }
    Fail("expected a number" + Found());
  }

  // Zero is allowed here; callers that must refuse it, such as Statement for types, test for it
  // themselves.
  uint16_t Id16(const Value& v, const char* what) const {
    if (v.value < 0 || v.value > 0xFFFF) Fail(std::string(what) + " must be between 0 and 65535");
    return uint16_t(v.value);
  }

  // A resource name: a number or a defined name gives an integer id; any other word, or a
  // string, names the resource by that text.
  ResId Name() {
    ResId id;
    if (cur_.kind == Tok::String) {
      id.isString = true;
      id.text = cur_.text;
      Advance();
      return id;
    }
    // A word is looked up before it is taken as text, so a misspelt constant is no error: it
    // becomes a string name.
    if (cur_.kind == Tok::Word && defines_.find(cur_.word) == defines_.end()) {
      id.isString = true;
      for (char c : cur_.word) id.text += char16_t(c);
      Advance();
      return id;
    }
    int line = cur_.line;
    Value v = Expression();
    // Zero is refused here, although string ids and menu commands accept it.
    if (v.value < 1 || v.value > 0xFFFF) throw CompileError(line, "a resource id must be between 1 and 65535");
    id.id = uint16_t(v.value);
    return id;
  }

  // Neighbouring strings join without a separator: "ab" "cd" reads as abcd. At least one string is
  // required.
  std::u16string Strings() {
    if (cur_.kind != Tok::String) Fail("expected a string" + Found());
    std::u16string text;
    while (cur_.kind == Tok::String) {
      text += cur_.text;
      Advance();
    }
    return text;
  }

  // The flags are accepted and dropped; they leave no trace in the output.
  void SkipMemoryFlags() {
    static const std::set<std::string> kFlags = {"DISCARDABLE", "MOVEABLE", "PURE",   "PRELOAD",  "LOADONCALL",
                                                 "FIXED",       "IMPURE",   "SHARED", "NONSHARED"};
    while (cur_.kind == Tok::Word && kFlags.count(Upper(cur_.word))) Advance();
  }

  // STRINGTABLE and LANGUAGE are tested first, so as bare words they cannot name a resource.
  // Otherwise the order is name, type, optional memory flags, then the body that the type calls
  // for.
  void Statement() {
    int line = cur_.line;
    if (IsWord("STRINGTABLE")) {
      Advance();
      SkipMemoryFlags();
      StringTable();
      return;
    }
    if (IsWord("LANGUAGE")) {
      Advance();
      // Both numbers are parsed and discarded, so resources carry no language and cannot differ by
      // language alone.
      Expression();
      Expect(Tok::Comma, "','");
      Expression();
      return;
    }
    Resource resource;
    resource.line = line;
    resource.name = Name();
    // Only a literal number starts a numeric type. A defined name is a word and is not looked up
    // here, so after "#define T 10" the type T is still the text T.
    if (cur_.kind == Tok::Number) {
      resource.type.id = Id16(Expression(), "a resource type");
      if (resource.type.id == 0) Fail("a resource type must not be 0");
      SkipMemoryFlags();
      resource.data = FileOrData();
    } else if (cur_.kind == Tok::Word) {
      std::string type = Upper(cur_.word);
      // The spelling as written is kept for custom types; the capitals in type serve only the
      // comparisons below.
      std::string written = cur_.word;
      Advance();
      SkipMemoryFlags();
      if (type == "ICON") {
        // The file's bytes are stored unchanged as one resource; the images inside an icon are not
        // separated here.
        resource.type.id = kTypeGroupIcon;
        resource.data = ReadNamedFile();
      } else if (type == "BITMAP") {
        resource.type.id = kTypeBitmap;
        resource.data = ReadNamedFile();
      } else if (type == "MENU") {
        resource.type.id = kTypeMenu;
        resource.data = Menu();
      } else if (type == "RCDATA") {
        resource.type.id = kTypeRcData;
        resource.data = FileOrData();
      } else if (type == "DIALOG" || type == "DIALOGEX" || type == "MENUEX" || type == "ACCELERATORS" ||
                 type == "CURSOR" || type == "VERSIONINFO" || type == "STRINGTABLE" || type == "FONT") {
        // These must be refused by name, or they would fall through to the next branch and be
        // stored as custom types.
        throw CompileError(line, "resource type " + type + " is not supported");
      } else {
        resource.type.isString = true;
        for (char c : written) resource.type.text += char16_t(c);
        resource.data = FileOrData();
      }
    } else {
      Fail("expected a resource type" + Found());
    }
    Add(std::move(resource));
  }

  // A script may hold very many resources (a string table of thousands of lines), so a
  // duplicate is found by key, not by comparing with each resource before it.
  void Add(Resource resource) {
    // emplace leaves an existing entry alone, so it->second is the line of the first definition.
    // The keys are built before the resource is moved away below.
    auto [it, fresh] = seen_.emplace(std::make_pair(Key(resource.type), Key(resource.name)), resource.line);
    if (!fresh) {
      throw CompileError(resource.line,
                         "duplicate resource (first defined at line " + std::to_string(it->second) + ")");
    }
    out_.resources.push_back(std::move(resource));
  }

  // Names compare as the platform finds them: strings without regard to letter case.
  static std::u16string Key(const ResId& id) {
    // An integer id becomes a single character and a string gets a leading '$', which keeps the id
    // 65 ("A") apart from the name A ("$A").
    if (!id.isString) return std::u16string(1, char16_t(id.id));
    std::u16string key = u"$";
    // Only a to z are folded; other letters must match exactly.
    for (char16_t c : id.text) key += c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    return key;
  }

  // Each string becomes a resource of its own, named by its id, as UTF-16 with the low byte first
  // and neither length nor terminator: "A" is stored as 41 00. An empty table is accepted.
  void StringTable() {
    Expect(Tok::Begin, "BEGIN");
    while (cur_.kind != Tok::Finish) {
      if (cur_.kind == Tok::End) Fail("STRINGTABLE without END");
      Resource resource;
      resource.line = cur_.line;
      resource.type.id = kTypeString;
      resource.name.id = Id16(Expression(), "a string id");
      if (cur_.kind == Tok::Comma) Advance();
      std::u16string text = Strings();
      for (char16_t c : text) {
        resource.data.push_back(uint8_t(c & 0xFF));
        resource.data.push_back(uint8_t(c >> 8));
      }
      // Add knows the strings of earlier tables too, so an id may appear only once in the whole
      // script.
      Add(std::move(resource));
    }
    Advance();
  }

  std::vector<uint8_t> FileOrData() {
    if (cur_.kind == Tok::String) return ReadNamedFile();
    if (cur_.kind == Tok::Begin) return DataBlock();
    Fail("expected a file name or BEGIN" + Found());
  }

  // Items are separated by commas, and one comma before END is allowed. Strings without a comma
  // between them form a single item.
  std::vector<uint8_t> DataBlock() {
    Expect(Tok::Begin, "BEGIN");
    std::vector<uint8_t> data;
    while (cur_.kind != Tok::Finish) {
      if (cur_.kind == Tok::End) Fail("data without END");
      if (cur_.kind == Tok::String) {
        // Read before Strings moves on, so the first piece decides the encoding of all the joined
        // pieces.
        bool wide = cur_.wide;
        std::u16string text = Strings();
        if (wide) {
          for (char16_t c : text) {
            data.push_back(uint8_t(c & 0xFF));
            data.push_back(uint8_t(c >> 8));
          }
        } else {
          // Narrow text is written as UTF-8 without a terminator, so a character outside ASCII
          // takes more than one byte.
          for (char b : handheld::Utf16ToUtf8(text)) data.push_back(uint8_t(b));
        }
      } else {
        int line = cur_.line;
        Value v = Expression();
        if (v.isLong) {
          // Signed and unsigned spellings are both accepted: -1L and 0xFFFFFFFFL each give FF FF
          // FF FF. Bytes go low first, so 0x12345678L gives 78 56 34 12.
          if (v.value < INT32_MIN || v.value > int64_t(UINT32_MAX)) throw CompileError(line, "value out of range");
          uint32_t w = uint32_t(v.value);
          for (int k = 0; k < 4; ++k) data.push_back(uint8_t(w >> (8 * k)));
        } else {
          // The same rule for 16 bits: -1 and 65535 both give FF FF, while 65536 needs to be long.
          if (v.value < -32768 || v.value > 65535) {
            throw CompileError(line, "value " + std::to_string(v.value) + " does not fit in 16 bits");
          }
          uint16_t w = uint16_t(v.value);
          data.push_back(uint8_t(w & 0xFF));
          data.push_back(uint8_t(w >> 8));
        }
      }
      if (cur_.kind == Tok::Comma) {
        Advance();
      } else if (cur_.kind != Tok::Finish) {
        Fail("expected ',' or END" + Found());
      }
    }
    Advance();
    return data;
  }

  // The defaults describe a separator: no flags, id 0 and empty text. A popup's id stays unused,
  // as WriteMenu leaves it out.
  struct MenuNode {
    uint16_t flags = 0;
    uint16_t id = 0;
    bool popup = false;
    std::u16string text;
    std::vector<MenuNode> children;
  };

  std::vector<uint8_t> Menu() {
    std::vector<MenuNode> items = MenuItems(0);
    std::vector<uint8_t> data = {uint8_t(kMenuVersion & 0xFF), uint8_t(kMenuVersion >> 8), 0, 0};  // no header data
    WriteMenu(items, data);
    return data;
  }

  // Takes options in any order, with or without commas, and stops at the first other token, which
  // is left for the caller.
  uint16_t MenuOptions() {
    uint16_t flags = 0;
    for (;;) {
      if (cur_.kind == Tok::Comma) {
        Advance();
        continue;
      }
      if (IsWord("GRAYED")) {
        flags |= kMenuGrayed;
      } else if (IsWord("INACTIVE")) {
        flags |= kMenuDisabled;
      } else if (IsWord("CHECKED")) {
        flags |= kMenuChecked;
      } else if (IsWord("MENUBARBREAK")) {
        flags |= kMenuBarBreak;
      } else if (IsWord("MENUBREAK")) {
        flags |= kMenuBreak;
      } else if (IsWord("HELP")) {
        flags |= kMenuHelp;
      } else {
        return flags;
      }
      Advance();
    }
  }

  std::vector<MenuNode> MenuItems(int depth) {
    // The outermost list has depth 0, so nine levels are possible. This bounds the recursion here
    // and in WriteMenu.
    if (depth > 8) Fail("menus nested too deeply");
    int line = cur_.line;
    Expect(Tok::Begin, "BEGIN");
    std::vector<MenuNode> items;
    while (cur_.kind != Tok::Finish) {
      MenuNode node;
      if (IsWord("POPUP")) {
        Advance();
        node.popup = true;
        node.flags = kMenuPopup;
        node.text = Strings();
        node.flags |= MenuOptions();
        node.children = MenuItems(depth + 1);
      } else if (IsWord("MENUITEM")) {
        Advance();
        if (IsWord("SEPARATOR")) {
          Advance();
        } else {
          node.text = Strings();
          Expect(Tok::Comma, "','");
          node.id = Id16(Expression(), "a menu command");
          node.flags = MenuOptions();
        }
      } else {
        Fail("expected POPUP, MENUITEM or END" + Found());
      }
      items.push_back(std::move(node));
    }
    Advance();
    // WriteMenu marks the end of a list on its last item, so an empty list could not be closed.
    if (items.empty()) throw CompileError(line, "a menu or popup needs at least one item");
    return items;
  }

  // An item is its flags, its id unless it is a popup, its text and a zero word. A popup's
  // children follow at once, with their own end mark. A lone item "A" with id 5 and no options
  // becomes kMenuEnd, 5, 0x41, 0.
  static void WriteMenu(const std::vector<MenuNode>& items, std::vector<uint8_t>& data) {
    auto word = [&](uint16_t w) {
      data.push_back(uint8_t(w & 0xFF));
      data.push_back(uint8_t(w >> 8));
    };
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuNode& node = items[i];
      word(uint16_t(node.flags | (i + 1 == items.size() ? kMenuEnd : 0)));
      if (!node.popup) word(node.id);
      for (char16_t c : node.text) word(c);
      word(0);
      if (node.popup) WriteMenu(node.children, data);
    }
  }

  std::vector<uint8_t> ReadNamedFile() {
    if (cur_.kind != Tok::String) Fail("expected a file name" + Found());
    std::string name = handheld::Utf16ToUtf8(cur_.text);
    int line = cur_.line;
    Advance();
    std::vector<std::string> candidates;
    if (!name.empty() && name[0] == '/') {
      candidates.push_back(name);
    } else {
      // Include folders are searched in their given order, before the script's own folder. For the
      // script res/app.rc the last candidate for a.ico is res/a.ico.
      for (const std::string& dir : options_.includeDirs) candidates.push_back(dir + "/" + name);
      size_t slash = scriptPath_.rfind('/');
      candidates.push_back(slash == std::string::npos ? name : scriptPath_.substr(0, slash + 1) + name);
    }
    // Stands before the first stat, so the disk is not touched when reading is switched off.
    if (!options_.readFiles) throw CompileError(line, "files cannot be named here");
    for (const std::string& path : candidates) {
      struct stat st;
      // Only a path that stat cannot reach is passed over. The first one found decides: if it is a
      // folder or too large, that is an error, and later candidates are not tried.
      if (::stat(path.c_str(), &st) != 0) continue;
      std::string contents, why;
      bool tooLarge = false;
      // The limit covers all files of the script together, so each may use only what the earlier
      // ones left. The min keeps the subtraction from wrapping below zero.
      const size_t left = size_t(kMaxFileBytes - std::min<uint64_t>(out_.fileBytes, kMaxFileBytes));
      if (!ReadRegularFile(path, left, contents, why, &tooLarge)) {
        // If earlier files used part of the limit, the reader's message would name only the
        // remainder, rounded down to whole MiB, so the total is named instead.
        if (tooLarge && left < kMaxFileBytes)
          why = "the files the script names come to more than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        throw CompileError(line, "cannot read \"" + Quote(path) + "\": " + why);
      }
      out_.filesRead.push_back(path);
      // A file that is named twice counts twice.
      out_.fileBytes += contents.size();
      return std::vector<uint8_t>(contents.begin(), contents.end());
    }
    std::string looked;
    for (const std::string& path : candidates) looked += (looked.empty() ? "" : ", ") + path;
    throw CompileError(line, "cannot find file \"" + Quote(name) + "\" (looked for " + Quote(looked) + ")");
  }

  Lexer lexer_;
  const std::string scriptPath_;
  const Options& options_;
  Script& out_;
  // Shared with the parsers that Define creates, and owned by CompileScript.
  std::map<std::string, int64_t>& defines_;
  const bool inDefine_;
  int depth_ = 0;
  // Maps type and name keys to the line of the first definition.
  std::map<std::pair<std::u16string, std::u16string>, int> seen_;
};

}  // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& contents, std::string& why,
                     bool* tooLarge) {
  // Cleared first, so the caller sees true only for this refusal.
  if (tooLarge != nullptr) *tooLarge = false;
  handheld::FileRefusal refusal;
  if (handheld::ReadRegularFile(path, maxBytes, contents, refusal)) return true;
  switch (refusal) {
    case handheld::FileRefusal::Folder:
      why = "it is a folder";
      break;
    case handheld::FileRefusal::NotRegular:
      why = "it is not a regular file";
      break;
    case handheld::FileRefusal::TooLarge:
      why = "it is larger than " + std::to_string(maxBytes >> 20) + " MiB";
      if (tooLarge != nullptr) *tooLarge = true;
      break;
    default:
      // Relies on errno as the read left it, so no call that could change it may come between.
      why = std::strerror(errno);
      break;
  }
  return false;
}

// On failure out is reset, so callers get no half-built script, and error holds path, line and
// message. On success error is left as it was.
bool CompileScript(const std::string& text, const std::string& scriptPath, const Options& options, Script& out,
                   std::string& error) {
  out = Script();
  try {
    std::map<std::string, int64_t> defines;
    // Constructed inside the try because a leading #define can already throw.
    Parser parser(text, 1, scriptPath, options, out, defines);
    parser.Run();
  } catch (const CompileError& e) {
    error = scriptPath + ":" + std::to_string(e.line) + ": " + e.what();
    out = Script();
    return false;
  } catch (const std::bad_alloc&) {
    // No line is given, since bad_alloc does not carry one.
    error = scriptPath + ": out of memory";
    out = Script();
    return false;
  }
  return true;
}

}  // namespace tessrc
