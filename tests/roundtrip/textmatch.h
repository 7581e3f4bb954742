// Whether an assembler statement and a disassembler's line say the same thing: both are cut into
// words, punctuation and numbers; case and spacing do not count, numbers are compared by value
// ("0FEh", "254" and, as an 8-bit field, "-2" are one number), "$" is the statement's own address,
// and a sign before a number belongs to it ("IX-2" and "IX+0FEh" are one operand).
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace roundtrip {

struct Token {
  bool number = false;
  int64_t value = 0;
  std::string text;  // upper case, for words and punctuation
  bool operator==(const Token& other) const;
};

inline bool SameNumber(int64_t a, int64_t b) {
  if (a == b) return true;
  // A negative number written in the source is the field's two's complement in the listing
  // (12 bits: Velk's extended register addresses).
  for (int bits : {8, 12, 16, 24, 32}) {
    const int64_t span = int64_t{1} << bits;
    const bool fit = a >= -span / 2 && a < span && b >= -span / 2 && b < span;
    if (fit && ((a - b) % span + span) % span == 0) return true;
  }
  return false;
}

inline bool Token::operator==(const Token& other) const {
  if (number != other.number) return false;
  return number ? SameNumber(value, other.value) : text == other.text;
}

// The value of a number as the assembler and the listings write it: decimal, "...h" hex with a
// leading digit, "0x..." hex, "...b" binary. Empty when the text is no number.
inline std::optional<int64_t> NumberValue(const std::string& word) {
  std::string w;
  for (char c : word) w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (w.empty()) return std::nullopt;
  // A listing may write hex without the leading digit ("FFH"); such a word has only hex digits
  // before the H, which no register name has.
  const bool bareHex = w.size() >= 2 && w.back() == 'H' && w.find_first_not_of("0123456789ABCDEF") == w.size() - 1;
  if (!std::isdigit(static_cast<unsigned char>(w[0])) && !bareHex) return std::nullopt;
  int base = 10;
  std::string digits = w;
  if (w.size() > 2 && w[0] == '0' && w[1] == 'X') {
    base = 16;
    digits = w.substr(2);
  } else if (w.back() == 'H') {
    base = 16;
    digits.pop_back();
  } else if (w.back() == 'B' && w.find_first_not_of("01B") == std::string::npos) {
    base = 2;
    digits.pop_back();
  }
  int64_t value = 0;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (d >= base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

// Cuts a line into tokens. "$" becomes the address; "+" or "-" before a number joins it.
inline std::vector<Token> Tokens(const std::string& line, int64_t address) {
  std::vector<Token> out;
  size_t i = 0;
  auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '\'' || c == '.'; };
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // A character constant: 'a' or "a".
    if ((c == '\'' || c == '"') && i + 2 < line.size() && line[i + 2] == c) {
      out.push_back({true, static_cast<unsigned char>(line[i + 1]), ""});
      i += 3;
      continue;
    }
    if (wordChar(c)) {
      size_t j = i;
      while (j < line.size() && wordChar(line[j])) ++j;
      const std::string word = line.substr(i, j - i);
      i = j;
      if (const auto n = NumberValue(word)) {
        out.push_back({true, *n, ""});
      } else {
        std::string upper;
        for (char ch : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        out.push_back({false, 0, upper});
      }
      continue;
    }
    if (c == '$') {
      out.push_back({true, address, ""});
      ++i;
      continue;
    }
    out.push_back({false, 0, std::string(1, c)});
    ++i;
  }
  // Fold signs and sums into the numbers: "$+129", "IX-2", "-1".
  std::vector<Token> folded;
  for (size_t k = 0; k < out.size(); ++k) {
    const bool sign = !out[k].number && (out[k].text == "+" || out[k].text == "-");
    if (sign && k + 1 < out.size() && out[k + 1].number) {
      const int64_t v = out[k].text == "-" ? -out[k + 1].value : out[k + 1].value;
      if (!folded.empty() && folded.back().number) {
        folded.back().value += v;
      } else {
        folded.push_back({true, v, ""});
      }
      ++k;
      continue;
    }
    folded.push_back(out[k]);
  }
  return folded;
}

inline std::string Show(const std::vector<Token>& tokens) {
  std::string s;
  for (const Token& t : tokens) {
    if (!s.empty()) s += ' ';
    s += t.number ? "#" + std::to_string(t.value) : t.text;
  }
  return s;
}

}  // namespace roundtrip
