// The assembler's and the linker's option-item parsers: the input's lines
// are items (the first byte picks the driver). Whatever they set, the option
// list built from it must read back to the same settings (assembler) or to a
// list that builds the same again (linker: a locate's address and a bank
// vector that is not written are normalised on the way).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ide/build/assembler_driver.h"
#include "ide/build/linker_driver.h"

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

void setSpaces(nwb::TARGETINFO& target) {
    target.addressRanges = std::make_unique<nwb::ADDRRANGE>();
    target.addressRanges->name = "ROM";
    target.addressRanges->length = 0x8000;
    target.addressRanges->next = std::make_unique<nwb::ADDRRANGE>();
    target.addressRanges->next->name = "RAM";
    target.addressRanges->next->start = 0x8000;
    target.addressRanges->next->length = 0x800;
    target.addressSpaceCount = 2;
}

std::vector<std::string> lines(const uint8_t* data, size_t size) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    NullOutput output;
    NullUi ui;
    std::atomic<int32_t> stop{0};
    const nwb::BuildContext context{"/", output, ui, stop};
    const std::vector<std::string> items = lines(data + 1, size - 1);
    if (data[0] & 1) {
        nwb::NrAssembler first(context), second(context);
        first.SetDefaults();
        for (const std::string& item : items) first.ParseItem(item);
        second.SetDefaults();
        for (const std::string& item : first.BuildOptionList())
            if (!second.ParseItem(item)) std::abort();
        if (!(first.Settings() == second.Settings())) std::abort();
    } else {
        nwb::TARGETINFO firstTarget, secondTarget;
        setSpaces(firstTarget);
        setSpaces(secondTarget);
        nwb::NrLinker first(context), second(context);
        first.SetDefaults();
        for (const std::string& item : items) first.ParseItem(item, firstTarget);
        const nwb::OptionList list = first.BuildOptionList(firstTarget);
        second.SetDefaults();
        for (const std::string& item : list)
            if (!second.ParseItem(item, secondTarget)) std::abort();
        if (second.BuildOptionList(secondTarget) != list) std::abort();
    }
    return 0;
}
