// The case tables of the Velk, Velk+ and VelkDSP instruction sets, one
// statement at a time at offset 0 of "code", the section the Velk targets start in: the bytes the statement leaves
// (also when it fails) and the numbered messages.
#include <gtest/gtest.h>

#include <string>

#include "qasm/modules/velk/modulerun.h"
#include "qasm/modules/velk/velk_cases.h"

namespace velktest {
namespace {

class VelkCases : public ModuleRun {
protected:
    template <std::size_t N>
    void runCases(const Case (&cases)[N], const std::string& target, const std::string& prefix) {
        for (const Case& c : cases) {
            SCOPED_TRACE(target + ": " + c.source);
            const RunResult r = assemble(prefix + "\t" + c.source + "\n", {"-p" + target});
            EXPECT_EQ(r.codes(), c.messages) << output();
            EXPECT_EQ(hex(r.image("code")), c.bytes);
            const bool clean = r.codes().find('E') == std::string::npos;
            EXPECT_EQ(r.exitCode, clean ? 0 : 1);
            ASSERT_EQ(r.haveObject, clean);
            if (!clean) continue;
            const ObjSection* text = r.object.section("code");
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(hex(text->data), c.bytes);
        }
    }
};

TEST_F(VelkCases, EveryVelkForm) { runCases(kVelkCases, "Velk", ""); }
TEST_F(VelkCases, VelkPlusForms) { runCases(kVelkPlusCases, "Velk+", ""); }
TEST_F(VelkCases, EveryVelkDspForm) { runCases(kDspCases, "VelkRe", "\t.target DSP\n"); }

}  // namespace
}  // namespace velktest
