// What a group of the main window's commands answers: the update rule and the
// handler of each id it owns. The frame keeps its groups in a list and asks
// them in turn; the first that owns an id answers it.
#pragma once
#include <string>
#include <utility>

namespace nwb {

struct CommandState {
    CommandState() = default;
    CommandState(bool on, bool check, std::string menuText = {}) : enabled(on), checked(check), text(std::move(menuText)) {}
    bool enabled = false;
    bool checked = false;
    std::string text;  // a menu text the update rule sets; empty keeps the table's
};

class CommandGroup {
public:
    virtual ~CommandGroup() = default;
    // The update rule of `id` into `state`; false for an id the group does not own.
    virtual bool Query(unsigned id, CommandState& state) = 0;
    // Runs `id`; false for an id the group does not own.
    virtual bool Run(unsigned id) = 0;
};

}  // namespace nwb
