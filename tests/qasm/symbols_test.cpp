// The symbol table: spaces, label definition, references, local labels,
// scopes, the listing order and cross-references.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lexfixture.h"

namespace {

using namespace lexfix;

// Checks the symbol functions in two ways: directly, with open("") preparing an empty source and
// the test setting locations, options and scopes by hand, and through assemble, which takes a
// whole source text through both passes. The state lives in globals such as g_currentSection,
// g_asm, g_module and g_messages, so open or assemble has to run before a test touches a symbol.
// Records made in pass 1 stay in place across toPass2, which is why pointers taken before it can
// be compared after it. The fixture classes add nothing to LexFixture and only group the tests by
// topic.
class SymbolTable : public LexFixture {};
class SymbolLabels : public LexFixture {};
class SymbolLocalLabels : public LexFixture {};
class SymbolScopes : public LexFixture {};
class SymbolListing : public LexFixture {};

// Interns the name first, because a lookup matches the name's address and not its characters. Two
// calls with equal text therefore give keys that find the same record, even when the text comes
// from a temporary string.
SymbolKey key(std::uint32_t space, const char* name) { return SymbolKey{space, nameIntern(name)}; }

TEST_F(SymbolTable, SpacesAndInternedNames) {
    open("");
    const char* alpha = intern("alpha");
    EXPECT_EQ(symLookup(SymbolKey{kSpaceOrdinary, alpha}), nullptr);
    SymbolRecord* s = symLookupOrCreate(SymbolKey{kSpaceOrdinary, alpha});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, alpha);
    EXPECT_EQ(s->kind, kKindUndefined);
    EXPECT_EQ(s->binding, kBindLocal);
    EXPECT_EQ(s->flags, 0u);
    EXPECT_EQ(symLookupOrCreate(SymbolKey{kSpaceOrdinary, alpha}), s);
    // Public and external names live with the ordinary symbols.
    EXPECT_EQ(symLookup(SymbolKey{kSpacePublic, alpha}), s);
    // Every other space is a table of its own.
    for (std::uint32_t space : {kSpaceLocalLabel, kSpaceMacro, kSpaceTag, kSpaceScoped}) {
        SCOPED_TRACE(space);
        EXPECT_EQ(symLookup(SymbolKey{space, alpha}), nullptr);
        // Creating the name here must neither return nor disturb the ordinary record, so the
        // pointer is compared with s as well as looked up again.
        SymbolRecord* other = symLookupOrCreate(SymbolKey{space, alpha});
        EXPECT_NE(other, s);
        EXPECT_EQ(symLookup(SymbolKey{space, alpha}), other);
    }
    // Names are compared by their interned copy only.
    const std::string copy = "alpha";
    // The copy has the same five characters at another address, so the lookup misses although
    // "alpha" exists in this space.
    EXPECT_EQ(symLookup(SymbolKey{kSpaceOrdinary, copy.c_str()}), nullptr);
}

