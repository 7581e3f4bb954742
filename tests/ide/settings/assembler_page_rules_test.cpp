// The assembler pages' rules: three-state boxes that follow the option they
// depend on, the family types that may transform jumps, the include browser.
#include <gtest/gtest.h>

#include <string>

#include "ide/settings/assembler_page_rules.h"

namespace nwb {
namespace {

// Both functions take the same pair, the box's state (0 off, 1 on, 2 greyed) and whether the
// option is in effect. From (2, true) a click gives 0, while following the option gives 1.
TEST(AssemblerPages, ThreeStateBoxesFollowTheirOption) {
    const struct {
        const char* what;
        int current;
        bool inEffect;
        int click, follow;
    } cases[] = {
        {"off, option on: click turns it on", 0, true, 1, 0},
        {"off, option off: click greys it", 0, false, 2, 0},
        {"on: click clears it; option off greys it", 1, false, 0, 2},
        {"greyed: click clears it; option on turns it on", 2, true, 0, 1},
        {"on stays on while its option is on", 1, true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ThreeStateClick(c.current, c.inEffect), c.click);
        EXPECT_EQ(ThreeStateFollow(c.current, c.inEffect), c.follow);
    }
}

TEST(AssemblerPages, TransformJumpsByFamilyTypeAndIncludeBrowsing) {
    for (int type : {1, 5, 6, 8, 9}) EXPECT_TRUE(AsmTransformJumpsEnabled(type)) << type;
    // 0 and 10 lie just outside the accepted types and 7 sits in the gap between 6 and 8, so a
    // plain range check would fail.
    for (int type : {0, 2, 3, 4, 7, 10}) EXPECT_FALSE(AsmTransformJumpsEnabled(type)) << type;
    std::string path;
    AsmAppendIncludeFolder(path, "/inc");
    EXPECT_EQ(path, "/inc");
    // The " ," separator goes in only when the path already holds text.
    AsmAppendIncludeFolder(path, "/more");
    EXPECT_EQ(path, "/inc ,/more");
    EXPECT_EQ(AsmCategoryOf("Preprocessor"), kAsmPreprocessor);
    // An unknown name gives -1, which must not be used as a category index.
    EXPECT_EQ(AsmCategoryOf("Macros"), -1);
}

}  // namespace
}  // namespace nwb
