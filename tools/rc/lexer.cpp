/*
 * Turns script text into tokens on demand: each call to Next skips blanks and comments, then picks
 * a reader by the character at the cursor. The readers share the cursor and leave it just past
 * what they read. Only SkipSpace advances the line counter, which is enough because no token spans
 * a newline. Faults in the script are thrown as CompileError with a line.
 */
#include "lexer.h"

#include <cctype>
#include <cstdint>

#include "utf8.h"

namespace tessrc {

std::string Upper(std::string s) {
  for (char& c : s) {
    // Plain arithmetic on a to z keeps the result independent of the C locale and leaves UTF-8
    // bytes untouched.
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  }
  return s;
}

bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

Token Lexer::Next() {
  SkipSpace();
  if (pos_ >= text_.size()) return Make(Tok::End);
  // A '#' with anything but blanks before it on its line, even a comment, falls through to the
  // error at the end.
  if (text_[pos_] == '#' && AtLineStart()) return Directive();
  char c = text_[pos_];
  Token token = Make(Tok::End);
  static const struct {
    char c;
    Tok kind;
  } kPunctuation[] = {{',', Tok::Comma},  {'|', Tok::Pipe},   {'+', Tok::Plus},  {'-', Tok::Minus}, {'~', Tok::Tilde},
                      {'(', Tok::LParen}, {')', Tok::RParen}, {'{', Tok::Begin}, {'}', Tok::Finish}};
  for (const auto& p : kPunctuation) {
    if (c == p.c) {
      ++pos_;
      token.kind = p.kind;
      return token;
    }
  }
  // Tested before words, or the L would be read as an identifier. The prefix must touch the quote:
  // L "a" is a word, then a narrow string.
  if ((c == 'L' || c == 'l') && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
    ++pos_;
    token = String();
    token.wide = true;
    return token;
  }
  if (c == '"') return String();
  if (c >= '0' && c <= '9') return Number();
  if (IsWordStart(c)) {
    size_t start = pos_;
    while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
    token.word = text_.substr(start, pos_ - start);
    std::string upper = Upper(token.word);
    // BEGIN and { give the same kind, as do END and }, so a parser need not tell them apart.
    token.kind = upper == "BEGIN" ? Tok::Begin : upper == "END" ? Tok::Finish : Tok::Word;
    return token;
  }
  throw CompileError(line_, std::string("unexpected character '") + c + "'");
}

Token Lexer::Make(Tok kind) const {
  Token t;
  t.kind = kind;
  t.line = line_;
  return t;
}

bool Lexer::AtLineStart() const {
  for (size_t i = pos_; i > 0; --i) {
    char c = text_[i - 1];
    if (c == '\n') return true;
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

void Lexer::SkipSpace() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
      while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      // Kept because line_ moves on inside the comment, while the error should point at its
      // opening.
      int startLine = line_;
      pos_ += 2;
      while (pos_ + 1 < text_.size() && !(text_[pos_] == '*' && text_[pos_ + 1] == '/')) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ + 1 >= text_.size()) throw CompileError(startLine, "unterminated comment");
      pos_ += 2;
    } else {
      break;
    }
  }
}

Token Lexer::Directive() {
  Token token = Make(Tok::Directive);
  size_t end = text_.find('\n', pos_);
  if (end == std::string::npos) end = text_.size();
  size_t i = pos_ + 1;
  while (i < end && (text_[i] == ' ' || text_[i] == '\t')) ++i;
  size_t start = i;
  while (i < end && IsWordChar(text_[i])) ++i;
  token.word = text_.substr(start, i - start);
  token.rest = text_.substr(i, end - i);
  // Stops on the newline, not after it, so that SkipSpace counts the line.
  pos_ = end;
  return token;
}

Token Lexer::String() {
  Token token = Make(Tok::String);
  ++pos_;  // the opening quote
  std::string bytes;
  for (;;) {
    if (pos_ >= text_.size() || text_[pos_] == '\n') throw CompileError(token.line, "unterminated string");
    char c = text_[pos_++];
    if (c == '"') {
      // A doubled quote stands for one: "a""b" gives a"b.
      if (pos_ < text_.size() && text_[pos_] == '"') {
        bytes += '"';
        ++pos_;
        continue;
      }
      break;
    }
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (pos_ >= text_.size()) throw CompileError(token.line, "unterminated string");
    char e = text_[pos_++];
    switch (e) {
      case 'n':
        bytes += '\n';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 'a':
        bytes += '\a';
        break;
      // Takes a single digit, unlike C's octal escapes: \012 is a NUL followed by 12.
      case '0':
        bytes += '\0';
        break;
      case '\\':
        bytes += '\\';
        break;
      case '"':
        bytes += '"';
        break;
      case '\'':
        bytes += '\'';
        break;
      case 'x': {
        int value = 0, digits = 0;
        // At most two digits are taken, so \x414 is the letter A followed by 4.
        while (pos_ < text_.size() && digits < 2 && isxdigit(static_cast<unsigned char>(text_[pos_]))) {
          char h = text_[pos_++];
          value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          ++digits;
        }
        if (digits == 0) throw CompileError(token.line, "\\x needs hex digits");
        bytes += char(value);
        break;
      }
      default:
        throw CompileError(token.line, std::string("unknown escape \\") + e);
    }
  }
  // Decoding waits for the whole string because escapes can spell out one character between them:
  // \xC3\xA9 becomes the single unit U+00E9.
  token.text = DecodeUtf8(bytes, token.line);
  return token;
}

std::u16string Lexer::DecodeUtf8(const std::string& bytes, int line) {
  std::u16string out;
  if (!handheld::DecodeUtf8(bytes, handheld::Utf8Errors::Refuse, out))
    throw CompileError(line, "string is not valid UTF-8");
  return out;
}

Token Lexer::Number() {
  Token token = Make(Tok::Number);
  size_t start = pos_;
  int base = 10;
  // Without an x, a leading zero means nothing special: 010 is ten.
  if (text_[pos_] == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
    base = 16;
    pos_ += 2;
  }
  uint64_t value = 0;
  size_t digits = 0;
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && isxdigit(static_cast<unsigned char>(c))) {
      d = (c | 0x20) - 'a' + 10;
    } else {
      break;
    }
    if (d >= base) break;
    value = value * base + d;
    // Checking after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit arithmetic cannot wrap.
    if (value > 0xFFFFFFFFull) throw CompileError(line_, "number too large");
    ++digits;
    ++pos_;
  }
  // Next calls this on a digit, so only a bare 0x gets here with none.
  if (digits == 0) throw CompileError(line_, "malformed number");
  while (pos_ < text_.size() &&
         (text_[pos_] == 'L' || text_[pos_] == 'l' || text_[pos_] == 'U' || text_[pos_] == 'u')) {
    // A U suffix is accepted but leaves no trace in the token.
    if (text_[pos_] == 'L' || text_[pos_] == 'l') token.isLong = true;
    ++pos_;
  }
  // Otherwise 12ab would pass as the number 12 and the word ab.
  if (pos_ < text_.size() && IsWordChar(text_[pos_])) {
    throw CompileError(line_, "malformed number " + text_.substr(start, pos_ - start + 1));
  }
  token.number = int64_t(value);
  return token;
}

}  // namespace tessrc
