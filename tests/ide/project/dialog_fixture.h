// The project dialog tests' world: the shipped database with a few rows more
// in a scratch folder, a scripted user interface, the frame's values and a
// project without tool drivers.
#pragma once
#include <string>

#include "project_fixture.h"

namespace nwbtest {

class DialogTest : public ::testing::Test {
protected:
    DialogTest() : scratch_("nwbdlg"), db_(ui_), frame_(&db_), project_(db_, frame_, tools_, ui_) {
        dir_ = scratch_.path().string() + "/";
        const std::string dbPath = dir_ + "dialogs.nvd";
        BuildDatabase(dbPath, ReadText(NV_DEVICEDB_SCHEMA_SQL) + ReadText(NV_DEVICEDB_ROWS_SQL) +
                                  ReadText(NV_DIALOG_FIXTURE_SQL));
        db_.SetPath(dbPath);
        db_.Init();
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : ui_.boxes) out.push_back(b.text);
        return out;
    }

    ScratchFolder scratch_;
    ScriptedUi ui_;
    nwb::NrMcuDatabase db_;
    nwb::PlainFrameServices frame_;
    ChosenTools tools_;
    nwb::NrProject project_;
    std::string dir_;
};

}  // namespace nwbtest
