// Interrupts reach the routines the program's vector table names, in the console simulator: the
// program built with the real assembler and linker from the chip's start-up template and a main
// whose routines `.vector` installs. Also the simulator's vector addresses against the
// assembler's vector rows, name by name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "common/sim_runner.h"
#include "qasm/modules/velk/velk.h"
#include "sim/velk/program/interrupt_walk.h"
#include "sim/velk/velk_chips.h"

namespace {

using velkirq::Registers;

struct Chip {
    const char* name;
    uint8_t type;
    const char* target;   // the assembler's name for it
    const char* startup;  // the start-up template the IDE ships
    uint32_t reset;
};
const Chip kChips[] = {
    {"Velk", velk::kChipVelk, "Velk", "velk_startup.s", 0x0C},
    {"VelkPlus", velk::kChipVelkPlus, "Velk+", "velkplus_startup.s", 0x20},
};

// Runs a tool of the build in the current folder; its exit code, its output kept on failure.
int Tool(const char* program, const std::vector<std::string>& args) {
    const simtest::SimRun run = simtest::RunProgram(program, args);
    EXPECT_EQ(run.exitCode, 0) << program << ": " << run.out << run.err;
    return run.exitCode;
}

// The walk through the program, for each chip: a breakpoint in every routine and at idle; main's
// requests and requests written into IRQ at idle each stop in their own routine, with the global
// enable off and the request taken; idle comes after each; a request of a source without a vector
// is said, with its address, and nothing is taken.
TEST(VelkConsoleInterrupts, EachRequestStopsInTheRoutineItsVectorNames) {
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(chip.name);
        ScratchFolder folder("velkirq");
        std::filesystem::copy_file(std::string(NV_LIB_DIR) + "/" + chip.startup, chip.startup);
        simtest::WriteFile("main.s", velkirq::kMain);
        const std::string target = std::string("-p") + chip.target;
        ASSERT_EQ(Tool(QASM_PATH, {target, "-o", chip.startup}), 0);
        ASSERT_EQ(Tool(QASM_PATH, {target, "-o", "main.s"}), 0);
        const std::string startupObject = std::filesystem::path(chip.startup).replace_extension(".o").string();
        ASSERT_EQ(Tool(QLINK_PATH, {"-a", "-g", "-o", "demo", startupObject, "main.o"}), 0);
        const std::map<std::string, uint32_t> symbols = velkirq::Symbols(simtest::ReadFile("demo.sym"));

        const simtest::SimRun run = simtest::RunProgram(
            VELKSIM_PATH, {"-CLI"}, velkirq::ConsoleScript(chip.type == velk::kChipVelk, symbols, chip.reset));
        ASSERT_EQ(run.exitCode, 0) << run.out;
        const std::vector<velkirq::Stop> walk = velkirq::Walk();
        const std::vector<Registers> shown = velkirq::ConsoleRegisters(run.out);
        ASSERT_EQ(shown.size(), walk.size() + 1) << run.out;
        std::string hits, expected;
        for (size_t i = 0; i < walk.size(); ++i) {
            SCOPED_TRACE("stop " + std::to_string(i));
            const uint32_t at = velkirq::AddressOf(symbols, walk[i].at);
            char hit[64];
            std::snprintf(hit, sizeof hit, "\nBreakpoint Hit at address : %X\n", at);
            expected += hit;
            EXPECT_EQ(shown[i].at("PC"), at);
            const bool inRoutine = walk[i].at != velkirq::kIdle;
            EXPECT_EQ(shown[i].at("IM1"), inRoutine ? 0x3Fu : 0xBFu);
            EXPECT_EQ(shown[i].at("IR1"), 0u);
        }
        for (size_t at = run.out.find("\nBreakpoint Hit"); at != std::string::npos;
             at = run.out.find("\nBreakpoint Hit", at + 1))
            hits += run.out.substr(at, run.out.find('\n', at + 1) - at + 1);
        EXPECT_EQ(hits, expected);
        // Each routine ran once for main's request and once for the written one.
        for (int k = 0; k < velkirq::kVectoredSources; ++k) EXPECT_EQ(shown[walk.size()].at("R" + std::to_string(k)), 2u);

        const uint32_t idle = velkirq::AddressOf(symbols, velkirq::kIdle);
        EXPECT_NE(run.out.find(velkirq::NoVectorWords(velkirq::kSourceWithoutVector, idle + 1)), std::string::npos)
            << run.out;
        EXPECT_EQ(shown.back().at("PC"), idle + 1);
        EXPECT_EQ(shown.back().at("IM1"), 0x80u | (1u << velkirq::kSourceWithoutVector));
        EXPECT_EQ(shown.back().at("IR1"), 1u << velkirq::kSourceWithoutVector);
    }
}

