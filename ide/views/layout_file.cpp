/*
 * Wraps a window's state bytes in a checksummed header for saving, and on loading accepts them
 * only after the header and then the whole state structure have been checked. Writing goes from
 * WriteLayoutFile through FrameLayoutState to a committed output file. Reading goes from
 * ReadLayoutFile through UnframeLayout to StateReader, which walks the stream once and keeps
 * nothing but its position, the names seen and the first fault. Throughout the checks an empty
 * string means success and other text is the reason for refusal.
 */
#include "ide/views/layout_file.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/outfile.h"
#include "platform/regular_file.h"

namespace nwb {
namespace {

// The window's state stream: big-endian integers, strings as a byte count and UTF-16.
constexpr std::uint32_t kStateVersionMarker = 0xFF;
constexpr std::uint32_t kStateUserVersion = 0;
constexpr std::uint8_t kDockStateMarker = 0xFD;
constexpr std::uint8_t kToolBarStateMarker = 0xFC;
// Shares its value with the tool bar state marker; the two are told apart only by where they stand
// in the stream.
constexpr std::uint8_t kSequenceMarker = 0xFC;
constexpr std::uint8_t kTabMarker = 0xFA;
constexpr std::uint8_t kWidgetMarker = 0xFB;
constexpr std::uint8_t kVisibleFlag = 1, kFloatingFlag = 2;
constexpr std::uint8_t kHorizontal = 1, kVertical = 2;
constexpr std::uint8_t kShownFlag = 1, kVerticalToolBarFlag = 2;
constexpr int kAreaCount = 4;
// The corners name one of the four dock areas (left 1, right 2, top 4, bottom 8).
constexpr std::array<std::int32_t, kAreaCount> kCornerAreas = {1, 2, 4, 8};
// Far beyond any screen, yet far from where sums of extents overflow.
constexpr std::int32_t kMaxExtent = 1 << 16;
// Docks split inside docks: deeper than any arrangement of a dozen docks.
constexpr int kMaxNesting = 16;
// Counted in bytes, so a name may have at most 256 UTF-16 units.
constexpr std::uint32_t kMaxNameBytes = 512;

// The common reflected CRC-32, with its table built on the first call. Empty input gives 0, since
// the start value and the final inversion cancel out.
std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Lowest byte first, whatever the host's byte order: 0x12345678 is written as 78 56 34 12. The
// state stream itself is big-endian, so its readers cannot be used on the header.
void PutLittle32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Does no bounds check: the caller must know that four bytes follow at this place. The cast to an
// unsigned byte keeps a negative char from setting the higher bits.
std::uint32_t Little32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Reads the state stream with every read bounded; the first fault is kept and ends the walk.
class StateReader {
public:
    // Both the bytes and the names are referred to, not copied, so they must outlive the reader.
    StateReader(std::string_view bytes, const LayoutNames& names) : bytes_(bytes), names_(names) {}

