/*
 * Checks the project viewer's file tree, its selection rules, its context menu, and what a
 * double-click opens. The plain tests fill a bar by hand through Viewer and replay clicks and keys
 * with Apply, then compare the selected texts and the caret, which are separate pieces of state.
 * The ViewerFrameTest cases put the same bar behind a real main frame, so its contents come from
 * an opened workspace and its actions reach scripted documents and message boxes. Items are found
 * by their text, so the names within one tree have to differ. The last test covers the separate
 * function tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/scratch_folder.h"
#include "project_frame.h"
#include "ide/debug/common_debugger.h"
#include "ide/res/strings.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/project_viewer.h"

namespace {

using nwb::ExpandCode;
using nwb::HTREEITEM;
using nwb::kNoItem;
using nwb::NrFileView;
using nwb::NrProjectViewerBar;
using nwb::TreeHit;
using nwb::TreeKey;

// A project with four sources, two dependencies and (optionally) web files,
// as the frame fills the bar.
struct Viewer {
    // The project is shown first, since that creates the folders the lists go into. The web list
    // is passed only if the Web Files folder was asked for.
    explicit Viewer(bool web = true) {
        bar.ShowProject("demo", web);
        bar.SetSourceFiles({"a.c", "b.c", "c.c", "d.c"});
        bar.SetDependencies({"x.h", "y.h"});
        if (web) bar.SetWebFiles({"index.htm", "logo.gif"});
    }
    NrFileView& view() { return bar.GetFileView(); }
    // Walks the whole tree from the first item, which GetNextItem gives for kNoItem, and so also
    // finds files in closed folders. The text has to match exactly. A missing name fails the test
    // and returns kNoItem, which Apply would pass on as a click beside the items.
    HTREEITEM Item(const std::string& text) {
        for (HTREEITEM i = view().GetNextItem(kNoItem); i != kNoItem; i = view().GetNextItem(i))
            if (view().GetItemText(i) == text) return i;
        ADD_FAILURE() << "no item " << text;
        return kNoItem;
    }
    // Collects texts of folders and the root too, not just files. As a set it says nothing about
    // order, so tests that care about order use GetSelectedFiles.
    std::set<std::string> Selected() {
        std::set<std::string> out;
        for (HTREEITEM i = view().GetNextItem(kNoItem); i != kNoItem; i = view().GetNextItem(i))
            if (view().IsItemSelected(i)) out.insert(view().GetItemText(i));
        return out;
    }
    // The caret is the focused item and need not be selected: after a Ctrl+click that deselects an
    // item, the caret still rests on it.
    std::string Caret() { return view().GetItemText(view().GetSelectedItem()); }
    NrProjectViewerBar bar;
};

std::string Text(unsigned id) { return nwb::res::LoadString(id); }

TEST(ProjectViewerContent, ProjectTreeTextsImagesAndItemData) {
    // Both variants run in one test, so the trace names the one that failed.
    for (bool web : {false, true}) {
        SCOPED_TRACE(web ? "web support" : "no web support");
        Viewer v(web);
        auto& view = v.view();
        HTREEITEM root = view.GetRootItem();
        EXPECT_EQ(view.GetItemText(root), "demo");
        EXPECT_EQ(view.GetItemImage(root), nwb::kImgProject);
        std::vector<std::string> folders;
        for (HTREEITEM f : view.GetChildren(root)) folders.push_back(view.GetItemText(f));
        std::vector<std::string> expected = {"Source Files", "Dependencies"};
        if (web) expected.push_back("Web Files");
        EXPECT_EQ(folders, expected);
        // Without web support the folder does not exist at all, and its handle is kNoItem.
        EXPECT_EQ(view.GetWebFilesItem() != kNoItem, web);
        // Files carry their position in the folder from 1, folders carry 0.
        EXPECT_EQ(view.GetItemData(view.GetSourcesItem()), 0u);
        EXPECT_EQ(view.GetItemData(v.Item("a.c")), 1u);
        EXPECT_EQ(view.GetItemData(v.Item("d.c")), 4u);
        // Numbering starts again in each folder: y.h is the second dependency and carries 2,
        // although four sources come before it in the tree.
        EXPECT_EQ(view.GetItemData(v.Item("y.h")), 2u);
        EXPECT_EQ(view.GetItemImage(v.Item("b.c")), nwb::kImgFile);
        EXPECT_EQ(view.GetItemSelectedImage(v.Item("b.c")), nwb::kImgFileSelected);
        // Filling opens the folder.
        EXPECT_TRUE(view.IsExpanded(view.GetSourcesItem()));
        EXPECT_EQ(view.GetItemImage(view.GetSourcesItem()), nwb::kImgFolderOpen);
        // The caret ends on the sources folder even though the other folders were filled after it.
        EXPECT_EQ(v.Caret(), "Source Files");
    }
}

TEST(ProjectViewerContent, NoProjectAndFolderIconsFollowExpansion) {
    NrProjectViewerBar bar;
    auto& view = bar.GetFileView();
    // A bar that was never given a project already has one item, the root with the "no project"
    // text, and the caret is on it. The root does not count as a selected file.
    EXPECT_EQ(view.GetCount(), 1u);
    EXPECT_EQ(view.GetItemText(view.GetRootItem()), Text(nwb::res::IDS_NO_PROJECT_OPEN));
    EXPECT_EQ(view.GetSelectedItem(), view.GetRootItem());
    std::vector<std::string> files;
    bar.GetSelectedFiles(files);
    EXPECT_TRUE(files.empty());

    Viewer v;
    HTREEITEM deps = v.view().GetDependenciesItem();
    ASSERT_TRUE(v.view().Expand(deps, ExpandCode::Collapse));
    EXPECT_EQ(v.view().GetItemImage(deps), nwb::kImgFolderClosed);
    // Closing one folder changes that folder's icon only.
    EXPECT_EQ(v.view().GetItemImage(v.view().GetSourcesItem()), nwb::kImgFolderOpen);
    v.view().Expand(deps, ExpandCode::Toggle);
    EXPECT_EQ(v.view().GetItemImage(deps), nwb::kImgFolderOpen);

    // Closing the project leaves only the root again.
    v.bar.ShowNoProject();
    EXPECT_EQ(v.view().GetCount(), 1u);
    // The folder handle has to be reset along with the items; a stale one would name an item that
    // is gone.
    EXPECT_EQ(v.view().GetSourcesItem(), kNoItem);
}

TEST(ProjectViewerContent, NextItemOrderIncludesCollapsedChildren) {
    Viewer v;
    // The folder is closed first so that the two walks differ: GetNextItem still goes through a.c
    // to d.c, the visible walk does not.
    v.view().Expand(v.view().GetSourcesItem(), ExpandCode::Collapse);
    std::vector<std::string> order;
    for (HTREEITEM i = v.view().GetNextItem(kNoItem); i != kNoItem; i = v.view().GetNextItem(i))
        order.push_back(v.view().GetItemText(i));
    EXPECT_EQ(order, (std::vector<std::string>{"demo", "Source Files", "a.c", "b.c", "c.c", "d.c", "Dependencies",
                                                "x.h", "y.h", "Web Files", "index.htm", "logo.gif"}));
    // The visible order skips them.
    EXPECT_EQ(v.view().GetNextVisibleItem(v.view().GetSourcesItem()), v.view().GetDependenciesItem());
    // The item above the first file of an open folder is the folder itself.
    EXPECT_EQ(v.view().GetPrevVisibleItem(v.Item("x.h")), v.view().GetDependenciesItem());
    // Going up from a folder enters the open folder before it and lands on its last file, not on
    // the folder.
    EXPECT_EQ(v.view().GetPrevVisibleItem(v.view().GetWebFilesItem()), v.Item("y.h"));
}

// One user action on the file view.
struct Step {
    // The kind decides which other field counts: click kinds use item, key kinds use key.
    enum Kind { Click, ShiftClick, CtrlClick, IconClick, ButtonClick, Key, ShiftKey, CtrlKey } kind;
    std::string item;  // clicks: the item hit ("" hits nothing)
    TreeKey key = TreeKey::Other;
};

void Apply(Viewer& v, const Step& s) {
    // Key steps leave the item empty, so nothing is looked up for them. The lookup happens at the
    // time of the step, on the tree as the earlier steps left it.
    HTREEITEM hit = s.item.empty() ? kNoItem : v.Item(s.item);
    auto& view = v.view();
    switch (s.kind) {
        // The last two arguments are Shift and Ctrl, as the cases below show.
        case Step::Click: view.OnLButtonDown(hit, TreeHit::OnItemLabel, false, false); break;
        case Step::ShiftClick: view.OnLButtonDown(hit, TreeHit::OnItemLabel, true, false); break;
        case Step::CtrlClick: view.OnLButtonDown(hit, TreeHit::OnItemLabel, false, true); break;
        // Passes both modifiers as held on purpose, to show that a click on the icon ignores them.
        case Step::IconClick: view.OnLButtonDown(hit, TreeHit::OnItemIcon, true, true); break;
        case Step::ButtonClick: view.OnLButtonDown(hit, TreeHit::OnItemButton, false, false); break;
        case Step::Key: view.OnKeyDown(s.key, false, false); break;
        case Step::ShiftKey: view.OnKeyDown(s.key, true, false); break;
        case Step::CtrlKey: view.OnKeyDown(s.key, false, true); break;
    }
}

TEST(ProjectViewerSelection, ClicksAndKeysTable) {
    using S = Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::set<std::string> selected;
        std::string caret;
    };
    // Besides the selection and the caret there is an anchor, the fixed end of a Shift range. A
    // plain click or key moves it, a Ctrl step does not: after clicking b.c and Ctrl+clicking d.c,
    // a Shift+click on b.c leaves just b.c, where an anchor on d.c would have given b.c to d.c.
    // Ctrl+Down likewise moves the caret alone, so from a.c, Ctrl+Down and then Shift+Down selects
    // a.c to c.c.
    const Case cases[] = {
        {"shift click selects the range",
         {{S::Click, "a.c"}, {S::ShiftClick, "d.c"}},
         {"a.c", "b.c", "c.c", "d.c"},
         "d.c"},
        {"ctrl click then deselects one",
         {{S::Click, "a.c"}, {S::ShiftClick, "d.c"}, {S::CtrlClick, "b.c"}},
         {"a.c", "c.c", "d.c"},
         "b.c"},
        {"plain click clears the rest",
         {{S::Click, "a.c"}, {S::ShiftClick, "d.c"}, {S::Click, "c.c"}},
         {"c.c"},
         "c.c"},
        {"range upwards from the anchor",
         {{S::Click, "c.c"}, {S::ShiftClick, "a.c"}},
         {"a.c", "b.c", "c.c"},
         "a.c"},
        {"range over a folder boundary takes the folder too",
         {{S::Click, "d.c"}, {S::ShiftClick, "x.h"}},
         {"d.c", "Dependencies", "x.h"},
         "x.h"},
        {"a second shift click replaces the range from the same anchor",
         {{S::Click, "b.c"}, {S::ShiftClick, "d.c"}, {S::ShiftClick, "a.c"}},
         {"a.c", "b.c"},
         "a.c"},
        {"ctrl click adds without touching the rest",
         {{S::Click, "a.c"}, {S::CtrlClick, "c.c"}, {S::CtrlClick, "index.htm"}},
         {"a.c", "c.c", "index.htm"},
         "index.htm"},
        {"shift click on the anchor itself leaves only it",
         {{S::Click, "b.c"}, {S::CtrlClick, "d.c"}, {S::ShiftClick, "b.c"}},
         {"b.c"},
         "b.c"},
        {"a click beside the items clears everything",
         {{S::Click, "a.c"}, {S::CtrlClick, "b.c"}, {S::Click, ""}},
         {},
         "b.c"},
        {"icon click with modifiers is a plain click",
         {{S::Click, "a.c"}, {S::CtrlClick, "b.c"}, {S::IconClick, "c.c"}},
         {"c.c"},
         "c.c"},
        {"shift down extends to the next visible item",
         {{S::Click, "b.c"}, {S::ShiftKey, "", TreeKey::Down}, {S::ShiftKey, "", TreeKey::Down}},
         {"b.c", "c.c", "d.c"},
         "d.c"},
        {"shift up after shift down shrinks back to the anchor",
         {{S::Click, "b.c"}, {S::ShiftKey, "", TreeKey::Down}, {S::ShiftKey, "", TreeKey::Up}},
         {"b.c"},
         "b.c"},
        {"ctrl down moves only the focus",
         {{S::Click, "b.c"}, {S::CtrlKey, "", TreeKey::Down}, {S::CtrlKey, "", TreeKey::Down}},
         {"b.c"},
         "d.c"},
        {"ctrl down then shift down selects from the anchor",
         {{S::Click, "a.c"}, {S::CtrlKey, "", TreeKey::Down}, {S::ShiftKey, "", TreeKey::Down}},
         {"a.c", "b.c", "c.c"},
         "c.c"},
        {"plain down moves the anchor and leaves one selected",
         {{S::Click, "a.c"}, {S::ShiftClick, "c.c"}, {S::Key, "", TreeKey::Down}, {S::ShiftKey, "", TreeKey::Down}},
         {"d.c", "Dependencies"},
         "Dependencies"},
        {"shift down at the last item stays",
         {{S::Click, "logo.gif"}, {S::ShiftKey, "", TreeKey::Down}},
         {"logo.gif"},
         "logo.gif"},
        {"home and end move the caret",
         {{S::Click, "b.c"}, {S::Key, "", TreeKey::End}},
         {"logo.gif"},
         "logo.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new viewer for each case, so no anchor or selection carries over from the case before.
        Viewer v;
        for (const auto& s : c.steps) Apply(v, s);
        EXPECT_EQ(v.Selected(), c.selected);
        EXPECT_EQ(v.Caret(), c.caret);
    }
}

TEST(ProjectViewerSelection, ExpandButtonAndCollapsedFolders) {
    Viewer v;
    auto& view = v.view();
    Apply(v, {Step::Click, "b.c"});
    // A click on the expand button closes the folder and clears the marks; the
    // caret inside moves up to the folder.
    Apply(v, {Step::ButtonClick, "Source Files"});
    EXPECT_FALSE(view.IsExpanded(view.GetSourcesItem()));
    EXPECT_EQ(v.Caret(), "Source Files");
    // Keys walk only visible items.
    Apply(v, {Step::ShiftKey, "", TreeKey::Down});
    // With its files hidden, the item below Source Files is the next folder, not a.c.
    EXPECT_EQ(v.Caret(), "Dependencies");
    // A range over the closed folder still takes its hidden files.
    Apply(v, {Step::Click, "demo"});
    // The range follows the full tree order, not the visible one. From demo to x.h that is eight
    // items: the root, two folders, four sources and one dependency.
    Apply(v, {Step::ShiftClick, "x.h"});
    EXPECT_EQ(v.Selected(), (std::set<std::string>{"demo", "Source Files", "a.c", "b.c", "c.c", "d.c",
                                                    "Dependencies", "x.h"}));
    std::vector<std::string> files;
    view.GetSelectedFiles(files);
    // Of those eight items just the four sources are returned: the root, the folders and the
    // dependency x.h are left out.
    EXPECT_EQ(files, (std::vector<std::string>{"a.c", "b.c", "c.c", "d.c"}));
}

TEST(ProjectViewerSelection, TypeAheadFollowsTheCaret) {
    Viewer v;
    // Two items are selected before typing, to show that a match replaces the whole selection and
    // does not add to it.
    Apply(v, {Step::Click, "a.c"});
    Apply(v, {Step::CtrlClick, "c.c"});
    // The search ignores case and starts after the caret: from c.c an upper-case D finds d.c.
    v.view().OnChar('D');
    EXPECT_EQ(v.Caret(), "d.c");
    EXPECT_EQ(v.Selected(), (std::set<std::string>{"d.c"}));
    v.view().OnChar('d');  // the next one starting with d, then round again
    EXPECT_EQ(v.Caret(), "Dependencies");
    v.view().OnChar('q');  // nothing matches: nothing changes
    EXPECT_EQ(v.Caret(), "Dependencies");
    // The anchor moves with the typed match, so a following Shift step would extend from
    // Dependencies. The character without a match left it there.
    EXPECT_EQ(v.view().GetAnchor(), v.view().GetDependenciesItem());
}

TEST(ProjectViewerSelection, SelectedFilesSkipDependenciesAndFolders) {
    struct Case {
        bool web;
        std::vector<Step> steps;
        std::vector<std::string> files;
        std::string name;
    };
    using S = Step;
    // The files come in tree order, sources and then web files, not in the order of the clicks:
    // logo.gif followed by a.c gives a.c first. A selected folder does not stand for its files.
    const Case cases[] = {
        {true, {{S::Click, "demo"}, {S::ShiftClick, "logo.gif"}}, {"a.c", "b.c", "c.c", "d.c", "index.htm", "logo.gif"},
         "everything selected"},
        {false, {{S::Click, "b.c"}, {S::ShiftClick, "y.h"}}, {"b.c", "c.c", "d.c"}, "no web folder"},
        {true, {{S::Click, "x.h"}, {S::CtrlClick, "y.h"}}, {}, "only dependencies"},
        {true, {{S::Click, "logo.gif"}, {S::CtrlClick, "a.c"}}, {"a.c", "logo.gif"}, "sources before web files"},
        {true, {{S::Click, "Source Files"}}, {}, "a folder alone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer v(c.web);
        for (const auto& s : c.steps) Apply(v, s);
        // The stale entry proves that the list is replaced, also when the result is empty.
        std::vector<std::string> files = {"stale"};
        v.bar.GetSelectedFiles(files);
        EXPECT_EQ(files, c.files);
    }
    Viewer v;
    std::string name = "stale";
    Apply(v, {S::Click, "c.c"});
    v.bar.GetSelectedFileName(name);
    EXPECT_EQ(name, "c.c");
    // With a folder under the caret the name is set to empty; the "c.c" from the call before must
    // not remain.
    Apply(v, {S::Click, "Web Files"});
    v.bar.GetSelectedFileName(name);
    EXPECT_EQ(name, "");
}

TEST(ProjectViewerSelection, NotificationsOnlyForRealChanges) {
    struct Recorder : nwb::TreeObserver {
        void OnAllItemsDeleted() override {}
        void OnItemInserted(HTREEITEM) override {}
        void OnItemChanged(HTREEITEM) override {}
        void OnCaretChanged(HTREEITEM) override {}
        void OnEnsureVisible(HTREEITEM) override {}
        // Selection changes are the only notifications kept; other codes are dropped so they
        // cannot disturb the comparison.
        void OnNotify(HTREEITEM item, int code) override {
            if (code == nwb::TVN_SELCHANGED) changed.push_back(item);
        }
        std::vector<HTREEITEM> changed;
    } rec;
    Viewer v;
    v.view().SetObserver(&rec);
    Apply(v, {Step::Click, "a.c"});
    // The first click reports a change of its own, so the record is emptied before the step under
    // test.
    rec.changed.clear();
    Apply(v, {Step::ShiftClick, "c.c"});
    // b.c and c.c became selected; a.c already was.
    EXPECT_EQ(rec.changed, (std::vector<HTREEITEM>{v.Item("b.c"), v.Item("c.c")}));
    rec.changed.clear();
    // Marking an item that is already selected must stay silent, even when it is asked for
    // directly.
    v.view().SetItemSelected(v.Item("b.c"), true, true);
    EXPECT_TRUE(rec.changed.empty());
    // Detached before the viewer goes away, so nothing from its teardown is recorded.
    v.view().SetObserver(nullptr);
}

TEST(ProjectViewerBar, ContextMenuByCaret) {
    using Bar = NrProjectViewerBar;
    struct Case {
        std::string item;
        bool web;
        std::vector<unsigned> ids;
    };
    // Each group begins with a separator, so the add group has three entries and the remove group
    // two. The order of the ids is part of the check.
    const std::vector<unsigned> add = {Bar::kSeparator, Bar::ID_VIEWER_ADD_NEW_FILE, Bar::ID_VIEWER_ADD_FILES};
    const std::vector<unsigned> remove = {Bar::kSeparator, Bar::ID_VIEWER_REMOVE_FILES};
    // Dependencies get no commands, neither the folder nor its files. The sources folder, the web
    // folder and the root offer adding; a source or web file offers removing.
    const Case cases[] = {
        {"a.c", true, remove},          {"index.htm", true, remove}, {"x.h", true, {}},
        {"Source Files", true, add},    {"Web Files", true, add},    {"Dependencies", true, {}},
        {"demo", false, add},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Viewer v(c.web);
        // The menu depends on the caret, and the right click moves the caret to the item first;
        // without it each case would show the menu of Source Files, where filling leaves the
        // caret.
        v.view().OnRButtonDown(v.Item(c.item));
        std::vector<unsigned> ids;
        for (const auto& e : v.bar.GetContextMenu()) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids);
    }
    // Without a project the root offers the two add commands.
    NrProjectViewerBar empty;
    auto menu = empty.GetContextMenu();
    ASSERT_EQ(menu.size(), 3u);
    // Entry 0 is the separator, so the commands start at index 1.
    EXPECT_EQ(menu[1].text, "&Add New File to Project");
    EXPECT_EQ(menu[2].text, "&Add File(s) to Project");
    // An empty source folder still offers them.
    NrProjectViewerBar fresh;
    fresh.ShowProject("p", false);
    EXPECT_EQ(fresh.GetContextMenu().size(), 3u);
}

// The viewer as the project commands fill it, on a project of the shipped database.
class ViewerFrameTest : public shelltest::ProjectFrameTest {
protected:
    // Start installs the recording view, so the bar under test replaces it afterwards, and before
    // the project is opened, so that opening fills this bar. A fatal failure in here keeps the
    // test body from running.
    void SetUp() override {
        Start();
        commands().SetProjectView(&v.bar);
        std::string path = MakeWorkspace("demo", {"main.s", "util.s", "gone.s"});
        // Deleted after the workspace was written and before it is opened, so the project lists a
        // file that is not on disk.
        std::filesystem::remove(projects + "gone.s");
        // The length is given because the first byte is zero; without it the string would end
        // there and the file would be empty. The object file exists on disk but belongs to the
        // project only once a test adds it.
        std::ofstream(projects + "main.o", std::ios::binary) << std::string("\0\1\2\3\4\5\6\7", 8);
        // Only main.s is marked as openable.
        docs.openable[projects + "main.s"] = true;
        ASSERT_TRUE(frame->OpenProject(path));
        // Drops whatever boxes opening the project raised, so the tests count their own only.
        ui.boxes.clear();
    }
    // A real double-click begins with a button press, which puts the caret on the item. That press
    // always hits the label; where describes the double-click alone, so a test can hit the button
    // while the caret is already on a file.
    void DoubleClick(const std::string& item, TreeHit where = TreeHit::OnItemLabel) {
        v.view().OnLButtonDown(v.Item(item), TreeHit::OnItemLabel, false, false);
        v.bar.OnFileViewDoubleClick(*frame, where);
    }
    std::vector<std::string> Sources() {
        std::vector<std::string> names;
        for (HTREEITEM h : v.view().GetChildren(v.view().GetSourcesItem())) names.push_back(v.view().GetItemText(h));
        return names;
    }
    // Starts with the hand-filled lists and no web folder; opening the project in SetUp replaces
    // them.
    Viewer v{false};
};

TEST_F(ViewerFrameTest, OpenShowsTheSourcesAndDeleteRemovesTheSelectedOnes) {
    EXPECT_EQ(v.view().GetItemText(v.view().GetRootItem()).find("demo") != std::string::npos, true);
    ASSERT_EQ(Sources().size(), 3u);
    // The project lists its files; the tree shows them in that order.
    std::vector<std::string> names = Sources();
    // Compares the end of the displayed text, so it holds whether the tree shows bare names or
    // paths. The length test has to come first, because the subtraction would wrap round for a
    // text shorter than the name.
    auto shown = [&](const std::string& file) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return n.size() >= file.size() && n.compare(n.size() - file.size(), file.size(), file) == 0;
        });
    };
    EXPECT_TRUE(shown("main.s") && shown("util.s") && shown("gone.s"));
    // Select main.s and gone.s (Ctrl) and a dependency-free range; Delete removes exactly them.
    v.view().OnLButtonDown(v.view().GetChildren(v.view().GetSourcesItem())[0], TreeHit::OnItemLabel, false, false);
    // The Ctrl flag adds the third source to the first and leaves the one between them unselected.
    v.view().OnLButtonDown(v.view().GetChildren(v.view().GetSourcesItem())[2], TreeHit::OnItemLabel, false, true);
    commands().OnEditDelete();
    // The middle source is the one left, and the tree already shows this right after the command.
    // The project also counts as modified.
    EXPECT_EQ(Sources(), std::vector<std::string>{names[1]});
    EXPECT_NE(project().IsModified(), 0);
}

// The root shows the project's title; the whole path stays with the bar.
TEST_F(ViewerFrameTest, RootShowsTheProjectTitle) {
    EXPECT_EQ(v.view().GetItemText(v.view().GetRootItem()), "demo");
    EXPECT_EQ(v.bar.GetWorkspacePath(), projects + "demo.nws");
    // Closing clears both the title and the stored path, so no path of a closed project stays with
    // the bar.
    ASSERT_TRUE(commands().CloseProject());
    EXPECT_EQ(v.view().GetItemText(v.view().GetRootItem()), "No Project Open");
    EXPECT_EQ(v.bar.GetWorkspacePath(), "");
}

TEST_F(ViewerFrameTest, DoubleClickOpensTextFilesOnly) {
    std::vector<std::string> names = Sources();
    ASSERT_EQ(names.size(), 3u);
    // The names are copied now because the tree changes later in the test. Index 2 is gone.s, the
    // file deleted in SetUp.
    const std::string mainName = names[0], goneName = names[2];
    DoubleClick(mainName);
    ASSERT_EQ(docs.opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(docs.opened[0]).filename(), "main.s");
    EXPECT_TRUE(ui.boxes.empty());

    // A listed file that no longer exists is not a text file.
    DoubleClick(goneName);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The message carries the whole path, although the tree item was found by its displayed text.
    EXPECT_EQ(ui.boxes[0].text, projects + "gone.s is not a text file.");
    EXPECT_EQ(ui.boxes[0].icon, nwb::MsgIcon::Information);
    // Still one from the first double-click: the refused file never reached the documents.
    EXPECT_EQ(docs.opened.size(), 1u);

    // An object file in the sources is not either.
    std::string obj = projects + "main.o";
    ASSERT_TRUE(commands().AddFileToProject(obj, true));
    // Adding the file may raise boxes of its own; cleared so that the count below belongs to the
    // double-click.
    ui.boxes.clear();
    std::string objName;
    // Looks up how the tree displays the file, since DoubleClick needs the exact item text.
    for (const auto& n : Sources())
        if (n.find("main.o") != std::string::npos) objName = n;
    DoubleClick(objName);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, obj + " is not a text file.");
}

TEST_F(ViewerFrameTest, DoubleClickOnFoldersRootAndButtonsOpensNothing) {
    DoubleClick("Source Files");
    DoubleClick("Dependencies");
    DoubleClick(v.view().GetItemText(v.view().GetRootItem()));
    // The same file opens when its label is hit, so this shows that the position decides and not
    // the item.
    DoubleClick(Sources()[0], TreeHit::OnItemButton);
    EXPECT_TRUE(docs.opened.empty());
    EXPECT_TRUE(ui.boxes.empty());
}

// The function view's double-click: a function opens its file at the line
// the debug target gives for its symbol, a file opens as it is; a function
// the target knows no line of opens nothing; a failed open says so. Opened
// files join the recent files.
TEST_F(ViewerFrameTest, FunctionViewOpensTheFileAtTheFunctionsLine) {
    nwb::CNwbApp app(profile);
    std::vector<std::pair<std::string, std::string>> asked;
    std::vector<std::optional<int>> shown;
    nwb::FunctionSourceOpener opener;
    // Stands in for the debug target: it knows a line for "_tick" alone and leaves the line
    // untouched for other symbols. The requests are recorded to check the symbol that was built.
    opener.findFunctionLine = [&](std::string& file, const std::string& symbol, int* line) {
        asked.push_back({file, symbol});
        if (symbol != "_tick") return false;
        *line = 42;
        return true;
    };
    // Opens through the application, so that successful opens enter its recent files, checked at
    // the end.
    opener.openDocument = [&](const std::string& path) { return app.OpenDocumentFileAddMRU(docs, path); };
    opener.showActiveView = [&](std::optional<int> line0) { shown.push_back(line0); };
    // The key is the full path, so main.c opens only if the relative name is joined to the project
    // folder. The absolute path has to be used as it is.
    docs.openable[projects + "main.c"] = true;
    docs.openable["/abs/util.c"] = true;
    // Line numbers change base on the way: the target answers 42 counting from 1, and the view is
    // given 41 counting from 0. In the failing case opened still names a path, because the
    // documents record the attempt.
    struct Case {
        const char* name;
        const char* file;
        const char* function;
        std::string opened;  // empty: nothing opened
        std::optional<int> line0;
        bool failed;
    } cases[] = {
        {"function", "main.c", "tick", projects + "main.c", 41, false},
        {"file", "main.c", "", projects + "main.c", std::nullopt, false},
        {"absolute file", "/abs/util.c", "", "/abs/util.c", std::nullopt, false},
        {"function without a line", "main.c", "idle", "", std::nullopt, false},
        {"file that cannot be opened", "gone.c", "", projects + "gone.c", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, while asked is left to grow, since it is compared once over all
        // cases.
        docs.opened.clear();
        shown.clear();
        ui.boxes.clear();
        NrProjectViewerBar::OpenFunctionSource(*frame, opener, c.file, c.function);
        EXPECT_EQ(docs.opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
        if (c.failed) {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, "Failed reading file");
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_TRUE(ui.boxes.empty());
            // Three outcomes have to be told apart: no call at all when nothing opened, one call
            // with no line for a plain file, and one call with a line for a function.
            EXPECT_EQ(shown, c.opened.empty() ? std::vector<std::optional<int>>{}
                                              : std::vector<std::optional<int>>{c.line0});
        }
    }
    // Two requests for five cases: an empty function name does not ask the target. The names
    // "tick" and "idle" are passed on with an underscore in front.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"main.c", "_tick"}, {"main.c", "_idle"}}));
    const auto& recent = app.GetRecentFiles().Entries();
    EXPECT_NE(std::find(recent.begin(), recent.end(), projects + "main.c"), recent.end());
    EXPECT_NE(std::find(recent.begin(), recent.end(), "/abs/util.c"), recent.end());
    // A file that failed to open must not be offered again as a recent one.
    EXPECT_EQ(std::find(recent.begin(), recent.end(), projects + "gone.c"), recent.end());
}

TEST(ProjectViewerFunctions, FunctionTreeCutsTheLeadingUnderscore) {
    nwb::CFuncView view;
    view.FillTree({{"main.c", {"_main", "_init"}}, {"util.c", {}}});
    // This tree has no common root: the children of kNoItem are the source files themselves, one
    // for each entry passed in.
    auto top = view.GetChildren(kNoItem);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(view.GetItemText(top[0]), "main.c");
    EXPECT_EQ(view.GetItemImage(top[0]), nwb::CFuncView::kImgSource);
    auto fns = view.GetChildren(top[0]);
    ASSERT_EQ(fns.size(), 2u);
    // The underscore is cut from the displayed text only at the front, so "_main" reads "main";
    // OpenFunctionSource puts it back for the lookup.
    EXPECT_EQ(view.GetItemText(fns[0]), "main");
    EXPECT_EQ(view.GetItemText(fns[1]), "init");
    EXPECT_EQ(view.GetItemImage(fns[1]), nwb::CFuncView::kImgFunction);
    // A file without functions is still listed, but as an item with nothing to expand.
    EXPECT_FALSE(view.ItemHasChildren(top[1]));
}

}  // namespace
