// The expansions every family's switch list shares: definitions, include
// folders and blank-separated switches.
#include <gtest/gtest.h>

#include "ide/settings/compiler_switches.h"

namespace nwb {
namespace {

using L = OptionList;

TEST(CompilerSwitchLists, SharedExpansions) {
    struct Case {
        const char* text;
        L definitions, includes, blanks;
    };
    const Case cases[] = {
        {"", {}, {}, {}},
        {"A;B C,,D=1", {"-DA", "-DB", "-DC", "-DD=1"}, {"-IA", "-IB C", "-ID=1"}, {"A;B", "C,,D=1"}},
        // "\" is read as "/"; one final "/" goes unless the folder is the root.
        {"/inc/ ; c:\\lib\\\\", {"-D/inc/", "-Dc:\\lib\\\\"}, {"-I/inc", "-Ic:/lib/"}, {"/inc/", ";", "c:\\lib\\\\"}},
        {" / ,-W  -Wx ", {"-D/", "-D-W", "-D-Wx"}, {"-I/", "-I-W  -Wx"}, {"/", ",-W", "-Wx"}},
        // No blank stays at the end of a folder whose "/" went.
        {"a /;b", {"-Da", "-D/", "-Db"}, {"-Ia", "-Ib"}, {"a", "/;b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        L d, i, b;
        AppendDefinitions(c.text, d);
        AppendIncludeDirs(c.text, i);
        AppendBlankSeparated(c.text, b);
        EXPECT_EQ(d, c.definitions);
        EXPECT_EQ(i, c.includes);
        EXPECT_EQ(b, c.blanks);
    }
}

}  // namespace
}  // namespace nwb
