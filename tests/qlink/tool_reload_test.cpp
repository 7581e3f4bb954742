// The tool libraries loaded, run and unloaded again and again in one
// process, as the IDE runs them: each unload leaves nothing of the library
// behind, and a later load runs as the first did.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "coff/coff.h"
#include "common/tool_run.h"
#include "qlinkrun.h"

namespace {

using qlinktest::Folder;

const char* kCaller =
    "        .global start\n"
    "        .extern other\n"
    "        .text\n"
    "start:  call other\n"
    "        jp start\n";
const char* kCallee =
    "        .global other\n"
    "        .text\n"
    "other:  ret\n";

// Whether the library at `path` is still in the process (asked without loading it).
bool stillLoaded(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// An object with the time of its assembly taken out, the one field that
// differs between two runs on the same source.
qlibtest::ByteVec timeless(qlibtest::ByteVec object) {
    coff::CoffFileHeader header;
    if (!coff::decode(coff::ByteSpan(object.data(), object.size()), header)) return object;
    header.timeStamp = 0;
    coff::Bytes encoded;
    coff::encode(header, encoded);
    std::copy(encoded.begin(), encoded.end(), object.begin());
    return object;
}

struct RoundOutput {
    qlibtest::ByteVec mainObject, otherObject, hex;
};

class ToolReload : public ::testing::Test {
protected:
    void SetUp() override {
        // An installation with the OrvoB module only: a run for a target whose
        // module is missing ends fatally, which takes the loader's failure path.
        std::filesystem::create_directory(f.path("lib"));
        for (const char* from : {QASM32_PATH, QLINK32_PATH, QASM32ORVOB_PATH}) {
            const std::filesystem::path p(from);
            std::filesystem::copy_file(p, f.path("lib") / p.filename());
        }
        f.writeText("main.s", kCaller);
        f.writeText("other.s", kCallee);
        f.writeText("velk.s", "        nop\n");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(f.dir());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    std::string lib(const char* name) const { return f.path("lib").string() + "/" + name; }

    // One round: qasm32.so loaded, a failing and two good assemblies, unloaded;
    // qlink32.so loaded, one link, unloaded.
    void round(RoundOutput& out) {
        {
            Qasm32Calls qasm;
            ASSERT_NO_FATAL_FAILURE(openToolLibrary(qasm.library_, lib("qasm32.so"), toolhost::kAssemblerEntry));
            EXPECT_EQ(qasm.call({"-q", "-pVelk", "velk.s"}), 15);
            EXPECT_NE(qasm.texts().find("Cannot access library 'qasm32velk.so'"), std::string::npos) << qasm.texts();
            ASSERT_EQ(qasm.call({"-q", "-pOrvoB", "-o", "main.s"}), 0) << qasm.texts();
            ASSERT_EQ(qasm.call({"-q", "-pOrvoB", "-o", "other.s"}), 0) << qasm.texts();
        }
        EXPECT_FALSE(stillLoaded(lib("qasm32.so")));
        {
            toolhost::ToolLibrary link;
            ASSERT_NO_FATAL_FAILURE(openToolLibrary(link, lib("qlink32.so"), toolhost::kLinkerEntry));
            DllEntryArgs record{};
            CollectingRun run;
            ASSERT_EQ(callTool(link, "qlink32", {"-q", "-A", "-o", "prog", "main.o", "other.o"}, record, &run), 0)
                << run.text;
        }
        EXPECT_FALSE(stillLoaded(lib("qlink32.so")));
        out.mainObject = timeless(f.read("main.o"));
        out.otherObject = timeless(f.read("other.o"));
        out.hex = f.read("prog.hex");
        for (const char* made : {"main.o", "other.o", "prog.hex"}) std::filesystem::remove(f.path(made));
    }

    Folder f;
    std::filesystem::path previous_;
};

TEST_F(ToolReload, FourthLoadAssemblesAndLinksAsTheFirst) {
    RoundOutput first;
    ASSERT_NO_FATAL_FAILURE(round(first));
    ASSERT_FALSE(first.hex.empty());
    for (int i = 2; i <= 4; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        RoundOutput later;
        ASSERT_NO_FATAL_FAILURE(round(later));
        EXPECT_EQ(later.mainObject, first.mainObject);
        EXPECT_EQ(later.otherObject, first.otherObject);
        EXPECT_EQ(later.hex, first.hex);
    }
}

}  // namespace
