// The drivers behind the project model: a workspace's assembler and linker
// sections read through them and written back from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_fixture.h"
#include "fixture.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/linker_driver.h"
#include "ide/project/frame_services.h"
#include "ide/project/project.h"

namespace nwb {
namespace {

// The frame's driver slots with the build integration's drivers.
class BuildTools : public ToolDrivers {
public:
    explicit BuildTools(const BuildContext& context) : context_(context) {}
    void CreateDebugger(const TARGETINFO&) override {}
    // The slots hold the maker's assembler and linker.
    ToolSettingsPages* AssemblerPages() const override { return static_cast<NrAssembler*>(GetAssembler()); }
    ToolSettingsPages* LinkerPages() const override { return static_cast<NrLinker*>(GetLinker()); }
    ToolSettingsPages* ArchiverPages() const override { return nullptr; }
    void SetLinkerAddressMap(AddressMapSource) override {}

protected:
    std::unique_ptr<NrCommonCompiler> MakeCompiler(const TARGETINFO&) override { return nullptr; }
    std::unique_ptr<NrCommonArchiver> MakeArchiver(const TARGETINFO&) override { return nullptr; }
    std::unique_ptr<NrCommonAssembler> MakeAssembler(const TARGETINFO&) override {
        return std::make_unique<NrAssembler>(context_);
    }
    std::unique_ptr<NrCommonLinker> MakeLinker(const TARGETINFO&) override { return std::make_unique<NrLinker>(context_); }

private:
    const BuildContext& context_;
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WorkspaceDrivers, TheSettingsSectionsGoThroughTheDriversAndComeBackTheSame) {
    test::TempFolder folder("nwbws");
    const std::string dir = folder.folder();
    test::BuildRig rig("/opt/nwb");
    NrMcuDatabase db(rig.ui);
    nwbtest::BuildDatabase(dir + "test.nvd", nwbtest::ReadText(NV_DEVICEDB_SCHEMA_SQL) + nwbtest::ReadText(NV_DEVICEDB_ROWS_SQL));
    db.SetPath(dir + "test.nvd");
    db.Init();
    PlainFrameServices frame(&db);
    frame.versions[0] = 400;
    frame.versions[1] = 365;
    BuildTools tools(rig.context);
    NrProject project(db, frame, tools, rig.ui);

    const std::string asmSection = "[ASM SETTINGS]\n#begin\nASM =  -l -g -j -q\nASM =  -I \"inc, /usr/inc\"\n#end\n";
    std::ofstream(dir + "demo.nws") << "Norvane Workbench Workspace File\n"
                                       "# WARNING: DO NOT EDIT OR DELETE THIS WORKSPACE FILE!\n\n"
                                       "[MCU TARGET]\n#begin\nNAME = OrvoNB\n#end\n\n"
                                       "[EMULATOR]\n#begin\nNAME = OrvoN Simulator\n#end\n\n"
                                    << asmSection
                                    << "\n[LNK SETTINGS]\n#begin\nLNK =  -Z -g -m\nLNK =  -A vectors ROM\n"
                                       "LNK =  -r ROM 256 , 4096\nLNK =  -x kernel.lib\n#end\n\n";
    ASSERT_EQ(project.ReadWorkspace(dir + "demo.nws", false), 1);

    auto* assembler = dynamic_cast<NrAssembler*>(tools.GetAssembler());
    auto* linker = dynamic_cast<NrLinker*>(tools.GetLinker());
    ASSERT_TRUE(assembler && linker);
    EXPECT_EQ(assembler->GetIncludePath(), "inc, /usr/inc");
    EXPECT_EQ(assembler->Settings().transformJumps, 1);
    EXPECT_TRUE(linker->IsBothOutputs());
    EXPECT_EQ(linker->GetOptionText(), "kernel.lib");
    EXPECT_STREQ(linker->Settings().assignments.Head()->space, "ROM");
    // The r item set the project's ROM space and the decimal, length form.
    const ADDRRANGE* rom = project.GetTarget().addressRanges.get();
    while (rom && rom->name != "ROM") rom = rom->next.get();
    ASSERT_TRUE(rom);
    EXPECT_EQ(rom->start, 256u);
    EXPECT_EQ(rom->length, 4096u);
    EXPECT_EQ(linker->Settings().radix, kRadixDecimal);

    ASSERT_TRUE(project.WriteWorkspace());
    const std::string written = readText(dir + "demo.nws");
    EXPECT_NE(written.find(asmSection), std::string::npos) << written;
    // Every space of the target is written, the others with their database values.
    EXPECT_NE(written.find("LNK =  -Z -g -m\nLNK =  -A vectors ROM\nLNK =  -r "), std::string::npos) << written;
    EXPECT_NE(written.find("LNK =  -r ROM 256 , 4096\nLNK =  -x kernel.lib\n#end\n"), std::string::npos) << written;
}

}  // namespace
}  // namespace nwb
