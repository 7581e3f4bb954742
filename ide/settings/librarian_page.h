// What the librarian's settings page shows and hands back.
#pragma once

namespace nwb {

struct LibrarianPage {
    int showVersion = 0;   // 0: the librarian runs quietly
    int symbolList = 0;
    int contentsList = 0;
};

// The page's tab title.
inline constexpr const char* kLibrarianTabTitle = "Library";

}  // namespace nwb