// Hex data records: address to byte.
std::map<uint32_t, uint8_t> HexBytes(const std::string& hex) {
    std::map<uint32_t, uint8_t> bytes;
    for (size_t at = hex.find(':'); at != std::string::npos; at = hex.find(':', at + 1)) {
        auto byte = [&](size_t i) { return static_cast<uint32_t>(std::stoul(hex.substr(at + 1 + 2 * i, 2), nullptr, 16)); };
        if (byte(3) != 0) continue;
        for (uint32_t i = 0; i < byte(0); ++i) bytes[(byte(1) << 8 | byte(2)) + i] = static_cast<uint8_t>(byte(4 + i));
    }
    return bytes;
}

// Every vector row of the assembler, by name, filled with the address 000Ah and linked: a row that
// writes the plain address (an interrupt's vector) lies where the simulator reads a source's
// vector, irqN's where it reads source N's; a row that writes a jump (the reset and wrap entries)
// lies at no interrupt's vector; and every vector the simulator reads is one the rows fill.
TEST(VelkVectorRows, TheSimulatorReadsEachVectorWhereTheAssemblerWritesIt) {
    struct Rows {
        const VectorRow* rows;
        int32_t count;
    };
    const Rows rowsOf[] = {{velk::kVelkVectors, velk::kVelkVectorCount}, {velk::kPlusVectors, velk::kPlusVectorCount}};
    for (size_t c = 0; c < std::size(kChips); ++c) {
        const Chip& chip = kChips[c];
        std::map<int, int> filled;  // source, rows whose plain address lies at its vector
        for (int32_t i = 0; i < rowsOf[c].count; ++i) {
            const std::string name = rowsOf[c].rows[i].name;
            SCOPED_TRACE(std::string(chip.name) + " " + name);
            ScratchFolder folder("velkvec");
            simtest::WriteFile("t.s", "\t.vector " + name + " = 000Ah\n");
            ASSERT_EQ(Tool(QASM_PATH, {std::string("-p") + chip.target, "-o", "t.s"}), 0);
            ASSERT_EQ(Tool(QLINK_PATH, {"-a", "-o", "t", "t.o"}), 0);
            const std::map<uint32_t, uint8_t> bytes = HexBytes(simtest::ReadFile("t.hex"));
            ASSERT_FALSE(bytes.empty());
            const uint32_t at = bytes.begin()->first;
            int source = -1;
            for (int k = 0; k < 16; ++k)
                if (velk::VectorAddress(chip.type, k) == at) source = k;
            const bool plainAddress = bytes.size() == 2 && bytes.at(at) == 0x00 && bytes.count(at + 1) && bytes.at(at + 1) == 0x0A;
            if (!plainAddress) {
                EXPECT_EQ(source, -1) << "a jump at 0x" << std::hex << at;
                continue;
            }
            ASSERT_NE(source, -1) << "nothing read at 0x" << std::hex << at;
            ++filled[source];
            if (name.rfind("irq", 0) == 0) {
                EXPECT_EQ(source, std::stoi(name.substr(3)));
            }
        }
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(velk::VectorAddress(chip.type, k).has_value(), filled.count(k) == 1) << chip.name << " source " << k;
    }
}

}  // namespace