TEST_F(SymbolTable, ManyNamesShareBuckets) {
    open("");
    std::vector<SymbolRecord*> made;
    // Each temporary string is gone at the end of its round. The name check in the second loop
    // thus also shows that the record points to the interned copy and not to the caller's buffer.
    for (int i = 0; i < 1000; ++i) made.push_back(symLookupOrCreate(key(kSpaceOrdinary, ("n" + std::to_string(i)).c_str())));
    for (int i = 0; i < 1000; ++i) {
        SymbolRecord* s = symLookup(key(kSpaceOrdinary, ("n" + std::to_string(i)).c_str()));
        // Looking up only after all 1000 names are in proves that later insertions neither lose
        // nor replace earlier records.
        ASSERT_EQ(s, made[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(std::string(s->name), "n" + std::to_string(i));
    }
}

TEST_F(SymbolLabels, DefinedAtCurrentLocation) {
    open("");
    SectionRecord* sect = g_currentSection;
    ASSERT_NE(sect, nullptr);
    // No code is emitted in this test; the location is set by hand before each definition and
    // becomes the label's value.
    sect->location = 0x10;
    SymbolRecord* lab = symLabelDefine(key(kSpaceOrdinary, "lab"));
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->kind, kKindRelocatable);
    EXPECT_EQ(lab->valueType, 1);
    EXPECT_EQ(lab->value.i, 0x10);
    EXPECT_EQ(lab->section, sect);
    EXPECT_EQ(lab->flags, kSymDefined1 | kSymLabel);
    EXPECT_EQ(lab->binding, kBindLocal);
    EXPECT_TRUE(sect->hasSymbols);

    // A second definition in pass 1 changes nothing.
    sect->location = 0x20;
    // The location is now 0x20, so a value still at 0x10 shows that the first definition was kept.
    // No message is expected for it either, as the check at the end of the test covers this call
    // too.
    EXPECT_EQ(symLabelDefine(key(kSpaceOrdinary, "lab")), lab);
    EXPECT_EQ(lab->value.i, 0x10);

    // The section's symbols are ordered by value; equal values keep their order.
    sect->location = 5;
    SymbolRecord* a = symLabelDefine(key(kSpaceOrdinary, "a"));
    sect->location = 3;
    SymbolRecord* b = symLabelDefine(key(kSpaceOrdinary, "b"));
    sect->location = 5;
    SymbolRecord* c = symLabelDefine(key(kSpaceOrdinary, "c"));
    std::vector<SymbolRecord*> order;
    for (SymbolRecord* s = sect->symbols; s; s = s->sectionNext) order.push_back(s);
    // Defined in the order lab (0x10), a (5), b (3), c (5), the list reads 3, 5, 5, 0x10. The new
    // c goes behind a, which has the same value, and not in front of it.
    EXPECT_EQ(order, (std::vector<SymbolRecord*>{b, a, c, lab}));

    // In an absolute section a label is absolute.
    sect->kind = kSectionAbsolute;
    // The section is the same one as before; only its kind has changed, and the label's kind
    // follows what the section is at the moment of definition.
    EXPECT_EQ(symLabelDefine(key(kSpaceOrdinary, "abs"))->kind, kKindAbsolute);
    EXPECT_TRUE(g_messages.empty()) << g_messages;
}

TEST_F(SymbolLabels, PublicBinding) {
    struct Case {
        std::uint32_t space;
        const char* name;
        bool globals;
        bool isPublic;
    };
    // The option publishes only the ordinary label: "g?" and "$$" stay local with it on, while a
    // label defined through the public space is public without it.
    const Case cases[] = {
        {kSpaceOrdinary, "g", false, false},
        {kSpaceOrdinary, "g", true, true},
        {kSpaceScoped, "g?", true, false},
        {kSpacePublic, "g", false, true},
        {kSpaceLocalLabel, "$$", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " space " + std::to_string(c.space) + (c.globals ? " .globals" : ""));
        // Each row needs a fresh table. The first row leaves "g" local, and a second definition in
        // pass 1 would change nothing, so the second row could not see it become public.
        open("");
        if (c.globals) g_asm.optionFlags |= kOptGlobals;
        SymbolRecord* s = symLabelDefine(key(c.space, c.name));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->binding, c.isPublic ? kBindPublic : kBindLocal);
        EXPECT_EQ(s->bindingClass, c.isPublic ? 2 : 0);
        EXPECT_TRUE(s->flags & kSymDefined1);
    }
}

