// The C compiler drivers behind the project model: a record's switch list
// and a file's own switches written to the workspace, read back (also as a
// format-364 file, blank-joined and "-"-separated) and turned into the same
// record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler_fixture.h"
#include "fixture.h"
#include "ide/project/frame_services.h"
#include "ide/project/project.h"

namespace nwb::test {
namespace {

using L = OptionList;

// The frame's driver slots with one compiler family.
template <class Driver>
class CompilerTools : public ToolDrivers {
public:
    explicit CompilerTools(const BuildContext& context) : context_(context) {}
    void CreateDebugger(const TARGETINFO&) override {}
    // The settings sheet is not asked here.
    ToolSettingsPages* AssemblerPages() const override { return nullptr; }
    ToolSettingsPages* LinkerPages() const override { return nullptr; }
    ToolSettingsPages* ArchiverPages() const override { return nullptr; }
    void SetLinkerAddressMap(AddressMapSource) override {}

protected:
    // These three slots stay null, so the project reads and writes its workspace here with a
    // compiler as its only tool driver.
    std::unique_ptr<NrCommonAssembler> MakeAssembler(const TARGETINFO&) override { return nullptr; }
    std::unique_ptr<NrCommonLinker> MakeLinker(const TARGETINFO&) override { return nullptr; }
    std::unique_ptr<NrCommonArchiver> MakeArchiver(const TARGETINFO&) override { return nullptr; }
    // Builds a new driver on each call and gives it the whole set of AllSwitches before the
    // project gets hold of it.
    std::unique_ptr<NrCommonCompiler> MakeCompiler(const TARGETINFO&) override {
        std::unique_ptr<Driver> driver;
        // The Velk driver's constructor takes one more argument. The branch not taken is discarded
        // at compile time, so the other drivers need no such constructor.
        if constexpr (std::is_same_v<Driver, NrNorvaneCompilerVelk>)
            driver = std::make_unique<Driver>(context_, NrNorvaneCompilerVelk::kVelk);
        else
            driver = std::make_unique<Driver>(context_);
        driver->SetSupportedSwitches(AllSwitches());
        return driver;
    }

private:
    // Held by reference, so the context must outlive this object. roundTrip declares its rig
    // before the tools, which are therefore destroyed first.
    const BuildContext& context_;
};

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A template because the record types only have to share these field names, not a base class.
template <class Record>
void fillShared(Record& r) {
    r.definitions = "A,B=1";
    r.includeDirs = "inc,/usr/inc";
    r.warnings = "-W -Wstrict";
    r.debugInfo = 1;
}

// Driver cannot be deduced from the arguments, so each test names it; fill receives the driver's
// own record by reference and changes it in place.
template <class Driver, class Fill>
void roundTrip(Fill fill) {
    TempFolder folder("nwbcc");
    // File names are appended directly to this string, so it has to end with a separator.
    const std::string dir = folder.folder();
    BuildRig rig("/opt/nwb");
    NrMcuDatabase db(rig.ui);
    nwbtest::BuildDatabase(dir + "test.nvd",
                           nwbtest::ReadText(NV_DEVICEDB_SCHEMA_SQL) + nwbtest::ReadText(NV_DEVICEDB_ROWS_SQL));
    db.SetPath(dir + "test.nvd");
    db.Init();
    PlainFrameServices frame(&db);
    // Has to agree with the VERSION = 400 text that is searched for further down.
    frame.versions[0] = 400;
    frame.versions[1] = 300;
    CompilerTools<Driver> tools(rig.context);
    NrProject project(db, frame, tools, rig.ui);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(dir + "cc.nws") << "Norvane Workbench Workspace File\n\n"
                                     "[MCU TARGET]\n#begin\nNAME = OrvoNB\n#end\n\n"
                                     "[EMULATOR]\n#begin\nNAME = OrvoN Simulator\n#end\n\n";
    ASSERT_EQ(project.ReadWorkspace(dir + "cc.nws", false), 1);

    auto* driver = dynamic_cast<Driver*>(tools.GetCompiler());
    ASSERT_TRUE(driver);
    fill(driver->GetOptions());
    // A copy, independent of the driver, which the project replaces when it reads the workspace
    // again.
    const auto record = driver->GetOptions();
    driver->BuildSwitchList(project.GetCOptionList());
    // Copied as well, because the project's own list is filled anew by each read below.
    const L switches = *project.GetCOptionList();
    // Keeps the later comparisons from passing on empty or nearly empty lists.
    ASSERT_GT(switches.size(), 5u);
    SRCFILEINFO file{"main.c", {}};
    file.options.ccAdd = std::make_shared<L>(L{"-V", "-O3"});
    file.options.ccSub = std::make_shared<L>(L{"-g"});
    project.SetFileSettings({file}, nullptr);
    ASSERT_TRUE(project.WriteWorkspace());
    const std::string written = readText(dir + "cc.nws");
    // One line per switch, in list order: -g followed by -V would give "C = -g" and then "C = -V".
    // The search includes the section's head and its #end, so an extra, lost or reordered switch
    // fails.
    std::string lines;
    for (const std::string& s : switches) lines += "C = " + s + "\n";
    EXPECT_NE(written.find("[C SETTINGS]\n#begin\n" + lines + "#end\n"), std::string::npos) << written;
    EXPECT_NE(written.find("SOURCE = main.c\nCCADD = -V, -O3\nCCSUB = -g\n"), std::string::npos) << written;

    // Read back as written, then as the older format.
    std::string old = written;
    const std::string version = "[PRJ VERSION]\n#begin\nVERSION = 400\n";
    ASSERT_NE(old.find(version), std::string::npos) << written;
    // Only the version number changes, so both files hold "CCADD = -V, -O3" and both have to yield
    // the same two switches. The check above matters because replace throws when the text is not
    // found.
    old.replace(old.find(version), version.size(), "[PRJ VERSION]\n#begin\nVERSION = 364\n");
    std::ofstream(dir + "old.nws") << old;
    for (const char* name : {"cc.nws", "old.nws"}) {
        SCOPED_TRACE(name);
        project.Clear();  // as closing the workspace does
        ASSERT_EQ(project.ReadWorkspace(dir + name, false), 1);
        auto* again = dynamic_cast<Driver*>(tools.GetCompiler());
        // A different driver object shows that the options come from the file and are not left
        // over from the record filled earlier.
        ASSERT_TRUE(again && again != driver);
        EXPECT_EQ(again->GetSeparator(), std::string(name) == "old.nws" ? '-' : ',');
        EXPECT_EQ(*project.GetCOptionList(), switches);
        ASSERT_EQ(project.GetFileSettings().size(), 1u);
        const SourceOptions& o = project.GetFileSettings()[0].options;
        ASSERT_TRUE(o.ccAdd && o.ccSub);
        EXPECT_EQ(*o.ccAdd, (L{"-V", "-O3"}));
        EXPECT_EQ(*o.ccSub, L{"-g"});
        // Starting from the defaults makes a switch missing from the list show up as a difference
        // from the record, instead of being hidden by a value set during the read.
        again->SetDefaults();
        again->ParseSwitchList(*project.GetCOptionList());
        EXPECT_TRUE(again->GetOptions() == record);
        L list;
        // Building the list again from the parsed record also checks the order of the switches,
        // which comparing records alone would not show.
        again->BuildSwitchList(&list);
        EXPECT_EQ(list, switches);
        // The next pass compares its driver with the one made in this pass.
        driver = again;
    }
}

TEST(CompilerWorkspace, OrvoDRoundTrip) {
    roundTrip<NrNorvaneCompilerOrvoD>([](OrvoDCompilerOptions& r) {
        fillShared(r);
        r.optimisationLevel = 2, r.alignment = kAlign8, r.languageExtensions = 1, r.versionNumber = 1;
        r.bssSection = "b", r.dataSection = "d", r.textSection = "t";
    });
}

TEST(CompilerWorkspace, OrvoBRoundTrip) {
    roundTrip<NrNorvaneCompilerOrvoB>([](OrvoBCompilerOptions& r) {
        fillShared(r);
        r.optimisationLevel = 3, r.overlayUsage = 1, r.languageExtensions = 1;
        r.bssSection = "b", r.textSection = "t";
    });
}

TEST(CompilerWorkspace, OrvoNRoundTrip) {
    roundTrip<NrNorvaneCompilerORVON>([](OrvoNCompilerOptions& r) {
        fillShared(r);
        r.optimisationLevel = 1, r.versionNumber = 1, r.dataSection = "d";
    });
}

TEST(CompilerWorkspace, DalenARoundTrip) {
    roundTrip<NrNorvaneCompilerDalenA>([](DalenACompilerOptions& r) {
        fillShared(r);
        r.optimisationLevel = 4, r.hardwareStack = 1, r.noMac = 1, r.versionNumber = 1;
    });
}

TEST(CompilerWorkspace, VelkRoundTrip) {
    roundTrip<NrNorvaneCompilerVelk>([](VelkCompilerOptions& r) {
        fillShared(r);
        // This family takes its optimisation as switch text, two switches joined by a blank, where
        // the other tests set a numeric level.
        r.optimisation = "-Odcse -Odtailrec";
        r.memoryModel = "-MS";  // kept as a switch of the list
        r.enableOptimisation = r.speed = r.stackCheck = r.interruptRegisters = r.staticFrame = 1;
        r.sourceInAssembly = r.languageExtensions = r.preprocessOnly = r.versionNumber = 1;
        // Every section gets a different name, so two sections swapped on the way through the
        // switch list make the records differ.
        r.textSection = "t", r.dataSection = "d", r.bssSection = "b", r.dataExtSection = "de";
        r.bssExtSection = "be", r.xdataSection = "xd", r.xbssSection = "xb";
    });
}

}  // namespace
}  // namespace nwb::test
