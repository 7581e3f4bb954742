/*
 * Models a tree as a flat vector of nodes, adds multiple selection on top, and uses it for the
 * project's file and function views. Mouse and key handlers in the tree control work out the new
 * caret, marks and anchor, then change them through the base model, which reports each change to
 * an optional observer. The caret is one item; the selected marks are separate and may cover many.
 * The viewer bar empties a view before refilling it, then turns the caret item into a context menu
 * or a source file to open.
 */
#include "ide/shell/project_viewer.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "ide/debug/common_debugger.h"
#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"
#include "ide/res/strings.h"
#include "ide/build/tool_factories.h"
#include "ide/shell/frame_documents.h"
#include "ide/shell/text_file.h"

namespace nwb {

namespace {
// C symbols carry it; the function view shows their names without it.
constexpr const char* kSymbolPrefix = "_";
}  // namespace

// ---------------------------------------------------------------- TreeModel

TreeModel::TreeModel() : nodes_(1) {}

// A handle is an index into nodes_. Slot 0 is a hidden parent whose children are the top-level
// items, so it fails this test, yet methods that list children accept it as kNoItem.
bool TreeModel::IsValid(HTREEITEM item) const {
    return item > 0 && static_cast<size_t>(item) < nodes_.size();
}

HTREEITEM TreeModel::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                                uintptr_t data) {
    if (parent != kNoItem && !IsValid(parent)) return kNoItem;
    Node node;
    node.text = text;
    node.image = image;
    node.selectedImage = selectedImage;
    node.data = data;
    node.parent = parent;
    // push_back may move the vector's storage, so the parent is looked up again afterwards through
    // its index. The observer is told last, when the item can already be reached from its parent.
    nodes_.push_back(std::move(node));
    auto item = static_cast<HTREEITEM>(nodes_.size() - 1);
    At(parent).children.push_back(item);
    if (observer_) observer_->OnItemInserted(item);
    return item;
}

// Numbering restarts at 1 after this, so a handle kept from the old tree may pass IsValid and name
// a different item. Holders must drop theirs, as CMSTreeCtrl does with its anchor.
void TreeModel::DeleteAllItems() {
    nodes_.assign(1, Node{});
    caret_ = kNoItem;
    if (observer_) observer_->OnAllItemsDeleted();
}

HTREEITEM TreeModel::GetRootItem() const {
    return nodes_[0].children.empty() ? kNoItem : nodes_[0].children.front();
}

HTREEITEM TreeModel::GetParentItem(HTREEITEM item) const { return IsValid(item) ? At(item).parent : kNoItem; }

HTREEITEM TreeModel::GetChildItem(HTREEITEM item) const {
    if (item != kNoItem && !IsValid(item)) return kNoItem;
    const auto& children = At(item).children;
    return children.empty() ? kNoItem : children.front();
}

HTREEITEM TreeModel::GetNextSiblingItem(HTREEITEM item) const {
    if (!IsValid(item)) return kNoItem;
    const auto& siblings = At(At(item).parent).children;
    auto it = std::find(siblings.begin(), siblings.end(), item);
    return (it == siblings.end() || it + 1 == siblings.end()) ? kNoItem : *(it + 1);
}

HTREEITEM TreeModel::GetPrevSiblingItem(HTREEITEM item) const {
    if (!IsValid(item)) return kNoItem;
    const auto& siblings = At(At(item).parent).children;
    auto it = std::find(siblings.begin(), siblings.end(), item);
    return (it == siblings.end() || it == siblings.begin()) ? kNoItem : *(it - 1);
}

bool TreeModel::ItemHasChildren(HTREEITEM item) const { return IsValid(item) && !At(item).children.empty(); }

const std::vector<HTREEITEM>& TreeModel::GetChildren(HTREEITEM item) const {
    static const std::vector<HTREEITEM> kNone;
    if (item != kNoItem && !IsValid(item)) return kNone;
    return At(item).children;
}

