// The C compiler drivers under test: one of each family over a recording
// rig, and the supported-switch lists the tables use.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "ide/build/compiler_driver.h"

namespace nwb::test {

using NORVANE_::NrNorvaneCompilerOrvoB;

// Every switch any family emits under a support test.
inline OptionList AllSwitches() {
    return {"-g",     "-V",     "-Norvane", "-Zp1",   "-Zp2",   "-O0",     "-O1",    "-O2",    "-O3",   "-O4",
            "-D",     "-I",     "-Nbss",    "-Ndata", "-Ntext", "-HWStack", "-nomac", "-speed", "-c",    "-f",
            "-static", "-src",  "-O",       "-P",     "-Ndatae", "-Nbsse",  "-Nxbss", "-Nxdata", "-W",   "-Wstrict"};
}

inline OptionList Without(OptionList list, const std::vector<std::string>& drop) {
    std::erase_if(list, [&](const std::string& s) { return std::find(drop.begin(), drop.end(), s) != drop.end(); });
    return list;
}

struct CompilerRig : BuildRig {
    explicit CompilerRig(std::string programFolder = "/opt/nwb") : BuildRig(std::move(programFolder)) {}
    NrNorvaneCompilerOrvoD orvoD{context};
    NrNorvaneCompilerOrvoB orvoB{context};
    NrNorvaneCompilerORVON orvoN{context};
    NrNorvaneCompilerDalenA dalenA{context};
    NrNorvaneCompilerVelk velk{context, NrNorvaneCompilerVelk::kVelk};
    NrNorvaneCompilerVelk velkPlus{context, NrNorvaneCompilerVelk::kVelkPlus};
};

}  // namespace nwb::test
