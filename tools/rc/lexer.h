// The resource script's lexer: the script's text as tokens, with the line each starts on.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessrc {

// A fault in the script, at a line.
struct CompileError : std::runtime_error {
  CompileError(int atLine, const std::string& message) : std::runtime_error(message), line(atLine) {}
  int line;
};

enum class Tok { End, Word, Number, String, Comma, Pipe, Plus, Minus, Tilde, LParen, RParen, Begin, Finish, Directive };

struct Token {
  Tok kind = Tok::End;
  int line = 0;
  std::string word;     // Word: the identifier as written; Directive: its name
  std::string rest;     // Directive: the rest of its line
  int64_t number = 0;   // Number
  bool isLong = false;  // Number with an L suffix
  std::u16string text;  // String
  bool wide = false;    // String with an L prefix
};

// ASCII letters in upper case: keywords are matched without regard to case.
std::string Upper(std::string s);
// The characters of an identifier.
bool IsWordStart(char c);
bool IsWordChar(char c);
// Script text as a message shows it: at most 60 bytes, control characters escaped.
std::string Quote(const std::string& text);

class Lexer {
 public:
  Lexer(const std::string& text, int firstLine) : text_(text), line_(firstLine) {}
  Token Next();
  int Line() const { return line_; }

 private:
  Token Make(Tok kind) const;
  bool AtLineStart() const;
  void SkipSpace();
  // A preprocessor line: its directive's name and the rest of the line.
  Token Directive();
  Token String();
  static std::u16string DecodeUtf8(const std::string& bytes, int line);
  Token Number();

  const std::string text_;
  size_t pos_ = 0;
  int line_;
};

}  // namespace tessrc
