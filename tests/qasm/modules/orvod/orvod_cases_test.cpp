// The case table of every OrvoD form, one statement at a time at offset 0
// of ".text": the bytes the statement leaves (also when it fails) and the
// numbered messages.
#include <gtest/gtest.h>

#include <string>

#include "qasm/modules/orvod/orvodrun.h"
#include "qasm/modules/orvod/orvod_cases.h"

namespace orvodtest {
namespace {

class OrvoDCases : public OrvoDRun {
protected:
    template <std::size_t N>
    void runCases(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            const RunResult r = assemble(std::string("\t") + c.source + "\n", {"-pOrvoD"});
            EXPECT_EQ(r.codes(), c.messages) << output();
            EXPECT_EQ(hex(r.image(".text")), c.bytes);
            const bool clean = r.codes().find('E') == std::string::npos;
            EXPECT_EQ(r.exitCode, clean ? 0 : 1);
            ASSERT_EQ(r.haveObject, clean);
            if (!clean || !c.bytes[0]) continue;
            const ObjSection* text = r.object.section(".text");
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(hex(text->data), c.bytes);
        }
    }
};

TEST_F(OrvoDCases, ArithmeticLogicBitAndStackForms) { runCases(kCases); }
TEST_F(OrvoDCases, PortControlAndExchangeForms) { runCases(kIndividualCases); }
TEST_F(OrvoDCases, LoadAndJumpForms) { runCases(kLoadCases); }
TEST_F(OrvoDCases, DecoderSuffixes) { runCases(kDecoderCases); }

// Every suffix spelling, upper and lower case, on a form with a word field:
// the decoder word and the field's width follow the suffix's parts.
TEST_F(OrvoDCases, EverySuffixSpelling) {
    const struct {
        const char* suffix;
        const char* word;
        int fieldBytes;
    } kSpellings[] = {
        {".ib", "DD C3", 3},    {".ib.lw", "FD C1", 3}, {".ib.w", "DD C1", 3},  {".iblw", "FD C1", 3},
        {".ibw", "DD C1", 3},   {".iw", "FD C3", 4},    {".iw.lw", "FD C2", 4}, {".iw.w", "DD C2", 4},
        {".iwlw", "FD C2", 4},  {".iww", "DD C2", 4},   {".lw", "FD C0", 2},    {".lw.ib", "FD C1", 3},
        {".lw.iw", "FD C2", 4}, {".lwib", "FD C1", 3},  {".lwiw", "FD C2", 4},  {".w", "DD C0", 2},
        {".w.ib", "DD C1", 3},  {".w.iw", "DD C2", 4},  {".wib", "DD C1", 3},   {".wiw", "DD C2", 4},
    };
    for (const auto& s : kSpellings) {
        std::string field = "01";
        for (int i = 1; i < s.fieldBytes; ++i) field += " 00";
        for (bool upper : {false, true}) {
            std::string suffix = s.suffix;
            if (upper)
                for (char& ch : suffix) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            SCOPED_TRACE(suffix);
            const RunResult r = assemble("\tld" + suffix + " bc,1\n", {"-pOrvoD"});
            EXPECT_EQ(r.codes(), "") << output();
            EXPECT_EQ(hex(r.image(".text")), std::string(s.word) + " 01 " + field);
        }
    }
}

// DDIR: keywords, pending value for the next statement, errors.
TEST_F(OrvoDCases, DecoderDirectiveInstruction) {
    const Case kDdir[] = {
        {"ddir ib,lw\n\tld bc,1", "FD C1 01 01 00 00", ""},
        {"ddir ib\n\tld.iw hl,0", "DD C3 FD C3 21 00 00 00 00", "W14"},
        {"ddir w\n\tld a,b", "DD C0 78", ""},
        {"ddir iw,w\n\tld a,b", "DD C2 78", "W9"},
        {"DDIR LW,IB\n\tld hl,1", "FD C1 21 01 00 00", ""},
        {"ddir ib\n\tnop", "DD C3 00", "W9"},
        {"ddir ib,iw\n\tnop", "DD C0 00", "E58"},
        {"ddir w,lw\n\tnop", "DD C0 00", "E58"},
        {"ddir\n\tnop", "DD C0 00", "E58"},
        {"ddir xx\n\tnop", "DD C0 00", "E58"},
        {"ddir ib", "DD C3", "W13"},
    };
    runCases(kDdir);
}

}  // namespace
}  // namespace orvodtest
