// One librarian run: options, banner, reading the library, one operation.
#include "qlib/librarian.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/outfile.h"
#include "names/arena.h"
#include "names/nametable.h"
#include "qlib/failure.h"
#include "qlib/libread.h"
#include "qlib/libwrite.h"
#include "qlib/member.h"
#include "qlib/options.h"

namespace qlib {

namespace {

constexpr const char* kOutOfMemory = "Out of memory in allocate\n";
// Names the temporary file a member is written to beside its final name.
constexpr const char* kExtractTempPattern = "qlibIXXXX";

// The heap is exhausted: nothing may be allocated on the way out.
struct OutOfMemory {};

[[noreturn]] void outOfMemory(const char*) {
    throw OutOfMemory{};
}

void printBanner(const LibHost& host) {
    host.output(formatMessage("Norvane Archiver Version %s.\n", kVersion).c_str());
}

void printUsage(const LibHost& host) {
    host.output(formatMessage("Usage: %s [-?] [-a] [-d] [-q] [-r] [-t] [-x] <library> [<member1> ... <membern>]\n",
                              kProgramName).c_str());
}

// A member file may only land in the current folder under a plain name.
bool safeMemberFileName(const char* name) {
    std::string text(name);
    return !text.empty() && text.find('/') == std::string::npos && text.find('\\') == std::string::npos &&
           text.find("..") == std::string::npos;
}

class Librarian {
public:
    explicit Librarian(const LibHost& host) : host_(host) {}
    ~Librarian() {
        if (library_ != nullptr) {
            std::fclose(library_);
        }
    }

    // Parses the options; false when the run ended with the usage text.
    bool parse(int argc, const char* const* argv) {
        ParseResult result = parseOptions(argc, argv, command_);
        if (result.outcome == ParseOutcome::Ok) {
            return true;
        }
        printBanner(host_);
        if (result.outcome == ParseOutcome::UsageError) {
            host_.output((result.message + "\n").c_str());
        }
        printUsage(host_);
        return false;
    }

    void run() {
        if (!(command_.flags & kOptQuiet)) {
            printBanner(host_);
        }
        readLibrary();
        const unsigned f = command_.flags;
        if (f & kOptList) {
            list();
        } else if (f & kOptAdd) {
            add();
        } else if (f & kOptDelete) {
            remove();
        } else if (f & kOptReplace) {
            replace();
        } else if (f & kOptExtract) {
            extract();
        }
    }

private:
    void readLibrary() {
        std::error_code error;
        const std::filesystem::path path(command_.libraryPath);
        if (!std::filesystem::exists(path, error)) {
            return;  // a new library: no members yet
        }
        // An existing library that cannot be read must not be taken for an
        // empty one, or a rewrite would discard its members.
        if (!std::filesystem::is_regular_file(path, error)) {
            libFail("Cannot open '%s'", command_.libraryPath.c_str());
        }
        library_ = std::fopen(command_.libraryPath.c_str(), "rb");
        if (library_ == nullptr) {
            libFail("Cannot open '%s'", command_.libraryPath.c_str());
        }
        members_ = libReadArchive(library_, command_.libraryName);
    }

    // The first command-line member of this name (names match in any case).
    // Looked up in an index, so extracting or deleting many members stays linear.
    const CommandMember* named(const char* memberName) {
        if (commandIndex_.empty()) {
            for (const CommandMember& c : command_.members) {
                commandIndex_.emplace(foldedName(c.name.c_str()), &c);
            }
        }
        const auto it = commandIndex_.find(foldedName(memberName));
        return it == commandIndex_.end() ? nullptr : it->second;
    }

    static std::string foldedName(const char* name) {
        std::string folded(name);
        for (char& c : folded) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return folded;
    }

    void list() {
        host_.output("Member name        Size Symbols Date\n"
                     "---------------- ------ ------- ------------------------\n");
        for (const ArchiveMember& m : members_) {
            if (!command_.members.empty() && named(m.name) == nullptr) {
                continue;
            }
            std::time_t when = static_cast<std::time_t>(m.date);
            const char* date = std::ctime(&when);
            host_.output(formatMessage("%-16.16s %6lu %7lu %s", m.name, static_cast<unsigned long>(m.size),
                                       static_cast<unsigned long>(m.symbolCount()), date != nullptr ? date : "\n").c_str());
        }
    }

    void add() {
        OutputArchive output;
        output.open(command_.libraryPath);
        std::vector<ArchiveMember> fresh = libReadNewMembers(command_.members, host_);
        std::vector<ArchiveMember> list = members_;
        list.insert(list.end(), fresh.begin(), fresh.end());
        rewrite(output, list);
    }