std::string TreeModel::GetItemText(HTREEITEM item) const { return IsValid(item) ? At(item).text : std::string(); }
uintptr_t TreeModel::GetItemData(HTREEITEM item) const { return IsValid(item) ? At(item).data : 0; }
int TreeModel::GetItemImage(HTREEITEM item) const { return IsValid(item) ? At(item).image : 0; }
int TreeModel::GetItemSelectedImage(HTREEITEM item) const { return IsValid(item) ? At(item).selectedImage : 0; }
bool TreeModel::IsExpanded(HTREEITEM item) const { return IsValid(item) && At(item).expanded; }
bool TreeModel::IsItemSelected(HTREEITEM item) const { return IsValid(item) && At(item).selected; }
size_t TreeModel::GetCount() const { return nodes_.size() - 1; }

void TreeModel::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    if (!IsValid(item)) return;
    Node& node = At(item);
    if (node.image == image && node.selectedImage == selectedImage) return;
    node.image = image;
    node.selectedImage = selectedImage;
    if (observer_) observer_->OnItemChanged(item);
}

// Returns true only when the state really changed; an invalid item, a leaf or a branch already in
// the wanted state gives false and no callbacks.
bool TreeModel::Expand(HTREEITEM item, ExpandCode code) {
    // An item without children has nothing to open: the state stays.
    if (!IsValid(item) || At(item).children.empty()) return false;
    bool open = code == ExpandCode::Expand ? true : code == ExpandCode::Collapse ? false : !At(item).expanded;
    if (At(item).expanded == open) return false;
    At(item).expanded = open;
    if (!open) {
        // A caret inside the closed branch moves up to it.
        for (HTREEITEM p = GetParentItem(caret_); p != kNoItem; p = GetParentItem(p))
            if (p == item) {
                // The branch is already marked closed here. SelectItem reopens only the ancestors
                // of its item, so this branch stays closed while the caret lands on it.
                SelectItem(item);
                break;
            }
    }
    if (observer_) observer_->OnItemChanged(item);
    OnItemExpanded(item);
    return true;
}

void TreeModel::SetSelectedMark(HTREEITEM item, bool selected) {
    if (!IsValid(item) || At(item).selected == selected) return;
    At(item).selected = selected;
    if (observer_) observer_->OnItemChanged(item);
}

// Selecting the current caret again still clears the other marks, but OnCaretChanged is sent only
// when the caret moves. kNoItem is allowed and leaves neither caret nor marks.
void TreeModel::SelectItem(HTREEITEM item) {
    if (item != kNoItem && !IsValid(item)) return;
    // The tree's own caret move leaves the new caret as the only selected item.
    for (size_t i = 1; i < nodes_.size(); ++i)
        if (static_cast<HTREEITEM>(i) != item) SetSelectedMark(static_cast<HTREEITEM>(i), false);
    HTREEITEM before = caret_;
    caret_ = item;
    if (item != kNoItem) {
        SetSelectedMark(item, true);
        EnsureVisible(item);
    }
    if (before != item && observer_) observer_->OnCaretChanged(item);
}

void TreeModel::EnsureVisible(HTREEITEM item) {
    if (!IsValid(item)) return;
    std::vector<HTREEITEM> closed;
    for (HTREEITEM p = At(item).parent; p != kNoItem; p = At(p).parent)
        if (!At(p).expanded) closed.push_back(p);
    // The list was gathered from the nearest parent outwards, so it is walked backwards to open
    // the outermost branch first. With closed A holding closed B, A opens before B.
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) Expand(*it, ExpandCode::Expand);
    if (observer_) observer_->OnEnsureVisible(item);
}

HTREEITEM TreeModel::GetNextVisibleItem(HTREEITEM item) const {
    if (!IsValid(item)) return kNoItem;
    if (At(item).expanded && !At(item).children.empty()) return At(item).children.front();
    // With no open children to enter, the walk tries the item's own next sibling, then that of
    // each ancestor. After the last child of A comes A's next sibling; running out of ancestors
    // means the item was the last one.
    for (HTREEITEM p = item; p != kNoItem; p = At(p).parent) {
        HTREEITEM next = GetNextSiblingItem(p);
        if (next != kNoItem) return next;
    }
    return kNoItem;
}

