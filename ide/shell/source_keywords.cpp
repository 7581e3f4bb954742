// NrISECEdit's keywords and the colouring of a line: the keyword file held in
// memory, the hashed keyword table, the word search the painter calls, and
// the spans of comments, quotes and keywords of one line.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>

#include "ide/project/text_lines.h"
#include "ide/shell/source_buffer.h"
#include "platform/regular_file.h"
#include "platform/gcc12_warnings.h"

namespace nwb {
namespace {

// The section that LoadKeywords tries first; FindNextKeyword also reads it directly for words too
// long for the table.
constexpr const char* kKeywordsSection = "Keywords";
constexpr const char* kColoursSection = "Colors";
constexpr const char* kDefaultClass = "1";
// Masking stands in for a modulo and lets probing wrap round to slot 0, which holds only while
// kKeywordSlots is a power of two.
constexpr uint32_t kSlotMask = kKeywordSlots - 1;
// Far above any keyword list; the file is held whole in memory.
constexpr std::uint64_t kMaxKeywordFileBytes = 16u << 20;

// A string of blanks alone gives an empty one. The casts to unsigned char matter because
// std::isspace is undefined for negative values, which bytes above 127 would be where char is
// signed.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Calls f(key, value) for each key of a section of a profile-form text.
template <class F>
void ForEachKey(const std::string& text, const std::string& section, F f) {
    // f returns false to stop the walk early. A section that appears twice is read in both places,
    // and its name is compared without regard to case.
    std::istringstream in(text);
    std::string raw;
    bool inside = false;
    while (std::getline(in, raw)) {
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            inside = EqualNoCase(Trim(std::string_view(line).substr(1, line.size() - 2)), section);
            continue;
        }
        if (!inside) continue;
        // A line without '=' is a key with an empty value: substr with npos as its length takes
        // the whole line. That lets a keyword stand alone on its line.
        size_t eq = line.find('=');
        std::string key = Trim(std::string_view(line).substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : Trim(std::string_view(line).substr(eq + 1));
        if (!key.empty() && !f(key, value)) return;
    }
}

}  // namespace

// Multiplies by 33 and adds each byte, so "ab" gives 97 * 33 + 98 = 3299 before the mask. Bytes go
// through signed char so that those above 127 hash alike whether or not plain char is signed.
// FillKeywordTable and FindNextKeyword must both pass the same letter case, or a stored name is
// never reached.
uint32_t NrISECEdit::KeywordSlot(std::string_view word) {
    uint32_t h = 0;
    const size_t n = std::min(word.size(), kMaxWordBytes);
    for (size_t i = 0; i < n; ++i) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(word[i])));
    return h & kSlotMask;
}

// The name is tried as it stands first, so a relative one is looked up in the current directory.
// Otherwise it is joined to programFolder_ with no separator added, so that folder has to end in
// one.
std::string NrISECEdit::KeywordFilePath() const {
    const std::string name = settings_.keywordFile.empty() ? kDefaultKeywordFile : settings_.keywordFile;
    if (FileExists(name)) return name;
    return programFolder_ + name;
}

std::vector<std::string> NrISECEdit::SectionKeys(const std::string& section) const {
    std::vector<std::string> keys;
    ForEachKey(keywordFileText_, section, [&](const std::string& k, const std::string&) {
        keys.push_back(k);
        return true;
    });
    return keys;
}

// The first matching key wins. A missing key and a key with no value both give an empty string,
// and callers treat them alike.
std::string NrISECEdit::KeywordValue(const std::string& section, const std::string& key) const {
    std::string found;
    ForEachKey(keywordFileText_, section, [&](const std::string& k, const std::string& v) {
        if (!EqualNoCase(k, key)) return true;
        found = v;
        return false;
    });
    return found;
}

// Drops the old table and text before reading, so a failure leaves keywords_ null rather than
// stale. Both failures also set settings_.chroma to 0. On success the text stays in memory,
// because KeywordColour and the long-word search read it later.
bool NrISECEdit::LoadKeywords() {
    keywords_.reset();
    keywordFileText_.clear();
    const std::string path = KeywordFilePath();
    // Only a regular file of a sane size: a FIFO or device named in the
    // settings would block the editor or never end.
    if (platform::ReadRegularFile(path, keywordFileText_, kMaxKeywordFileBytes) != platform::InputError::None) {
        keywordFileText_.clear();
        settings_.chroma = 0;
        return false;
    }
    keywordSection_ = kKeywordsSection;
    std::vector<std::string> names = SectionKeys(keywordSection_);
    if (names.empty()) {
        // The section named like the file's base name ("asm" for "asm.ini").
        std::string base = path.substr(path.find_last_of('/') + 1);
        // A name without a dot is kept whole.
        base = base.substr(0, base.find_last_of('.'));
        keywordSection_ = base;
        names = SectionKeys(base);
    }
    if (names.empty()) {
        settings_.chroma = 0;
        return false;
    }
    // A zero first byte in a name marks a free slot, so the table has to start out cleared.
    keywords_ = std::make_unique<KeywordSlotEntry[]>(kKeywordSlots);
    std::memset(keywords_.get(), 0, sizeof(KeywordSlotEntry) * kKeywordSlots);
    FillKeywordTable(names);
    return true;
}

