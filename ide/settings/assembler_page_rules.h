// How the assembler's four settings pages behave on their states: the
// category names, the three-state boxes that depend on another option, the
// family types that may transform relative jumps, and the include browser.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ide/settings/assembler_pages.h"

namespace nwb {

// The category names, in the category list's order (AsmCategory).
inline constexpr std::array<const char*, 4> kAsmCategoryNames = {"Messages", "Listing", "Object", "Preprocessor"};
int AsmCategoryOf(std::string_view name);

// A three-state box clicked: off becomes on, or greyed (2) while the option
// it depends on is not in effect; on or greyed becomes off.
int ThreeStateClick(int current, bool inEffect);
// The option it depends on changed: greyed becomes on when it takes effect,
// on becomes greyed when it does not.
int ThreeStateFollow(int current, bool inEffect);

// "Transform relative jumps" is offered for these family types only.
bool AsmTransformJumpsEnabled(int familyType);
// A browsed folder joins the include path after " ," (alone into an empty path).
void AsmAppendIncludeFolder(std::string& includePath, const std::string& folder);
inline constexpr const char* kAsmIncludeBrowseTitle = "Select include directory";

// The Preprocessor page's two texts. The workspace keeps each whole in one
// assembler item between double quotes (" -d \"<symbols>\"", " -I \"<path>\""),
// which gives back any character; only the line's length bounds them.
enum class AsmText { Symbols, IncludePath };
struct AsmTextRow {
    const char* item;   // the item's text before the value
    const char* field;  // as the user reads the edit's label
};
inline constexpr const char* kAsmItemEnd = "\"";
inline constexpr AsmTextRow kAsmTextRows[] = {{" -d \"", "Symbols to Define"}, {" -I \"", "Include Path"}};
// The page's caption and the category of the two texts, as a save failure names them.
inline constexpr const char* kAsmPageCaption = "Assembler";
// Why changing a text from `before` to `after` is refused; none when it is kept.
std::optional<std::string> RefuseAsmText(AsmText which, std::string_view before, std::string_view after);
// "Assembler > Preprocessor > <field>" of a stored item; none for the switch item.
std::optional<std::string> AsmSettingOfItem(std::string_view item);

}  // namespace nwb