TEST_F(SymbolLabels, ReferencesMarkedPerPass) {
    open("");
    // A reference alone creates the record, still undefined and marked only as referenced in this
    // pass.
    SymbolRecord* fwd = symLabelRefer(key(kSpaceOrdinary, "fwd"));
    EXPECT_EQ(fwd->kind, kKindUndefined);
    EXPECT_EQ(fwd->flags, kSymReferenced1);
    EXPECT_EQ(fwd->binding, kBindLocal);
    // Referring to an unknown name through the public space makes it an external at once, with
    // value 0. It counts as defined as well as referenced, so both flags are set by the one call.
    SymbolRecord* ext = symLabelRefer(key(kSpacePublic, "ext"));
    EXPECT_EQ(ext->kind, kKindExternal);
    EXPECT_EQ(ext->valueType, 1);
    EXPECT_EQ(ext->flags, kSymDefined1 | kSymReferenced1);
    EXPECT_EQ(ext->binding, kBindExternal);
    EXPECT_EQ(ext->bindingClass, 2);
    EXPECT_EQ(ext->value.i, 0);
    toPass2();
    EXPECT_EQ(symLabelRefer(key(kSpaceOrdinary, "fwd")), fwd);
    EXPECT_EQ(fwd->flags, kSymReferenced1 | kSymReferenced2);
    EXPECT_EQ(symLabelRefer(key(kSpacePublic, "ext")), ext);
    // The pass 2 flags are added to those of pass 1 and do not replace them, and the external is
    // marked defined again in pass 2.
    EXPECT_EQ(ext->flags, kSymDefined1 | kSymReferenced1 | kSymDefined2 | kSymReferenced2);
    EXPECT_TRUE(g_messages.empty()) << g_messages;
}

TEST_F(SymbolLabels, TypedDefinitionRecordsDebugType) {
    struct Case {
        bool debug;
        std::uint16_t elementKind;
        std::uint16_t debugType;  // expected
        bool record;
    };
    // Without debug options the type stays 0. With them, element kind 1 gives the plain type 4 and
    // no record, while kinds 2 and 3 add 0x30 (4 + 0x30 = 0x34) and get a record.
    const Case cases[] = {{false, 3, 0, false}, {true, 1, 4, false}, {true, 2, 4 + 0x30, true}, {true, 3, 4 + 0x30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.elementKind) + (c.debug ? " -g" : ""));
        open("", c.debug ? kOptDebugSym | kOptDebugLines : 0);
        g_currentSection->location = 9;
        SymbolRecord* s = symDefineTyped(key(kSpaceOrdinary, "data"), 4, c.elementKind);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->value.i, 9);
        EXPECT_TRUE(s->flags & kSymLabel);
        EXPECT_EQ(s->debugType, c.debugType);
        EXPECT_EQ(s->hasDebug, c.record ? 1 : 0);
        // This has to be an ASSERT, since the checks below read through debugRecord when a record
        // is expected.
        ASSERT_EQ(s->debugRecord != nullptr, c.record);
        if (c.record) {
            EXPECT_EQ(s->debugRecord->symbol, s);
            EXPECT_EQ(s->debugRecord->name, s->name);
            // The record keeps the type as passed in, 4, without the 0x30 added to the symbol's
            // own debugType.
            EXPECT_EQ(s->debugRecord->type, 4);
            EXPECT_EQ(s->debugRecord->elementKind, c.elementKind);
        }
    }
}

// "$B" refers to the nearest "$$" above, "$F" to the nearest below.
TEST_F(SymbolLocalLabels, NearestDollarDollar) {
    // Each statement takes one unit, so the number in the comment beside it is also its location.
    // The source mixes "$b" with "$B" and "$$" with "$$:" because both spellings must work.
    Scan scan = assemble("$$\tnop\n"       // 0: first
                         "\tjp $b\n"        // 1
                         "\tjp $f\n"        // 2
                         "$$:\tnop\n"      // 3: second
                         "\tjp $B, $F\n"   // 4
                         "$$\tnop\n");     // 5: third
    ASSERT_EQ(scan.exitCode, -1);
    EXPECT_TRUE(scan.messages.empty()) << scan.messages;
    // Each "$$" is stored under a numbered name of its own, counted in order of definition.
    SymbolRecord* first = lookup(kSpaceLocalLabel, "$$0001");
    SymbolRecord* second = lookup(kSpaceLocalLabel, "$$0002");
    SymbolRecord* third = lookup(kSpaceLocalLabel, "$$0003");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->value.i, 0);
    EXPECT_EQ(second->value.i, 3);
    EXPECT_EQ(third->value.i, 5);
    for (SymbolRecord* s : {first, second, third}) EXPECT_EQ(s->flags & (kSymDefined1 | kSymDefined2), kSymDefined1 | kSymDefined2);
    // In source order: "$b" at 1 finds first, "$f" at 2 finds second, and at 4 "$B" finds second
    // and "$F" third. The list is expected twice, once per pass, so in pass 1 a forward "$F" must
    // already give the record that its "$$" defines later.
    const std::vector<SymbolRecord*> perPass{first, second, second, third};
    std::vector<SymbolRecord*> both = perPass;
    both.insert(both.end(), perPass.begin(), perPass.end());
    EXPECT_EQ(g_module.operands, both);
}