void NrISECEdit::FillKeywordTable(const std::vector<std::string>& names) {
    if (!keywords_) {
        keywords_ = std::make_unique<KeywordSlotEntry[]>(kKeywordSlots);
        std::memset(keywords_.get(), 0, sizeof(KeywordSlotEntry) * kKeywordSlots);
    }
    // Counted from the table itself, so a further call adds to the names already there.
    size_t used = KeywordCount();
    for (std::string name : names) {
        // A name needs room for its closing zero; longer ones are left out, and empty ones would
        // look like a free slot.
        if (name.empty() || name.size() >= kKeywordNameBytes) continue;
        // A full table takes no more names (probing would never find a free slot).
        if (used == kKeywordSlots) return;
        // Stored in capitals because FindNextKeyword capitalises the word under the same condition
        // before hashing it.
        if (bAssembly_ && settings_.caseSensitive == 0)
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        uint32_t slot = KeywordSlot(name);
        while (keywords_[slot].name[0] != '\0') slot = (slot + 1) & kSlotMask;
        KeywordSlotEntry& e = keywords_[slot];
        std::memcpy(e.name, name.data(), name.size());
        e.name[name.size()] = '\0';
        e.length = static_cast<int>(name.size());
        // The colour is worked out on first use by KeywordColour, not here.
        e.colour = kNoColour;
        ++used;
    }
}

size_t NrISECEdit::KeywordCount() const {
    if (!keywords_) return 0;
    size_t n = 0;
    for (size_t i = 0; i < kKeywordSlots; ++i)
        if (keywords_[i].name[0] != '\0') ++n;
    return n;
}

bool NrISECEdit::IsWordChar(char c) const {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || settings_.extraWordChars.find(c) != std::string::npos ||
           settings_.terminatorChars.find(c) != std::string::npos ||
           settings_.startChars.find(c) != std::string::npos;
}

// Two steps lead to a colour: the keyword's value names a class, and that class is a key in the
// colours section. With "mov=2" the colour is the value of key "2"; a keyword with no value uses
// class "1", and a class with no colour uses settings_.keyword. The result is kept in the entry,
// so later changes to the settings don't show until the table is rebuilt.
Colour NrISECEdit::KeywordColour(KeywordSlotEntry& entry) {
    if (entry.colour == kNoColour) {
        std::string cls = KeywordValue(keywordSection_, std::string(entry.name, static_cast<size_t>(entry.length)));
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        if (cls.empty()) cls = kDefaultClass;
        NV_GCC12_IGNORE_END
        std::string rgb = KeywordValue(kColoursSection, cls);
        entry.colour = static_cast<int>(rgb.empty() ? settings_.keyword : ParseColourText(rgb));
    }
    return static_cast<Colour>(entry.colour);
}

