// The editor's text buffer: a file read in small blocks (joins across blocks,
// Ctrl+Z, NUL refusal, wrapping) must give back its bytes line by line, and
// the comment walk forwards must answer as the walk back over the lines does;
// what the view shows of a line holds no character the view breaks at and
// gives the line's bytes back.
// The first byte picks assembly or C rules, the case flag and the block size.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ide/shell/source_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    nwb::NrISECEdit b;
    nwb::EditorSettings s;
    s.chroma = 1;
    s.caseSensitive = mode & 1;
    s.tabSize = 1 + (mode >> 4);
    if (mode & 2) {
        b.bAssembly_ = 1;
        s.commentStart1 = ";";
    } else {
        s.commentStart1 = "//";
        s.commentStart2 = "/*";
        s.commentEnd2 = "*/";
    }
    b.ApplySettings(s, "/nonexistent/");
    int fd = ::memfd_create("buffer", 0);
    if (fd < 0) return 0;
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::lseek(fd, 0, SEEK_SET);
    const int result = b.ReadStream(fd, 16 + (mode & 0x0C) * 4);
    ::close(fd);
    if (result != 0) return 0;
    std::string back;
    for (const nwb::SourceLine& l : b.Lines()) {
        const std::u16string shown = b.Shown().Shown(l.text);
        for (char16_t u : shown)
            if (nwb::IsBreakingChar(u)) std::abort();
        std::string bytes;
        if (b.Shown().Bytes(shown, bytes) || bytes != l.text) std::abort();
        std::vector<int> position;
        if (b.Shown().ColourBytes(shown, position) != l.text) std::abort();
        const bool numbered = !position.empty();
        if (numbered && (position.size() != l.text.size() + 1 || position.back() != static_cast<int>(shown.size())))
            std::abort();
        back += l.text + l.end;
    }
    std::string expected = text;
    if (!expected.empty() && expected.back() == nwb::kCtrlZ) expected.pop_back();
    if (back != expected) std::abort();
    // The walks agree on every line (bounded: the walk back is quadratic).
    const int lines = std::min(b.GetLineCount(), 200);
    uint32_t state = 0;
    for (int i = 0; i < lines; ++i) {
        int kind = 0;
        const int walked = b.IsLineInComment(i, kind) ? kind : 0;
        if (walked != nwb::NrISECEdit::KindOfState(state)) std::abort();
        const std::string& line = b.Lines()[static_cast<size_t>(i)].text;
        for (const nwb::ColourSpan& span : b.ColourLine(line, walked))
            if (span.start + span.length > line.size()) std::abort();
        state = b.NextCommentState(state, line);
    }
    return 0;
}
