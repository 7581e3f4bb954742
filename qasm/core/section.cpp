/*
 * Holds the section list and restarts its location counters for each pass, with the head of the
 * list current.
 */
#include "qasm/core/section.h"

#include "qasm/core/arena.h"
#include "qasm/core/nametable.h"

SectionRecord* g_currentSection = nullptr;

namespace {
SectionRecord* g_sections = nullptr;
}

void sectPassStart(int pass) {
    // Later passes reuse the records made in pass 1.
    if (pass == 1) {
        auto* s = static_cast<SectionRecord*>(allocateZero(sizeof(SectionRecord), 0));
        s->name = nameIntern(".text");
        s->kind = 1;
        g_sections = s;
    }
    for (SectionRecord* s = g_sections; s; s = s->next) s->location = 0;
    g_currentSection = g_sections;
}