HTREEITEM TreeModel::GetPrevVisibleItem(HTREEITEM item) const {
    if (!IsValid(item)) return kNoItem;
    HTREEITEM prev = GetPrevSiblingItem(item);
    // A first child is preceded by its parent. For the first top-level item the parent is kNoItem,
    // which serves as the "nothing before" answer.
    if (prev == kNoItem) return At(item).parent;
    while (At(prev).expanded && !At(prev).children.empty()) prev = At(prev).children.back();
    return prev;
}

HTREEITEM TreeModel::GetLastVisibleItem() const {
    if (nodes_[0].children.empty()) return kNoItem;
    HTREEITEM last = nodes_[0].children.back();
    while (At(last).expanded && !At(last).children.empty()) last = At(last).children.back();
    return last;
}

// ---------------------------------------------------------------- CMSTreeCtrl

HTREEITEM CMSTreeCtrl::GetNextItem(HTREEITEM item) const {
    // Walks the tree in display order but ignores whether branches are open, so items inside
    // closed branches are visited too. kNoItem starts the walk.
    if (item == kNoItem) return GetRootItem();
    HTREEITEM next = GetChildItem(item);
    if (next != kNoItem) return next;
    next = GetNextSiblingItem(item);
    if (next != kNoItem) return next;
    // Climbs a single level, which is enough for a tree of root, folders and files: the last file
    // of one folder is followed by the next folder, and after the last folder's files the walk
    // ends.
    return GetNextSiblingItem(GetParentItem(item));
}

HTREEITEM CMSTreeCtrl::GetNextSelectedItem(HTREEITEM item) const {
    for (HTREEITEM next = GetNextItem(item); next != kNoItem; next = GetNextItem(next))
        if (IsItemSelected(next)) return next;
    return kNoItem;
}

size_t CMSTreeCtrl::GetSelectedCount() const {
    size_t count = 0;
    for (size_t i = 1; i <= GetCount(); ++i)
        if (IsItemSelected(static_cast<HTREEITEM>(i))) ++count;
    return count;
}

void CMSTreeCtrl::SelectItemAndFocus(HTREEITEM item, bool focus) {
    SetItemSelected(item, true, true);
    if (focus) SetFocusItem(item);
}

void CMSTreeCtrl::DeselectItem(HTREEITEM item) { SetItemSelected(item, false, true); }

void CMSTreeCtrl::ClearSelection() { ClearSelectionExcept(true, kNoItem); }

void CMSTreeCtrl::NotifyParent(HTREEITEM item, int code) {
    if (Observer()) Observer()->OnNotify(item, code);
}

// Notification is sent only for a real change, so clearing or extending a selection reports just
// the items whose mark flips.
void CMSTreeCtrl::SetItemSelected(HTREEITEM item, bool select, bool notify) {
    if (!IsValid(item) || IsItemSelected(item) == select) return;
    SetSelectedMark(item, select);
    if (notify) NotifyParent(item, TVN_SELCHANGED);
}

void CMSTreeCtrl::SelectItems(HTREEITEM item, bool select, bool range, bool notify) {
    if (select && range) {
        if (anchor_ == kNoItem) anchor_ = GetSelectedItem();
        // Everything from the anchor to the item (in either order) is
        // selected, everything else is not.
        int counter = 0;
        // The counter is 0 before the range, 1 from its first end, 2 on its second end and 3 after
        // it. With items A B C D, anchor B and item D, A is cleared, B and C are selected at 1,
        // and D raises it to 2. When anchor and item are the same the counter stays 0 and
        // everything else is cleared. The item itself is skipped here and set after the loop.
        for (HTREEITEM cur = GetNextItem(kNoItem); cur != kNoItem; cur = GetNextItem(cur)) {
            if (anchor_ != item && (cur == anchor_ || cur == item)) ++counter;
            if (cur != item) SetItemSelected(cur, counter == 1 || counter == 2, notify);
            if (counter == 2) counter = 3;
        }
    }
    SetItemSelected(item, select, notify);
}

void CMSTreeCtrl::ClearSelectionExcept(bool notify, HTREEITEM except) {
    for (size_t i = 1; i <= GetCount(); ++i) {
        auto item = static_cast<HTREEITEM>(i);
        if (item != except) SetItemSelected(item, false, notify);
    }
}