TEST_F(SymbolLocalLabels, GeneratedLabelsRestartEachPass) {
    open("");
    g_currentSection->location = 7;
    SymbolRecord* l1 = symNewLocalLabel();
    SymbolRecord* l2 = symNewLocalLabel();
    ASSERT_TRUE(l1 && l2);
    EXPECT_STREQ(l1->name, "$L000001");
    EXPECT_STREQ(l2->name, "$L000002");
    EXPECT_EQ(l1->value.i, 7);
    EXPECT_EQ(lookup(kSpaceLocalLabel, "$L000001"), l1);
    // The numbering starts again here, so the first request in pass 2 must give "$L000001" and the
    // pass 1 record. Code that asks for these labels has to do so in the same order in both
    // passes.
    toPass2();
    g_currentSection->location = 7;
    EXPECT_EQ(symNewLocalLabel(), l1);
    EXPECT_TRUE(l1->flags & kSymDefined2);
    EXPECT_TRUE(g_messages.empty()) << g_messages;
}

// A new block (leave a level, enter another) hides the "?" symbols before
// it; pass 2 finds each block's own symbols again.
TEST_F(SymbolScopes, NewBlockHidesLocalSymbols) {
    open("");
    const SymbolKey a = key(kSpaceScoped, "a?");
    const SymbolKey plain = key(kSpaceOrdinary, "plain");
    symScopeBegin();
    SymbolRecord* a1 = symLabelDefine(a);
    // The first block opened after open("") has level 4, and a block nested in it has level 5.
    EXPECT_EQ(a1->scopeLevel, 4);
    SymbolRecord* p = symLabelDefine(plain);
    symScopeEnd();
    symScopeBegin();
    EXPECT_EQ(symLookup(a), nullptr);
    EXPECT_EQ(symLookup(plain), p);
    SymbolRecord* a2 = symLabelDefine(a);
    // Two records now carry the name "a?". Only the block they were defined in tells them apart.
    EXPECT_NE(a2, a1);
    symScopeEnd();

    toPass2();
    symScopeBegin();
    // The lookup comes before the definition, so a1 is found just by entering the first block
    // again. Blocks are matched by their order, so pass 2 must open and close them in the same
    // sequence as pass 1.
    EXPECT_EQ(symLookup(a), a1);
    EXPECT_EQ(symLabelDefine(a), a1);
    symScopeEnd();
    symScopeBegin();
    EXPECT_EQ(symLookup(a), a2);
    EXPECT_EQ(symLabelDefine(a), a2);
    symScopeEnd();
    EXPECT_TRUE(g_messages.empty()) << g_messages;
}

TEST_F(SymbolScopes, LookupWalksOutwards) {
    open("");
    symScopeBegin();
    SymbolRecord* outer = symLabelDefine(key(kSpaceScoped, "o?"));
    symScopeBegin();
    // The inner block has no "o?" of its own, so the search goes on to the enclosing one. It does
    // not work the other way: "i?" can no longer be found once its block ends.
    EXPECT_EQ(symLookup(key(kSpaceScoped, "o?")), outer);
    SymbolRecord* inner = symLabelDefine(key(kSpaceScoped, "i?"));
    EXPECT_EQ(inner->scopeLevel, 5);
    symScopeEnd();
    EXPECT_EQ(symLookup(key(kSpaceScoped, "i?")), nullptr);
    EXPECT_EQ(symLookup(key(kSpaceScoped, "o?")), outer);
    symScopeEnd();
}

