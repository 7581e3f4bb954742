#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(DynlibTest, MissingFileGivesNullAndKeepsTheReason) {
    EXPECT_EQ(platform::libraryOpen("/nonexistent/folder/missingmodule.so"), nullptr);
    std::string error = platform::libraryError();
    EXPECT_NE(error.find("missingmodule.so"), std::string::npos) << error;
    EXPECT_EQ(platform::libraryError(), error);  // asking again does not lose it

    EXPECT_EQ(platform::libraryOpen(""), nullptr);  // not the program itself
    EXPECT_FALSE(platform::libraryError().empty());
}

TEST(DynlibTest, SymbolsAreFoundAndMissingOnesReported) {
    platform::LibraryHandle libc = platform::libraryOpen("libc.so.6");
    ASSERT_NE(libc, nullptr) << platform::libraryError();
    auto* pidOf = reinterpret_cast<pid_t (*)()>(platform::librarySymbol(libc, "getpid"));
    ASSERT_NE(pidOf, nullptr);
    EXPECT_EQ(pidOf(), ::getpid());

    EXPECT_EQ(platform::librarySymbol(libc, "nv_no_such_entry"), nullptr);
    EXPECT_NE(platform::libraryError().find("nv_no_such_entry"), std::string::npos)
        << platform::libraryError();
    platform::libraryClose(libc);

    EXPECT_EQ(platform::librarySymbol(nullptr, "getpid"), nullptr);
    platform::libraryClose(nullptr);  // harmless
}

}  // namespace
