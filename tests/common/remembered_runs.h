// Tool commands run in the current folder and remembered for the test program's life: the same
// command over the same named files again writes back what the first run wrote and answers its
// exit code, without running the tool. For the tables whose every case builds the program of its
// row afresh (in a folder of its own) before it debugs it: each row's program is assembled and
// linked once per test program instead of once per case. The tools give the same files for the
// same input and have tests of their own; a command that reads a file it does not name (an
// included source, a library found by search) must not be run through here.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace nwbtest {

class RememberedRuns {
public:
    // Runs `command` by `run` in the current folder, or writes back what the same command over
    // the same named files wrote before.
    static int Run(const std::string& command, const std::function<int(const std::string&)>& run) {
        const std::string key = Key(command);
        auto& memory = Memory();
        if (const auto found = memory.find(key); found != memory.end()) {
            for (const auto& [name, bytes] : found->second.written) std::ofstream(name, std::ios::binary) << bytes;
            return found->second.exitCode;
        }
        const std::map<std::string, Stamp> before = Stamps();
        Outcome outcome;
        outcome.exitCode = run(command);
        for (const auto& [name, stamp] : Stamps()) {
            const auto was = before.find(name);
            if (was == before.end() || !(was->second == stamp)) outcome.written[name] = Read(name);
        }
        memory.emplace(key, outcome);
        return outcome.exitCode;
    }

private:
    struct Stamp {
        off_t size;
        long long seconds, nanoseconds;
        bool operator==(const Stamp&) const = default;
    };
    struct Outcome {
        int exitCode = 0;
        std::map<std::string, std::string> written;  // the files the run made or changed
    };
    static std::map<std::string, Outcome>& Memory() {
        static std::map<std::string, Outcome> memory;
        return memory;
    }
    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The command and the text of every file of the current folder it names.
    static std::string Key(const std::string& command) {
        std::string key = command;
        std::istringstream words(command);
        for (std::string word; words >> word;) {
            std::error_code ec;
            if (word.find('/') == std::string::npos && std::filesystem::is_regular_file(word, ec))
                key += '\0' + word + '\0' + Read(word);
        }
        return key;
    }
    static std::map<std::string, Stamp> Stamps() {
        std::map<std::string, Stamp> stamps;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            struct stat st {};
            const std::string name = entry.path().filename().string();
            if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                stamps[name] = {st.st_size, static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec)};
        }
        return stamps;
    }
};

}  // namespace nwbtest
