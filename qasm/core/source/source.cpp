#include "qasm/core/source/source.h"

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"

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

void srcRewindMain() {
    while (g_asm.source && g_asm.source->prev) {
        SourceRecord* inner = g_asm.source;
        if (inner->file) std::fclose(inner->file);
        g_asm.source = inner->prev;
    }
    if (g_asm.source) {
        if (g_asm.source->file) std::rewind(g_asm.source->file);
        g_asm.source->line = 0;
    }
}

void srcCloseAll() {
    for (SourceRecord* rec = g_asm.source; rec; rec = rec->prev) {
        if (rec->file) std::fclose(rec->file);
        rec->file = nullptr;
    }
}

long srcReadLine(char* line, bool& overflow) {
    overflow = false;
    for (;;) {
        SourceRecord* rec = g_asm.source;
        if (!rec || !rec->file) return -1;
        std::FILE* f = rec->file;
        std::size_t n = 0;
        int c = EOF;
        while (n < kLineMax && (c = getc_unlocked(f)) != EOF && c != '\n') line[n++] = static_cast<char>(c);
        if (n == kLineMax && c != '\n') {
            c = getc_unlocked(f);
            if (c != '\n' && c != EOF) {
                overflow = true;
                while ((c = getc_unlocked(f)) != EOF && c != '\n') {
                }
            }
        }
        if (std::ferror(f)) asmFatal(kFatalErrorReadingSourceFile);
        if (n == 0 && c == EOF) {
            if (!rec->prev) return -1;
            std::fclose(f);
            g_asm.source = rec->prev;
            if (g_asm.source->expansion) return kSrcResumeExpansion;
            continue;
        }
        line[n] = '\n';
        line[n + 1] = '\0';
        ++rec->line;
        return static_cast<long>(n + 1);
    }
}
