// The out-of-date test: which sources, web files and outputs a build must
// renew, by the files' modification times at full resolution and by the
// tool drivers' records of the commands that made the outputs.
#include <unordered_map>

#include "ide/project/project.h"
#include "ide/project/project_paths.h"

namespace nwb {
namespace {

constexpr const char* kLibraryExtension = ".lib";
constexpr const char* kObjectExtension = ".o";
constexpr const char* kConvertedFolder = "C Source/";
constexpr const char* kConvertedExtension = ".c";

using Time = std::optional<int64_t>;

// Modification times asked within one test.
class Times {
public:
    Time Of(const std::string& path) {
        auto [it, fresh] = times_.try_emplace(path);
        if (fresh) it->second = ppath::ModificationTime(path);
        return it->second;
    }

private:
    std::unordered_map<std::string, Time> times_;
};

// Strictly newer; a file without a time is never newer, and nothing is newer than it.
bool Newer(const Time& a, const Time& b) { return a && b && *a > *b; }

}  // namespace

OutputRecord NrProject::SourceRecordOf(const NrSourceFileNode& node) {
    NrCommonCompiler* compiler = tools_.GetCompiler();
    NrCommonAssembler* assembler = tools_.GetAssembler();
    const OutputRecord steps[] = {
        compiler ? compiler->OutputRecordOf(target_, projectFolder_, node) : OutputRecord::NotKept,
        assembler ? assembler->OutputRecordOf(target_, projectFolder_, node) : OutputRecord::NotKept,
    };
    OutputRecord said = OutputRecord::NotKept;
    for (const OutputRecord step : steps) {
        if (step == OutputRecord::Changed) return step;
        if (step == OutputRecord::Current) said = step;
    }
    return said;
}

bool NrProject::IsOutOfDate(bool hexOutput, bool absoluteAssembly, bool bothOutputs) {
    // The include lists are the files' own before anything is compared with them.
    RescanChangedSources();
    Times times;
    compileNeeded_ = 0;
    linkNeeded_ = 0;
    outOfDateCount_ = 0;
    bool result = false;
    const std::string hexExtension = HexExtension();
    Time output;  // the output that objects and inputs are compared with

    if (projectType_ == kProjectApp) {
        const std::vector<std::string> loads = LoadFiles(hexOutput, bothOutputs);
        loadFileExtension_ = loads.front().substr(projectFolder_.size() + projectName_.size());
        const Time first = times.Of(loads.front());
        const Time second = loads.size() > 1 ? times.Of(loads[1]) : Time{};
        NrCommonLinker* linker = tools_.GetLinker();
        // With nothing to link no load file is made: its absence is no reason to build.
        const bool linked = !absoluteAssembly && (!linker || linker->HasLinkInputs(*this));
        if (linked && (!first || (bothOutputs && !second))) {
            linkNeeded_ = 1;
            result = true;
        }
        output = bothOutputs ? second : first;
        if (linked && linker) {
            const std::string inputs = linker->GetOptionText();
            size_t start = 0;
            while (start <= inputs.size()) {
                const size_t comma = inputs.find(',', start);
                std::string item = inputs.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                start = comma == std::string::npos ? inputs.size() + 1 : comma + 1;
                const size_t first_char = item.find_first_not_of(" \t\r\n\f\v");
                if (first_char == std::string::npos) continue;
                item = item.substr(first_char, item.find_last_not_of(" \t\r\n\f\v") - first_char + 1);
                if (Newer(times.Of(ppath::Absolute(ppath::FromStored(item), projectFolder_)), output)) {
                    linkNeeded_ = 1;
                    result = true;
                    break;
                }
            }
            // The load file of another link job is no output of this one.
            if (!linkNeeded_ && linker->LinkJobChanged(*this)) {
                linkNeeded_ = 1;
                result = true;
            }
        }
    } else if (projectType_ == kProjectLib) {
        output = times.Of(LibraryFile(projectFolder_, projectName_));
        NrCommonArchiver* archiver = tools_.GetArchiver();
        if (!output || (archiver && archiver->OutputCommandChanged(target_, projectFolder_, projectName_, sources_)))
            result = true;
    }

    // Where the link run compiles the sources, the program stands for each source's object.
    NrCommonLinker* linker = tools_.GetLinker();
    const bool linkCompiles = projectType_ == kProjectApp && !absoluteAssembly && linker && linker->CompilesSources();
    const std::string objectExtension = absoluteAssembly ? hexExtension : std::string(kObjectExtension);
    objectExtension_ = objectExtension;
    for (auto& node : sources_) {
        node.buildNeeded = 0;
        const std::string extension = ppath::Extension(node.fileName);
        const bool library = extension == kLibraryExtension;
        const std::string folder = (library && projectType_ != kProjectLib) ? node.folder : projectFolder_;
        const std::string ext = absoluteAssembly ? objectExtension : library ? kLibraryExtension : kObjectExtension;
        objectExtension_ = ext;
        const Time object = linkCompiles && !library ? output : times.Of(folder + node.baseName + ext);
        bool build = false;
        if (!object) {
            build = true;
        } else {
            if (Newer(object, output) && !absoluteAssembly && projectType_ != kProjectOtpOnly) {
                linkNeeded_ = 1;
                result = true;
            }
            // An object made by another command (settings changed since, another project's
            // settings in the same folder) or from another source (one copied back with its
            // old time) is not this build's, however new it is. One made from the very
            // source the record names is current whatever the source's time says: a time
            // in the future is built once, not at every build. The record names the
            // source's includes too, so they are compared by time only where none is kept.
            const OutputRecord record = linkCompiles ? OutputRecord::NotKept : SourceRecordOf(node);
            if (record == OutputRecord::Changed) build = true;
            if (record == OutputRecord::NotKept && Newer(times.Of(node.path), object)) build = true;
            for (size_t i = 0; record == OutputRecord::NotKept && !build && i < node.includes.size(); ++i)
                if (Newer(times.Of(node.includes[i]), object)) build = true;
        }
        if (build) {
            node.buildNeeded = 1;
            result = true;
            ++outOfDateCount_;
            if (!absoluteAssembly) {
                compileNeeded_ = 1;
                linkNeeded_ = 1;
            }
        }
    }

    if (frame_.HasWebSupport() && !webFiles_.empty()) {
        for (auto& web : webFiles_) {
            web.conversionNeeded = 0;
            const std::string bare = ppath::Extension(web.fileName);
            const std::string converted = web.folder + kConvertedFolder + web.baseName + "_" +
                                          (bare.empty() ? bare : bare.substr(1)) + kConvertedExtension;
            NrSourceFileNode* node = nullptr;
            for (auto& n : sources_)
                if (n.path == converted) {
                    node = &n;
                    break;
                }
            bool convert = false;
            if (!node || !times.Of(converted)) {
                convert = true;
            } else {
                const Time object = times.Of(projectFolder_ + ppath::BaseName(converted) + objectExtension);
                const Time page = times.Of(web.folder + web.fileName);
                if (!object || Newer(page, object)) {
                    convert = true;
                    node->buildNeeded = 1;
                }
            }
            if (convert) {
                web.conversionNeeded = 1;
                compileNeeded_ = 1;
                linkNeeded_ = 1;
                result = true;
                ++outOfDateCount_;
            }
        }
    }
    return result;
}

}  // namespace nwb
