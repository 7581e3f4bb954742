// What a processor module reads of a symbol or a section through the views of
// the module interface is what the core keeps in its own records.
#include <gtest/gtest.h>

#include "qasm/core/interface/module_interface.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

namespace {

TEST(ModuleInterface, SymbolViewReadsTheCoreRecord) {
    SymbolRecord s{};
    s.name = "reg";
    s.value.raw = 0x1122334455667788ull;
    s.flags = kSymDefined2 | kSymLabel;
    s.kind = kKindAbsolute;
    s.valueType = kTypeRegister;
    s.scopeLevel = 7;  // a field outside the view stays out of it
    const SymbolView* v = symbolView(&s);
    EXPECT_EQ(v, static_cast<const SymbolView*>(&s));
    EXPECT_STREQ(v->name, "reg");
    EXPECT_EQ(v->value.raw, 0x1122334455667788ull);
    EXPECT_EQ(v->flags, kSymDefined2 | kSymLabel);
    EXPECT_EQ(v->kind, kKindAbsolute);
    EXPECT_EQ(v->valueType, kTypeRegister);
}

TEST(ModuleInterface, SectionViewReadsTheCoreRecord) {
    SectionRecord s{};
    s.name = ".text";
    s.location = 0x1234;
    s.unitWidth = 2;
    s.kind = kSectionAbsolute;
    s.origin = 99;
    const SectionView* v = sectionView(&s);
    EXPECT_EQ(v, static_cast<const SectionView*>(&s));
    EXPECT_STREQ(v->name, ".text");
    EXPECT_EQ(v->location, 0x1234u);
    EXPECT_EQ(v->unitWidth, 2);
    EXPECT_EQ(v->kind, kSectionAbsolute);
}

}  // namespace