void CMSTreeCtrl::InvalidateSelectedItems() {
    if (!Observer()) return;
    for (size_t i = 1; i <= GetCount(); ++i)
        if (IsItemSelected(static_cast<HTREEITEM>(i))) Observer()->OnItemChanged(static_cast<HTREEITEM>(i));
}

// Moves the caret without changing which items are selected. SelectItem leaves only the new caret
// marked, so the other marks are saved first and put back afterwards, and the caret's own mark is
// removed if it had none. The marks are set directly, so no TVN_SELCHANGED goes out.
void CMSTreeCtrl::SetFocusItem(HTREEITEM item) {
    if (item == GetSelectedItem()) return;
    bool wasSelected = IsItemSelected(item);
    std::vector<HTREEITEM> others;
    for (size_t i = 1; i <= GetCount(); ++i) {
        auto other = static_cast<HTREEITEM>(i);
        if (other != item && IsItemSelected(other)) others.push_back(other);
    }
    SelectItem(item);
    if (!wasSelected) SetSelectedMark(item, false);
    for (auto it = others.rbegin(); it != others.rend(); ++it) SetSelectedMark(*it, true);
    EnsureVisible(item);
}

void CMSTreeCtrl::DeleteAllItems() {
    anchor_ = kNoItem;
    TreeModel::DeleteAllItems();
}

void CMSTreeCtrl::OnLButtonDown(HTREEITEM hit, TreeHit where, bool shift, bool ctrl) {
    if (hit != kNoItem && where == TreeHit::OnItemLabel) {
        // Shift without an anchor is not a range and, unless Ctrl is also down, acts as a plain
        // click. Range and Ctrl clicks return before the anchor is moved, so repeated Shift clicks
        // all extend from the same item.
        bool range = shift && anchor_ != kNoItem;
        if (range || ctrl) {
            // Only Ctrl alone on a selected item deselects; Ctrl with a Shift range still selects.
            bool select = !(ctrl && !range && IsItemSelected(hit));
            SelectItems(hit, select, range, true);
            SetFocusItem(hit);
            return;
        }
    }
    ClearSelectionExcept(true, kNoItem);
    // The control's own click: the label or icon moves the caret, the button
    // opens or closes the branch.
    if (hit != kNoItem) {
        if (where == TreeHit::OnItemLabel || where == TreeHit::OnItemIcon) SelectItem(hit);
        else if (where == TreeHit::OnItemButton) Expand(hit, ExpandCode::Toggle);
    }
    // A click on empty space stores kNoItem, so the next Shift click has no range to extend.
    anchor_ = hit;
}

// GetContextMenu goes by the caret, so the caret has to move to the clicked item before the menu
// is built. This also drops any other selection.
void CMSTreeCtrl::OnRButtonDown(HTREEITEM hit) { SelectItem(hit); }

bool CMSTreeCtrl::OnKeyDown(TreeKey key, bool shift, bool ctrl) {
    if ((shift || ctrl) && (key == TreeKey::Up || key == TreeKey::Down)) {
        HTREEITEM caret = GetSelectedItem();
        HTREEITEM next = key == TreeKey::Up ? GetPrevVisibleItem(caret) : GetNextVisibleItem(caret);
        if (next != kNoItem) {
            // The range must be set before the caret moves: with no anchor yet, SelectItems takes
            // the current caret as one, and after the move that would be the new item. Ctrl alone
            // skips this step and moves just the caret.
            if (shift) SelectItems(next, true, true, true);
            SetFocusItem(next);
        }
        return true;
    }
    if (key == TreeKey::Other) return false;
    HTREEITEM before = GetSelectedItem();
    NativeKey(key);
    FollowCaret(before);
    return true;
}

