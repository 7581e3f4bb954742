// What the tests need around the tool host: a run that keeps every text a
// tool sends and answers its cancel polls, and the tool library opened from
// the full path a build gives.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "toolhost/host.h"

struct CollectingRun : toolhost::ToolRun {
    std::vector<std::string> pieces;  // one per output call
    std::string text;                 // all of them joined
    bool cancelAnswer = false;
    int cancelPolls = 0;

    void output(const char* piece) override {
        pieces.emplace_back(piece);
        text += piece;
    }
    bool cancelRequested() override {
        ++cancelPolls;
        return cancelAnswer;
    }
    void clear() {
        pieces.clear();
        text.clear();
    }
};

// Opens the library at `path` and binds `entry`; a fatal test failure when
// either is missing (call it through ASSERT_NO_FATAL_FAILURE).
inline void openToolLibrary(toolhost::ToolLibrary& library, const std::string& path, const char* entry) {
    const std::filesystem::path p(path);
    const toolhost::CallResult r = library.open(p.parent_path().string(), p.filename().string(), entry);
    ASSERT_EQ(r.status, toolhost::CallStatus::Returned) << r.library << ": " << r.error;
}

// One call with `program` as element 0 of the vector; the entry's result,
// or -1 when it did not return.
inline int callTool(toolhost::ToolLibrary& library, const char* program, std::vector<std::string> args,
                    DllEntryArgs& record, toolhost::ToolRun* run) {
    args.insert(args.begin(), program);
    const toolhost::CallResult r = library.call(args, record, run);
    return r.status == toolhost::CallStatus::Returned ? r.code : -1;
}

// The assembler's tool library as a test host holds it: opened by the test,
// called with "qasm32" as element 0, every text of the last call kept.
struct Qasm32Calls {
    int call(std::vector<std::string> args) {
        DllEntryArgs rec{};
        run_.clear();
        return callTool(library_, "qasm32", std::move(args), rec, &run_);
    }
    const std::string& texts() const { return run_.text; }
    toolhost::ToolLibrary library_;
    CollectingRun run_;
};
