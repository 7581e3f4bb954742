/*
 * Runs a compiler settings page for any record type from that family's table, so one body of code
 * serves every family. A record copied in by SetOptions is normalised when a category is shown,
 * changed by clicks and edits, and turned into the option text after each change. Project mode
 * joins the table's text pieces; file mode builds the switch list, compares it with the project's
 * and writes the two delta lists. The supported, project and file lists are held by pointer, so
 * they must outlive their use here. Set the options and the category first, then call
 * ShowCategory, which fills the record before it builds the text.
 */
#include "ide/settings/compiler_pages.h"

#include <algorithm>

#include "ide/project/workspace_format.h"
#include "ide/settings/compiler_switches.h"
#include "ide/settings/compiler_text.h"
#include "ide/settings/stored_text.h"
#include "ide/settings/velk_memory_models.h"

namespace nwb {

// The position is the index used by WarningChecks and the table rows, so the order must not change
// on its own. "-W" begins each of the others and "-Wa" begins "-Wansi", which is why WarningInText
// treats those two apart.
const std::array<const char*, kWarningChecks> kWarningSwitches = {
    "-W", "-Wstrict", "-Wansi", "-Wb", "-Wd", "-Wa", "-Wh", "-Wf", "-Wp", "-Wv", "-Wx"};

// None of these switches is contained in another, so a plain substring search tells them apart. A
// new one must keep that true.
const std::array<const char*, kVelkOptimisationChecks> kVelkOptimisationSwitches = {
    "-Odloopinvariant", "-Odloopunroll", "-Odloopstrength", "-Odloopfuse",   "-Odtailrec",
    "-Odinliner",       "-Oddeadobj",    "-Oddeadblock",    "-Oddeadcode",   "-Odblockmerge",
    "-Odchainflow",     "-Odconstprop",  "-Odcopyprop",     "-Odcse",        "-Odstrength"};

namespace {

// Index of "-Wa" in kWarningSwitches; the two must move together.
constexpr int kAccuracyCheck = 5;
// The order the warnings text takes the boxes in: "-Wa" last, so that it is
// followed by a blank or the end, which is what reading it back tests.
constexpr std::array<int, kWarningChecks> kWarningsTextOrder = {0, 2, 1, 3, 4, 7, 6, 8, 9, 10, kAccuracyCheck};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A null list holds nothing. The comparison is of the whole switch, not of a prefix.
bool holds(const OptionList* list, const std::string& item) {
    return list && std::find(list->begin(), list->end(), item) != list->end();
}

// What an edit's member takes from its text.
std::optional<std::string> stored(EditRule rule, const std::string& text, bool leaving) {
    // No value means that the member is left alone, which differs from an empty string, which
    // clears it. With " a ", TrimTyping gives "a" while typing but " a " on leaving, and
    // TrimOnLeave gives nothing while typing and "a" on leaving.
    switch (rule) {
    case EditRule::Plain: return text;
    case EditRule::TrimTyping: return leaving ? text : ctext::Trim(text);
    case EditRule::Trimmed: return ctext::Trim(text);
    case EditRule::TrimOnLeave: return leaving ? std::optional<std::string>(ctext::Trim(text)) : std::nullopt;
    }
    return std::nullopt;
}

// The items whose text is a list of entries, one switch each.
constexpr std::string_view kDefineItem = "-D";
constexpr std::string_view kIncludeItem = "-I";
// A definition with a double quote, or a folder with two, reads back in the older
// quoted notation; a section name is cut at the comma the reader joins the switches with.
constexpr char kListQuote = '"';
constexpr std::string_view kSectionRefused = ",";

// "Prepro&cessor definitions:" as the user reads it; a section edit with its group.
std::string plainCaption(const char* caption) {
    // A null caption gives an empty name. The ampersand is the accelerator mark and the closing
    // colon belongs to the label, so neither fits in a message.
    std::string s;
    for (const char* p = caption; p && *p; ++p)
        if (*p != '&') s += *p;
    while (!s.empty() && s.back() == ':') s.pop_back();
    return ctext::Trim(s);
}

// The switches a list text gives, one per entry.
OptionList listSwitches(std::string_view item, const std::string& text) {
    // Whatever is not "-D" is taken as include folders, so callers check the item first.
    OptionList out;
    if (item == kDefineItem)
        AppendDefinitions(text, out);
    else
        AppendIncludeDirs(text, out);
    return out;
}

// How many of the switches hold the quote at least `times` times.
std::size_t quoted(const OptionList& switches, long times) {
    // With `times` at 2, a switch holding one quote is not counted and one holding two or more
    // counts once.
    return static_cast<std::size_t>(std::count_if(switches.begin(), switches.end(), [times](const std::string& s) {
        return std::count(s.begin(), s.end(), kListQuote) >= times;
    }));
}

// Length of the list once written as a single joined line. Switches of 4, 5 and 6 characters give
// 15 plus two joins; the test for an empty list keeps the unsigned size from wrapping below zero.
std::size_t joinedSize(const OptionList& list) {
    std::size_t size = 0;
    for (const std::string& s : list) size += s.size();
    const std::size_t joins = list.empty() ? 0 : list.size() - 1;
    return size + joins * std::string_view(wsf::kListJoin).size();
}

// "<field> cannot hold this in one file: the switches the file <adds> would not fit on a workspace line."
std::string fileLineText(const std::string& field, const char* what) {
    return field + " cannot hold this in one file: the switches the file " + what +
           " would not fit on a workspace line.";
}

}  // namespace

bool WarningInText(const std::string& warnings, int index, std::size_t accuracyTail) {
    // A bare "-W" must be followed by a blank or be the whole text, otherwise "-Wb" would tick
    // this box too. " -W" is what WarningsText writes when this box alone is set.
    if (index == kWarningMessagesCheck) return contains(warnings, "-W ") || warnings == "-W" || warnings == " -W";
    if (index == kAccuracyCheck) {
        // An accuracyTail of 2 leaves "Wa" and 3 leaves "-Wa"; a value above 3 would wrap the
        // subtraction. "-Wansi" passes neither test, since no blank follows its "-Wa" and it ends
        // otherwise.
        const std::string tail = std::string("-Wa").substr(3 - accuracyTail);
        return contains(warnings, "-Wa ") || (warnings.size() >= 2 && warnings.ends_with(tail));
    }
    return contains(warnings, kWarningSwitches[static_cast<std::size_t>(index)]);
}

// Reads with the default accuracy tail, whereas Fill passes the one from the family's table.
WarningChecks WarningChecksOf(const std::string& warnings) {
    WarningChecks checks{};
    for (int i = 0; i < kWarningChecks; ++i) checks[static_cast<std::size_t>(i)] = WarningInText(warnings, i);
    return checks;
}

// Each switch brings its own leading blank, so no box set gives an empty text. Boxes 0, 2 and 5
// give " -W -Wansi -Wa", where "-W" has its blank and "-Wa" stands at the end, as WarningInText
// requires.
std::string WarningsText(const WarningChecks& checks) {
    std::string text;
    for (int i : kWarningsTextOrder)
        if (checks[static_cast<std::size_t>(i)]) text += std::string(" ") + kWarningSwitches[static_cast<std::size_t>(i)];
    return text;
}

OptimisationChecks OptimisationChecksOf(const std::string& optimisation) {
    OptimisationChecks checks{};
    // Found anywhere in the text, as the page ticks its boxes.
    for (int i = 0; i < kVelkOptimisationChecks; ++i)
        checks[static_cast<std::size_t>(i)] = contains(optimisation, kVelkOptimisationSwitches[static_cast<std::size_t>(i)]);
    return checks;
}

// Copies the record but keeps the pointer to the supported switches. Neither the category nor the
// option text is refreshed here, and the project's switches from an earlier call stay in place.
template <class Record>
void CompilerPageState<Record>::SetOptions(const Record& record, const OptionList* supported, int projectLevel) {
    record_ = record;
    supported_ = supported;
    projectLevel_ = projectLevel;
}

template <class Record>
void CompilerPageState<Record>::SetProjectOptions(const Record& record, const OptionList* supported,
                                                  const OptionList* projectSwitches, int projectLevel) {
    SetOptions(record, supported, projectLevel);
    projectSwitches_ = projectSwitches;
}

// With no supported list nothing counts as supported. Rows without a switch do not get here,
// because Supports accepts a null item first.
template <class Record>
bool CompilerPageState<Record>::IsSupported(const std::string& item) const {
    return holds(supported_, item);
}

// Selects without filling: the record and the text follow at the next ShowCategory. With five
// categories, both -1 and 5 select 0.
template <class Record>
void CompilerPageState<Record>::SetCategory(int category) {
    const int count = static_cast<int>(Family().categories.size());
    category_ = category >= 0 && category < count ? category : 0;
}

// Tests the extra condition alone; callers combine it with Supports. The two memory model
// conditions mean something for the Velk record only and count as met for the others.
template <class Record>
bool CompilerPageState<Record>::NeedMet(const Control& c) const {
    switch (c.need) {
    case Requirement::None: return true;
    case Requirement::DebugInfo: return IsSupported("-g") && record_.debugInfo;
    case Requirement::SmallModel:
        if constexpr (std::is_same_v<Record, VelkCompilerOptions>) return VelkModelOf(record_.memoryModel) == VelkModel::Small;
        return true;
    case Requirement::NoStaticFrame:
        if constexpr (std::is_same_v<Record, VelkCompilerOptions>) return LargeModelsEnabled() && !record_.staticFrame;
        return true;
    }
    return true;
}

// In file mode a Disable row is off whatever its switch says. Otherwise both the switch and the
// extra condition must hold.
template <class Record>
bool CompilerPageState<Record>::Enabled(const Control& c) const {
    if (c.fileMode == FileMode::Disable && !projectLevel_) return false;
    return Supports(c.item) && NeedMet(c);
}

// A text radio matches when its value occurs anywhere in the member, so two radios can match at
// once and ChosenRadio takes the earlier row. A radio row needs `text` when it has `textValue`,
// and `flag` otherwise.
template <class Record>
bool CompilerPageState<Record>::Matches(const Control& c) const {
    if (c.textValue) return contains(record_.*c.text, c.textValue);
    return record_.*c.flag == c.value;
}

// The first matching row wins. A fallback row is not matched itself: it is chosen when no other
// row matches, which also covers the member holding the fallback's own value. Radio rows must name
// a group, since it is compared here without a null test.
template <class Record>
const CompilerControl<Record>* CompilerPageState<Record>::ChosenRadio(const std::string& group) const {
    const Control* chosen = nullptr;
    const Control* fallback = nullptr;
    for (const Control& c : Family().controls) {
        if (c.category != category_ || c.kind != CompilerControlKind::Radio || group != c.group) continue;
        if (c.fallback != Fallback::None)
            fallback = &c;
        else if (!chosen && Matches(c))
            chosen = &c;
    }
    if (!chosen) chosen = fallback;
    // A disabled choice gives way to the fallback only when that one is marked WhenMissing and is
    // itself enabled. Otherwise no radio of the group shows set, while the record keeps its value.
    if (chosen && !Enabled(*chosen))
        chosen = fallback && fallback->fallback == Fallback::WhenMissing && Enabled(*fallback) ? fallback : nullptr;
    return chosen;
}

// A disabled control shows unchecked even when its member is set, so the page's state alone does
// not tell what the record holds.
template <class Record>
bool CompilerPageState<Record>::Checked(const Control& c) const {
    if (!Enabled(c)) return false;
    if (c.kind == CompilerControlKind::Radio) return ChosenRadio(c.group) == &c;
    if (c.kind != CompilerControlKind::Check) return false;
    if (c.warning >= 0) return record_.warningChecks[static_cast<std::size_t>(c.warning)] != 0;
    if constexpr (std::is_same_v<Record, VelkCompilerOptions>)
        if (c.disabling >= 0) return record_.optimisationChecks[static_cast<std::size_t>(c.disabling)] != 0;
    return c.flag && record_.*c.flag != 0;
}

// Looks in the current category only, so an id belonging to another category gives null and the
// callers ignore the event.
template <class Record>
const CompilerControl<Record>* CompilerPageState<Record>::Find(int id) const {
    for (const Control& c : Family().controls)
        if (c.id == id && c.category == category_) return &c;
    return nullptr;
}

template <class Record>
std::vector<CompilerControlState> CompilerPageState<Record>::Controls() const {
    std::vector<CompilerControlState> out;
    for (const Control& c : Family().controls) {
        if (c.category != category_) continue;
        CompilerControlState s;
        s.id = c.id;
        s.kind = c.kind;
        s.caption = c.caption;
        s.group = c.group ? c.group : "";
        // A hidden control stays in the list with its flag off, so the list has the same rows in
        // both modes.
        s.visible = !(c.fileMode == FileMode::Hide && !projectLevel_);
        s.enabled = Enabled(c);
        s.checked = Checked(c);
        // An unsupported edit shows empty, even where keepHidden preserved its member.
        if (c.kind == CompilerControlKind::Edit && Supports(c.item)) s.text = record_.*c.text;
        out.push_back(std::move(s));
    }
    return out;
}

// Goes through the whole table, not just the current category, because a change here can take away
// the condition of a control elsewhere. Turning the debug information off, for example, clears the
// boxes that need it.
template <class Record>
void CompilerPageState<Record>::ClearUnmet() {
    for (const Control& c : Family().controls) {
        if (c.need == Requirement::None || !c.flag || (Supports(c.item) && NeedMet(c))) continue;
        if (c.kind == CompilerControlKind::Check) record_.*c.flag = 0;
        // The group shares one member, so it is reset only while it holds this radio's value; a
        // choice made by another radio survives.
        if (c.kind == CompilerControlKind::Radio && record_.*c.flag == c.value) record_.*c.flag = 0;
    }
}

template <class Record>
void CompilerPageState<Record>::Fill() {
    const Table& t = Family();
    // The kinds run parallel to the categories, so a table needs one kind for each category row.
    const CompilerCategoryKind kind = t.kinds[static_cast<std::size_t>(category_)];
    // The model first, whatever the category: the frame choice and the list depend on it.
    if constexpr (std::is_same_v<Record, VelkCompilerOptions>) SettleVelkModel(record_, velkPlus_ == 1);
    for (const Control& c : t.controls) {
        if (c.category != category_) continue;
        if (c.kind == CompilerControlKind::Edit) {
            // Filling an edit raises its change handler: the member takes the shown text.
            std::string& member = record_.*c.text;
            // Showing a category can therefore change the record: the text of an unsupported
            // switch is dropped unless the row asks to keep it.
            if (!Supports(c.item)) {
                if (!c.keepHidden) member.clear();
            } else if (auto text = stored(c.rule, member, false)) {
                member = *text;
            }
        } else if (c.warning >= 0 && Supports(c.item)) {
            auto& flag = record_.warningChecks[static_cast<std::size_t>(c.warning)];
            // The text decides over the flag. Where the table turns clearing off, a flag set
            // earlier stays set although its switch is absent from the text.
            if (WarningInText(record_.warnings, c.warning, t.accuracyTail))
                flag = 1;
            else if (t.warningsClear)
                flag = 0;
        } else if (c.disabling >= 0) {
            // These flags are only raised from the text here; clearing one is left to Click.
            if constexpr (std::is_same_v<Record, VelkCompilerOptions>)
                if (IsSupported("-Od") &&
                    contains(record_.optimisation, kVelkOptimisationSwitches[static_cast<std::size_t>(c.disabling)]))
                    record_.optimisationChecks[static_cast<std::size_t>(c.disabling)] = 1;
        }
    }
    // ChosenRadio only displays a fallback; here it is written into the member, so the option text
    // and the switches agree with the page. A radio counts as naming the member even when
    // disabled, so a known but unavailable choice is not overwritten.
    if (kind == CompilerCategoryKind::Memory) {
        // A text radio group whose member names none of its own choices takes the fallback's.
        for (const Control& c : t.controls) {
            if (c.category != category_ || !c.textValue || c.fallback == Fallback::None) continue;
            bool named = false;
            for (const Control& o : t.controls)
                if (&o != &c && o.category == category_ && o.textValue && std::string(o.group) == c.group)
                    named = named || Matches(o);
            if (!named) record_.*c.text = c.textValue;
        }
    }
    if (kind == CompilerCategoryKind::General || kind == CompilerCategoryKind::Memory) ClearUnmet();
}

// Fill may change the record, so it must come before the text is built, and the listener is called
// last so that it reads the finished state. In file mode this also rewrites the file's delta
// lists.
template <class Record>
void CompilerPageState<Record>::ShowCategory() {
    SetCategory(category_);
    Fill();
    BuildOptionText();
    if (listener_) listener_();
}

template <class Record>
void CompilerPageState<Record>::Click(int id, bool checked) {
    const Control* c = Find(id);
    if (!c) return;
    if (c->kind == CompilerControlKind::Check) {
        if (c->warning >= 0) {
            record_.warningChecks[static_cast<std::size_t>(c->warning)] = checked;
            // The text is made anew from all the flags, so anything in it that no box stands for
            // is lost.
            record_.warnings = WarningsText(record_.warningChecks);
        } else if (c->disabling >= 0) {
            if constexpr (std::is_same_v<Record, VelkCompilerOptions>) {
                record_.optimisationChecks[static_cast<std::size_t>(c->disabling)] = checked;
                std::string text;
                for (int i = 0; i < kVelkOptimisationChecks; ++i)
                    if (record_.optimisationChecks[static_cast<std::size_t>(i)])
                        text += std::string(" ") + kVelkOptimisationSwitches[static_cast<std::size_t>(i)];
                record_.optimisation = text;
            }
        } else if (c->flag) {
            record_.*c->flag = checked;
        }
    } else if (c->kind == CompilerControlKind::Radio) {
        // The radio being left changes nothing; the one being set writes the shared member.
        if (!checked) return;
        if (c->textValue)
            record_.*c->text = c->textValue;
        else
            record_.*c->flag = c->value;
    } else {
        return;
    }
    // Must precede the text, which would otherwise still show members whose condition this click
    // has just removed.
    ClearUnmet();
    BuildOptionText();
}

// Does not ask RefuseEdit, so a caller that wants the check makes it first. When the rule stores
// nothing yet, the text is not rebuilt either.
template <class Record>
void CompilerPageState<Record>::EditText(int id, const std::string& text, bool leaving) {
    const Control* c = Find(id);
    if (!c || c->kind != CompilerControlKind::Edit) return;
    const auto value = stored(c->rule, text, leaving);
    if (!value) return;
    record_.*c->text = *value;
    BuildOptionText();
}

namespace {

// The group tells apart edits with like captions: group "Names" with caption "&Code:" gives "Names
// Code".
template <class Control>
std::string fieldName(const Control& c) {
    const std::string caption = plainCaption(c.caption);
    return c.group ? std::string(c.group) + " " + caption : caption;
}

}  // namespace

// Compares the old text with the new one and objects to what the change makes worse, so a stored
// text that already breaks a rule can still be shortened or mended. Edits without a switch are not
// restricted.
template <class Record>
std::optional<std::string> CompilerPageState<Record>::RefuseEdit(int id, const std::string& before,
                                                                 const std::string& after) const {
    const Control* c = Find(id);
    if (!c || c->kind != CompilerControlKind::Edit || !c->item) return std::nullopt;
    const std::string field = fieldName(*c);
    const std::string_view item = c->item;
    if (item == kDefineItem || item == kIncludeItem) {
        const OptionList was = listSwitches(item, before), is = listSwitches(item, after);
        if (item == kDefineItem && AddedCharacter(before, after, std::string_view(&kListQuote, 1)))
            return RefusedCharacterText(field, kListQuote);
        // One entry with two quotes both before and after is kept; a second such entry is refused.
        if (item == kIncludeItem && quoted(is, 2) > quoted(was, 2)) return RefusedTwiceText(field, kListQuote);
        // Each entry is a "C = " line of its own.
        const std::size_t room = RoomOnLine(wsf::kC, 0);
        // The room is measured on the whole switch, so the two characters of "-D" or "-I" come off
        // the figure given to the user: 100 leaves 98.
        if (EntryGrewPast(was, is, room)) return EntryTooLongText(field, room - item.size());
    } else {
        const std::string was = ctext::Trim(before), is = ctext::Trim(after);
        if (auto why = RefuseWholeText({field, kSectionRefused, RoomOnLine(wsf::kC, item.size())}, was, is)) return why;
        // A name that makes the switch begin with a longer section switch is read back as that section's.
        for (const Control& o : Family().controls) {
            if (o.kind != CompilerControlKind::Edit || !o.item || &o == c) continue;
            const std::string_view other = o.item;
            // With switches "-Xa" and "-Xab", the name "b1" in the first gives "-Xab1", which
            // SettingOfSwitch would assign to the second. The message names "b", the character
            // right after the shorter switch.
            if (other.size() <= item.size() || !ctext::StartsWith(other, item)) continue;
            const std::string now = std::string(item) + is;
            if (ctext::StartsWith(now, other) && !ctext::StartsWith(std::string(item) + was, other))
                return RefusedFirstText(field, now[item.size()], fieldName(o));
        }
    }
    // A file's deltas share one line per list, so entries that fit singly can still be too long
    // together.
    if (!projectLevel_) return RefuseFileLines(*c, after);
    return std::nullopt;
}

// Tries the change on a copy of the record, in the form the edit takes when left. It is refused
// only when a list is both over its room and longer than now: with room for 200, going from 250 to
// 240 passes, while 190 to 210 does not. The removals matter too, since deleting a project entry
// from the file's text adds it to them.
template <class Record>
std::optional<std::string> CompilerPageState<Record>::RefuseFileLines(const Control& c, const std::string& text) const {
    const auto lineSizes = [this](const Record& record) {
        static const OptionList none;
        OptionList own, additions, removals;
        BuildSwitches(record, supported_ ? *supported_ : none, own);
        FileDeltas(own, additions, removals);
        return std::make_pair(joinedSize(additions), joinedSize(removals));
    };
    Record changed = record_;
    if (const auto value = stored(c.rule, text, true)) changed.*c.text = *value;
    const auto [addsNow, removesNow] = lineSizes(record_);
    const auto [adds, removes] = lineSizes(changed);
    const std::string field = fieldName(c);
    if (adds > RoomOnLine(wsf::kCcAdd, 0) && adds > addsNow) return fileLineText(field, "adds");
    if (removes > RoomOnLine(wsf::kCcSub, 0) && removes > removesNow) return fileLineText(field, "leaves out");
    return std::nullopt;
}

// Searches the edits of all categories. The longest matching switch wins, so "-Xab1" belongs to
// "-Xab" rather than "-Xa"; on equal length the earlier row stays.
template <class Record>
std::optional<std::string> CompilerPageState<Record>::SettingOfSwitch(const std::string& item) const {
    const Table& t = Family();
    const Control* found = nullptr;
    for (const Control& c : t.controls)
        if (c.kind == CompilerControlKind::Edit && c.item && ctext::StartsWith(item, c.item) &&
            (!found || std::string_view(c.item).size() > std::string_view(found->item).size()))
            found = &c;
    if (!found) return std::nullopt;
    return std::string(t.caption) + kSettingPathJoin + t.categories[static_cast<std::size_t>(found->category)].name +
           kSettingPathJoin + fieldName(*found);
}

template <class Record>
void CompilerPageState<Record>::BuildSwitchList(OptionList& out) const {
    static const OptionList none;
    BuildSwitches(record_, supported_ ? *supported_ : none, out);
}

template <class Record>
void CompilerPageState<Record>::BuildOptionText() {
    if (projectLevel_)
        ShowProjectOptions();
    else
        ShowSourceOptions();
}

// Joins the pieces in table order and adds no separators, so the blanks must come from the
// prefixes. A Level piece with prefix " -O" and member 2 adds " -O2".
template <class Record>
void CompilerPageState<Record>::ShowProjectOptions() {
    const Table& t = Family();
    std::string text;
    for (const TextPiece<Record>& p : t.projectText) {
        switch (p.kind) {
        case TextPieceKind::Flag:
            if (record_.*p.flag == p.value) text += p.prefix;
            break;
        case TextPieceKind::Text:
            if (!(record_.*p.text).empty()) text += p.prefix + record_.*p.text;
            break;
        case TextPieceKind::Always: text += p.prefix + record_.*p.text; break;
        case TextPieceKind::Level: text += p.prefix + std::to_string(record_.*p.flag); break;
        case TextPieceKind::Warnings:
            // The trimmed text is stored back in the record, so building the text changes the
            // member here. An empty warnings text adds nothing, not even the prefix.
            if (t.trimWarnings) {
                if (record_.warnings.empty()) break;
                record_.warnings = ctext::TrimLeft(record_.warnings);
            }
            text += p.prefix + record_.warnings;
            break;
        }
    }
    optionText_ = text;
}

// With project switches "-g" and "-O2" and a file that has "-g" and "-O3", the text is "Project
// Settings,and -O3,and not -O2". The file's lists are replaced as a whole; where none are set,
// just the text is built.
template <class Record>
void CompilerPageState<Record>::ShowSourceOptions() {
    OptionList own;
    BuildSwitchList(own);
    OptionList additions, removals;
    FileDeltas(own, additions, removals);
    std::string text = kProjectSettingsText;
    for (const std::string& s : additions) text += ",and " + s;
    for (const std::string& s : removals) text += ",and not " + s;
    if (additions_) *additions_ = additions;
    if (removals_) *removals_ = removals;
    optionText_ = text;
}

// Appends to its two results, so callers pass them empty. Only membership counts, not order or
// repetition. Without project switches every own switch but a project-only one is an addition and
// nothing is removed.
template <class Record>
void CompilerPageState<Record>::FileDeltas(const OptionList& own, OptionList& additions, OptionList& removals) const {
    // The memory model is the project's: a file neither adds nor leaves one out.
    const auto projectOnly = [](const std::string& s) { return Family().model && IsVelkModelSwitch(s); };
    for (const std::string& s : own)
        if (!holds(projectSwitches_, s) && !projectOnly(s)) additions.push_back(s);
    if (!projectSwitches_) return;
    // A project's "-Ov" missing from the file is passed over unless the table reports it.
    for (const std::string& s : *projectSwitches_)
        if (!((s == "-Ov" && !Family().reportOverlay) || holds(&own, s) || projectOnly(s))) removals.push_back(s);
}

// The table's member pointers decide what is asked; a family with neither gets the empty request.
template <class Record>
DefaultLinkerRequest CompilerPageState<Record>::SetDefaultRequest() const {
    const Table& t = Family();
    DefaultLinkerRequest request;
    if (t.overlay) {
        request.asksOverlay = true;
        request.overlay = record_.*t.overlay != 0;
    }
    if (t.model) request.option = record_.*t.model;
    return request;
}

// Does nothing for a family without an overlay member. The option text is not rebuilt, so it shows
// the choice after the next BuildOptionText.
template <class Record>
void CompilerPageState<Record>::SetOverlayChoice(int overlay) {
    if (const auto member = Family().overlay) record_.*member = overlay;
}

// With "inc" stored and the separator " ,", adding "src" gives "inc ,src"; an empty text takes the
// folder alone. The joined text passes the same check as typing, and a refusal leaves the record,
// the last folder and the option text untouched.
template <class Record>
std::optional<std::string> CompilerPageState<Record>::AppendIncludeFolder(const std::string& folder) {
    const Table& t = Family();
    std::string dirs = record_.includeDirs;
    if (t.browseTrims) dirs = ctext::Trim(dirs);
    if (!dirs.empty()) dirs += t.browseSeparator;
    dirs += folder;
    if (auto why = RefuseEdit(kIdIncludeEdit, record_.includeDirs, dirs)) return why;
    record_.includeDirs = dirs;
    lastInclude_ = folder;
    BuildOptionText();
    return std::nullopt;
}

// The member bodies are visible in this source alone and the header declares these instantiations
// extern, so a new record type needs a line in both places and a FamilyTable overload, or it will
// not link.
template class CompilerPageState<OrvoDCompilerOptions>;
template class CompilerPageState<OrvoBCompilerOptions>;
template class CompilerPageState<OrvoNCompilerOptions>;
template class CompilerPageState<DalenACompilerOptions>;
template class CompilerPageState<VelkCompilerOptions>;

}  // namespace nwb