void CMSTreeCtrl::OnChar(char ch) {
    HTREEITEM before = GetSelectedItem();
    HTREEITEM start = before == kNoItem ? GetFirstVisibleItem() : GetNextVisibleItem(before);
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // Type-ahead: the next visible item (wrapping round) whose text starts with the character.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass runs from the item after the caret to the end, the second from the top up
        // to where the first began. With the caret on the last item, start is kNoItem, so the
        // first pass is empty and the second covers the whole visible tree, the caret included.
        HTREEITEM stop = pass == 0 ? kNoItem : start;
        for (HTREEITEM cur = pass == 0 ? start : GetFirstVisibleItem(); cur != stop && cur != kNoItem;
             cur = GetNextVisibleItem(cur)) {
            std::string text = GetItemText(cur);
            if (!text.empty() && lower(text[0]) == lower(ch)) {
                SelectItem(cur);
                FollowCaret(before);
                return;
            }
        }
    }
}

// Makes the new caret the anchor, so that a later Shift+arrow extends from it. A key that only
// opened or closed a branch leaves the caret in place, and then anchor and selection are kept.
void CMSTreeCtrl::FollowCaret(HTREEITEM before) {
    HTREEITEM caret = GetSelectedItem();
    if (caret == before) return;
    anchor_ = caret;
    ClearSelectionExcept(true, caret);
}

void CMSTreeCtrl::NativeKey(TreeKey key) {
    HTREEITEM caret = GetSelectedItem();
    HTREEITEM target = kNoItem;
    switch (key) {
        case TreeKey::Up: target = caret == kNoItem ? GetFirstVisibleItem() : GetPrevVisibleItem(caret); break;
        case TreeKey::Down: target = caret == kNoItem ? GetFirstVisibleItem() : GetNextVisibleItem(caret); break;
        case TreeKey::Home: target = GetFirstVisibleItem(); break;
        case TreeKey::End: target = GetLastVisibleItem(); break;
        case TreeKey::Left:
            // Left closes an open branch first and goes to the parent only on the next press;
            // Right likewise opens first and then enters the first child.
            if (IsExpanded(caret)) Expand(caret, ExpandCode::Collapse);
            else target = GetParentItem(caret);
            break;
        case TreeKey::Right:
            if (ItemHasChildren(caret)) {
                if (!IsExpanded(caret)) Expand(caret, ExpandCode::Expand);
                else target = GetChildItem(caret);
            }
            break;
        case TreeKey::PageUp:
        case TreeKey::PageDown: {
            target = caret;
            // Stops at the edge of the tree and keeps the last item reached: with a page size of
            // 10 and three visible items below the caret, PageDown lands on the third.
            for (int i = 0; i < pageSize_; ++i) {
                HTREEITEM step = key == TreeKey::PageUp ? GetPrevVisibleItem(target) : GetNextVisibleItem(target);
                if (step == kNoItem) break;
                target = step;
            }
            break;
        }
        case TreeKey::Other: break;
    }
    if (target != kNoItem && target != caret) SelectItem(target);
}

// ---------------------------------------------------------------- NrFileView


void NrFileView::ShowNoProject() {
    // These handles index the previous tree, and the item inserted next may take one of their
    // numbers. Left in place, they could make it pass for a folder.
    hSources_ = hDependencies_ = hWebFiles_ = kNoItem;
    HTREEITEM root = InsertItem(res::LoadString(res::IDS_NO_PROJECT_OPEN), kImgProject, kImgProject, kNoItem, 0);
    SelectItem(root);
}

void NrFileView::ShowProject(const std::string& title, bool webFiles) {
    HTREEITEM root = InsertItem(title, kImgProject, kImgProject, kNoItem, 0);
    // The folder order matters: GetSelectedFiles reads the sources up to the dependencies folder,
    // and the web files from their folder to the end of the tree.
    hSources_ = InsertItem(res::LoadString(res::IDS_SOURCE_FILES), kImgFolderOpen, kImgFolderOpen, root, 0);
    hDependencies_ =
        InsertItem(res::LoadString(res::IDS_DEPENDENCIES), kImgFolderOpen, kImgFolderOpen, root, 0);
    hWebFiles_ = webFiles
                      ? InsertItem(res::LoadString(res::IDS_WEB_FILES), kImgFolderOpen, kImgFolderOpen, root, 0)
                      : kNoItem;
    // Selecting the folder opens a closed root through EnsureVisible, and OnItemExpanded then
    // corrects the folder images, so the three folder handles must be set by now.
    SelectItem(hSources_);
}