// Finds the next keyword at or after cursor. start and end are offsets from the cursor passed in,
// while cursor itself moves to the start of the word, so the caller must step past it. For "  mov
// ax" with cursor 0 and "mov" a keyword, start is 2, end is 5 and cursor becomes 2. When nothing
// is found, cursor is unchanged.
bool NrISECEdit::FindNextKeyword(std::string_view line, size_t& cursor, size_t& start, size_t& end, Colour& colour) {
    if (!keywords_ && !LoadKeywords()) return false;
    const bool foldCase = bAssembly_ && settings_.caseSensitive == 0;
    const size_t entry = cursor;
    size_t i = cursor;
    while (i < line.size()) {
        while (i < line.size() && !IsWordChar(line[i])) ++i;
        if (i >= line.size()) return false;
        // A terminator character ends the word it belongs to, and a start character begins a new
        // one. If ':' is a terminator, "a:b" splits into "a:" and "b"; if '.' is a start
        // character, "a.b" splits into "a" and ".b".
        size_t e = i + 1;
        while (e < line.size() && IsWordChar(line[e]) &&
               settings_.terminatorChars.find(line[e - 1]) == std::string::npos &&
               settings_.startChars.find(line[e]) == std::string::npos)
            ++e;
        std::string word(line.substr(i, std::min(e - i, kMaxWordBytes)));
        if (foldCase)
            for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        bool found = false;
        if (word.size() < kLongKeywordChars) {
            const uint32_t first = KeywordSlot(word);
            // Counting the probes ends the search even when the table is full and has no free slot
            // to stop at.
            for (uint32_t n = 0; n < kKeywordSlots; ++n) {
                KeywordSlotEntry& s = keywords_[(first + n) & kSlotMask];
                // Names are stored in the first free slot from their hash and none is removed
                // singly, so a free slot proves the word is absent.
                if (s.name[0] == '\0') break;
                const bool same = static_cast<size_t>(s.length) == word.size() &&
                                  (foldCase ? EqualNoCase(s.name, word) : std::memcmp(s.name, word.data(), word.size()) == 0);
                if (same) {
                    colour = KeywordColour(s);
                    found = true;
                    break;
                }
            }
        } else {
            // Long keywords are not in the table: the file names them, with a value.
            const std::string cls = KeywordValue(kKeywordsSection, word);
            if (!cls.empty()) {
                const std::string rgb = KeywordValue(kColoursSection, cls);
                colour = rgb.empty() ? settings_.keyword : ParseColourText(rgb);
                found = true;
            }
        }
        if (found) {
            start = i - entry;
            end = e - entry;
            cursor = i;
            return true;
        }
        i = e;
    }
    return false;
}

// Returns spans in order from left to right. A nonzero startKind means the line begins inside a
// comment of that kind.
std::vector<ColourSpan> NrISECEdit::ColourLine(std::string_view line, int startKind) {
    std::vector<ColourSpan> spans;
    if (!IsColouring()) return spans;
    const size_t length = line.size();
    // Quotes and keywords of a stretch outside comments.
    auto plain = [&](size_t from, size_t to) {
        size_t i = from;
        auto keywords = [&](size_t a, size_t b) {
            if (a >= b) return;
            // Cut only at the end, so offsets still count from the start of the line and no word
            // runs past b.
            std::string_view part = line.substr(0, b);
            size_t cursor = a, s = 0, e = 0;
            Colour c = 0;
            for (;;) {
                // FindNextKeyword moves cursor but measures from its old value. With cursor 4 and
                // a word at 6 to 9, s is 2 and e is 5: the span starts at 6 and the search goes on
                // from 9.
                const size_t before = cursor;
                if (!FindNextKeyword(part, cursor, s, e, c)) break;
                spans.push_back({before + s, e - s, SpanKind::Keyword, c});
                cursor = before + e;
            }
        };
        size_t plainFrom = i;
        while (i < to) {
            const char q = line[i];
            if ((q == '"' || q == '\'') && !(i > 0 && line[i - 1] == '\\')) {
                size_t j = i + 1;
                while (j < to && !(line[j] == q && line[j - 1] != '\\')) ++j;
                // A quote that doesn't close before the end of the stretch is treated as plain
                // text, and its words are still searched for keywords.
                if (j < to) {
                    // Keywords ahead of the quote go in first to keep the spans in order.
                    keywords(plainFrom, i);
                    spans.push_back({i, j - i + 1, SpanKind::Quote, settings_.quote});
                    i = plainFrom = j + 1;
                    continue;
                }
            }
            ++i;
        }
        keywords(plainFrom, to);
    };
    size_t pos = 0;
    if (startKind != 0) {
        size_t n = static_cast<size_t>(std::max(FindCommentEnd(line, startKind), 0));
        // No end on this line means the comment covers all of it.
        if (n == 0) n = length;
        spans.push_back({0, n, SpanKind::Comment, settings_.comment});
        pos = n;
    }
    while (pos < length) {
        int kind = 0;
        const int at = FindCommentStart(line.substr(pos), kind);
        const size_t open = at < 0 ? length : pos + static_cast<size_t>(at);
        plain(pos, open);
        if (at < 0) break;
        // The end is measured from the comment's opening, hence the addition of open below.
        size_t n = static_cast<size_t>(std::max(FindCommentEnd(line.substr(open), kind), 0));
        if (n == 0) n = length - open;
        spans.push_back({open, n, SpanKind::Comment, settings_.comment});
        pos = open + n;
    }
    return spans;
}

}  // namespace nwb
