/*
 * Decides by syntax alone whether a text passes as one linker value or as a list of section names;
 * it computes no number and looks up no symbol. For a value, Reader keeps one token ahead in tok_
 * and descends from Expression through Unary to Primary, each leaving the next unread token there
 * on success. Whole then demands that only the end is left. The section list is walked character
 * by character, without tokens.
 */
#include "ide/settings/linker_value_rule.h"

#include <array>
#include <string>

#include "platform/text_case.h"

namespace nwb {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// A leading point starts a name, so .5 scans as a name and a fraction needs a digit before its
// point.
bool IsNameStart(char c) { return IsLetter(c) || c == '.' || c == '?' || c == '@' || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '#' || c == '$'; }
char At(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

// The address functions: each takes a space or section name, "of" optional before it.
constexpr std::array<std::string_view, 6> kFunctions = {"base", "top", "lowaddr", "highaddr", "length", "freemem"};

enum Kind { kEnd, kName, kNumber, kOperator };

struct Token {
    Kind kind = kEnd;
    std::string text;  // a name, or an operator's characters
};

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) { Next(); }

    bool Whole() { return Expression() && tok_.kind == kEnd; }

private:
    char At(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

    void Next() {
        while (IsBlank(At(pos_))) ++pos_;
        tok_ = Token{};
        const char c = At(pos_);
        if (c == '\0' || c == ';') {
            pos_ = s_.size();
            return;
        }
        const std::size_t start = pos_;
        if (IsNameStart(c)) {
            while (IsNameChar(At(pos_))) ++pos_;
            tok_ = {kName, std::string(s_.substr(start, pos_ - start))};
            return;
        }
        if (IsDigit(c)) {
            // Digits and letters of a radix, a suffix, and a fraction with its exponent.
            bool decimal = true;
            // Hex letters are taken before the suffix is known, so 1Fh is one number; a letter
            // among them rules out a fraction. In 0x10 the scan stops at the x, which leaves a
            // name after the 0, and the text fails.
            for (; IsHex(At(pos_)); ++pos_) decimal = decimal && IsDigit(At(pos_));
            const char suffix = At(pos_);
            if (suffix == 'h' || suffix == 'H' || suffix == 'o' || suffix == 'O') {
                ++pos_;
            } else if (decimal && suffix == '.' && IsDigit(At(pos_ + 1))) {
                ++pos_;
                while (IsDigit(At(pos_))) ++pos_;
                if ((At(pos_) == 'e' || At(pos_) == 'E')) {
                    std::size_t e = pos_ + 1;
                    if (At(e) == '+' || At(e) == '-') ++e;
                    // An exponent counts only with a digit in it: 1.5e+3 is one number, but in
                    // 1.5e the e stays behind as a name and the text fails.
                    if (IsDigit(At(e))) {
                        while (IsDigit(At(e))) ++e;
                        pos_ = e;
                    }
                }
            } else if (decimal && suffix == '.') {
                ++pos_;
            }
            tok_ = {kNumber, {}};
            return;
        }
        // Directly before a hex digit, '%' belongs to a number such as %1F. So 7 % 2 passes, while
        // 7%2 is two numbers in a row and fails.
        if (c == '%' && IsHex(At(pos_ + 1))) {
            ++pos_;
            while (IsHex(At(pos_))) ++pos_;
            tok_ = {kNumber, {}};
            return;
        }
        ++pos_;
        const char d = At(pos_);
        // Joins <=, >=, << and >>. Any other character stands alone, and one that no operator list
        // holds, such as a comma, fails the read.
        if ((c == '<' || c == '>') && (d == '=' || d == c)) ++pos_;
        tok_ = {kOperator, std::string(s_.substr(start, pos_ - start))};
    }

    bool IsOperator(std::initializer_list<std::string_view> ops) const {
        if (tok_.kind != kOperator) return false;
        for (const std::string_view op : ops)
            if (tok_.text == op) return true;
        return false;
    }

    static bool IsFunction(const std::string& name) {
        for (const std::string_view f : kFunctions)
            if (platform::EqualNoCase(name, f)) return true;
        return false;
    }

    bool Primary() {
        if (tok_.kind == kNumber) {
            Next();
            return true;
        }
        if (IsOperator({"("})) {
            // Parentheses are the only recursion, so this bounds the stack: 64 nested levels pass,
            // the 65th fails.
            if (++depth_ > kMaxParens) return false;
            Next();
            if (!Expression() || !IsOperator({")"})) return false;
            --depth_;
            Next();
            return true;
        }
        if (tok_.kind != kName) return false;
        bool function = IsFunction(tok_.text);
        if (platform::EqualNoCase(tok_.text, "copy")) {
            // "copy" is a function only before base or top.
            const std::size_t save = pos_;
            const Token name = tok_;
            Next();
            function = tok_.kind == kName && (platform::EqualNoCase(tok_.text, "base") || platform::EqualNoCase(tok_.text, "top"));
            if (!function) {
                // Restoring both position and token makes "copy" an ordinary symbol name again, so
                // copy + 1 passes.
                pos_ = save;
                tok_ = name;
            }
        }
        Next();
        if (!function) return true;
        // Here "of" is taken as the filler word, so base CODE and base of CODE pass, while base of
        // alone lacks its name and fails.
        if (tok_.kind == kName && platform::EqualNoCase(tok_.text, "of")) Next();
        if (tok_.kind != kName) return false;
        Next();
        return true;
    }

    bool Unary() {
        while (IsOperator({"-", "+", "~", "!"})) Next();
        return Primary();
    }

    bool Expression() {
        if (!Unary()) return false;
        // Precedence does not matter for acceptance, so operators are simply taken left to right,
        // each needing an operand after it.
        while (IsOperator({"=", "<", ">", "<=", ">=", "&", "^", "|", "+", "-", "*", "/", "%", "<<", ">>"})) {
            Next();
            if (!Unary()) return false;
        }
        return true;
    }

    static constexpr int kMaxParens = 64;
    std::string_view s_;
    std::size_t pos_ = 0;
    Token tok_;
    int depth_ = 0;
};

}  // namespace

bool LnkReadsAsValue(std::string_view text) { return Reader(text).Whole(); }

bool LnkReadsAsSectionList(std::string_view text) {
    std::size_t i = 0;
    while (true) {
        while (IsBlank(At(text, i))) ++i;
        // A name is required at the start and after each comma, so an empty text and a trailing
        // comma both fail.
        if (!IsNameStart(At(text, i))) return false;
        while (IsNameChar(At(text, i))) ++i;
        while (IsBlank(At(text, i))) ++i;
        if (i >= text.size()) return true;
        if (text[i++] != ',') return false;
    }
}

}  // namespace nwb
