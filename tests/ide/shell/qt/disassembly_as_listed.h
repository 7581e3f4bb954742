// The disassembly window's lines against qdislist's listing of the same program, for the window
// tests that open it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/shell_words.h"
#include "ide/views/qt/disassembly_dock.h"
#include "window_rig.h"

namespace windowtest {

// The dock given the size it asks for to show `rows` lines in the font in use.
inline void GiveRoomFor(WindowRig& rig, nwb::qt::DisassemblyDock& dock, int rows) {
    const QSize wanted = dock.SizeFor(rows);
    rig.GiveDock(&dock, wanted.width(), Qt::Horizontal);
    rig.GiveDock(&dock, wanted.height(), Qt::Vertical);
}

// The window's `lines` lines from `address` against qdislist's listing of the same bytes (the
// source assembled by qasm straight to a hex file beside it): address, units and instruction text.
inline void ExpectDisassemblyAsQdislist(WindowRig& rig, nwb::qt::DisassemblyDock& dock, const std::string& source,
                                        const std::string& processor, const char* module, uint32_t address, int lines,
                                        const char* options) {
    namespace fs = std::filesystem;
    GiveRoomFor(rig, dock, lines);
    ASSERT_TRUE(dock.GoToAddress(address));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_GE(dock.Mask().VisibleRows(), lines) << "the window shows fewer lines than it was sized for";
    ASSERT_LE(static_cast<size_t>(dock.Mask().FirstVisible() + lines), dock.Mask().Lines().size());
    const std::string folder = fs::path(source).parent_path().string() + "/";
    const std::string stem = fs::path(source).stem().string(), hex = folder + stem + ".hex";
    const std::string out = folder + "qdislist.out";
    ASSERT_EQ(std::system((ShellCommand({"cd", folder}) + " && " +
                           ShellCommand({rig.program + "qasm", "-p" + processor, "-a", "-o" + stem + ".hex",
                                         fs::path(source).filename().string()}) +
                           " > " + ShellWord(out))
                              .c_str()),
              0);
    ASSERT_EQ(std::system((ShellWord(rig.program + "qdislist") + " " + options + ShellCommand({module, hex}) + " > " +
                           ShellWord(out))
                              .c_str()),
              0);
    std::ifstream in(out);
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);)
        if (std::stoul(line.substr(0, 6), nullptr, 16) >= address) expected.push_back(line);
    ASSERT_GE(static_cast<int>(expected.size()), lines);
    for (int i = 0; i < lines; ++i) {
        SCOPED_TRACE(expected[static_cast<size_t>(i)]);
        const nwb::DisassemblyLine& shown = dock.Mask().Lines()[static_cast<size_t>(dock.Mask().FirstVisible() + i)];
        const std::string& listed = expected[static_cast<size_t>(i)];
        EXPECT_EQ(shown.address, std::stoul(listed.substr(0, 6), nullptr, 16));
        std::istringstream units(listed.substr(8, 16));
        std::vector<uint16_t> bytes;
        for (std::string unit; units >> unit;) bytes.push_back(static_cast<uint16_t>(std::stoul(unit, nullptr, 16)));
        EXPECT_EQ(shown.code, bytes);
        const std::string text = listed.size() > 25 ? listed.substr(25) : std::string();
        EXPECT_FALSE(text.empty());
        auto squeeze = [](std::string s) {
            std::string t;
            for (char c : s)
                if (c != ' ' && c != '\t') t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return t;
        };
        EXPECT_EQ(squeeze(shown.text), squeeze(text));
    }
}

}  // namespace windowtest