void NrFileView::FillFolder(const std::vector<std::string>& list, HTREEITEM folder) {
    if (folder == kNoItem) return;  // no such folder in this project (web files without web support)
    uintptr_t position = 0;
    // Positions start at 1 because data 0 marks an item that is not a file. Three names get 1, 2
    // and 3, while the root and folders keep 0.
    for (const auto& name : list) InsertItem(name, kImgFile, kImgFileSelected, folder, ++position);
    // Toggle opens a folder that is still closed, but would close one already open, so fill a
    // folder once after ShowProject. An empty folder stays as it is.
    Expand(folder, ExpandCode::Toggle);
}

void NrFileView::OnItemExpanded(HTREEITEM) {
    // All folders are refreshed, whichever item changed; SetItemImage returns early for those
    // whose image is already right.
    for (HTREEITEM folder : {hSources_, hDependencies_, hWebFiles_}) {
        if (folder == kNoItem) continue;
        int image = IsExpanded(folder) ? kImgFolderOpen : kImgFolderClosed;
        SetItemImage(folder, image, image);
    }
}

bool NrFileView::IsFolder(HTREEITEM item) const {
    return item != kNoItem && (item == hSources_ || item == hDependencies_ || item == hWebFiles_);
}

void NrFileView::GetSelectedFileName(std::string& name) const {
    HTREEITEM caret = GetSelectedItem();
    name = GetItemData(caret) != 0 ? GetItemText(caret) : std::string();
}

void NrFileView::GetSelectedFiles(std::vector<std::string>& list) const {
    list.clear();
    if (hSources_ == kNoItem) return;
    // With no source files, the first step already lands on the dependencies folder and the loop
    // ends at once. Selected dependencies are therefore left out of the list.
    for (HTREEITEM cur = GetNextItem(hSources_); cur != kNoItem && cur != hDependencies_; cur = GetNextItem(cur))
        if (IsItemSelected(cur)) list.push_back(GetItemText(cur));
    if (hWebFiles_ == kNoItem) return;
    for (HTREEITEM cur = GetNextItem(hWebFiles_); cur != kNoItem; cur = GetNextItem(cur))
        if (IsItemSelected(cur)) list.push_back(GetItemText(cur));
}

bool NrFileView::IsTextFile(const std::string& path, const std::string& projectFolder) {
    // The nwb:: is needed: without it the name would resolve to this member, which would call
    // itself endlessly.
    return nwb::IsTextFile(path, projectFolder);
}

// ---------------------------------------------------------------- CFuncView

void CFuncView::FillTree(const std::vector<FileList>& files) {
    for (const auto& file : files) {
        HTREEITEM item = InsertItem(file.path, kImgSource, kImgSource, kNoItem, 0);
        for (const auto& function : file.functions) {
            // The prefix length is cut without checking, so names must arrive with it: "_main" is
            // shown as "main". An empty name is passed through because substr from position 1
            // would throw on it. OpenFunctionSource puts the prefix back.
            const std::string shown = function.empty() ? function : function.substr(std::string_view(kSymbolPrefix).size());
            InsertItem(shown, kImgFunction, kImgFunction, item, 0);
        }
    }
}

// ---------------------------------------------------------------- NrProjectViewerBar

void NrProjectViewerBar::ShowProject(const std::string& workspacePath, bool webFiles) {
    // The view's ShowProject only inserts, so the old tree has to go first or both roots would
    // stand side by side.
    fileView_.DeleteAllItems();
    workspacePath_ = workspacePath;
    fileView_.ShowProject(ppath::BaseName(workspacePath), webFiles);
}

void NrProjectViewerBar::ShowNoProject() {
    fileView_.DeleteAllItems();
    workspacePath_.clear();
    fileView_.ShowNoProject();
}

void NrProjectViewerBar::AddFunctionTab() {
    // Returning early here keeps the listener from being called when the tab is already there.
    if (functionTab_) return;
    functionTab_ = true;
    if (tabListener_) tabListener_();
}

void NrProjectViewerBar::RemoveFunctionTab() {
    if (!functionTab_) return;
    functionTab_ = false;
    if (tabListener_) tabListener_();
}

namespace {
}  // namespace

