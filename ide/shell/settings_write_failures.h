// Settings files that could not be written, gathered over one occasion (an
// OK or Apply of the Options sheet, the exit) and said in one message: each
// file once, with the system's reason. The files keep their old text; only
// the changes of that occasion are lost, and the user is told so. One object
// lives for the session: a file said once is not said again while its
// reason stays the same.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace nwb {

class UiServices;

inline constexpr const char* kSettingsNotSavedText = "The settings could not be saved:";

class SettingsWriteFailures {
public:
    // A file already waiting keeps its first reason; one already said with
    // the same reason is left out.
    void Add(const std::string& path, const std::string& reason);
    bool Empty() const { return pending_.empty(); }
    // kSettingsNotSavedText, then "<path>: <reason>" a line per waiting file.
    std::string Text() const;
    // Shows the message as a warning when a file waits, then counts them as said.
    void Say(UiServices& ui);

private:
    using Failure = std::pair<std::string, std::string>;  // path, reason
    std::vector<Failure> pending_;
    std::vector<Failure> said_;
};

}  // namespace nwb
