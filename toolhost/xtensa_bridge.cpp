/*
 * Appends the words of one argument item to a caller's list, keeping earlier entries.
 */
#include "toolhost/xtensa_bridge.h"

#include <utility>

#include "platform/shell_word.h"

namespace toolhost {

void AppendXtensaItemArguments(std::string_view item, std::vector<std::string>& out) {
    for (std::string& word : platform::ShellWords(item)) out.push_back(std::move(word));
}

}  // namespace toolhost
