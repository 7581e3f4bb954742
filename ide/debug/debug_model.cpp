/*
 * Keeps the global symbols of a loaded file in a table hashed by name address. Enter links each
 * new record into both its bucket and the chain of all symbols; the Find methods walk every
 * bucket, since neither text nor value tells which one to search.
 */
#include "ide/debug/debug_model.h"

#include <cstdint>
#include <cstring>

#include "ide/debug/debug_pools.h"

namespace nwb {

uint8_t GlobalSymbol::ClassByte() const {
    // A function without a section falls back to its storage class.
    if (IsFunctionType(sym.type) && section) return section->spaceClass;
    return sym.storageClass;
}

void GlobalSymbolTable::Clear() {
    // Only links are dropped; the records belong to the pools.
    for (GlobalSymbol*& b : buckets_) b = nullptr;
    all_ = nullptr;
}

GlobalSymbol* GlobalSymbolTable::Enter(const char* name) {
    const auto bucket = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(name) & 0xFF);
    for (GlobalSymbol* g = buckets_[bucket]; g; g = g->nextInBucket)
        if (g->sym.name == name) return g;
    auto* g = pools_.New<GlobalSymbol>();
    if (!g) return nullptr;
    g->sym.name = name;
    g->nextInBucket = buckets_[bucket];
    buckets_[bucket] = g;
    g->nextAll = all_;
    all_ = g;
    return g;
}

GlobalSymbol* GlobalSymbolTable::FindByName(const char* name) const {
    for (GlobalSymbol* b : buckets_)
        for (GlobalSymbol* g = b; g; g = g->nextInBucket)
            if (std::strcmp(g->sym.name, name) == 0) return g;
    return nullptr;
}

GlobalSymbol* GlobalSymbolTable::FindByValue(uint32_t value) const {
    // The signed value is compared as unsigned, so addresses from 0x80000000 up match.
    for (GlobalSymbol* b : buckets_)
        for (GlobalSymbol* g = b; g; g = g->nextInBucket)
            if (static_cast<uint32_t>(g->sym.value) == value) return g;
    return nullptr;
}

GlobalSymbol* GlobalSymbolTable::FindBySectionAndValue(const char* sectionName, uint32_t value) const {
    for (GlobalSymbol* b : buckets_)
        for (GlobalSymbol* g = b; g; g = g->nextInBucket)
            if (g->section && std::strcmp(g->section->name, sectionName) == 0 &&
                static_cast<uint32_t>(g->sym.value) == value)
                return g;
    return nullptr;
}

}  // namespace nwb
