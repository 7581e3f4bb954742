// NrISECEdit's comment rules: where a comment starts and ends on a line,
// whether a line begins inside a block comment (walking back over the lines,
// or forwards from the previous line's state), and the "COMMENT x" pairs of
// assembly sources.
#include <algorithm>
#include <cctype>

#include "ide/shell/source_buffer.h"

namespace nwb {
namespace {

// Answers two questions for colouring: where a comment lies within one line, and whether a line
// starts inside a block opened earlier. Within a line, FindCommentStart yields an offset and a
// kind, and FindCommentEnd takes that kind, returns the offset past the comment and records
// whether it runs on. Across lines, IsLineInComment walks back through the stored lines, while
// NextCommentState carries the same decision forward as one bit per pair. Both walks rest on
// AcceptedOpener and FindCloser, so a change there affects both. The extra pairs are shared state:
// FindCommentStart can add one, and its list position fixes its kind and bit.
constexpr std::string_view kCommentWord = "COMMENT";
constexpr char kControl19 = 19;
constexpr char kFirstDelimiter = 33;
constexpr char kLastDelimiter = 126;

// A quote right after a backslash does not count, so \" inside a string leaves the quote count
// alone.
bool IsQuote(std::string_view text, size_t i) {
    return (text[i] == '"' || text[i] == '\'') && !(i > 0 && text[i - 1] == '\\');
}

std::string Upper(std::string_view text) {
    std::string out(text);
    // toupper needs a value in the unsigned char range, and bytes above 127 may be negative as
    // plain char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// The kit's search: the first occurrence from `from`, in upper case on both sides unless "Case" is 1.
size_t NrISECEdit::FindText(std::string_view pattern, std::string_view text, size_t from) const {
    // An empty pattern finds nothing, which lets unset delimiters and emptied pairs go through the
    // searches unchecked. A start beyond the text also finds nothing, which ends the loops that
    // search again from p + 1.
    if (pattern.empty() || from > text.size()) return std::string_view::npos;
    if (settings_.caseSensitive == 1) return text.find(pattern, from);
    auto it = std::search(text.begin() + static_cast<long>(from), text.end(), pattern.begin(), pattern.end(),
                          [](char a, char b) {
                              return std::toupper(static_cast<unsigned char>(a)) ==
                                     std::toupper(static_cast<unsigned char>(b));
                          });
    return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

// Steps one character past each match, so overlapping matches count too; npos when there is none.
size_t NrISECEdit::FindLast(std::string_view pattern, std::string_view text) const {
    size_t last = std::string_view::npos;
    for (size_t p = FindText(pattern, text); p != std::string_view::npos; p = FindText(pattern, text, p + 1)) last = p;
    return last;
}

size_t NrISECEdit::FindCloser(std::string_view opener, std::string_view closer, std::string_view text) const {
    size_t from = 0;
    if (bAssembly_ && FindText(closer, opener) != std::string_view::npos) {
        // "COMMENT ~" holds its own closer: look only after the opener.
        if (size_t at = FindText(opener, text); at != std::string_view::npos) from = at + opener.size();
    }
    return FindText(closer, text, from);
}

// True when an odd number of quotes stands before pos and at least one more follows. In "a//b"
// with its quotes, the slashes have one quote on either side and are quoted. In don't // x no
// quote follows the slashes, so they still open a comment. Both quote characters go into one
// count.
bool NrISECEdit::IsInQuotes(std::string_view text, size_t pos) const {
    size_t count = 0;
    for (size_t i = 0; i < pos && i < text.size(); ++i)
        if (IsQuote(text, i)) ++count;
    if (count % 2 == 0) return false;
    for (size_t i = pos + 1; i < text.size(); ++i)
        if (IsQuote(text, i)) return true;
    return false;
}

// Returns the new pair's kind, or -1 when the opener is empty or already known. The opener is kept
// in upper case; the first pair added to an empty list gets kind 3.
int NrISECEdit::AddCommentPair(const std::string& start, const std::string& end) {
    const std::string upper = Upper(start);
    if (upper.empty() || upper == settings_.commentStart1 || upper == settings_.commentStart2) return -1;
    for (const Pair& p : extraPairs_)
        if (p.start == upper) return -1;
    extraPairs_.push_back({upper, end});
    return static_cast<int>(extraPairs_.size()) - 1 + kFirstExtraKind;
}

void NrISECEdit::ResetExtraCommentPairs() {
    // The entries are emptied but not removed, so later pairs still get fresh kinds: after two
    // emptied entries the next pair is kind 5. Empty openers match nothing.
    for (Pair& p : extraPairs_) p = Pair{};
}

// Returns the offset of the first unquoted opener and sets kind, or returns -1 and leaves kind
// alone. In assembly text it may first register a new pair, which the search below then already
// finds on this same line.
int NrISECEdit::FindCommentStart(std::string_view text, int& kind) {
    if (bAssembly_) {
        if (!text.empty() && text[0] == '*') {
            kind = kStarLineKind;
            return 0;
        }
        if (size_t at = FindText(kCommentWord, text); at != std::string_view::npos) {
            size_t j = at + kCommentWord.size();
            while (j < text.size() && (text[j] == ' ' || text[j] == kControl19)) ++j;
            // At least one blank and a printable delimiter must follow the word. "COMMENT ~ text"
            // stops at j = 8 and registers the opener "COMMENT ~" with the closer "~". The blanks
            // are part of the opener, so other spacing makes another pair.
            if (j > at + kCommentWord.size() && j < text.size() && text[j] >= kFirstDelimiter &&
                text[j] <= kLastDelimiter) {
                if (AddCommentPair(std::string(text.substr(at, j - at + 1)), std::string(1, text[j])) >= 0 &&
                    onNewCommentPair)
                    onNewCommentPair();
            }
        }
    }
    // An opener inside quotes is no comment; the search goes on after it, so
    // a comment behind a quoted delimiter is still found.
    for (size_t from = 0; from <= text.size();) {
        const size_t p1 = FindText(settings_.commentStart1, text, from);
        const size_t p2 = FindText(settings_.commentStart2, text, from);
        size_t best = std::string_view::npos;
        int bestKind = 0;
        if (p1 != std::string_view::npos) best = p1, bestKind = kCommentKind1;
        // On a tie pair 2 wins over pair 1. With no match for pair 1, best is npos, the largest
        // value, so the comparison still holds.
        if (p2 != std::string_view::npos && p2 <= best) best = p2, bestKind = kCommentKind2;
        size_t extra = std::string_view::npos;
        int extraKind = 0;
        for (size_t i = 0; i < extraPairs_.size(); ++i) {
            const size_t q = FindText(extraPairs_[i].start, text, from);
            if (q < extra) extra = q, extraKind = static_cast<int>(i) + kFirstExtraKind;
        }
        // The strict comparison gives a tie to the two configured pairs rather than an extra one.
        if (extra < best) best = extra, bestKind = extraKind;
        if (best == std::string_view::npos) return -1;
        if (!IsInQuotes(text, best)) {
            kind = bestKind;
            return static_cast<int>(best);
        }
        from = best + 1;
    }
    return -1;
}

// Returns the offset just past the comment, or the text's length when it fills the rest.
// CommentContinues is reset on each call, so read it before the next one.
int NrISECEdit::FindCommentEnd(std::string_view text, int kind) {
    const int length = static_cast<int>(text.size());
    commentContinues_ = false;
    if ((bAssembly_ && !text.empty() && text[0] == '*') || kind == kStarLineKind) return length;
    if (kind == kCommentKind1 || kind == kCommentKind2) {
        const std::string& end = kind == kCommentKind1 ? settings_.commentEnd1 : settings_.commentEnd2;
        if (end.empty()) return length;
        for (size_t p = FindText(end, text); p != std::string_view::npos; p = FindText(end, text, p + 1)) {
            // For pair 2 a closer inside quotes does not end the comment; for pair 1 it does.
            if (kind == kCommentKind2 && IsInQuotes(text, p)) continue;
            return static_cast<int>(p + end.size());
        }
        commentContinues_ = true;
        return length;
    }
    const size_t index = static_cast<size_t>(kind - kFirstExtraKind);
    // A kind that names no pair gives an empty comment. The test for a small kind matters because
    // the subtraction above would wrap to a huge index.
    if (kind < kFirstExtraKind || index >= extraPairs_.size()) return 0;
    const Pair& pair = extraPairs_[index];
    if (pair.end.empty()) return length;
    // The rest of the line that closes the block belongs to the comment too.
    commentContinues_ = text.size() < pair.end.size() || FindCloser(pair.start, pair.end, text) == std::string_view::npos;
    return length;
}

// Tells whether a line comment opens before pos. Extra pairs are passed with other as null, which
// loses nothing: the list is then not empty, and the first branch gathers the line comment openers
// itself.
bool NrISECEdit::IsCommentedOut(std::string_view text, size_t pos, const std::string* other) const {
    std::vector<const std::string*> openers;
    if (!extraPairs_.empty()) {
        if (settings_.commentEnd1.empty()) openers.push_back(&settings_.commentStart1);
        if (settings_.commentEnd2.empty()) openers.push_back(&settings_.commentStart2);
        for (const Pair& p : extraPairs_)
            if (p.end.empty()) openers.push_back(&p.start);
    } else if (other) {
        openers.push_back(other);
    }
    const std::string_view head = text.substr(0, pos + 1);
    for (const std::string* o : openers) {
        // An empty delimiter never opens anything (emptied pairs stay in the list).
        for (size_t q = FindText(*o, head); q != std::string_view::npos; q = FindText(*o, head, q + 1))
            if (!IsInQuotes(text, q)) return true;
    }
    return false;
}

// Searches from the line's end backwards, because the last valid opener decides whether a block is
// still open after the line. Each rejected opener cuts the text short before the next search.
size_t NrISECEdit::AcceptedOpener(std::string_view text, const std::string& opener, const std::string* other) const {
    bool test = true;
    size_t p = FindLast(opener, text);
    while (p != std::string_view::npos) {
        if (IsInQuotes(text, p) || (test && IsCommentedOut(text, p, other))) {
            if (!IsInQuotes(text, p)) test = false;
            p = FindLast(opener, text.substr(0, p));
            continue;
        }
        return p;
    }
    return std::string_view::npos;
}

// Finds the nearest earlier line with a valid opener, then checks that no closer follows it up to
// the given line. An empty line on the way ends the block. A "*" line in assembly text cannot open
// a block, but a closer on it still counts.
bool NrISECEdit::IsInCommentPair(int line, const std::string& opener, const std::string& closer,
                                 const std::string* other) const {
    if (opener.empty() || closer.empty()) return false;
    for (int m = std::min(line, GetLineCount()) - 1; m >= 0; --m) {
        const std::string& text = lines_[static_cast<size_t>(m)].text;
        if (text.empty()) return false;
        if (bAssembly_ && text[0] == '*') continue;
        const size_t p = AcceptedOpener(text, opener, other);
        if (p == std::string_view::npos) continue;
        if (FindCloser(opener, closer, std::string_view(text).substr(p)) != std::string_view::npos) return false;
        for (int k = m + 1; k < line && k < GetLineCount(); ++k) {
            const std::string& t = lines_[static_cast<size_t>(k)].text;
            if (t.empty() || FindCloser(opener, closer, t) != std::string_view::npos) return false;
        }
        return true;
    }
    return false;
}

// Gives the other configured pair's opener when that pair has no closer, that is, when it is a
// line comment able to hide a block opener.
const std::string* NrISECEdit::OtherOpener(int kind) const {
    if (kind == kCommentKind1) return settings_.commentEnd2.empty() ? &settings_.commentStart2 : nullptr;
    if (kind == kCommentKind2) return settings_.commentEnd1.empty() ? &settings_.commentStart1 : nullptr;
    return nullptr;
}

// Pair 1 is asked first, then pair 2, then the extra pairs in list order; kind is left alone when
// the answer is false.
bool NrISECEdit::IsLineInComment(int line, int& kind) const {
    if (IsInCommentPair(line, settings_.commentStart1, settings_.commentEnd1, OtherOpener(kCommentKind1))) {
        kind = kCommentKind1;
        return true;
    }
    if (IsInCommentPair(line, settings_.commentStart2, settings_.commentEnd2, OtherOpener(kCommentKind2))) {
        kind = kCommentKind2;
        return true;
    }
    for (size_t i = 0; i < extraPairs_.size(); ++i) {
        if (IsInCommentPair(line, extraPairs_[i].start, extraPairs_[i].end, nullptr)) {
            kind = static_cast<int>(i) + kFirstExtraKind;
            return true;
        }
    }
    return false;
}

// One pair's step of the forward walk; the same decision IsInCommentPair
// makes walking back, taken one line at a time.
bool NrISECEdit::PairStep(bool inside, std::string_view line, const std::string& opener, const std::string& closer,
                          const std::string* other) const {
    // An empty line drops the state even inside a block, matching the walk back.
    if (opener.empty() || closer.empty() || line.empty()) return false;
    if (!(bAssembly_ && line[0] == '*')) {
        const size_t p = AcceptedOpener(line, opener, other);
        // An opener on this line settles the result whatever the state before it; without one, the
        // block goes on until a closer appears.
        if (p != std::string_view::npos) return FindCloser(opener, closer, line.substr(p)) == std::string_view::npos;
    }
    return inside && FindCloser(opener, closer, line) == std::string_view::npos;
}

uint32_t NrISECEdit::NextCommentState(uint32_t state, std::string_view line) const {
    uint32_t next = 0;
    if (PairStep(state & 1u, line, settings_.commentStart1, settings_.commentEnd1, OtherOpener(kCommentKind1)))
        next |= 1u;
    if (PairStep(state & 2u, line, settings_.commentStart2, settings_.commentEnd2, OtherOpener(kCommentKind2)))
        next |= 2u;
    // Two bits belong to the configured pairs, so 29 extra pairs reach bit 30 and the shift stays
    // within 32 bits. Later pairs are not tracked here.
    const size_t tracked = std::min<size_t>(extraPairs_.size(), kTrackedExtraPairs);
    for (size_t i = 0; i < tracked; ++i) {
        const uint32_t bit = 1u << (i + 2);
        if (PairStep(state & bit, line, extraPairs_[i].start, extraPairs_[i].end, nullptr)) next |= bit;
    }
    return next;
}

// The lowest set bit wins, the same precedence as IsLineInComment. State 12 has bits 2 and 3 set
// and gives kind 3. Zero must return early, or the loop would find no bit to stop at.
int NrISECEdit::KindOfState(uint32_t state) {
    if (state == 0) return 0;
    int bit = 0;
    while (!(state & (1u << bit))) ++bit;
    return bit == 0 ? kCommentKind1 : bit == 1 ? kCommentKind2 : kFirstExtraKind + (bit - 2);
}

}  // namespace nwb
