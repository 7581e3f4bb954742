// The debug records of the run, kept below the directives that make them and
// the object writer that reads them.
#include "qasm/core/symbols/debuginfo.h"

namespace {

DebugRecord* g_records = nullptr;
DebugRecord* g_recordsTail = nullptr;
const char* g_fileName = nullptr;

}  // namespace

DebugRecord* dbgRecords() { return g_records; }
const char* dbgFileName() { return g_fileName; }
void dbgSetFileName(const char* name) { g_fileName = name; }

void dbgAppendRecord(DebugRecord* record) {
    if (g_recordsTail)
        g_recordsTail->sequenceNext = record;
    else
        g_records = record;
    g_recordsTail = record;
}

void dbgForgetRecords() {
    g_records = g_recordsTail = nullptr;
    g_fileName = nullptr;
}
