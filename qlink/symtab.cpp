// Symbols are keyed by their interned name, so a lookup is one hash of a
// pointer; the creation lists keep the orders the map and the search need.
#include "qlink/symtab.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "qlink/messages.h"
#include "platform/pages.h"

#include <cstdlib>
#include <new>

namespace qlink {

void* lnkStorageTake(std::size_t bytes, bool zeroed, bool* mapped) {
    *mapped = false;
    if (bytes >= kLargeStorage && (bytes & (bytes - 1)) == 0) {
        if (void* region = platform::pagesMap(bytes)) {
            *mapped = true;
            return region;
        }
    }
    void* storage = ::operator new(bytes);
    if (zeroed) std::memset(storage, 0, bytes);
    return storage;
}

void lnkStorageGive(void* storage, std::size_t bytes, bool mapped) {
    if (!storage) return;
    if (mapped)
        platform::pagesUnmap(storage, bytes);
    else
        ::operator delete(storage);
}

LinkSymbol* lnkLookupSymbol(const char* name) {
    return g_lnk->globals.find(name);
}

LinkSymbol* lnkGlobalSymbol(const char* name) {
    return g_lnk->globals.findOrAdd(name, [name] {
        LinkSymbol* s = &g_lnk->symbolStore.emplace_back();
        s->name = name;
        g_lnk->globalOrder.push_back(s);
        return s;
    });
}

LinkSymbol* lnkDefineSymbol(LinkInput* module, const char* name, SectionFragment* fragment, std::int32_t value) {
    LinkSymbol* s = lnkGlobalSymbol(name);
    if (s->flags & kSymDefined) {
        lnkError(kErrDuplicate, name);
        return s;
    }
    s->definer = module;
    s->flags |= kSymHasDefiner;
    if (!module) s->commandDefinition = true;
    s->module = module;
    s->fragment = fragment;
    s->flags |= kSymDefined;
    s->symKind = 2;
    s->valueClass = fragment ? kValRelocatable : kValAbsolute;
    s->value = value;
    return s;
}

LinkSymbol* lnkReferSymbol(LinkInput* module, const char* name) {
    LinkSymbol* s = lnkGlobalSymbol(name);
    if (!(s->flags & kSymReported)) {
        if (!(s->flags & kSymDefined)) {
            lnkError(kErrUndefined, name);
            s->flags |= kSymReported;
        } else if (s->flags & kSymCommandPending) {
            lnkError(kErrForward, name);
            s->flags |= kSymReported;
        }
    }
    if (module) s->referrers.addOnce(module, g_lnk->moduleNodes);
    return s;
}

bool lnkRegisterReference(const char* name, bool commandDefined) {
    if (commandDefined) g_lnk->commandReferenced.findOrAdd(name, [name] { return name; });
    bool added = false;
    g_lnk->referenced.findOrAdd(name, [name] { return name; }, &added);
    if (added) g_lnk->referencedOrder.push_back(name);
    return added;
}

bool lnkCommandRegistered(const char* name) { return g_lnk->commandReferenced.find(name) != nullptr; }

std::vector<LinkSymbol*> lnkSortSymbols(int mode) {
    std::vector<LinkSymbol*> all = g_lnk->globalOrder;
    auto greater = [mode](const LinkSymbol* a, const LinkSymbol* b) {
        if (mode == 0) return strcasecmp(a->name, b->name) > 0;
        const bool fa = a->fragment != nullptr, fb = b->fragment != nullptr;
        if (fa != fb) return fb;  // a symbol in a section comes first
        if (fa && a->fragment->spaceClass != b->fragment->spaceClass)
            return a->fragment->spaceClass > b->fragment->spaceClass;
        return static_cast<std::uint32_t>(a->value) > static_cast<std::uint32_t>(b->value);
    };
    // Diminishing-gap sort: equal keys keep the order this sort gives them.
    const std::size_t n = all.size();
    for (std::size_t gap = n / 2; gap > 0; gap /= 2) {
        for (std::size_t i = gap; i < n; ++i) {
            for (std::size_t j = i; j >= gap && greater(all[j - gap], all[j]); j -= gap) std::swap(all[j - gap], all[j]);
        }
    }
    return all;
}

}  // namespace qlink
