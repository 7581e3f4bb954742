// The C compiler drivers' option texts, as a workspace holds them: the
// first byte picks the family and the separator, the rest is the text.
// The text's switches go into a record, the record back into a switch list
// and one compile's switches. A switch list without "," in its switches,
// joined as the workspace reader joins its lines, must read back the same.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ide/build/compiler_driver.h"

namespace {

class NullOutput : public nwb::BuildOutput {
public:
    void OutputBuild(const std::string&) override {}
    void OutputToolText(const std::string&) override {}
};

class NullUi : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string&, nwb::MsgIcon, nwb::MsgButtons) override { return nwb::MsgAnswer::Ok; }
};

std::unique_ptr<nwb::NrNorvaneCompiler> make(int family, const nwb::BuildContext& context) {
    switch (family) {
    case 0: return std::make_unique<nwb::NrNorvaneCompilerOrvoD>(context);
    case 1: return std::make_unique<nwb::NORVANE_::NrNorvaneCompilerOrvoB>(context);
    case 2: return std::make_unique<nwb::NrNorvaneCompilerORVON>(context);
    case 3: return std::make_unique<nwb::NrNorvaneCompilerDalenA>(context);
    case 4: return std::make_unique<nwb::NrNorvaneCompilerVelk>(context, nwb::NrNorvaneCompilerVelk::kVelk);
    default: return std::make_unique<nwb::NrNorvaneCompilerVelk>(context, nwb::NrNorvaneCompilerVelk::kVelkPlus);
    }
}

const nwb::OptionList kSupported = {"-g",  "-V",     "-Norvane", "-Zp1", "-Zp2",    "-O0",   "-O1",    "-O2",
                                    "-O3", "-O4",    "-D",       "-I",   "-Nbss",   "-Ndata", "-Ntext", "-HWStack",
                                    "-nomac", "-speed", "-c",    "-f",   "-static", "-src",  "-O",     "-P",
                                    "-Ndatae", "-Nbsse", "-Nxbss", "-Nxdata", "-W"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    NullOutput output;
    NullUi ui;
    std::atomic<int32_t> stop{0};
    const nwb::BuildContext context{"/", output, ui, stop};
    const int family = (data[0] >> 1) % 6;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    auto driver = make(family, context);
    driver->SetSupportedSwitches(kSupported);
    driver->SetSeparator(data[0] & 1 ? '-' : ',');
    nwb::OptionList switches;
    driver->ParseOptionString(text, switches);
    bool joinable = true;
    std::string joined;
    for (const std::string& s : switches) {
        if (s.empty() || s[0] != '-') std::abort();
        joinable = joinable && s.find(',') == std::string::npos;
        joined += s + ",";
    }
    if (joinable) {
        auto reader = make(family, context);
        nwb::OptionList again;
        reader->ParseOptionString(joined, again);
        if (again != switches) std::abort();
    }

    driver->SetDefaults();
    driver->ParseSwitchList(switches);
    nwb::OptionList built, builtAgain;
    driver->BuildSwitchList(&built);
    driver->BuildSwitchList(&builtAgain);
    if (built != builtAgain) std::abort();

    driver->SetProjectSwitchList(&switches);
    nwb::OptionList args{"ncc"};
    const nwb::FileSwitchDeltas deltas{&built, &switches};
    driver->GetFinalSwitchList(args, deltas, text);
    if (args.empty() || args[0] != "ncc") std::abort();
    return 0;
}
