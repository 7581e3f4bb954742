// Another program writing a file the window has open: in place with a later
// or an earlier time, or a new file of the same size and time renamed over it.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/file_text.h"

namespace outside {

inline std::string Slurp(const std::string& path) { return ReadAll(path); }

inline void Spill(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline timespec MtimeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

inline void SetMtime(const std::string& path, timespec t) {
    timespec both[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), both, 0), 0);
}

enum class Change { Later, Older, SameSizeAndTimeNewFile };

// Writes `bytes` at `path` as another program would, `readTime` being the
// file's time when the window read it.
inline void WriteAsAnotherProgram(const std::string& path, const std::string& bytes, Change change, timespec readTime) {
    switch (change) {
    case Change::Later:
        Spill(path, bytes);
        SetMtime(path, {readTime.tv_sec + 10, 0});
        break;
    case Change::Older:
        // A restore or a copy that keeps its time: in place, an hour earlier.
        Spill(path, bytes);
        SetMtime(path, {readTime.tv_sec - 3600, 0});
        break;
    case Change::SameSizeAndTimeNewFile: {
        const std::string temporary = path + ".new";
        Spill(temporary, bytes);
        SetMtime(temporary, readTime);
        ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
        const timespec now = MtimeOf(path);
        ASSERT_EQ(now.tv_sec, readTime.tv_sec);
        ASSERT_EQ(now.tv_nsec, readTime.tv_nsec);
        break;
    }
    }
}

}  // namespace outside
