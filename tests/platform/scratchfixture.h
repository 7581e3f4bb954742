// Runs each test inside a fresh folder of its own, as the temporary files are
// made in the current folder.
#pragma once
#include <gtest/gtest.h>

#include "common/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class ScratchFolderTest : public ::testing::Test {
protected:

    static bool exists(const std::string& name) {
        struct stat st;
        return ::stat(name.c_str(), &st) == 0;
    }
    static void touch(const std::string& name, const std::string& content = "keep") {
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fputs(content.c_str(), f);
        std::fclose(f);
    }
    static std::string read(const std::string& name) {
        std::string text;
        if (FILE* f = std::fopen(name.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
            std::fclose(f);
        }
        return text;
    }
    // The pid's last `digits` digits, zero-padded, stepped by `step`.
    static std::string pidDigits(int digits, long step = 0) {
        long modulus = 1;
        for (int i = 0; i < digits; ++i) modulus *= 10;
        long n = (static_cast<long>(::getpid()) + step) % modulus;
        std::string text(static_cast<std::size_t>(digits), '0');
        for (int i = digits - 1; i >= 0; --i, n /= 10) text[i] = static_cast<char>('0' + n % 10);
        return text;
    }

    ScratchFolder folder_{"nvplat"};
};