std::vector<NrProjectViewerBar::MenuEntry> NrProjectViewerBar::GetContextMenu() const {
    std::vector<MenuEntry> menu;
    const NrFileView& view = fileView_;
    HTREEITEM caret = view.GetSelectedItem();
    if (caret == kNoItem) return menu;
    HTREEITEM parent = view.GetParentItem(caret);
    HTREEITEM root = view.GetRootItem();
    // A file: a leaf below a folder (the root alone is no file).
    if (!view.ItemHasChildren(caret) && parent != kNoItem && parent != root) {
        // Files under the dependencies folder get no remove entry, so their menu comes back empty,
        // as does that of the folder itself.
        if (!EqualNoCase(view.GetItemText(parent), res::LoadString(res::IDS_DEPENDENCIES))) {
            menu.push_back({kSeparator, {}});
            menu.push_back({ID_VIEWER_REMOVE_FILES, "&Remove File(s) from Project"});
        }
    } else {
        std::string text = view.GetItemText(caret);
        if (caret == root || EqualNoCase(text, res::LoadString(res::IDS_SOURCE_FILES)) ||
            EqualNoCase(text, res::LoadString(res::IDS_WEB_FILES))) {
            menu.push_back({kSeparator, {}});
            menu.push_back({ID_VIEWER_ADD_NEW_FILE, "&Add New File to Project"});
            menu.push_back({ID_VIEWER_ADD_FILES, "&Add File(s) to Project"});
        }
    }
    return menu;
}

void NrProjectViewerBar::OnFileViewDoubleClick(FrameDocuments& frame, TreeHit where) {
    if (where == TreeHit::OnItemButton) return;
    NrFileView& view = fileView_;
    HTREEITEM caret = view.GetSelectedItem();
    // Folders (even empty ones) and the root itself open nothing.
    if (caret == kNoItem || view.ItemHasChildren(caret) || view.GetParentItem(caret) == view.GetRootItem() ||
        view.GetItemData(caret) == 0)
        return;
    std::string folder = frame.GetProjectFolder();
    std::string path = view.GetItemText(caret);
    // The join adds no slash, so the folder must end in one: "/w/p/" and "src/a.c" give
    // "/w/p/src/a.c".
    if (!path.empty() && path.front() != '/') path = folder + path;
    frame.MakeAbsolutePath(path);
    if (!NrFileView::IsTextFile(path, folder)) {
        frame.GetUi().MessageBox(path + res::LoadString(res::IDS_NOT_A_TEXT_FILE), MsgIcon::Information,
                                 MsgButtons::Ok);
        return;
    }
    frame.OpenSourceFile(path);
}

std::function<bool(std::string&, const std::string&, int*)> FrameFunctionLineLookup(NrBuildTools& tools) {
    // The lookup holds a reference, so tools must outlive it. The debugger is fetched on each
    // call, which picks up a change of debugger, and having none counts as not found.
    return [&tools](std::string& file, const std::string& symbol, int* line) {
        NrCommonDebugger* target = tools.Debugger();
        return target && target->FindFunctionLine(file, symbol, line);
    };
}

void NrProjectViewerBar::OpenFunctionSource(FrameDocuments& frame, const FunctionSourceOpener& opener,
                                            const std::string& fileText, const std::string& function) {
    std::string file = fileText;
    std::optional<int> line0;
    if (!function.empty()) {
        int line = 0;
        // The lookup takes file by reference and may replace it, so the path is made absolute only
        // afterwards. A failed lookup ends quietly, without the message shown for a file that
        // can't be opened.
        if (!opener.findFunctionLine || !opener.findFunctionLine(file, kSymbolPrefix + function, &line)) return;
        // Converts a line counted from 1 to one counted from 0, so 42 becomes 41. Without a
        // function, line0 stays empty and the view is shown with no line given.
        line0 = line - 1;
    }
    frame.MakeAbsolutePath(file);
    if (!opener.openDocument || !opener.openDocument(file)) {
        frame.GetUi().MessageBox(res::LoadString(res::IDS_FAILED_READING_FILE), MsgIcon::None, MsgButtons::Ok);
        return;
    }
    if (opener.showActiveView) opener.showActiveView(line0);
}

}  // namespace nwb
