// Shared pieces of the device database tests: a fixture database built from
// SQL in a scratch folder, and user-interface fakes that record what they show.
#pragma once
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/recording_combo.h"
#include "common/scratch_folder.h"
#include "ide/project/mcu_database.h"
#include "ide/project/ui_services.h"

namespace nwbtest {

struct ShownBox {
    std::string text;
    nwb::MsgIcon icon;
};

class RecordingUi : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon icon, nwb::MsgButtons) override {
        boxes.push_back({text, icon});
        return nwb::MsgAnswer::Ok;
    }
    std::vector<ShownBox> boxes;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs SQL text into a new database file.
inline void BuildDatabase(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot create " + path);
    char* error = nullptr;
    const std::string script = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;\n" + sql + "\nCOMMIT;";
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("fixture SQL: " + message);
}

// A test with the fixture database open through a recording user interface.
class DeviceDbTest : public ::testing::Test {
protected:
    DeviceDbTest() : scratch_("nwbdb"), db_(ui_) {
        path_ = (scratch_.path() / "fixture.nvd").string();
        BuildDatabase(path_, ReadText(NV_DEVICEDB_FIXTURE_SQL));
        db_.SetPath(path_);
        db_.Init();
    }

    // The texts of the boxes shown so far, then forgotten.
    std::vector<std::string> TakeBoxes() {
        std::vector<std::string> texts;
        for (const auto& b : ui_.boxes) {
            EXPECT_EQ(b.icon, nwb::MsgIcon::Warning) << b.text;
            texts.push_back(b.text);
        }
        ui_.boxes.clear();
        return texts;
    }

    ScratchFolder scratch_;
    RecordingUi ui_;
    nwb::NrMcuDatabase db_;
    std::string path_;
};

}  // namespace nwbtest
