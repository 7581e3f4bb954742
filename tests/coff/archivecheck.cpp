// Independent archive parsing for the tests.
#include "archivecheck.h"

#include <cstdio>

namespace qlibtest {

namespace {

// Widening each byte before the shift matters: a plain byte becomes a signed int, and 0x80 << 24
// would not fit it. The bytes 0, 0, 0, 0x58 give 88. There is no bounds check, so callers must
// know that at + 3 lies in the file.
std::uint32_t be32(const ByteVec& f, std::size_t at) {
    return (std::uint32_t{f[at]} << 24) | (std::uint32_t{f[at + 1]} << 16) | (std::uint32_t{f[at + 2]} << 8) |
           std::uint32_t{f[at + 3]};
}

// Longer text is cut and shorter text filled with blanks, so the result has exactly width
// characters.
std::string padded(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// At least one digit is required, so a blank field or "-5" fails. "10" followed by blanks passes
// only when exactlyDigits is false. Callers run this before std::stoull, which would throw on a
// field without digits.
bool digitsThenBlanks(const std::string& field, bool exactlyDigits) {
    std::size_t i = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
        ++i;
    }
    if (i == 0 || (exactlyDigits && i != field.size())) {
        return false;
    }
    for (; i < field.size(); ++i) {
        if (field[i] != ' ') {
            return false;
        }
    }
    return true;
}

}  // namespace

// The fields add up to 16 + 12 + 6 + 6 + 8 + 10 + 2 = 60 bytes. The size is zero-filled to ten
// digits, while the date is left-aligned with blanks after it.
std::string expectedMemberHeader(const std::string& name, std::uint64_t date, std::uint64_t size) {
    char sizeText[32];
    std::snprintf(sizeText, sizeof(sizeText), "%010llu", static_cast<unsigned long long>(size));
    return padded(name, 16) + padded(std::to_string(date), 12) + padded("0", 6) + padded("0", 6) +
           padded("0", 8) + sizeText + "`\n";
}

CheckedArchive checkArchive(const ByteVec& f) {
    CheckedArchive a;
    // Parsing stops at the first broken rule. The result is a copy of a, holding what was gathered
    // up to that point.
    auto fail = [&](const std::string& why) {
        a.problem = why;
        return a;
    };
    // 8 + 60 + 4 bytes. With these present, the header slices and the count at 68 can be read
    // without further checks.
    if (f.size() < 72) {
        return fail("shorter than magic, index header and count");
    }
    if (std::string(f.begin(), f.begin() + 8) != "!<arch>\n") {
        return fail("magic");
    }
    const std::string indexHeader(f.begin() + 8, f.begin() + 68);
    if (indexHeader.substr(0, 48) != padded("/", 16) + padded("0", 12) + padded("0", 6) + padded("0", 6) +
                                          padded("0", 8)) {
        return fail("index header fields: [" + indexHeader + "]");
    }
    // Ten digits at most, so the conversion below cannot overflow 64 bits.
    if (!digitsThenBlanks(indexHeader.substr(48, 10), true) || indexHeader.substr(58) != "`\n") {
        return fail("index header size or end mark");
    }
    a.indexSize = std::stoull(indexHeader.substr(48, 10));
    if (a.indexSize % 2 != 0 || 68 + a.indexSize > f.size()) {
        return fail("index size odd or too large");
    }
    const std::uint32_t count = be32(f, 68);
    // The 4ull keeps the product in 64 bits: a count of 0x40000000 would wrap to 0 in 32. Passing
    // this check also puts all offsets read next inside the index.
    if (4 + 4ull * count > a.indexSize) {
        return fail("index count");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        a.offsets.push_back(be32(f, 72 + 4 * i));
    }
    std::size_t pos = 72 + 4 * std::size_t{count};
    std::uint64_t nameBytes = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        while (pos < 68 + a.indexSize && f[pos] != 0) {
            name.push_back(static_cast<char>(f[pos++]));
        }
        // Reaching the index's end means no zero byte was found. The bound keeps a name from
        // running on into the first member.
        if (pos >= 68 + a.indexSize) {
            return fail("index name unterminated");
        }
        ++pos;
        nameBytes += name.size() + 1;
        a.names.push_back(name);
    }
    // Equality leaves no room for spare bytes. One symbol "ab" gives 4 + 4 + 3 + 1 = 12.
    if (a.indexSize != 4 + 4ull * count + nameBytes + (nameBytes % 2)) {
        return fail("index size does not match count and names");
    }
    // pos now stands just behind the last name. With an even total there is no pad, and f[pos]
    // might lie past the file, so the parity is tested first.
    if (nameBytes % 2 != 0 && f[pos] != 0) {
        return fail("index pad byte");
    }

    // The index size is even, so the first header lies at an even offset, and the pad step below
    // keeps it so for later ones.
    std::uint64_t at = 68 + a.indexSize;
    while (at < f.size()) {
        if (at + 60 > f.size()) {
            return fail("file ends inside a member header");
        }
        CheckedMember m;
        m.headerOffset = at;
        m.rawHeader.assign(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + 60));
        if (m.rawHeader.substr(58) != "`\n" || !digitsThenBlanks(m.rawHeader.substr(48, 10), true) ||
            !digitsThenBlanks(m.rawHeader.substr(16, 12), false)) {
            return fail("member header at " + std::to_string(at));
        }
        if (m.rawHeader.substr(28, 20) != padded("0", 6) + padded("0", 6) + padded("0", 8)) {
            return fail("owner, group or mode at " + std::to_string(at));
        }
        m.name = m.rawHeader.substr(0, 16);
        while (!m.name.empty() && m.name.back() == ' ') {
            m.name.pop_back();
        }
        m.date = std::stoull(m.rawHeader.substr(16, 12));
        m.size = std::stoull(m.rawHeader.substr(48, 10));
        // Must come before the copy, which would otherwise read beyond the file.
        if (at + 60 + m.size > f.size()) {
            return fail("member bytes run past the end");
        }
        m.bytes.assign(f.begin() + static_cast<long>(at + 60), f.begin() + static_cast<long>(at + 60 + m.size));
        at += 60 + m.size;
        // The pad is demanded after the last member as well. A 101-byte member at 88 ends at 249,
        // where a zero must stand, and the next header would be at 250.
        if (m.size % 2 != 0) {
            if (at >= f.size() || f[at] != 0) {
                return fail("missing pad byte after " + m.name);
            }
            ++at;
        }
        a.members.push_back(std::move(m));
    }
    if (at != f.size()) {
        return fail("file does not end after the last member");
    }
    // Done last because it needs the full member list. Several symbols may share one offset, and
    // members without symbols are no error.
    for (std::uint32_t offset : a.offsets) {
        bool found = false;
        for (const CheckedMember& m : a.members) {
            found = found || m.headerOffset == offset;
        }
        if (!found) {
            return fail("index offset " + std::to_string(offset) + " is no member header");
        }
    }
    return a;
}

}  // namespace qlibtest