    // Walks the stream from the current position to its end, so a reader serves for one check. The
    // parts must be read in exactly this order, because nothing in the stream gives their offsets.
    // Bytes left over are a fault too.
    std::string Check() {
        if (Int() != kStateVersionMarker || Int() != kStateUserVersion) return Fail("not a window state");
        if (Byte() != kDockStateMarker) return Fail("no dock state");
        Docks();
        if (Byte() != kToolBarStateMarker) return Fail("no tool bar state");
        ToolBars();
        if (problem_.empty() && at_ != bytes_.size()) Fail("bytes after the state");
        return problem_;
    }

private:
    bool Ok() const { return problem_.empty(); }
    // Later faults never replace the first one, so callers may go on and fail again; the message
    // still names the place where the walk first went wrong.
    std::string Fail(const std::string& why) {
        if (problem_.empty()) problem_ = why;
        return problem_;
    }
    // After a fault this returns 0 and does not move on. Such a 0 is no data, which is why callers
    // test Ok() before judging a value.
    std::uint8_t Byte() {
        if (!Ok()) return 0;
        if (at_ >= bytes_.size()) return Fail("cut short"), 0;
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::uint32_t Int() {
        if (!Ok()) return 0;
        // The position never passes the end, so this difference cannot wrap, and a partly present
        // integer is refused without reading any of it.
        if (bytes_.size() - at_ < 4) return Fail("cut short"), 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes_[at_++]);
        return v;
    }
    std::int32_t Signed() { return static_cast<std::int32_t>(Int()); }
    // An extent (a position or a size) of the window: -1 (none) up to the bound.
    void Extent() {
        const std::int32_t v = Signed();
        if (v < -1 || v > kMaxExtent) Fail("a size out of range");
    }
    // A bound of an item's size: the toolkit's own largest size for a dock without one, more for
    // a tab group (the tab bar on top of it) or a sequence; never below -1.
    void SizeBound() {
        if (Signed() < -1) Fail("a size out of range");
    }
    // Unlike an extent, a position may lie as far below zero as above it: -65536 to 65536.
    void Coordinate() {
        const std::int32_t v = Signed();
        if (v < -kMaxExtent || v > kMaxExtent) Fail("a position out of range");
    }
    // The length counts bytes, two for each character: "Dock" is stored with length 8. The
    // position moves past the name only once every character has passed.
    std::string Name() {
        const std::uint32_t n = Int();
        if (!Ok()) return {};
        if (n == 0 || n > kMaxNameBytes || n % 2 != 0) return Fail("a name of no sensible length"), std::string();
        if (bytes_.size() - at_ < n) return Fail("cut short"), std::string();
        std::string name;
        for (std::uint32_t i = 0; i < n; i += 2) {
            // High byte first: 00 41 gives 0x41, the letter A.
            const unsigned unit = static_cast<std::uint8_t>(bytes_[at_ + i]) << 8 | static_cast<std::uint8_t>(bytes_[at_ + i + 1]);
            // The window names its docks and bars in plain ASCII.
            if (unit < 0x20 || unit > 0x7E) return Fail("a name of no sensible length"), std::string();
            name += static_cast<char>(unit);
        }
        at_ += n;
        return name;
    }
    // A name the window has, seen once.
    void Known(const std::string& name, const std::set<std::string>& known, std::set<std::string>& seen,
               const char* what) {
        if (!Ok()) return;
        if (known.count(name) == 0) {
            Fail(std::string("unknown ") + what + " \"" + name + "\"");
        } else if (!seen.insert(name).second) {
            // The insertion itself is the test for a duplicate: it fails when the name is already
            // in the set.
            Fail(std::string(what) + " \"" + name + "\" named twice");
        }
    }

    void Docks() {
        const std::uint32_t areas = Int();
        if (Ok() && areas > kAreaCount) Fail("too many dock areas");
        // Areas must come in rising order, which also rules out duplicates: 0 then 2 passes, 2
        // then 0 or 2 then 2 does not.
        std::int32_t last = -1;
        for (std::uint32_t a = 0; Ok() && a < areas; ++a) {
            const std::int32_t area = Signed();
            if (Ok() && (area <= last || area >= kAreaCount)) Fail("a dock area out of range");
            last = area;
            Extent();
            Extent();
            DockInfo(0);
        }
        Extent();
        Extent();  // the central widget's size
        for (int corner = 0; corner < kAreaCount; ++corner) {
            const std::int32_t v = Signed();
            bool known = false;
            for (const std::int32_t area : kCornerAreas) known = known || v == area;
            if (Ok() && !known) Fail("a corner out of range");
        }
    }

