// The five families' drivers: the settings sheet's moves between page,
// record and lists, and each family's conversions.
#include <algorithm>

#include "ide/build/compiler_driver.h"
#include "ide/settings/compiler_switches.h"
#include "ide/settings/velk_memory_models.h"

namespace nwb {

template <class Record>
int NrNorvaneCompilerWithRecord<Record>::SettingsToPages() {
    sheetSelection_ = 0;
    SetDefaults();
    if (sheetSwitches_) ParseSwitchList(*sheetSwitches_);
    page_->SetProjectOptions(options_, &supported_, sheetSwitches_, 1);
    return 1;
}

template <class Record>
void NrNorvaneCompilerWithRecord<Record>::PagesToSettings() {
    // With a file shown the page has written its edits into the file's lists.
    if (sheetSelection_ != 0) return;
    page_->GetOptions(options_);
    if (sheetSwitches_) BuildSwitchList(sheetSwitches_);
}

template <class Record>
void NrNorvaneCompilerWithRecord<Record>::SelectSettingsItem(int position, int projectFlag) {
    OptionList merged;
    const OptionList* toLoad = sheetSwitches_;
    if (projectFlag) {
        sheetSelection_ = 0;
    } else {
        if (!sheetFiles_ || position < 0 || position >= static_cast<int>(sheetFiles_->size())) return;
        if (sheetSelection_ == 0) {  // leaving the project: keep its edits
            page_->GetOptions(options_);
            if (sheetSwitches_) BuildSwitchList(sheetSwitches_);
        }
        SRCFILEINFO& entry = (*sheetFiles_)[position];
        MergeFileSwitches(sheetSwitches_, entry.options.ccAdd.get(), entry.options.ccSub.get(), merged);
        if (!entry.options.ccAdd) entry.options.ccAdd = std::make_shared<OptionList>();
        if (!entry.options.ccSub) entry.options.ccSub = std::make_shared<OptionList>();
        page_->SetFileSwitchLists(entry.options.ccAdd.get(), entry.options.ccSub.get());
        toLoad = &merged;
        // Counted from 1: the first file must not read as the project.
        sheetSelection_ = position + 1;
    }
    SetDefaults();
    if (toLoad) ParseSwitchList(*toLoad);
    page_->SetOptions(options_, &supported_, projectFlag);
    page_->ShowCategory();
}

template <class Record>
void NrNorvaneCompilerWithRecord<Record>::BuildSwitchList(OptionList* list) {
    if (list) BuildSwitches(options_, supported_, *list);
}
template <class Record>
void NrNorvaneCompilerWithRecord<Record>::SetDefaults() {
    SetPlainDefaults(options_);
}
template <class Record>
void NrNorvaneCompilerWithRecord<Record>::SetDebugDefaults() {
    nwb::SetDebugDefaults(options_);
}
template <class Record>
void NrNorvaneCompilerWithRecord<Record>::ParseOptionString(const std::string& text, OptionList& list) {
    ParseOptionText(text, separator_, list, options_);
}
template <class Record>
void NrNorvaneCompilerWithRecord<Record>::ParseSwitchList(const OptionList& switches) {
    ReadSwitches(switches, options_);
}

template class NrNorvaneCompilerWithRecord<OrvoDCompilerOptions>;
template class NrNorvaneCompilerWithRecord<OrvoBCompilerOptions>;
template class NrNorvaneCompilerWithRecord<OrvoNCompilerOptions>;
template class NrNorvaneCompilerWithRecord<DalenACompilerOptions>;
template class NrNorvaneCompilerWithRecord<VelkCompilerOptions>;

namespace {

// The project's switches with the file's own: removals out, new additions in.
OptionList mergedFor(NrCommonCompiler& driver, const FileSwitchDeltas& deltas) {
    OptionList merged;
    driver.MergeFileSwitches(driver.GetProjectSwitchList(), deltas.additions, deltas.removals, merged);
    return merged;
}

// The Orvo families: the merge without "-Ov", which no compiler takes.
void appendWithoutOverlay(OptionList& args, OptionList merged) {
    const auto overlay = std::find(merged.begin(), merged.end(), "-Ov");
    if (overlay != merged.end()) merged.erase(overlay);
    args.insert(args.end(), merged.begin(), merged.end());
}

}  // namespace

// OrvoD

NrNorvaneCompilerOrvoD::NrNorvaneCompilerOrvoD(const BuildContext& context) : NrNorvaneCompilerWithRecord(context) {}
void NrNorvaneCompilerOrvoD::SetPresetOptions() {
    options_.languageExtensions = 1;
    options_.optimisationLevel = 4;
}
void NrNorvaneCompilerOrvoD::GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string&) {
    appendWithoutOverlay(args, mergedFor(*this, deltas));
}

// OrvoB

namespace NORVANE_ {

NrNorvaneCompilerOrvoB::NrNorvaneCompilerOrvoB(const BuildContext& context) : NrNorvaneCompilerWithRecord(context) {}
void NrNorvaneCompilerOrvoB::GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string&) {
    appendWithoutOverlay(args, mergedFor(*this, deltas));
}

}  // namespace NORVANE_

// ORVON

NrNorvaneCompilerORVON::NrNorvaneCompilerORVON(const BuildContext& context) : NrNorvaneCompilerWithRecord(context) {}
void NrNorvaneCompilerORVON::GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas, const std::string&) {
    appendWithoutOverlay(args, mergedFor(*this, deltas));
}

// DalenA

NrNorvaneCompilerDalenA::NrNorvaneCompilerDalenA(const BuildContext& context) : NrNorvaneCompilerWithRecord(context) {}
void NrNorvaneCompilerDalenA::GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas,
                                                 const std::string&) {
    // The page's record is loaded only while the sheet is shown: a reopened
    // project would compile with defaults. The file's switches (the project's
    // merged with its own deltas, which the page wrote) are read into a record
    // of the compile's own instead, and the compiler gets them in its order.
    DalenACompilerOptions record;
    SetPlainDefaults(record);
    ReadSwitches(mergedFor(*this, deltas), record);
    AppendDalenACompileSwitches(record, supported_, args);
}

// Velk and VelkPlus

NrNorvaneCompilerVelk::NrNorvaneCompilerVelk(const BuildContext& context, int variant)
    : NrNorvaneCompilerWithRecord(context), variant_(variant) {
    pageState_.SetVelkPlus(variant);
}
void NrNorvaneCompilerVelk::ParseSwitchList(const OptionList& switches) {
    NrNorvaneCompilerWithRecord::ParseSwitchList(switches);
    options_.memoryModel = VelkModelSwitch(switches, VelkPlus());
    SettleVelkModel(options_, VelkPlus());
}
void NrNorvaneCompilerVelk::BuildSwitchList(OptionList* list) {
    SettleVelkModel(options_, VelkPlus());
    NrNorvaneCompilerWithRecord::BuildSwitchList(list);
}
void NrNorvaneCompilerVelk::GetFinalSwitchList(OptionList& args, const FileSwitchDeltas& deltas,
                                               const std::string& source) {
    OptionList merged = mergedFor(*this, deltas);
    static const OptionList none;
    const OptionList* project = GetProjectSwitchList();
    SettleVelkCompileSwitches(merged, project ? *project : none, VelkPlus());
    const auto preprocess = std::find(merged.begin(), merged.end(), "-P");
    if (preprocess != merged.end()) {
        merged.erase(preprocess);
        merged.push_back("-P" + PreprocessedPath(source));
    }
    args.insert(args.end(), merged.begin(), merged.end());
}

}  // namespace nwb
