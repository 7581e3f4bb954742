// What a settings text field can carry into the workspace. A change that would
// put there what the stored form cannot give back (a character its option item
// reads otherwise, a text longer than its workspace line leaves room for) is
// refused where it is typed, with a sentence naming the field and the reason;
// an older value that already holds such a thing stays editable.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nwb {

// Between the page, the category and the field of a setting's name ("Assembler > Preprocessor > Include Path").
inline constexpr const char* kSettingPathJoin = " > ";

// "<field> cannot hold <character>: the project could not keep it."
std::string RefusedCharacterText(const std::string& field, char c);
// "<field> cannot hold more than <limit> characters: a workspace line could not keep it."
std::string TooLongText(const std::string& field, std::size_t limit);
// "<field> cannot hold an entry of more than <limit> characters: a workspace line could not keep it."
std::string EntryTooLongText(const std::string& field, std::size_t limit);
// "<field> cannot hold <character> twice in one entry: the project could not keep it."
std::string RefusedTwiceText(const std::string& field, char c);
// "<field> cannot begin with <character>: the project would read it back as <other>."
std::string RefusedFirstText(const std::string& field, char c, const std::string& other);

// The characters a workspace line of `key` leaves for a text after `fixed`
// characters of its option item ("C = -D" leaves 253 for a definition).
std::size_t RoomOnLine(std::string_view key, std::size_t fixed);

// The first of `refused` that `after` holds more often than `before`; 0 when none.
char AddedCharacter(std::string_view before, std::string_view after, std::string_view refused);
// Whether the longest entry of `after` passes `limit` and is longer than that of `before`
// (an older value over the limit may still be shortened).
bool EntryGrewPast(const std::vector<std::string>& before, const std::vector<std::string>& after, std::size_t limit);

// A field stored whole in one option item: the characters its item cannot
// give back, and the room its line leaves.
struct WholeTextRule {
    std::string field;
    std::string_view refused;
    std::size_t limit;
};
// The refusal of changing `before` into `after`; none when the change is kept.
std::optional<std::string> RefuseWholeText(const WholeTextRule& rule, std::string_view before, std::string_view after);

}  // namespace nwb