    // One sequence or tab group of docks, and what it holds.
    void DockInfo(int depth) {
        // Tested before anything is read, so a crafted or damaged stream cannot drive the
        // recursion without end. The outermost group has depth 0, so depths 0 to 16 pass.
        if (depth > kMaxNesting) return void(Fail("docks nested too deep"));
        const std::uint8_t marker = Byte();
        std::int32_t current = -1;
        if (marker == kTabMarker) {
            // Only a tab group stores a current tab; for a sequence it stays -1, which the range
            // test below accepts.
            current = Signed();
        } else if (Ok() && marker != kSequenceMarker) {
            return void(Fail("an unknown dock marker"));
        }
        const std::uint8_t orientation = Byte();
        const std::uint32_t count = Int();
        if (!Ok()) return;
        if (orientation != kHorizontal && orientation != kVertical) return void(Fail("an unknown orientation"));
        // Every item is a dock or a group that holds at least one, and no dock may occur twice, so
        // a valid count cannot exceed the number of known docks. This bound also makes the signed
        // comparison of the tab index below sound.
        if (count == 0 || count > names_.docks.size()) return void(Fail("a dock count out of range"));
        if (current < -1 || current >= static_cast<std::int32_t>(count)) return void(Fail("a tab out of range"));
        for (std::uint32_t i = 0; Ok() && i < count; ++i) {
            const std::uint8_t item = Byte();
            if (item == kWidgetMarker) {
                Known(Name(), names_.docks, docksSeen_, "dock");
                const std::uint8_t flags = Byte();
                // Flags 0 to 3 pass; 4 or any higher bit is refused.
                if (Ok() && (flags & ~(kVisibleFlag | kFloatingFlag)) != 0) return void(Fail("unknown dock flags"));
                // Both branches read four integers, but a floating dock has a position on the
                // screen that may be negative, while a docked one has its place and size bounds
                // within the sequence.
                if (flags & kFloatingFlag) {
                    Coordinate();
                    Coordinate();
                    Extent();
                    Extent();
                } else {
                    PlaceAndSize();
                }
            } else if (item == kSequenceMarker) {
                PlaceAndSize();
                // The nested group begins with its own marker, read by the call, after the item
                // marker and the four integers.
                DockInfo(depth + 1);
            } else if (Ok()) {
                return void(Fail("an unknown dock marker"));
            }
        }
    }

    // An item's place and size in its sequence, and two bounds of its size.
    void PlaceAndSize() {
        Extent();
        Extent();
        SizeBound();
        SizeBound();
    }

    void ToolBars() {
        const std::uint32_t lines = Int();
        // Each line must hold at least one bar and no bar may occur twice, so there cannot be more
        // lines than known bars.
        if (Ok() && lines > names_.toolBars.size()) Fail("a tool bar count out of range");
        for (std::uint32_t l = 0; Ok() && l < lines; ++l) {
            const std::int32_t area = Signed();
            const std::uint32_t count = Int();
            if (!Ok()) return;
            if (area < 0 || area >= kAreaCount) return void(Fail("a tool bar area out of range"));
            if (count == 0 || count > names_.toolBars.size()) return void(Fail("a tool bar count out of range"));
            for (std::uint32_t i = 0; Ok() && i < count; ++i) {
                Known(Name(), names_.toolBars, barsSeen_, "tool bar");
                const std::uint8_t shown = Byte();
                if (Ok() && (shown & ~(kShownFlag | kVerticalToolBarFlag)) != 0) return void(Fail("unknown tool bar flags"));
                Coordinate();  // place in the line
                Extent();      // the size the user gave it
                // Any value is accepted here; the two integers are read just to reach the next
                // bar.
                Int();         // the floating geometry, packed
                Int();
            }
        }
    }

