/*
 * Describes the compiler settings page of five processor families as data: the category list, one
 * row per control, and the ordered pieces of the option text shown for a project. Small row
 * builders (check, radio, edit) tie a control id to a switch and to a member of the record type R.
 * Larger helpers group such rows for the parts that families share, and one make function per
 * family joins them into a CompilerFamilyTable. FamilyTable picks a family by record type and
 * builds its table on the first call. The make functions for Orvo and Dalen read namespace-scope
 * vectors of this file, so FamilyTable should not be called from a static initialiser elsewhere.
 */
#include "ide/settings/compiler_page_table.h"

#include <array>
#include <tuple>
#include <utility>

#include "ide/settings/velk_memory_models.h"

namespace nwb {

// The position is the key: row i belongs to flag i of WarningChecks, so the order must match the
// list in compiler_options.h. For example, row 5 is "-Wa", and a control row whose warning index
// is 5 takes its caption and switch from here. Row 0 has to stay the plain "-W", because the debug
// defaults set kWarningMessagesCheck, which is 0.
const WarningRow kWarningRows[kWarningChecks] = {
    {"&Warning messages", "-W"},         {"&Strict warnings", "-Wstrict"},
    {"No&n-ANSI usage", "-Wansi"},        {"Unreachable &break statements", "-Wb"},
    {"&Unused variable", "-Wd"},          {"Accuracy &loss in conversions", "-Wa"},
    {"Some &heuristic warnings", "-Wh"},  {"&Function return values", "-Wf"},
    {"P&ortability warnings", "-Wp"},     {"Unused &parameters", "-Wv"},
    {"Unused &global objects", "-Wx"},
};

namespace {

// These values are positions in a family's categories vector, and each control row stores one to
// say where it belongs. The first four hold for all five families, which lets the shared helpers
// use them unchanged.
enum : int { kGeneral = 0, kWarnings = 1, kOptimizations = 2, kPreprocessor = 3, kCodeGeneration = 4 };
// Velk has no Code Generation category, so its position 4 is Memory instead. A helper that uses
// kCodeGeneration, such as orvoSections, would therefore put its rows on Velk's Memory category.
constexpr int kVelkMemory = 4;
constexpr int kVelkSections = 5;

constexpr const char* kEnableGroup = "Enable";
constexpr const char* kLinkerGroup = "Linker Settings";
constexpr const char* kLinkerNote =
    "Set the default linker settings needed by the compiler. Any current linker settings will be removed.";
constexpr const char* kSectionGroup = "Section name";

template <class R>
using Row = CompilerControl<R>;
template <class R>
using Rows = std::vector<Row<R>>;

// Callers spell out the record type, as in check<R>(...). For the Orvo records &R::debugInfo is a
// pointer to a member of the base OrvoCompilerOptions; with R given it converts to the derived
// type, whereas deduction would yield a row for the base.
template <class R>
Row<R> check(int id, const char* caption, int category, const char* item, int32_t R::*flag,
             const char* group = nullptr) {
    Row<R> r{id, CompilerControlKind::Check, caption, category};
    r.group = group;
    r.item = item;
    r.flag = flag;
    return r;
}

// A radio row is a check row with a value added: the buttons of one choice share the same flag
// member, and each names the number it stands for. Note that group comes before item here but last
// in check.
template <class R>
Row<R> radio(int id, const char* caption, int category, const char* group, const char* item, int32_t R::*flag,
             int32_t value, Fallback fallback = Fallback::None) {
    Row<R> r = check<R>(id, caption, category, item, flag, group);
    r.kind = CompilerControlKind::Radio;
    r.value = value;
    r.fallback = fallback;
    return r;
}

// Binds the control to a string member instead of a number, so flag is left at its default. The
// rule selects how blanks in the typed text are treated and differs between families even for the
// same field.
template <class R>
Row<R> edit(int id, const char* caption, int category, const char* group, const char* item, std::string R::*text,
            EditRule rule) {
    Row<R> r{id, CompilerControlKind::Edit, caption, category};
    r.group = group;
    r.item = item;
    r.text = text;
    r.rule = rule;
    return r;
}

// The second parameter is taken by value, which allows a braced list, a helper's result or a moved
// vector. Rows are appended at the end, so the order of the add calls is the order of the rows in
// the table.
template <class R>
void add(Rows<R>& to, Rows<R> rows) {
    for (Row<R>& r : rows) to.push_back(std::move(r));
}

// The General category's "Set Default" with its group box and note.
template <class R>
Rows<R> setDefault(const char* group, const char* note, bool noteFirst, FileMode mode) {
    // Both rows get the same group and file mode, so the note and its button are treated alike.
    // Only their order depends on noteFirst: Orvo B puts the button first, the other families the
    // note.
    Row<R> button{kIdSetDefault, CompilerControlKind::SetDefault, "Set Default", kGeneral};
    Row<R> text{1392, CompilerControlKind::Note, note, kGeneral};
    button.group = text.group = group;
    button.fileMode = text.fileMode = mode;
    return noteFirst ? Rows<R>{text, button} : Rows<R>{button, text};
}

// The eleven warning boxes in their layout order: (control id, index into WarningChecks).
template <class R>
Rows<R> warnings(const std::array<std::pair<int, int>, kWarningChecks>& boxes) {
    // A row is tied to its warning by index and not by place, so each family can lay the boxes out
    // in its own order. With the pair {1277, 5}, control 1277 gets the caption "Accuracy &loss in
    // conversions", the switch "-Wa" and flag 5. These rows set warning in place of a flag member.
    Rows<R> rows;
    for (const auto& [id, index] : boxes) {
        Row<R> r{id, CompilerControlKind::Check, kWarningRows[index].caption, kWarnings};
        r.group = kEnableGroup;
        r.item = kWarningRows[index].item;
        r.warning = index;
        rows.push_back(r);
    }
    return rows;
}

// The ids of the Orvo families' warning boxes, left column then right.
constexpr std::array<std::pair<int, int>, kWarningChecks> kOrvoWarnings = {
    {{1227, 0}, {1229, 1}, {1230, 2}, {1321, 3}, {1306, 4}, {1312, 5}, {1308, 6}, {1307, 7}, {1309, 8},
     {1310, 9}, {1311, 10}}};

template <class R>
Rows<R> levels() {
    constexpr const char* group = "Optimization level";
    // For the Orvo records this converts a pointer to a base member into one of R; the Dalen
    // record declares the member itself. Both work as long as the member keeps this name and type.
    int32_t R::*level = &R::optimisationLevel;
    // The control ids do not follow the levels (level 2 is 1237, level 3 is 1138), so the last
    // number, and not the id, gives the level. Level 0 carries the OutOfRange fallback, for a
    // stored level that none of the five buttons names.
    return {radio<R>(1239, "&No optimization", kOptimizations, group, "-O0", level, 0, Fallback::OutOfRange),
            radio<R>(1240, "Level &1 optimization", kOptimizations, group, "-O1", level, 1),
            radio<R>(1237, "Level &2 optimization", kOptimizations, group, "-O2", level, 2),
            radio<R>(1138, "Level &3 optimization", kOptimizations, group, "-O3", level, 3),
            radio<R>(1153, "Level &4 optimization", kOptimizations, group, "-O4", level, 4)};
}

template <class R>
Rows<R> preprocessor(EditRule includeRule) {
    // The browse button has no member of its own. It carries the same "-I" switch as the include
    // edit, which marks the two as belonging together.
    Row<R> browse{kIdIncludeBrowse, CompilerControlKind::Browse, "...", kPreprocessor};
    browse.item = "-I";
    return {edit<R>(1234, "Prepro&cessor definitions:", kPreprocessor, nullptr, "-D", &R::definitions, EditRule::Plain),
            edit<R>(kIdIncludeEdit, "Additional &include directories:", kPreprocessor, nullptr, "-I", &R::includeDirs,
                    includeRule),
            browse};
}

// Only the captions are parameters, since the families write the section names with different
// mnemonics. The switches and members are the same for the three Orvo records.
template <class R>
Rows<R> orvoSections(const char* bss, const char* data, const char* text) {
    return {edit<R>(1313, bss, kCodeGeneration, kSectionGroup, "-Nbss", &R::bssSection, EditRule::TrimTyping),
            edit<R>(1005, data, kCodeGeneration, kSectionGroup, "-Ndata", &R::dataSection, EditRule::TrimTyping),
            edit<R>(1004, text, kCodeGeneration, kSectionGroup, "-Ntext", &R::textSection, EditRule::TrimTyping)};
}

template <class R>
Rows<R> orvoGeneral() {
    return {check<R>(1221, "Generate &debug information", kGeneral, "-g", &R::debugInfo),
            check<R>(1222, "Display compiler &version number", kGeneral, "-V", &R::versionNumber),
            check<R>(1223, "Enable &Norvane language extensions", kGeneral, "-Norvane", &R::languageExtensions)};
}

// Only the names are used, by named(); the zeros are placeholders for the template numbers that
// each family supplies.
const std::vector<CompilerCategoryRow> kOrvoNames = {
    {"General", 0}, {"Warnings", 0}, {"Optimizations", 0}, {"Preprocessor", 0}, {"Code Generation", 0}};

// Names are matched to template numbers by position, so a family can drop categories only from the
// end. Four numbers, as for Dalen, give General to Preprocessor without Code Generation. More than
// five would read past the end of kOrvoNames.
std::vector<CompilerCategoryRow> named(std::vector<int> templates) {
    std::vector<CompilerCategoryRow> rows;
    for (std::size_t i = 0; i < templates.size(); ++i) rows.push_back({kOrvoNames[i].name, templates[i]});
    return rows;
}

// Runs parallel to kOrvoNames: entry i gives the kind of the category whose name is entry i there.
// Change both together.
const std::vector<CompilerCategoryKind> kOrvoKinds = {CompilerCategoryKind::General, CompilerCategoryKind::Warnings,
                                                      CompilerCategoryKind::Optimizations,
                                                      CompilerCategoryKind::Preprocessor,
                                                      CompilerCategoryKind::CodeGeneration};

// The Orvo families' project-mode text; `step4` stands after the flags.
template <class R>
std::vector<TextPiece<R>> orvoText(std::vector<TextPiece<R>> step4) {
    // The order of the pieces is the order of the switches in the text. Numeric pieces name a flag
    // member; the Text pieces below pass nullptr and 1 only to reach the string member behind
    // them.
    std::vector<TextPiece<R>> pieces = {{TextPieceKind::Level, " -O", &R::optimisationLevel},
                                        {TextPieceKind::Flag, " -g", &R::debugInfo},
                                        {TextPieceKind::Flag, " -V", &R::versionNumber},
                                        {TextPieceKind::Flag, " -Norvane", &R::languageExtensions}};
    // Family-specific pieces go between the flags and the strings. Orvo D passes its two alignment
    // switches here, while Orvo N and Orvo B pass an empty list.
    for (const auto& p : step4) pieces.push_back(p);
    const std::vector<TextPiece<R>> rest = {{TextPieceKind::Text, " -D", nullptr, 1, &R::definitions},
                                            {TextPieceKind::Text, " -I", nullptr, 1, &R::includeDirs},
                                            {TextPieceKind::Text, " -Nbss ", nullptr, 1, &R::bssSection},
                                            {TextPieceKind::Text, " -Ndata ", nullptr, 1, &R::dataSection},
                                            {TextPieceKind::Text, " -Ntext ", nullptr, 1, &R::textSection},
                                            {TextPieceKind::Warnings, ""}};
    for (const auto& p : rest) pieces.push_back(p);
    return pieces;
}

// The Orvo families' controls: General flags and the "Set Default" rows, warnings, levels,
// preprocessor and section names.
template <class R>
Rows<R> orvoControls(Rows<R> defaults, EditRule includeRule, Rows<R> sections) {
    // The sequence follows the categories from General to Code Generation, with the "Set Default"
    // rows directly after the General flags. The caller prepares the rows for defaults and
    // sections, as these differ by family.
    Rows<R> rows = orvoGeneral<R>();
    add(rows, std::move(defaults));
    add(rows, warnings<R>(kOrvoWarnings));
    add(rows, levels<R>());
    add(rows, preprocessor<R>(includeRule));
    add(rows, std::move(sections));
    return rows;
}

CompilerFamilyTable<OrvoNCompilerOptions> makeOrvoN() {
    using R = OrvoNCompilerOptions;
    CompilerFamilyTable<R> t;
    t.caption = "Compiler";
    t.categories = named({307, 308, 309, 310, 311});
    t.kinds = kOrvoKinds;
    t.controls = orvoControls<R>(setDefault<R>(kLinkerGroup, kLinkerNote, true, FileMode::Hide), EditRule::Plain,
                                 orvoSections<R>(".BS&S", ".DA&TA", ".T&EXT"));
    t.projectText = orvoText<R>({});
    return t;
}

CompilerFamilyTable<OrvoBCompilerOptions> makeOrvoB() {
    using R = OrvoBCompilerOptions;
    CompilerFamilyTable<R> t;
    t.caption = "Compiler";
    t.categories = named({290, 293, 291, 297, 296});
    t.kinds = kOrvoKinds;
    t.controls = orvoControls<R>(setDefault<R>("Default Linker Settings Needed by the Compiler",
                                               "Note: Clicking on 'Set Default' will remove any current linker settings.",
                                               false, FileMode::Hide),
                                 EditRule::TrimTyping, orvoSections<R>(".BSS", ".DATA", ".TEXT"));
    t.projectText = orvoText<R>({});
    // Overlay usage has neither a control row nor a text piece in this table; this pointer is the
    // only thing that names the member. Adding a " -Ov" piece would go against the rule in the
    // header that the switch is not passed to the compiler.
    t.overlay = &R::overlayUsage;
    return t;
}

CompilerFamilyTable<OrvoDCompilerOptions> makeOrvoD() {
    using R = OrvoDCompilerOptions;
    CompilerFamilyTable<R> t;
    t.caption = "C Compiler";
    t.categories = named({248, 251, 250, 252, 3927});
    t.kinds = kOrvoKinds;
    // The alignment radios belong to the same category as the section names, so they are added to
    // this list before it is moved into orvoControls.
    Rows<R> codeGeneration = orvoSections<R>(".BSS", ".DATA", ".TEXT");
    constexpr const char* group = "Boundaries aligning";
    // The 32-bit row has no switch because that alignment is expressed by the absence of "-Zp1"
    // and "-Zp2"; hence its WhenMissing fallback. A zeroed record would mean 8-bit, as kAlign8 is
    // 0, which is why SetPlainDefaults sets kAlign32 explicitly.
    add(codeGeneration, {radio<R>(1364, "&8-bit", kCodeGeneration, group, "-Zp1", &R::alignment, kAlign8),
                         radio<R>(1304, "&16-bit", kCodeGeneration, group, "-Zp2", &R::alignment, kAlign16),
                         radio<R>(1305, "&32-bit", kCodeGeneration, group, nullptr, &R::alignment, kAlign32,
                                  Fallback::WhenMissing)});
    t.controls = orvoControls<R>(setDefault<R>(kLinkerGroup, kLinkerNote, true, FileMode::Hide), EditRule::TrimTyping,
                                 std::move(codeGeneration));
    // Each piece carries the alignment value it stands for, 0 for "-Zp1" and 1 for "-Zp2". The
    // value for "-Zp1" has to be written out because the other flag pieces stand for a member that
    // is on. There is no piece for kAlign32, as it has no switch.
    t.projectText = orvoText<R>({{TextPieceKind::Flag, " -Zp1", &R::alignment, kAlign8},
                                 {TextPieceKind::Flag, " -Zp2", &R::alignment, kAlign16}});
    return t;
}

CompilerFamilyTable<DalenACompilerOptions> makeDalenA() {
    using R = DalenACompilerOptions;
    CompilerFamilyTable<R> t;
    t.caption = "C Compiler";
    t.categories = named({273, 107, 275, 276});
    // Takes the first four kinds, to match the four template numbers above. This family has no
    // section names or alignment, so the Code Generation category is left out.
    t.kinds = {kOrvoKinds.begin(), kOrvoKinds.begin() + 4};
    t.controls = {check<R>(1221, "Generate &debug information", kGeneral, "-g", &R::debugInfo),
                  check<R>(1222, "Display compiler &version number", kGeneral, "-V", &R::versionNumber),
                  check<R>(1273, "Enable the use of the &hardware stack for function calls", kGeneral, "-HWStack",
                           &R::hardwareStack),
                  check<R>(1319, "Disable use of the DSP &MAC inctructions", kGeneral, "-nomac", &R::noMac)};
    add(t.controls, setDefault<R>(kLinkerGroup, kLinkerNote, true, FileMode::Keep));
    // The layout differs from the Orvo families: the second box is warning 5 ("-Wa") and
    // "-Wstrict", warning 1, comes seventh. All eleven indices must appear once, or a warning
    // would have no box or two.
    add(t.controls, warnings<R>({{{1287, 0}, {1277, 5}, {1279, 3}, {1280, 4}, {1281, 7}, {1282, 6}, {1284, 1},
                                  {1283, 8}, {1278, 2}, {1285, 9}, {1286, 10}}}));
    add(t.controls, levels<R>());
    add(t.controls, preprocessor<R>(EditRule::Trimmed));
    t.projectText = {{TextPieceKind::Level, " -O", &R::optimisationLevel},
                     {TextPieceKind::Flag, " -g", &R::debugInfo},
                     {TextPieceKind::Flag, " -V", &R::versionNumber},
                     {TextPieceKind::Flag, " -HWStack", &R::hardwareStack},
                     {TextPieceKind::Flag, " -nomac", &R::noMac},
                     {TextPieceKind::Text, " -D", nullptr, 1, &R::definitions},
                     {TextPieceKind::Text, " -I", nullptr, 1, &R::includeDirs},
                     {TextPieceKind::Warnings, ""}};
    return t;
}

CompilerFamilyTable<VelkCompilerOptions> makeVelk() {
    using R = VelkCompilerOptions;
    CompilerFamilyTable<R> t;
    t.caption = "C Compiler";
    t.categories = {{"General", 269},      {"Warnings", 106}, {"Optimizations", 270},
                    {"Preprocessor", 271}, {"Memory", 272},   {"Section Name Generation", 3929}};
    // Must stay in step with the six categories above. The last two, at positions 4 and 5, are the
    // ones that kVelkMemory and kVelkSections refer to.
    t.kinds = {CompilerCategoryKind::General,      CompilerCategoryKind::Warnings,
               CompilerCategoryKind::Optimizations, CompilerCategoryKind::Preprocessor,
               CompilerCategoryKind::Memory,        CompilerCategoryKind::SectionNames};
    // A reference to the table's own list, so the assignment and every push_back below fill t
    // directly. Several settings use c.back() and so must directly follow the row they are meant
    // for.
    Rows<R>& c = t.controls;
    c = {check<R>(1221, "Generate &debug information", kGeneral, "-g", &R::debugInfo),
         check<R>(1222, "Display compiler &version number", kGeneral, "-V", &R::versionNumber),
         check<R>(1224, "Generate code for stack overflow &check", kGeneral, "-c", &R::stackCheck),
         check<R>(1223, "Enable &Norvane language extensions", kGeneral, "-Norvane", &R::languageExtensions),
         check<R>(1325, "Include C &source in generated assembly", kGeneral, "-src", &R::sourceInAssembly)};
    // Applies to the "-src" row just added: C source in the assembly depends on debug information.
    // A row inserted after it in the list above would take over this requirement.
    c.back().need = Requirement::DebugInfo;
    add(c, setDefault<R>(kLinkerGroup, kLinkerNote, true, FileMode::Hide));
    add(c, warnings<R>({{{1292, 0}, {1293, 5}, {1300, 2}, {1294, 3}, {1295, 4}, {1296, 7}, {1297, 6}, {1299, 8},
                         {1298, 1}, {1301, 9}, {1302, 10}}}));

    c.push_back(check<R>(1326, "Enable &optimization", kOptimizations, "-O", &R::enableOptimisation));
    // The position in this list is the index into OptimisationChecks, and the ids do not run in
    // the same order: 1341 is index 13 and 1340 is index 14. Reordering the entries would tie
    // boxes to other flags. The array is local, but the rows may keep the caption pointers because
    // string literals live as long as the program.
    constexpr std::array<std::pair<int, const char*>, kVelkOptimisationChecks> disabling = {{
        {1244, "Disable loop &invariant"},
        {1343, "Disable loop-&unrolling"},
        {1329, "Disable loop &strength"},
        {1330, "Disable loop &fuse"},
        {1331, "Disable tail &recursion"},
        {1332, "Disable function-in&line"},
        {1333, "Disable dead ob&ject removal"},
        {1334, "Disable dead &block removal"},
        {1335, "Disable dead &code removal"},
        {1336, "Disable block &merge"},
        {1337, "Disable c&hain flow (jump to jump)"},
        {1338, "Disable constant prop&agation"},
        {1339, "Disable copy propa&gation"},
        {1341, "Disable common sub-&expression elimination"},
        {1340, "Disable strength re&duction"},
    }};
    for (int i = 0; i < kVelkOptimisationChecks; ++i) {
        Row<R> r{disabling[static_cast<std::size_t>(i)].first, CompilerControlKind::Check,
                 disabling[static_cast<std::size_t>(i)].second, kOptimizations};
        // The rows share the item "-Od", so the disabling index is what tells them apart. They set
        // no flag member.
        r.group = "Disable";
        r.item = "-Od";
        r.disabling = i;
        c.push_back(r);
    }
    c.push_back(check<R>(1320, "Separate &working register group for interrupts", kOptimizations, "-f",
                         &R::interruptRegisters));
    constexpr const char* speedGroup = "Speed/Size Optimization";
    // Both buttons write the one speed member, 1 for speed and 0 for size. Size has no switch of
    // its own: it is the state without "-speed", and it is what a fresh record holds.
    c.push_back(radio<R>(1327, "S&peed", kOptimizations, speedGroup, "-speed", &R::speed, 1));
    c.push_back(radio<R>(1328, "Si&ze", kOptimizations, speedGroup, "-speed", &R::speed, 0));

    c.push_back(check<R>(1350, "Generate preprocessed output files (.i files). No source is compiled", kPreprocessor,
                         "-P", &R::preprocessOnly));
    add(c, preprocessor<R>(EditRule::TrimTyping));

    constexpr const char* frameGroup = "Frame Selection";
    // The dynamic frame is the state without "-static", so this row has no item and stands for 0.
    c.push_back(radio<R>(1348, "Dynamic Frame", kVelkMemory, frameGroup, nullptr, &R::staticFrame, 0));
    c.push_back(radio<R>(1347, "Static Frame", kVelkMemory, frameGroup, "-static", &R::staticFrame, 1));
    // Applies to the static frame row only. Together with the NoStaticFrame requirement on the
    // large models below, it keeps the two choices from being combined in either direction.
    c.back().need = Requirement::SmallModel;
    constexpr const char* modelGroup = "Memory Model Selection";
    const std::array<std::tuple<int, const char*, const char*>, 4> models = {{
        {1268, "&Large model. Stack and data reside in external data memory.", "-Ml"},
        {1269,
         "L&arge model.The constant strings are allocated in code memory.\nThe stack and other data reside in "
         "external data memory.",
         "-ML"},
        {1270, "&Small model. Stack and data reside in register file.", "-Ms"},
        {1152,
         "S&mall model. The constant strings are allocated in code memory.\nThe stack and other data reside in "
         "register file.",
         "-MS"},
    }};
    for (const auto& [id, caption, model] : models) {
        // Built by hand because the radio helper binds a number, while the model is kept as a
        // string: the button stands for textValue in memoryModel. The switches differ by case, so
        // "-Ms" and "-MS" are separate models, and only "-Ms" gets the fallback.
        Row<R> r{id, CompilerControlKind::Radio, caption, kVelkMemory};
        r.group = modelGroup;
        r.item = model;
        r.text = &R::memoryModel;
        r.textValue = model;
        if (VelkModelOf(model) == VelkModel::Large) r.need = Requirement::NoStaticFrame;
        // A model the member does not name shows as the small one, which the member then takes.
        if (std::string(model) == "-Ms") r.fallback = Fallback::OutOfRange;
        c.push_back(r);
    }
    // Has to run after the frame and model rows are in the list, and marks those six. The section
    // rows added below are in another category and keep the default file mode.
    for (Row<R>& r : c)
        if (r.category == kVelkMemory) r.fileMode = FileMode::Disable;

    const std::array<std::tuple<int, const char*, const char*, std::string R::*>, 7> sections = {{
        {1356, ".ptext:", "-Ntext", &R::textSection},
        {1357, ".ndata:", "-Ndata", &R::dataSection},
        {1358, ".nbss:", "-Nbss", &R::bssSection},
        {1359, ".ndatae:", "-Ndatae", &R::dataExtSection},
        {1360, ".nbsse:", "-Nbsse", &R::bssExtSection},
        {1361, ".xdata:", "-Nxdata", &R::xdataSection},
        {1362, ".xbss:", "-Nxbss", &R::xbssSection},
    }};
    for (const auto& [id, caption, item, member] : sections) {
        // The seven section edits use TrimOnLeave, unlike the Orvo section edits, which use
        // TrimTyping. Setting keepHidden has to follow each push, since it works on the last row.
        c.push_back(edit<R>(id, caption, kVelkSections, "Changed Section name", item, member, EditRule::TrimOnLeave));
        c.back().keepHidden = true;
    }

    // The order differs from the Orvo text: "-g" comes first, "-O" is a plain flag without a
    // level, and the warnings stand before the section names. The optimisation piece has an empty
    // prefix because its string already holds whole "-Od" switches.
    t.projectText = {{TextPieceKind::Flag, " -g", &R::debugInfo},
                     {TextPieceKind::Flag, " -P", &R::preprocessOnly},
                     {TextPieceKind::Flag, " -c", &R::stackCheck},
                     {TextPieceKind::Flag, " -V", &R::versionNumber},
                     {TextPieceKind::Flag, " -Norvane", &R::languageExtensions},
                     {TextPieceKind::Flag, " -f", &R::interruptRegisters},
                     {TextPieceKind::Flag, " -speed", &R::speed},
                     {TextPieceKind::Flag, " -src", &R::sourceInAssembly},
                     {TextPieceKind::Flag, " -static", &R::staticFrame},
                     {TextPieceKind::Flag, " -O", &R::enableOptimisation},
                     {TextPieceKind::Always, " ", nullptr, 1, &R::memoryModel},
                     {TextPieceKind::Text, " -D", nullptr, 1, &R::definitions},
                     {TextPieceKind::Text, " -I", nullptr, 1, &R::includeDirs},
                     {TextPieceKind::Warnings, " "},
                     {TextPieceKind::Text, "", nullptr, 1, &R::optimisation},
                     {TextPieceKind::Text, " -Ntext ", nullptr, 1, &R::textSection},
                     {TextPieceKind::Text, " -Ndata ", nullptr, 1, &R::dataSection},
                     {TextPieceKind::Text, " -Nbss ", nullptr, 1, &R::bssSection},
                     {TextPieceKind::Text, " -Ndatae ", nullptr, 1, &R::dataExtSection},
                     {TextPieceKind::Text, " -Nbsse ", nullptr, 1, &R::bssExtSection},
                     {TextPieceKind::Text, " -Nxdata ", nullptr, 1, &R::xdataSection},
                     {TextPieceKind::Text, " -Nxbss ", nullptr, 1, &R::xbssSection}};
    // Only this table sets the fields from here to browseTrims; the other four families rely on
    // the defaults of CompilerFamilyTable. A change to those defaults therefore affects them but
    // not Velk.
    t.accuracyTail = 3;
    t.warningsClear = false;
    t.reportOverlay = true;
    t.trimWarnings = true;
    t.browseSeparator = ", ";
    t.browseTrims = true;
    // Names the string member that holds the memory model. No other record has one, so the other
    // tables leave this unset.
    t.model = &R::memoryModel;
    return t;
}

}  // namespace

// The pointer only selects the overload by its type and is not read, so a null pointer of the
// right type will do. The table is built once, on the first call, and the reference stays valid
// until the program ends; the same holds for the overloads below.
const CompilerFamilyTable<OrvoNCompilerOptions>& FamilyTable(const OrvoNCompilerOptions*) {
    static const auto table = makeOrvoN();
    return table;
}
const CompilerFamilyTable<OrvoBCompilerOptions>& FamilyTable(const OrvoBCompilerOptions*) {
    static const auto table = makeOrvoB();
    return table;
}
const CompilerFamilyTable<OrvoDCompilerOptions>& FamilyTable(const OrvoDCompilerOptions*) {
    static const auto table = makeOrvoD();
    return table;
}
const CompilerFamilyTable<DalenACompilerOptions>& FamilyTable(const DalenACompilerOptions*) {
    static const auto table = makeDalenA();
    return table;
}
const CompilerFamilyTable<VelkCompilerOptions>& FamilyTable(const VelkCompilerOptions*) {
    static const auto table = makeVelk();
    return table;
}

}  // namespace nwb
