#include "qasm/core/source/source.h"

#include <cstdlib>
#include <cstring>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"

namespace {

// Each open source is read in pieces of this size into a buffer of its own,
// and its lines are cut out of the buffer.
constexpr std::size_t kSourceBufferSize = std::size_t{1} << 16;

// Reads the next piece of the file; false at its end.
bool refill(SourceRecord* rec) {
    if (!rec->buffer) {
        rec->buffer = static_cast<char*>(std::malloc(kSourceBufferSize));
        if (!rec->buffer) asmFatal(kFatalErrorReadingSourceFile);
    }
    rec->consumed = 0;
    rec->buffered = std::fread(rec->buffer, 1, kSourceBufferSize, rec->file);
    if (std::ferror(rec->file)) asmFatal(kFatalErrorReadingSourceFile);
    return rec->buffered != 0;
}

// Skips the rest of an over-long line, up to and including its line feed.
void skipLine(SourceRecord* rec) {
    for (;;) {
        if (rec->consumed == rec->buffered && !refill(rec)) return;
        const char* from = rec->buffer + rec->consumed;
        const std::size_t left = rec->buffered - rec->consumed;
        if (const void* lf = std::memchr(from, '\n', left)) {
            rec->consumed += static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1;
            return;
        }
        rec->consumed = rec->buffered;
    }
}

// The next line of the record's file without its line feed into `line` (at
// most kLineMax characters); its length, or -1 when the file has ended.
long cutLine(SourceRecord* rec, char* line, bool& overflow) {
    std::size_t n = 0;
    for (;;) {
        if (rec->consumed == rec->buffered && !refill(rec)) return n == 0 ? -1 : static_cast<long>(n);
        const char* from = rec->buffer + rec->consumed;
        const std::size_t left = rec->buffered - rec->consumed;
        const void* lf = std::memchr(from, '\n', left);
        const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : left;
        if (take > kLineMax - n) {
            // Too long: the first kLineMax characters are kept, the rest dropped.
            std::memcpy(line + n, from, kLineMax - n);
            rec->consumed += kLineMax - n;
            overflow = true;
            skipLine(rec);
            return static_cast<long>(kLineMax);
        }
        std::memcpy(line + n, from, take);
        n += take;
        rec->consumed += take;
        if (lf) {
            ++rec->consumed;
            return static_cast<long>(n);
        }
    }
}

}  // namespace

void srcPushMain(std::FILE* file, const char* path, const char* baseName) {
    auto* rec = static_cast<SourceRecord*>(allocateZero(sizeof(SourceRecord), 0));
    rec->file = file;
    rec->path = path;
    rec->baseName = baseName;
    rec->nesting = 'A';
    rec->marker = ' ';
    rec->line = 0;
    rec->prev = g_asm.source;
    g_asm.source = rec;
}

void srcCloseFile(SourceRecord* rec) {
    if (rec->file) std::fclose(rec->file);
    rec->file = nullptr;
    std::free(rec->buffer);
    rec->buffer = nullptr;
    rec->buffered = rec->consumed = 0;
}

void srcRewindMain() {
    while (g_asm.source && g_asm.source->prev) {
        SourceRecord* inner = g_asm.source;
        srcCloseFile(inner);
        g_asm.source = inner->prev;
    }
    if (g_asm.source) {
        if (g_asm.source->file) std::rewind(g_asm.source->file);
        g_asm.source->buffered = g_asm.source->consumed = 0;
        g_asm.source->line = 0;
    }
}

void srcCloseAll() {
    for (SourceRecord* rec = g_asm.source; rec; rec = rec->prev) srcCloseFile(rec);
}

long srcReadLine(char* line, bool& overflow) {
    overflow = false;
    for (;;) {
        SourceRecord* rec = g_asm.source;
        if (!rec || !rec->file) return -1;
        const long n = cutLine(rec, line, overflow);
        if (n < 0) {
            if (!rec->prev) return -1;
            srcCloseFile(rec);
            g_asm.source = rec->prev;
            if (g_asm.source->expansion) return kSrcResumeExpansion;
            continue;
        }
        line[n] = '\n';
        line[n + 1] = '\0';
        ++rec->line;
        return n + 1;
    }
}
