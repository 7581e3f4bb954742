// Compiles a written device file with the host's C compiler (syntax only,
// every warning an error): the file includes the header by its name beside
// itself and the kernel's two headers from small stand-ins.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/child_process.h"

namespace kgtest {

inline ::testing::AssertionResult DeviceFileCompiles(const std::string& devicePath) {
    const std::string compiler = platform::FindOnPath("cc");
    if (compiler.empty()) return ::testing::AssertionFailure() << "no cc on PATH";
    const std::string errors = devicePath + ".cc-errors";
    platform::ChildProcess cc;
    platform::ChildOptions options;
    options.error = platform::ChildStream::File(errors);
    if (!cc.Start(compiler, {"-fsyntax-only", "-Wall", "-Werror", "-x", "c", "-I", NV_KERNEL_STANDINS, devicePath},
                  options))
        return ::testing::AssertionFailure() << "cc could not be started";
    // A bound far past any syntax check of a few dozen lines; it only keeps a hung compiler from hanging the test.
    if (!cc.WaitFor(120000)) return ::testing::AssertionFailure() << "cc did not end";
    std::stringstream said;
    said << std::ifstream(errors).rdbuf();
    std::filesystem::remove(errors);
    if (cc.ExitCode() != 0) return ::testing::AssertionFailure() << devicePath << ":\n" << said.str();
    return ::testing::AssertionSuccess();
}

}  // namespace kgtest
