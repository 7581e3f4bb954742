// A program folder of the test's own for a main window: links to what the
// build put beside nwb (tools, simulators, libraries, settings and keyword
// files), and copies of the files the window writes or a test changes:
// "nwb.ini", whose file-type groups the window saves when it closes, and the
// device database, its simulators on ports of this program's own. Test
// programs running side by side so never write into the build's program
// folder, which they all share.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "common/simulator_ports.h"

namespace shelltest {

// Makes `folder` and fills it, the simulators on `ports` (this program's own
// unless given); answers it with a trailing slash.
inline std::string OwnProgramFolder(const std::filesystem::path& folder,
                                    const std::map<std::string, uint16_t>& ports = simtest::ProgramSimulatorPorts()) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(NV_BIN_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.find("test") != std::string::npos || entry.path().extension() == ".lock") continue;
        if (name == "nwb.ini" || name == "norvanemcu.nvd") fs::copy_file(entry.path(), folder / name);
        else fs::create_symlink(entry.path(), folder / name);
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((folder / "norvanemcu.nvd").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, simtest::SimulatorPortsSql(ports).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // One row changed per family: a family the database lacks would keep a port others use.
    EXPECT_EQ(sqlite3_total_changes(db), static_cast<int>(ports.size()));
    sqlite3_close(db);
    return folder.string() + "/";
}

}  // namespace shelltest