    std::string_view bytes_;
    const LayoutNames& names_;
    std::size_t at_ = 0;
    std::string problem_;
    std::set<std::string> docksSeen_, barsSeen_;
};

}  // namespace

// Gives a whole line ending in a newline, such as "a.wsp: window layout not used (too large); the
// default layout is shown."
std::string NotUsed(const std::string& path, const std::string& why) {
    return path + ": window layout not used (" + why + "); the default layout is shown.\n";
}

// After the tag come version, state length and checksum, four bytes each, then the state.
// UnframeLayout reads them at offsets 0, 4 and 8 past the tag, so the order here must match it.
std::string FrameLayoutState(std::string_view state) {
    std::string out(kLayoutTag);
    PutLittle32(out, kLayoutVersion);
    PutLittle32(out, static_cast<std::uint32_t>(state.size()));
    PutLittle32(out, Crc32(state));
    out += state;
    return out;
}

// Returns an empty string for a sound state. An empty state is refused as "cut short", since its
// first integer is already missing.
std::string CheckLayoutState(std::string_view state, const LayoutNames& names) {
    return StateReader(state, names).Check();
}

// The output is emptied first and filled only after every test has passed, so a refused file never
// leaves part of a state behind. The size test must come first, because the header reads after it
// are unchecked.
std::string UnframeLayout(std::string_view file, const LayoutNames& names, std::string& state) {
    state.clear();
    if (file.size() < kLayoutHeaderBytes || file.substr(0, kLayoutTag.size()) != kLayoutTag)
        return "not a layout file of this program";
    const std::size_t at = kLayoutTag.size();
    const std::uint32_t version = Little32(file, at);
    if (version != kLayoutVersion) return "layout version " + std::to_string(version) + " is not known";
    const std::uint32_t length = Little32(file, at + 4);
    // The file is known to be at least as long as the header, so the subtraction cannot wrap. A
    // file with bytes missing or added at the end fails here.
    if (length > kMaxLayoutStateBytes || length != file.size() - kLayoutHeaderBytes)
        return "its length does not match";
    const std::string_view body = file.substr(kLayoutHeaderBytes);
    if (Crc32(body) != Little32(file, at + 8)) return "its checksum does not match";
    // A matching checksum shows that the bytes are those that were summed, not that they fit this
    // window's docks and bars, so the structure is still walked.
    std::string problem = CheckLayoutState(body, names);
    if (!problem.empty()) return problem;
    state.assign(body);
    return {};
}

// A file that does not exist returns the result untouched, with no problem text, while any other
// failure is marked Refused and explained.
LayoutRead ReadLayoutFile(const std::string& path, const LayoutNames& names) {
    LayoutRead read;
    std::string bytes;
    // Cleared so that an ENOENT left by an earlier call is not taken for a missing file.
    errno = 0;
    const platform::InputError error = platform::ReadRegularFile(path, bytes, kMaxLayoutFileBytes);
    if (error == platform::InputError::Open && errno == ENOENT) return read;  // none saved yet: nothing to say
    if (error != platform::InputError::None) {
        read.load = LayoutLoad::Refused;
        // When the failure left no error number, EIO stands in, so the message never reads as
        // success.
        read.problem = NotUsed(path, error == platform::InputError::NotRegular ? platform::kNotRegularFileReason
                                     : error == platform::InputError::TooLarge ? "too large"
                                                                               : std::strerror(errno != 0 ? errno : EIO));
        return read;
    }
    const std::string why = UnframeLayout(bytes, names, read.state);
    if (!why.empty()) {
        read.load = LayoutLoad::Refused;
        read.problem = NotUsed(path, why);
        return read;
    }
    read.load = LayoutLoad::Read;
    return read;
}

// Returns an empty string once the file is committed, otherwise one sentence with the path and the
// reason.
std::string WriteLayoutFile(const std::string& path, std::string_view state) {
    const auto notWritten = [&path](const std::string& why) {
        return path + ": the window layout cannot be written: " + why + ".";
    };
    platform::OutputFile out;
    if (out.open(path, true, platform::kOutputTempPattern, platform::OutputLinks::Follow,
                 platform::OutputSpecial::Refuse) != platform::OutputError::None)
        return notWritten(out.failureText());
    if (!out.write(FrameLayoutState(state))) return notWritten(out.failureText());
    platform::OutputFile* files[] = {&out};
    // The write counts as done only when this succeeds, so its failure is reported like one of
    // opening or writing.
    if (platform::commitOutputs(files, 1) != platform::OutputError::None) return notWritten(out.failureText());
    return {};
}

}  // namespace nwb
