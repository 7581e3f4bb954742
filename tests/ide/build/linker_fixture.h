// Targets and filled linker settings for the linker driver's tests.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>

#include "ide/build/linker_driver.h"

namespace nwb::test {

// A space is given by start and length, not by its last address: {"ROM", 0, 0x8000} covers 0 to
// 0x7FFF.
struct Space {
    const char* name;
    uint32_t start;
    uint32_t length;
};

// The old list is dropped first, so the target ends with just the given spaces, in the given
// order. Tests rely on that order: they reach the second space through addressRanges->next. An
// empty list leaves a null head and a count of 0.
inline void setSpaces(TARGETINFO& target, std::initializer_list<Space> spaces) {
    target.addressRanges.reset();
    std::unique_ptr<ADDRRANGE>* tail = &target.addressRanges;
    for (const Space& s : spaces) {
        *tail = std::make_unique<ADDRRANGE>();
        (*tail)->name = s.name;
        (*tail)->start = s.start;
        (*tail)->length = s.length;
        // Moves to the empty next pointer of the node just filled, so the following space is
        // appended without walking the list.
        tail = &(*tail)->next;
    }
    // The count is stored apart from the list and has to be set with it to agree.
    target.addressSpaceCount = static_cast<int32_t>(spaces.size());
}

// One record of every kind, with the edge values: a copy and a bank without
// address, a locate typed with 'h', a range of length 0.
inline void fillEveryList(LinkerSettings& s) {
    LnkAssignNode* a = s.assignments.Append();
    SetField(a->section, "vectors");
    SetField(a->space, "ROM");
    LnkRangeNode* r = s.ranges.Append();
    SetField(r->name, "CODE");
    r->start = 256;
    r->length = 16;
    r = s.ranges.Append();
    SetField(r->name, "ROM");
    r->start = 0x8000;
    r->length = 0;
    LnkSymbolNode* d = s.symbols.Append();
    SetField(d->name, "STACK");
    SetField(d->value, "$FFF0");
    LnkLocateNode* l = s.locates.Append();
    SetField(l->section, "boot");
    SetField(l->address, "1000h");
    LnkLocateNode* l2 = s.locates.Append();
    SetField(l2->section, "tail");
    SetField(l2->address, "%2000");
    LnkGroupNode* g = s.groups.Append();
    SetField(g->name, "all");
    SetField(g->sections, "code,data");
    LnkNoloadNode* n = s.noloads.Append();
    SetField(n->section, "scratch");
    LnkCopyNode* c = s.copies.Append();
    SetField(c->section, "init");
    SetField(c->space, "RAM");
    c = s.copies.Append();
    SetField(c->section, "table");
    SetField(c->space, "RAM");
    SetField(c->at, "%E000");
    // The index is the position of a space in the target, so with ROM and RAM set in that order
    // these two names belong to ROM and the next one to RAM.
    SetField(s.orders[0].Append()->section, "code");
    SetField(s.orders[0].Append()->section, "strings");
    SetField(s.orders[1].Append()->section, "data");
    LnkBankAreaNode* ba = s.bankAreas.Append();
    SetField(ba->name, "window");
    SetField(ba->space, "ROM");
    ba->start = 0x4000;
    ba->length = 0x4000;
    LnkBankNode* b = s.banks.Append();
    SetField(b->section, "bank1");
    SetField(b->bankArea, "window");
    SetField(b->address, "10000");
    b = s.banks.Append();
    SetField(b->section, "bank2");
    SetField(b->bankArea, "window");
}

}  // namespace nwb::test
