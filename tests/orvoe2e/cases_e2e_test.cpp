// The case table of every instruction form, assembled line by line by the
// real core: the object's data bytes and the numbered messages must be those
// the table gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qasm/modules/orvob/orvob_cases.h"
#include "orvoe2e/orvorun.h"

namespace orvoe2e {
namespace {

class OrvoCasesE2E : public OrvoRun {
protected:
    void runCases(char target) {
        const std::string option = target == 'N' ? "-pOrvoN" : "-pOrvoB";
        for (const OrvoCase& c : kOrvoCases) {
            if (!std::strchr(c.targets, target)) continue;
            SCOPED_TRACE(std::string(1, target) + (c.adl ? " ADL " : " ") + c.source);
            const std::string source = std::string(c.adl ? "\t.assume adl=1\n" : "") + "\t" + c.source + "\n";
            const RunResult r = assemble(source, {option});
            // The core follows an unknown mnemonic (error 57) with error 86.
            const std::string expected = std::strcmp(c.messages, "E57") == 0 ? "E57 E86" : c.messages;
            EXPECT_EQ(r.codes(), expected) << output();
            EXPECT_EQ(hex(r.image(".text")), c.bytes);
            const bool clean = r.codes().find('E') == std::string::npos;
            EXPECT_EQ(r.exitCode, clean ? 0 : 1);
            ASSERT_EQ(r.haveObject, clean);
            if (!clean) continue;
            const ObjSection* text = r.object.section(".text");
            if (!c.bytes[0]) continue;
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(hex(text->data), c.bytes);
        }
    }
};

TEST_F(OrvoCasesE2E, EveryOrvoNFormThroughTheCore) { runCases('N'); }
TEST_F(OrvoCasesE2E, EveryOrvoBFormThroughTheCore) { runCases('B'); }

}  // namespace
}  // namespace orvoe2e
