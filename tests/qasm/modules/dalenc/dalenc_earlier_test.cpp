// qasmoldalenc.so behind a host of the earlier interface layout: its target
// tests compare module types 9 and 10, so DalenC programs (BR0 forms, the
// immediate map, the delay list moved by the pass-start request) and the
// DalenB rows must come out exactly as through the current module.
#ifdef QASMOLDALENC_SO
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <cstdio>

#include "common/earlierhost.h"
#include "qasm/modules/dalenc/dalenc_cases.h"
#include "qasm/modules/dalenc/dalencrun.h"

namespace dalenctest {
namespace {

std::string slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An object file's header holds the second its run started (bytes 4-7): two
// runs a second apart differ there and nowhere else, so that field is left
// out of the comparison.
constexpr std::size_t kHeaderTimeStampAt = 4;
constexpr std::size_t kHeaderTimeStampBytes = 4;

std::string withoutTimeStamp(std::string object, const char* path) {
    const std::string name(path);
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ".o") == 0 &&
        object.size() >= kHeaderTimeStampAt + kHeaderTimeStampBytes)
        object.replace(kHeaderTimeStampAt, kHeaderTimeStampBytes, kHeaderTimeStampBytes, '\0');
    return object;
}

class OlderBuild : public DalenRun {
protected:
    void TearDown() override {
        earlierhost::unload();
        DalenRun::TearDown();
    }
    void useOlderBuild(const earlierhost::EarlierModule& module) {
        ASSERT_TRUE(earlierhost::load(QASMOLDALENC_SO, module));
        g_staticModuleEntries = kEarlier;
    }
    void useCurrentModule() {
        earlierhost::unload();
        g_staticModuleEntries = kConsoleModules;
    }
    static constexpr ModuleEntry kEarlier[kModuleSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, earlierhost::entry, earlierhost::entry};
};

TEST_F(OlderBuild, DalenCTableGivesTheSameWords) {
    useOlderBuild(earlierhost::kDalenC);
    for (const DalenCase& c : kCases) {
        if (!std::strchr(c.targets, 'C')) continue;
        SCOPED_TRACE(c.source);
        const RunResult r = assemble("DalenC", std::string("\t") + c.source + "\n");
        EXPECT_EQ(r.text(), c.words);
        EXPECT_EQ(r.codes(), c.messages) << output();
    }
}

TEST_F(OlderBuild, DalenBRowsKeepTheirLimits) {
    // The BR0 forms are DalenB's error 67; the immediate map is DalenB's.
    useOlderBuild(earlierhost::kDalenB);
    for (const DalenCase& c : kCases) {
        if (!std::strchr(c.targets, 'B')) continue;
        SCOPED_TRACE(c.source);
        const RunResult r = assemble("DalenB", std::string("\t") + c.source + "\n");
        EXPECT_EQ(r.text(), c.words);
        EXPECT_EQ(r.codes(), c.messages) << output();
    }
}

TEST_F(OlderBuild, DalenCProgramGivesTheSameObjectAndLoadFiles) {
    // Delayed instructions moved and kept in place, data, a label on a
    // delayed instruction, a memory-mapped name and a BR0 form.
    const std::string program =
        "\t.mmregs\n"
        "\t.data\n"
        "tab:\t.int 1, 2, 3\n"
        "\t.text\n"
        "start:\tLAR AR1,#tab\n"
        "\tLACC ST0\n"
        "loop:\tADD *BR0+,AR2\n"
        "\tBANZD loop,*-,AR1\n"
        "\tNOP\n"
        "\tSFL\n"
        "\tCALLD sub\n"
        "\tADD #300\n"
        "\tRETD\n"
        "\t.int 5\n"
        "\tNOP\n"
        "\tNOP\n"
        "sub:\tRETD\n"
        "\tNOP\n"
        "\tNOP\n"
        "\tB sub\n";
    for (const char* option : {"", "-a"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> options;
        if (*option) options.push_back(option);
        const std::vector<const char*> files = *option ? std::vector<const char*>{"t.dat", "t.pgm"}
                                                       : std::vector<const char*>{"t.o"};
        useCurrentModule();
        const RunResult current = assemble("DalenC", program, options);
        ASSERT_EQ(current.codes(), "") << output();
        std::vector<std::string> written;
        for (const char* f : files) {
            written.push_back(withoutTimeStamp(slurp(f), f));
            ASSERT_FALSE(written.back().empty()) << f;
            std::remove(f);
        }
        useOlderBuild(earlierhost::kDalenC);
        const RunResult older = assemble("DalenC", program, options);
        EXPECT_EQ(older.codes(), "") << output();
        EXPECT_EQ(older.text(), current.text());
        EXPECT_EQ(older.text(".data"), current.text(".data"));
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(withoutTimeStamp(slurp(files[i]), files[i]), written[i]) << files[i];
    }
}

}  // namespace
}  // namespace dalenctest
#endif
