/*
 * Decides whether an edit of a settings text may stand, and words the refusal when it may not. The
 * checks compare the new text with the old one, so that only what the edit adds is refused.
 * RoomOnLine turns a workspace key into a length limit, and RefuseWholeText applies a rule's
 * characters first and its length second.
 */
#include "ide/settings/stored_text.h"

#include <algorithm>

#include "ide/project/text_lines.h"
#include "ide/project/workspace_format.h"
#include "ide/settings/text_field_rule.h"

namespace nwb {

namespace {

constexpr const char* kCannotHold = " cannot hold ";
constexpr const char* kProjectTail = ": the project could not keep it.";
constexpr const char* kLineTail = " characters: a workspace line could not keep it.";
constexpr const char* kMoreThan = "more than ";
constexpr const char* kEntryOf = "an entry of more than ";
constexpr const char* kCannotBegin = " cannot begin with ";
constexpr const char* kReadBackAs = ": the project would read it back as ";

std::size_t Longest(const std::vector<std::string>& entries) {
    std::size_t most = 0;
    for (const std::string& e : entries) most = std::max(most, e.size());
    return most;
}

}  // namespace

std::string RefusedCharacterText(const std::string& field, char c) { return RefusedCharacterSaid(field, c); }

std::string TooLongText(const std::string& field, std::size_t limit) {
    return field + kCannotHold + kMoreThan + std::to_string(limit) + kLineTail;
}

std::string EntryTooLongText(const std::string& field, std::size_t limit) {
    return field + kCannotHold + kEntryOf + std::to_string(limit) + kLineTail;
}

std::string RefusedTwiceText(const std::string& field, char c) {
    return field + kCannotHold + text::CharacterName(c) + " twice in one entry" + kProjectTail;
}

std::string RefusedFirstText(const std::string& field, char c, const std::string& other) {
    return field + kCannotBegin + text::CharacterName(c) + kReadBackAs + other + ".";
}

std::size_t RoomOnLine(std::string_view key, std::size_t fixed) {
    const std::size_t used = key.size() + wsf::kKeyJoin.size() + fixed;
    // The sizes are unsigned, so a key and fixed part that already fill the line must give 0 here
    // instead of wrapping to a huge limit.
    return used < text::kMaxSettingsLine ? text::kMaxSettingsLine - used : 0;
}

char AddedCharacter(std::string_view before, std::string_view after, std::string_view refused) {
    // Counts are compared, not positions, so moving a refused character within the text is
    // accepted. When several were added, the order of `refused` decides which one is named.
    for (const char c : refused)
        if (std::count(after.begin(), after.end(), c) > std::count(before.begin(), before.end(), c)) return c;
    return 0;
}

bool EntryGrewPast(const std::vector<std::string>& before, const std::vector<std::string>& after, std::size_t limit) {
    const std::size_t longest = Longest(after);
    // With a limit of 10, cutting a longest entry from 15 to 12 characters passes, while growing
    // it to 16 is refused.
    return longest > limit && longest > Longest(before);
}

std::optional<std::string> RefuseWholeText(const WholeTextRule& rule, std::string_view before, std::string_view after) {
    if (const char c = AddedCharacter(before, after, rule.refused)) return RefusedCharacterText(rule.field, c);
    if (after.size() > rule.limit && after.size() > before.size()) return TooLongText(rule.field, rule.limit);
    return std::nullopt;
}

}  // namespace nwb
