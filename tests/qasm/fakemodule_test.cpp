// Processor-module binding with the test module library: the tool library
// loads it from its own folder and calls its entry with the request codes
// of each target; a missing library ends the run; branch sizes settle
// between the passes.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynlib.h"
#include "runfixture.h"
#include "common/tool_run.h"

namespace {

using namespace runfix;
using Names = std::vector<std::string>;

// What the test module recorded, read from the library itself.
struct FakeModule {
    platform::LibraryHandle handle = nullptr;
    std::int32_t* requests = nullptr;  // counts of requests 0, 1, 2
    std::int32_t* moduleType = nullptr;
    std::int32_t* neverSettles = nullptr;
    std::string error;  // the loader's text when open fails

    bool open(const char* path) {
        handle = platform::libraryOpen(path, &error);
        if (!handle) return false;
        requests = static_cast<std::int32_t*>(platform::librarySymbol(handle, "fakeRequests"));
        moduleType = static_cast<std::int32_t*>(platform::librarySymbol(handle, "fakeLastModuleType"));
        neverSettles = static_cast<std::int32_t*>(platform::librarySymbol(handle, "fakeNeverSettles"));
        if (!requests || !moduleType || !neverSettles) return false;
        requests[0] = requests[1] = requests[2] = 0;
        *moduleType = 0;
        return true;
    }
    ~FakeModule() {
        if (neverSettles) *neverSettles = 0;
        if (handle) platform::libraryClose(handle);
    }
};

std::vector<std::uint16_t> wordsOf(const ObjSection& s) {
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < s.data.size(); i += 2) words.push_back(static_cast<std::uint16_t>(s.data[i] | s.data[i + 1] << 8));
    return words;
}

// A host that loads qasm32.so and runs it through its entry.
class ToolLibrary : public AsmRunTest, protected Qasm32Calls {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openToolLibrary(library_, QASM32_SO, toolhost::kAssemblerEntry));
    }
    void TearDown() override {
        library_.close();
        AsmRunTest::TearDown();
    }
};

TEST_F(ToolLibrary, ModuleLibraryIsLoadedAndCalledWithItsRequests) {
    // Request 1 (keep the interface) and 2 (pass start, once per pass) go
    // only to the DalenC entry among these; request 0 fills the descriptor
    // when the target is selected and again for pass 2.
    const struct {
        const char* target;
        const char* library;
        std::int32_t moduleType;
        std::int32_t requests[3];
    } cases[] = {
        {"DalenA", FAKE_MODULE_SO, 9, {2, 0, 0}},
        {"Mirrix", FAKE_MODULE_SO, 10, {2, 0, 0}},
        {"DalenB", FAKE_DALENC_SO, 11, {2, 0, 0}},
        {"DalenC", FAKE_DALENC_SO, 12, {2, 1, 2}},
    };
    write("prog.s", "\tfake 5\nx\tbra x\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        FakeModule fake;
        ASSERT_TRUE(fake.open(c.library)) << fake.error;
        ASSERT_EQ(call({"-q", std::string("-p") + c.target, "-o", "prog.s"}), 0) << texts();
        EXPECT_EQ(*fake.moduleType, c.moduleType);
        EXPECT_EQ(std::vector<std::int32_t>(fake.requests, fake.requests + 3),
                  std::vector<std::int32_t>(c.requests, c.requests + 3));
        // The module's code arrives in the object.
        ObjFile obj;
        ASSERT_TRUE(readObject("prog.o", obj));
        ASSERT_EQ(obj.sections.size(), 1u);
        EXPECT_EQ(wordsOf(obj.sections[0]), (std::vector<std::uint16_t>{0xFA05, 0x80FF}));
        std::filesystem::remove("prog.o");
    }
}

TEST_F(ToolLibrary, MissingModuleLibraryIsFatal) {
    const struct {
        const char* target;
        const char* library;
    } cases[] = {
        {"Velk", "qasm32velk.so"},     {"DalenD", "qasm32velk.so"}, {"OrvoN", "qasm32orvob.so"},
        {"OrvoDS", "qasm32orvod.so"}, {"DalenF", "qasm32dalenf.so"}, {"Tolq", "qasm32tolq.so"},
    };
    write("prog.s", "\t.byte 1\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(call({"-q", std::string("-p") + c.target, "-o", "prog.s"}), 15);
        EXPECT_NE(texts().find(std::string("QASM-F0015 Fatal: Cannot access library '") + c.library + "'\r\n"),
                  std::string::npos)
            << texts();
        EXPECT_EQ(folderNames(), Names{"prog.s"});
    }
}

class ModuleLoading : public ModuleRunTest {
protected:
    void SetUp() override {
        ModuleRunTest::SetUp();
        bind(nullptr);  // loaded from the tests' folder, as the tool library does
    }
};

// Growing one branch moves a later one out of reach of a target before the
// first: its growth is found in the next round, and every label and site
// after each growth moves with it.
TEST_F(ModuleLoading, BranchSizesSettleAcrossRounds) {
    const std::string source =
        "t0\tfake 0\n"        // 0
        "\tbra far\n"         // 1: out of reach, grows
        "\t.blkw 125, 0\n"
        "\tbra t0\n"          // 127: just in reach until the first one grows
        "\t.blkw 200, 0\n"
        "far\tfake 1\n"
        "\tbra far\n";        // stays short
    ASSERT_EQ(assemble("prog.s", source, {"-q", "-pDalenA", "-o"}), 0) << output();
    ObjFile obj;
    ASSERT_TRUE(readObject("prog.o", obj));
    ASSERT_EQ(obj.sections.size(), 1u);
    std::vector<std::uint16_t> expected = {0xFA00, 0x9000, 330};
    expected.insert(expected.end(), 125, 0);
    expected.insert(expected.end(), {0x9000, 0});
    expected.insert(expected.end(), 200, 0);
    expected.insert(expected.end(), {0xFA01, 0x80FE});
    EXPECT_EQ(wordsOf(obj.sections[0]), expected);
    // The header counts bytes, the section symbol's auxiliary entry units.
    EXPECT_EQ(obj.sections[0].header.size, 2 * 332u);
    const std::size_t aux = obj.header.symbolTableOffset + 3 * 18;
    ASSERT_GE(obj.bytes.size(), aux + 4);
    EXPECT_EQ(obj.bytes[aux] | obj.bytes[aux + 1] << 8 | obj.bytes[aux + 2] << 16 | obj.bytes[aux + 3] << 24, 332);
}

TEST_F(ModuleLoading, BranchRoundsAreCapped) {
    FakeModule fake;
    ASSERT_TRUE(fake.open(FAKE_MODULE_SO)) << fake.error;
    *fake.neverSettles = 1;
    EXPECT_EQ(assemble("prog.s", "x\tbra x\n\tbra x\n", {"-q", "-pDalenA", "-o"}), 15);
    EXPECT_NE(output().find("QASM-F0003 Fatal: Internal assembler error detected (qasm,"), std::string::npos) << output();
    EXPECT_EQ(folderNames(), Names{"prog.s"});
}

TEST_F(ModuleLoading, MissingLibraryNamesTheFile) {
    EXPECT_EQ(assemble("prog.s", "\t.byte 1\n", {"-pVelk", "-o"}), 15);
    EXPECT_EQ(output(), kBanner + "prog.s: line 0000: QASM-F0015 Fatal: Cannot access library 'qasm32velk.so'\n");
    EXPECT_EQ(folderNames(), Names{"prog.s"});
}

}  // namespace
