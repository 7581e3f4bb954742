// Shared set-up of the project model's fuzz targets: a work folder of their
// own, the built device database, and a user interface that answers from the
// input's first byte.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/tool_drivers.h"

namespace projectfuzz {

class AnsweringUi : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string&, nwb::MsgIcon, nwb::MsgButtons buttons) override {
        if (buttons == nwb::MsgButtons::Ok || buttons == nwb::MsgButtons::OkCancel) return nwb::MsgAnswer::Ok;
        static constexpr nwb::MsgAnswer kAnswers[] = {nwb::MsgAnswer::No, nwb::MsgAnswer::Yes, nwb::MsgAnswer::Cancel};
        return kAnswers[answer % 3];
    }
    void ShowFileReadError(const std::string&) override {}
    unsigned answer = 0;
};

// One project over the database, made once, in a folder of its own.
struct World {
    World() : db(ui), frame(&db), project(db, frame, tools, ui) {
        char pattern[] = "/tmp/nwbfuzzXXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        folder = std::string(pattern) + "/";
        std::filesystem::current_path(folder);
        db.SetPath(NV_DEVICEDB);
        db.Init();
        frame.versions[0] = 400;
        frame.versions[1] = 365;
    }
    std::string Write(const char* name, const std::uint8_t* data, std::size_t size) {
        const std::string path = folder + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        return path;
    }
    AnsweringUi ui;
    nwb::NrMcuDatabase db;
    nwb::PlainFrameServices frame;
    nwb::NullToolDrivers tools;
    nwb::NrProject project;
    std::string folder;
};

}  // namespace projectfuzz
