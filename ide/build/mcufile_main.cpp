// mcufile DATABASE OUTPUT: writes the derivative file of the database's chips
// (see derivative_file.h) under a temporary name and renames it into place, so
// that a failed run leaves the earlier file or none. Exit 0 when written.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ide/build/derivative_file.h"
#include "ide/project/error.h"
#include "ide/project/mcu_database.h"

namespace {

// Every box the database would show is a message on the error stream and a failed run.
class ConsoleUi : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons) override {
        std::fprintf(stderr, "mcufile: %s\n", text.c_str());
        failed = true;
        return nwb::MsgAnswer::Cancel;
    }
    bool failed = false;
};

int Write(const std::string& database, const std::string& output) {
    ConsoleUi ui;
    nwb::NrMcuDatabase db(ui);
    db.SetPath(database);
    std::optional<std::string> text;
    std::string error;
    try {
        text = nwb::DerivativeFileText(db, error);
    } catch (const nwb::NrErrorHandling& e) {
        std::fprintf(stderr, "mcufile: %s\n", e.GetErrorText().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mcufile: %s\n", e.what());
        return 1;
    }
    if (!error.empty()) std::fprintf(stderr, "mcufile: %s\n", error.c_str());
    if (!text || ui.failed) return 1;
    const std::string temporary = output + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << *text;
        if (!out.flush()) {
            std::fprintf(stderr, "mcufile: %s cannot be written\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, output, renamed);
    if (renamed) {
        std::fprintf(stderr, "mcufile: %s: %s\n", output.c_str(), renamed.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mcufile DATABASE OUTPUT\n");
        return 2;
    }
    return Write(argv[1], argv[2]);
}
