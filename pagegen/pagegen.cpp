#include "pagegen/pagegen.h"

#include <filesystem>
#include <memory>

#include "platform/tempfile.h"

namespace pagegen {

namespace {

constexpr std::size_t kBytesPerLine = 10;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

void printUsage(std::FILE* messages) {
    std::fputs("pagegen <filename.ext>  or\n", messages);
    std::fputs("pagegen <output directory> <filename.ext>\n", messages);
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The output goes to a fresh file beside its final name and is renamed into
// place only once complete, so a failed run never leaves a truncated source
// over a good one; an interrupt removes the fresh file.
class StagedOutput {
public:
    explicit StagedOutput(const std::string& finalPath) : finalPath_(finalPath) {
        file_ = platform::tempCreate((finalPath_ + ".pgXXXXXX").c_str(), "wb", tempPath_);
    }
    ~StagedOutput() {
        if (!committed_) platform::tempRemove(file_, tempPath_);
    }
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    std::FILE* file() const { return file_; }

    bool commit() {
        std::FILE* f = file_;
        file_ = nullptr;
        if (std::fclose(f) != 0) return false;
        if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) return false;
        committed_ = true;
        // Leaves the registry: the file now has its final name.
        platform::tempRemove(nullptr, tempPath_);
        return true;
    }

private:
    std::string finalPath_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace

std::string normalizeSeparators(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

bool derivePageNames(const std::string& inputPath, const std::string& outputFolder, PageNames& names) {
    const std::size_t slash = inputPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = inputPath.rfind('.');
    // A dot in a folder name is no extension: the identifier would hold a '/'.
    if (dot == std::string::npos || dot < nameStart) return false;

    const std::string extension = inputPath.substr(dot + 1);
    const std::string baseName = inputPath.substr(nameStart, dot - nameStart);
    names.identifier = baseName + "_" + extension;
    if (outputFolder.empty()) {
        names.outputPath = inputPath.substr(0, dot) + "_" + extension + ".c";
    } else {
        names.outputPath = outputFolder + "/" + names.identifier + ".c";
    }
    return true;
}

bool writePageSource(std::FILE* in, std::FILE* out, const std::string& identifier) {
    const char* id = identifier.c_str();
    std::fputs("/* THIS IS AN AUTOMATICALLY GENERATED FILE */\r\n", out);
    std::fputs("/* DO NOT EDIT - CHANGES MADE TO THIS FILE WILL BE LOST */\r\n", out);
    std::fputs("#include <http.h>\r\n", out);
    std::fprintf(out, "const unsigned char %s_data[] = {", id);

    unsigned char buffer[4096];
    std::size_t count = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof(buffer), in);
        for (std::size_t i = 0; i < got; ++i, ++count) {
            if (count % kBytesPerLine == 0) std::fputs("\r\n\t", out);
            std::fprintf(out, "0x%2.2x,", buffer[i]);
        }
        if (got < sizeof(buffer)) break;
    }
    if (std::ferror(in)) return false;

    std::fputs("};\r\n", out);
    std::fprintf(out, "const struct staticpage %s={(unsigned char *)%s_data,sizeof(%s_data)};\r\n", id, id, id);
    return std::fflush(out) == 0 && !std::ferror(out);
}

int pagegenRun(const std::vector<std::string>& args, std::FILE* messages) {
    if (args.empty() || args.size() > 2) {
        printUsage(messages);
        return kExitUsage;
    }
    const std::string inputPath = normalizeSeparators(args.back());
    const std::string outputFolder = args.size() == 2 ? normalizeSeparators(args.front()) : std::string();

    // A folder opens like a file here but cannot be read as one.
    FileHandle input(isFolder(inputPath) ? nullptr : std::fopen(inputPath.c_str(), "rb"));
    if (!input) {
        std::fprintf(messages, "Unable to open %s\n", inputPath.c_str());
        return kExitInputNotOpened;
    }
    std::fprintf(messages, "Opened %s\n", inputPath.c_str());

    PageNames names;
    if (!derivePageNames(inputPath, outputFolder, names)) {
        std::fprintf(messages, "Can't find the '.' in %s\n", inputPath.c_str());
        return kExitNoDot;
    }

    if (!outputFolder.empty()) {
        // Its parents are not made; whether the output opens decides.
        std::error_code ignored;
        std::filesystem::create_directory(outputFolder, ignored);
    }

    StagedOutput output(names.outputPath);
    if (!output.file()) {
        std::fprintf(messages, "Unable to open %s\n", names.outputPath.c_str());
        return kExitOutputNotCreated;
    }
    std::fprintf(messages, "Opening %s\n", names.outputPath.c_str());

    if (!writePageSource(input.get(), output.file(), names.identifier) || !output.commit()) {
        std::fprintf(messages, "Unable to open %s\n", names.outputPath.c_str());
        return kExitOutputNotCreated;
    }
    return kExitSuccess;
}

}  // namespace pagegen
