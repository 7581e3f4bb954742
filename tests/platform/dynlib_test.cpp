/*
 * Loads a shared library, looks up symbols in it and closes it, checking that a failure gives null
 * and, where the caller passes a string, a text naming what was missing.
 */
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(DynlibTest, MissingFileGivesNullAndKeepsTheReason) {
    std::string error;
    EXPECT_EQ(platform::libraryOpen("/nonexistent/folder/missingmodule.so", &error), nullptr);
    EXPECT_NE(error.find("missingmodule.so"), std::string::npos) << error;
    EXPECT_EQ(platform::libraryOpen("/nonexistent/folder/missingmodule.so"), nullptr);  // no text asked for

    // Emptied so that the text checked below must come from the next call and not from the failure
    // above.
    error.clear();
    EXPECT_EQ(platform::libraryOpen("", &error), nullptr);  // not the program itself
    EXPECT_FALSE(error.empty());
}

TEST(DynlibTest, SymbolsAreFoundAndMissingOnesReported) {
    std::string error;
    platform::LibraryHandle libc = platform::libraryOpen("libc.so.6", &error);
    ASSERT_NE(libc, nullptr) << error;
    // Calling through the pointer and comparing process ids proves the address is the real
    // function, which a non-null check alone would not.
    auto* pidOf = reinterpret_cast<pid_t (*)()>(platform::librarySymbol(libc, "getpid"));
    ASSERT_NE(pidOf, nullptr);
    EXPECT_EQ(pidOf(), ::getpid());

    EXPECT_EQ(platform::librarySymbol(libc, "nv_no_such_entry", &error), nullptr);
    EXPECT_NE(error.find("nv_no_such_entry"), std::string::npos) << error;
    platform::libraryClose(libc);

    error.clear();
    EXPECT_EQ(platform::librarySymbol(nullptr, "getpid", &error), nullptr);
    EXPECT_FALSE(error.empty());
    platform::libraryClose(nullptr);  // harmless
}

}  // namespace
