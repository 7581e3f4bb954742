// What the round-trip tests share: the bytes of a case table's text, and the comparison of a
// statement with a listing line under the spellings the assembler takes as one.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "roundtrip/textmatch.h"

namespace roundtrip {

inline std::vector<uint8_t> ParseBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream in(text);
  std::string b;
  while (in >> b) bytes.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
  return bytes;
}

// A case that assembles cleanly (warnings allowed) to at least one byte.
inline bool Clean(const char* bytes, const char* messages) {
  return bytes[0] != '\0' && std::string(messages).find('E') == std::string::npos;
}

inline std::string FirstWord(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// A case that assembles without any message (a statement with a warning has text that the
// assembler ignores, so it does not come back).
inline bool Silent(const char* bytes, const char* messages) { return bytes[0] != '\0' && messages[0] == '\0'; }

using Line = std::vector<Token>;

inline bool Is(const Token& t, const char* text) { return !t.number && t.text == text; }

// The operands of a line (after the mnemonic), split at the commas.
inline std::vector<Line> Operands(const Line& line) {
  std::vector<Line> operands;
  if (line.size() < 2) return operands;
  operands.emplace_back();
  for (size_t i = 1; i < line.size(); ++i) {
    if (Is(line[i], ",")) {
      operands.emplace_back();
    } else {
      operands.back().push_back(line[i]);
    }
  }
  return operands;
}

inline Line Join(const Token& mnemonic, const std::vector<Line>& operands) {
  Line line = {mnemonic};
  for (size_t i = 0; i < operands.size(); ++i) {
    if (i > 0) line.push_back({false, 0, ","});
    line.insert(line.end(), operands[i].begin(), operands[i].end());
  }
  return line;
}

// The spellings a line may take that the assembler reads as the same statement. Each rule gives
// the line once more in its other spelling; the rules are the families' documented alternatives.
struct Spellings {
  std::vector<std::string> implied;                               // a first operand that may be left out
  std::vector<std::pair<std::string, std::string>> synonyms;      // word and the word it stands for
  std::vector<std::string> swappable;                             // mnemonics whose two operands may swap
  bool bareParenthesisedNumber = false;                           // "(5)" as an immediate is "5"
  std::vector<std::string> indexBases;                            // "(IX)" is "(IX+0)" for these bases
};

inline std::vector<Line> Variants(Line line, const Spellings& s) {
  for (Token& t : line) {
    for (const auto& [word, meaning] : s.synonyms) {
      if (Is(t, word.c_str())) t.text = meaning;
    }
  }
  for (const std::string& base : s.indexBases) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      if (Is(line[i], base.c_str()) && Is(line[i + 1], ")")) line.insert(line.begin() + static_cast<long>(i) + 1, {true, 0, ""});
    }
  }
  std::vector<Line> all = {line};
  if (line.empty() || line[0].number) return all;
  std::vector<Line> operands = Operands(line);
  for (const std::string& implied : s.implied) {
    if (!operands.empty() && operands[0].size() == 1 && Is(operands[0][0], implied.c_str())) {
      all.push_back(Join(line[0], std::vector<Line>(operands.begin() + 1, operands.end())));
    }
  }
  for (const std::string& m : s.swappable) {
    if (Is(line[0], m.c_str()) && operands.size() == 2) all.push_back(Join(line[0], {operands[1], operands[0]}));
  }
  if (s.bareParenthesisedNumber) {
    std::vector<Line> bare = operands;
    bool changed = false;
    for (Line& o : bare) {
      if (o.size() == 3 && Is(o[0], "(") && o[1].number && Is(o[2], ")")) {
        o = {o[1]};
        changed = true;
      }
    }
    if (changed) all.push_back(Join(line[0], bare));
  }
  return all;
}

// True when some spelling of the source is some spelling of the listed line.
inline bool Equivalent(const Line& source, const Line& listed, const Spellings& spellings) {
  for (const Line& a : Variants(source, spellings)) {
    for (const Line& b : Variants(listed, spellings)) {
      if (a == b) return true;
    }
  }
  return false;
}

}  // namespace roundtrip