    void remove() {
        OutputArchive output;
        output.open(command_.libraryPath);
        std::vector<ArchiveMember> list;
        for (const ArchiveMember& m : members_) {
            if (named(m.name) == nullptr) {
                list.push_back(m);
            }
        }
        rewrite(output, list);
    }

    void replace() {
        OutputArchive output;
        output.open(command_.libraryPath);
        std::vector<ArchiveMember> fresh = libReadNewMembers(command_.members, host_);
        // A name given twice is replaced as by two runs one after the other:
        // the last file of that name is the one member of that name.
        std::unordered_map<std::string, std::size_t> freshIndex;  // the last of each name
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            freshIndex[foldedName(fresh[i].name)] = i;
        }
        std::unordered_set<std::string> placed;
        std::vector<ArchiveMember> list;
        for (const ArchiveMember& m : members_) {
            const std::string name = foldedName(m.name);
            const auto it = freshIndex.find(name);
            if (it == freshIndex.end()) {
                list.push_back(m);
            } else if (placed.insert(name).second) {
                list.push_back(fresh[it->second]);
            }
        }
        for (const ArchiveMember& m : fresh) {
            const std::string name = foldedName(m.name);
            if (placed.insert(name).second) {
                list.push_back(fresh[freshIndex.at(name)]);
            }
        }
        rewrite(output, list);
    }

    void rewrite(OutputArchive& output, std::vector<ArchiveMember>& list) {
        output.write(list, library_, host_, (command_.flags & kOptSymbols) != 0);
        if (library_ != nullptr) {
            std::fclose(library_);
            library_ = nullptr;
        }
        output.commit(command_.libraryPath);
    }

    void extract() {
        for (const ArchiveMember& m : members_) {
            libPollCancel(host_);
            if (named(m.name) != nullptr) {
                extractMember(m);
            }
        }
    }

    // The member goes out through the shared output helper: a regular file
    // is written aside and renamed over its name only when complete, a
    // device or FIFO of that name is written into and kept, a file the user
    // may not write is refused. A symbolic link of that name is replaced,
    // never followed, so extraction writes nothing outside the current folder.
    void extractMember(const ArchiveMember& m) {
        // Never over the library being read, under any spelling of its path.
        if (!safeMemberFileName(m.name) || platform::sameOutput(m.name, command_.libraryPath)) {
            libFail("Error opening member '%s'", m.name);
        }
        platform::OutputFile file;
        if (file.open(m.name, true, kExtractTempPattern, platform::OutputLinks::Replace) !=
            platform::OutputError::None) {
            libFail("Error opening member '%s'", m.name);
        }
        std::vector<std::uint8_t> buffer(64 * 1024);
        std::uint64_t offset = m.dataOffset;
        std::uint64_t left = m.size;
        while (left > 0) {
            std::size_t piece = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
            libReadAt(library_, offset, buffer.data(), piece);
            if (std::fwrite(buffer.data(), 1, piece, file.stream()) != piece) {
                libFail("File write error");
            }
            offset += piece;
            left -= piece;
        }
        platform::OutputFile* const self[] = {&file};
        switch (platform::commitOutputs(self, 1)) {
            case platform::OutputError::None: break;
            case platform::OutputError::Open: libFail("Error opening member '%s'", m.name);
            case platform::OutputError::Write: libFail("File write error");
        }
    }

    const LibHost& host_;
    CommandLine command_;
    std::FILE* library_ = nullptr;
    std::vector<ArchiveMember> members_;
    std::unordered_map<std::string, const CommandMember*> commandIndex_;
};

}  // namespace

int libRun(int argc, const char* const* argv, const LibHost& host) {
    arenaSetFailHandler(outOfMemory);
    nameInit();
    int exitCode = 0;
    {
        Librarian librarian(host);
        try {
            if (!librarian.parse(argc, argv)) {
                exitCode = kExitFailed;
            } else {
                librarian.run();
            }
        } catch (const LibFailure& failure) {
            host.output((std::string(failure.what()) + "\n").c_str());
            exitCode = kExitFailed;
        } catch (const OutOfMemory&) {
            host.output(kOutOfMemory);
            exitCode = kExitFailed;
        } catch (const std::bad_alloc&) {
            host.output(kOutOfMemory);
            exitCode = kExitFailed;
        } catch (...) {
            // No exception leaves the run.
            exitCode = kExitFailed;
        }
    }
    for (int pool = kArenaPoolCount - 1; pool >= 0; --pool) {
        releasePool(pool);
    }
    arenaSetFailHandler(nullptr);
    return exitCode;
}

}  // namespace qlib
