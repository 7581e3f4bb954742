// The project model's generated project, shared by the benchmarks: 500
// sources, each including 20 of 100 headers (the first ten headers include
// two others each), with an object file per source. Made once per process in
// a temporary folder and removed at exit.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/tool_drivers.h"
#include "ide/project/ui_services.h"

namespace benchtree {

constexpr int kSources = 500;
constexpr int kHeaders = 100;
constexpr int kIncludesPerSource = 20;
constexpr int kNestingHeaders = 10;

// Any message box is a failure of the benchmark.
class NoBoxes : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        std::abort();
    }
    void ShowFileReadError(const std::string& text) override { MessageBox(text, nwb::MsgIcon::None, {}); }
};

// A new OrvoNB project on the OrvoN simulator whose workspace is `path`, its files given by
// `fill` (called with the project), written: any failure ends the benchmark.
template <class Fill>
void WriteOrvoNWorkspace(nwb::UiServices& ui, const std::string& program, const std::string& path, Fill&& fill) {
    nwb::NrMcuDatabase db(ui);
    db.SetPath(program + nwb::kDeviceDatabaseFile);
    db.Init();
    nwb::PlainFrameServices services(&db);
    db.GetProjectFormatVersions(services.versions);
    nwb::NullToolDrivers none;
    nwb::NrProject p(db, services, none, ui);
    p.SetDefaults();
    p.SetProjectFile(path);
    p.SetTarget("OrvoNB", "", "OrvoN Simulator");
    fill(p);
    if (!p.WriteWorkspace()) std::abort();
}

inline std::string Name(const char* prefix, int n, const char* extension) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%03d%s", prefix, n, extension);
    return buffer;
}

inline void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct Tree {
    Tree() {
        char pattern[] = "/tmp/nwbbenchXXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        folder = std::string(pattern) + "/";
        const std::string body(40, ';');
        for (int h = 0; h < kHeaders; ++h) {
            std::string text = "; header " + std::to_string(h) + "\n" + body + "\n";
            if (h < kNestingHeaders)
                for (int k = 1; k <= 2; ++k) text += "\tinclude \"" + Name("h", kNestingHeaders + (h * 7 + k * 13) % (kHeaders - kNestingHeaders), ".inc") + "\"\n";
            Write(folder + Name("h", h, ".inc"), text);
        }
        unsigned seed = 12345;
        for (int s = 0; s < kSources; ++s) {
            std::string text = "; source " + std::to_string(s) + "\n";
            for (int i = 0; i < kIncludesPerSource; ++i) {
                seed = seed * 1103515245u + 12345u;
                text += "\tinclude \"" + Name("h", static_cast<int>((seed >> 16) % kHeaders), ".inc") + "\"\n";
            }
            for (int line = 0; line < 50; ++line) text += "\tld a,(hl) ; " + body + "\n";
            Write(folder + Name("s", s, ".s"), text);
            Write(folder + Name("s", s, ".o"), "");
        }
        Write(folder + "p.ld", "");
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

inline Tree& TheTree() {
    static Tree tree;
    return tree;
}

}  // namespace benchtree
