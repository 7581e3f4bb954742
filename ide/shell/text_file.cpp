#include "ide/shell/text_file.h"

#include <cstdint>
#include <vector>

#include "platform/regular_file.h"

namespace nwb {
namespace {

// A file list entry is probed at its start; the bound only keeps a file of
// blanks from being read without end.
constexpr std::uint64_t kMaxProbeFileBytes = 64u << 20;

bool IsWhite(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsPrintable(uint8_t c) { return c >= ' ' && c <= '~'; }
// The accented letters of the old PC code page.
bool IsCodePageLetter(uint8_t c) { return (c >= 128 && c <= 144) || (c >= 147 && c <= 154) || (c >= 160 && c <= 165); }

// Length of the UTF-8 sequence a lead byte announces; 0 for no lead byte.
size_t SequenceLength(uint8_t c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// The length of the valid sequence at `at`, or 0. A sequence cut by the end of
// a full probe counts as valid: the rest lies beyond what is looked at.
size_t ValidSequence(const std::vector<uint8_t>& bytes, size_t at, bool cut) {
    const size_t n = SequenceLength(bytes[at]);
    if (n == 0) return 0;
    for (size_t i = 1; i < n; ++i) {
        if (at + i >= bytes.size()) return cut ? bytes.size() - at : 0;
        const uint8_t b = bytes[at + i];
        if ((b & 0xC0) != 0x80) return 0;
        // Overlong forms and surrogates are not valid sequences.
        if (i == 1 && ((bytes[at] == 0xE0 && b < 0xA0) || (bytes[at] == 0xED && b > 0x9F) ||
                       (bytes[at] == 0xF0 && b < 0x90) || (bytes[at] == 0xF4 && b > 0x8F)))
            return 0;
    }
    return n;
}

}  // namespace

bool IsTextFile(const std::string& path, const std::string& projectFolder) {
    const std::string full = !path.empty() && path.front() == '/' ? path : projectFolder + path;
    // Only a regular file: a FIFO in the file list would block the open, a device never end.
    platform::RegularFileStream in(full, kMaxProbeFileBytes);
    if (!in.is_open()) return false;
    std::vector<uint8_t> bytes;
    char c;
    while (bytes.size() < static_cast<size_t>(kTextProbeLength) && in.get(c)) {
        if (!IsWhite(static_cast<uint8_t>(c))) bytes.push_back(static_cast<uint8_t>(c));
    }
    if (in.bad()) return false;
    // A folder opens but cannot be read.
    if (bytes.empty() && !in.eof()) return false;
    const bool cut = bytes.size() == static_cast<size_t>(kTextProbeLength);
    int others = 0;
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b = bytes[i];
        if (IsPrintable(b) || IsCodePageLetter(b)) {
            ++i;
            continue;
        }
        if (const size_t n = ValidSequence(bytes, i, cut)) {
            i += n;
            continue;
        }
        ++others;
        ++i;
    }
    return others <= kMaxControlCharacters;
}

}  // namespace nwb
