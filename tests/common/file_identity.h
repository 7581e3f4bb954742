// What a write must leave of a file as it was: a regular file with the same
// file number, the same count of names, owner, group and mode. Compared as a
// text, so a failure shows every part at once.
#pragma once
#include <sys/stat.h>

#include <cstdio>

#include <string>

inline std::string FileIdentity(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "nothing at " + path;
    char text[160];
    std::snprintf(text, sizeof text, "%s number %llu, %llu name(s), owner %u:%u, mode %04o",
                  S_ISREG(st.st_mode) ? "regular" : "not regular", static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_nlink), static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_gid), static_cast<unsigned>(st.st_mode & 07777));
    return text;
}
