// The C compiler page state: the check boxes it derives from the warnings
// and optimisation texts, the Velk memory model it falls back to, and what
// it keeps of the driver's calls.
#include <gtest/gtest.h>

#include "ide/settings/compiler_pages.h"

namespace nwb {
namespace {

WarningChecks checks(std::initializer_list<int> on) {
    WarningChecks c{};
    for (int i : on) c[i] = 1;
    return c;
}

TEST(CompilerPageState, WarningBoxesFromTheWarningsText) {
    const std::pair<const char*, WarningChecks> cases[] = {
        {"", {}},
        {"-W", checks({0})},
        {" -W", checks({0})},
        {"-W -Wstrict", checks({0, 1})},
        {"-Wstrict -W", checks({1})},  // the plain box wants "-W " or the text alone
        {"-Wansi -Wb -Wd -Wa -Wh -Wf -Wp -Wv -Wx", checks({2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"-Wab -Wxx", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(WarningChecksOf(text), expected) << text;
}

TEST(CompilerPageState, VelkOptimisationBoxesAndMemoryModel) {
    const OptimisationChecks none{};
    EXPECT_EQ(OptimisationChecksOf(""), none);
    const OptimisationChecks cse = OptimisationChecksOf(" -Odcse -Odloopunroll");
    for (int i = 0; i < kVelkOptimisationChecks; ++i) {
        const std::string name = kVelkOptimisationSwitches[i];
        EXPECT_EQ(cse[i], name == "-Odcse" || name == "-Odloopunroll") << name;
    }

    const std::pair<const char*, const char*> models[] = {
        {"", "-Ms"}, {"-Mx", "-Ms"}, {"-Ml", "-Ml"}, {"-ML", "-ML"}, {"-MS", "-MS"}, {"-Ms", "-Ms"}};
    for (const auto& [model, shown] : models) {
        CompilerPageState<VelkCompilerOptions> page;
        VelkCompilerOptions r;
        r.memoryModel = model;
        r.warnings = "-W";
        r.optimisation = "-Odcse";
        page.SetOptions(r, nullptr, 1);
        page.ShowCategory();
        EXPECT_EQ(page.GetRecord().memoryModel, shown) << model;
        EXPECT_EQ(page.GetRecord().warningChecks[kWarningMessagesCheck], 1);
        EXPECT_EQ(page.GetRecord().optimisationChecks, OptimisationChecksOf("-Odcse"));
    }
}

TEST(CompilerPageState, KeepsWhatTheDriverHandsIt) {
    CompilerPageState<OrvoDCompilerOptions> page;
    EXPECT_EQ(page.Category(), 0);
    EXPECT_EQ(page.ProjectLevel(), 1);
    const OptionList supported{"-g", "-O2"}, project{"-g"};
    OptionList add, sub;
    OrvoDCompilerOptions r;
    r.definitions = "A";
    r.alignment = kAlign16;
    page.SetProjectOptions(r, &supported, &project, 1);
    EXPECT_EQ(std::string(page.Heading()), "Project Options:");
    EXPECT_TRUE(page.IsSupported("-O2"));
    EXPECT_FALSE(page.IsSupported("-O3"));
    EXPECT_EQ(page.ProjectSwitches(), &project);
    page.SetFileSwitchLists(&add, &sub);
    page.SetOptions(r, &supported, 0);
    EXPECT_EQ(std::string(page.Heading()), "Source Options:");
    EXPECT_EQ(page.Additions(), &add);
    EXPECT_EQ(page.Removals(), &sub);
    OrvoDCompilerOptions out;
    page.GetOptions(out);
    EXPECT_EQ(out, r);
}

}  // namespace
}  // namespace nwb
