// The editor's text buffer: opening a 5 MB source, colouring 50,000 lines
// that all lie under a block comment left open at the top (the comment walk
// forwards, line by line, as the view's colouring runs it), and a keystroke's
// re-colouring of the 60 lines a window shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ide/shell/source_buffer.h"
#include "platform/gcc12_warnings.h"

namespace {

constexpr size_t kFileBytes = 5 * 1024 * 1024;
constexpr int kCommentLines = 50000;
constexpr int kVisibleLines = 60;

// With i = 0 a line is 70 bytes, CR and LF included, and later numbers add only a few digits, so
// the 128-byte buffers filled from such formats have ample room.
const char* const kAsmLine = "loop_%d:  ld      a,(ix+%d)        ; fetch the next value of the table\r\n";

// The static is initialised on the first call, so the files are written once per process and later
// callers just get the path. Callers take the folder before their timed loop, which keeps this
// work out of the figures. The process id in the name keeps parallel runs apart, and the trailing
// slash lets file names be appended directly.
std::string AsmFolder() {
    static const std::string folder = [] {
        std::string f = (std::filesystem::temp_directory_path() / ("nv-editor-bench-" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::create_directories(f);
        std::ofstream(f + "asm.ini") << "[Keywords]\nld\njr\ncall\n.text\n[Colors]\n1=0,0,255\n";
        std::ofstream(f + "c.ini") << "[Keywords]\nint\nreturn\nwhile\n";
        std::ofstream out(f + "big.s", std::ios::binary);
        char line[128];
        size_t written = 0;
        // The bytes written end the loop, not a line count, so the last line is whole and the file
        // passes kFileBytes by less than one line.
        for (int i = 0; written < kFileBytes; ++i) {
            // The mask keeps the displacement within 0 to 127: i = 130 gives ix+2.
            const int n = std::snprintf(line, sizeof line, kAsmLine, i, i & 0x7F);
            out.write(line, n);
            written += static_cast<size_t>(n);
        }
        return f;
    }();
    return folder;
}

nwb::EditorSettings AsmSettings() {
    nwb::EditorSettings s;
    s.chroma = 1;
    s.commentStart1 = ";";
    s.extraWordChars = ".$";
    s.keywordFile = "asm.ini";
    return s;
}

void BM_Open5MbSource(benchmark::State& state) {
    const std::string folder = AsmFolder();
    for (auto _ : state) {
        // A new buffer each round, so no text is left from the round before; its construction and
        // settings are timed along with the read.
        nwb::NrISECEdit b;
        b.bAssembly_ = 1;
        b.ApplySettings(AsmSettings(), folder);
        if (b.ReadFile(folder + "big.s") != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(b.GetLineCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Open5MbSource)->Unit(benchmark::kMillisecond);

void BM_ColourLinesUnderAnOpenComment(benchmark::State& state) {
    nwb::NrISECEdit b;
    nwb::EditorSettings s;
    s.chroma = 1;
    s.commentStart1 = "//";
    NV_GCC12_IGNORE_BEGIN("-Wmaybe-uninitialized")
    s.commentStart2 = "/*";
    NV_GCC12_IGNORE_END
    s.commentEnd2 = "*/";
    s.keywordFile = "c.ini";
    b.ApplySettings(s, AsmFolder());
    // This opening line counts as the first of kCommentLines, hence the loop from 1. The keywords,
    // strings and // notes below it all lie inside the comment.
    std::vector<std::string> lines{"/* the comment opened here is never closed"};
    for (int i = 1; i < kCommentLines; ++i) lines.push_back("    int value_" + std::to_string(i) + " = compute(\"text\", 42); // note");
    for (auto _ : state) {
        // Each pass starts again outside a comment, so all passes do the same work.
        uint32_t comment = 0;
        size_t spans = 0;
        for (const std::string& line : lines) {
            // The state must be the one at the start of the line, so the line is coloured before
            // NextCommentState moves the state past it.
            spans += b.ColourLine(line, nwb::NrISECEdit::KindOfState(comment)).size();
            comment = b.NextCommentState(comment, line);
        }
        benchmark::DoNotOptimize(spans);
    }
    state.counters["lines"] = kCommentLines;
}
BENCHMARK(BM_ColourLinesUnderAnOpenComment)->Unit(benchmark::kMillisecond);

void BM_KeystrokeRecolour(benchmark::State& state) {
    nwb::NrISECEdit b;
    b.bAssembly_ = 1;
    b.ApplySettings(AsmSettings(), AsmFolder());
    std::vector<std::string> lines;
    char text[128];
    for (int i = 0; i < kVisibleLines; ++i) {
        // No line end here: lines reach ColourLine bare, unlike those in big.s.
        std::snprintf(text, sizeof text, "loop_%d:  ld      a,(ix+%d)        ; fetch the next value", i, i);
        lines.push_back(text);
    }
    for (auto _ : state) {
        // The edited line and, in the worst case, every line below it in view.
        uint32_t comment = 0;
        size_t spans = 0;
        for (const std::string& line : lines) {
            spans += b.ColourLine(line, nwb::NrISECEdit::KindOfState(comment)).size();
            comment = b.NextCommentState(comment, line);
        }
        // The total is used only here, to keep the compiler from dropping the colouring.
        benchmark::DoNotOptimize(spans);
    }
}
BENCHMARK(BM_KeystrokeRecolour)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