TEST_F(SymbolListing, SortedWithoutRegardToCase) {
    open("");
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", "Delta", "epsilon"})
        symLabelDefine(key(kSpaceOrdinary, name));
    symLabelRefer(key(kSpacePublic, "Ext"));
    symLabelRefer(key(kSpaceOrdinary, "Fwd"));
    // Not ordinary symbols: left out.
    symLabelDefine(key(kSpaceScoped, "local?"));
    symLabelDefine(key(kSpaceLocalLabel, "$$"));
    symLookupOrCreate(key(kSpaceMacro, "Amacro"));

    std::int32_t n = -1;
    SymbolRecord** sorted = symSortForListing(&n);
    // Six labels plus "Ext" and "Fwd". A name that is only referred to is listed too, and "Ext"
    // counts because public names share the ordinary table.
    ASSERT_EQ(n, 8);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n; ++i) names.push_back(sorted[i]->name);
    // "Alpha" comes before "ALPHA2" as the shorter of two names that otherwise match. A plain byte
    // comparison would put all names with a capital first.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "Delta", "epsilon", "Ext", "Fwd", "gamma"}));

    // Built once: later symbols do not change it.
    symLabelDefine(key(kSpaceOrdinary, "aaa"));
    std::int32_t again = -1;
    // "aaa" would sort to the front, so the same array and a count of 8 show that the first result
    // is reused.
    EXPECT_EQ(symSortForListing(&again), sorted);
    EXPECT_EQ(again, 8);
}

TEST_F(SymbolListing, SortsManyMixedCaseNames) {
    open("");
    std::vector<std::string> made;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        // 7919 and 300 have no common factor, so each number from 0 to 299 comes up once: 0, 119,
        // 238, 57 and so on. No two names are then equal without regard to case, and the expected
        // order is unique.
        const int n = (i * 7919) % 300;  // a fixed scramble
        // Odd and even numbers differ in case, so neighbours in the right order alternate between
        // "Sym" and "sYM". A sort that minds case would split them into two halves.
        std::snprintf(name, sizeof name, n % 2 ? "Sym%03d" : "sYM%03d", n);
        made.push_back(name);
        symLabelDefine(key(kSpaceOrdinary, name));
    }
    std::int32_t n = 0;
    SymbolRecord** sorted = symSortForListing(&n);
    ASSERT_EQ(n, 300);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n; ++i) names.push_back(sorted[i]->name);
    std::sort(made.begin(), made.end(), [](const std::string& x, const std::string& y) {
        return strcasecmp(x.c_str(), y.c_str()) < 0;
    });
    EXPECT_EQ(names, made);
}

TEST_F(SymbolListing, CrossReferencesWithX) {
    const char* source = "lab:\tnop\n"       // 1: definition
                         "\tjp lab\n"         // 2
                         "\tjp lab, lab\n"    // 3: one reference
                         "\tjp fwd, lab\n"    // 4
                         "fwd\tnop\n";        // 5: definition
    using Refs = std::vector<std::pair<std::int32_t, std::int32_t>>;  // line, key
    // Sorts the pairs by line and then key, so the tests do not depend on the order of the chain.
    // An unknown name and a name without references both give an empty list.
    const auto refsOf = [](const char* name) {
        Refs refs;
        SymbolRecord* s = symLookup(key(kSpaceOrdinary, name));
        if (!s) return refs;
        for (CrossReference* r = s->references; r; r = r->next) refs.emplace_back(r->line, r->key);
        std::sort(refs.begin(), refs.end());
        return refs;
    };
    Scan scan = assemble(source, kOptXref);
    ASSERT_EQ(scan.exitCode, -1);
    EXPECT_TRUE(scan.messages.empty()) << scan.messages;
    EXPECT_EQ(refsOf("lab"), (Refs{{1, 0}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(refsOf("fwd"), (Refs{{4, 1}, {5, 0}}));

    // The same source without kOptXref must leave lab with no references at all.
    assemble(source);
    EXPECT_EQ(refsOf("lab"), Refs{});
}

}  // namespace
