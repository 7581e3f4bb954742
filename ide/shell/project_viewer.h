// The project viewer's content as plain code: the file tree of the open
// project with its own multi-selection (Ctrl, Shift and an anchor, not the
// widget toolkit's selection modes), the function tree shown while a program
// with debug information is loaded, and the bar that holds both.
//
// The Qt main window owns one NrProjectViewerBar; the project commands fill it
// (ShowProject, SetSourceFiles, SetDependencies, SetWebFiles, ShowNoProject)
// and read it (GetSelectedFiles, GetSelectedFileName) as their ProjectView.
// The Qt widgets observe the trees through TreeObserver and turn clicks and
// keys into the calls below, so every rule here is tested without a window.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/shell/project_commands.h"

namespace nwb {

class FrameDocuments;
class NrBuildTools;
struct FileList;

// Item handle; kNoItem is the null item. Handles stay valid until the tree's
// DeleteAllItems.
using HTREEITEM = int;
inline constexpr HTREEITEM kNoItem = 0;

// Tree notification codes sent to the observer (NotifyParent).
inline constexpr int TVN_SELCHANGED = -402;

// Where a point falls on the tree (hit-test answers).
enum class TreeHit { Nowhere, OnItemLabel, OnItemIcon, OnItemButton, OnItemIndent, OnItemRight };

// Keys the tree reacts to; everything else is Other.
enum class TreeKey { Up, Down, Left, Right, Home, End, PageUp, PageDown, Other };

enum class ExpandCode { Expand, Collapse, Toggle };

// What a widget needs to mirror a tree. Calls come on the UI thread.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    virtual void OnAllItemsDeleted() = 0;
    virtual void OnItemInserted(HTREEITEM item) = 0;
    // Selected state, images or expansion of `item` changed.
    virtual void OnItemChanged(HTREEITEM item) = 0;
    virtual void OnCaretChanged(HTREEITEM item) = 0;
    virtual void OnEnsureVisible(HTREEITEM item) = 0;
    // A notification the tree sends its parent (TVN_SELCHANGED).
    virtual void OnNotify(HTREEITEM item, int code) = 0;
};

// A tree with item texts, images, item data, expansion, a caret (the tree's
// own selected item) and a selected mark per item.
class TreeModel {
public:
    TreeModel();
    virtual ~TreeModel() = default;
    TreeModel(const TreeModel&) = delete;
    TreeModel& operator=(const TreeModel&) = delete;

    void SetObserver(TreeObserver* observer) { observer_ = observer; }

    // Inserts last under `parent` (kNoItem: at the root).
    HTREEITEM InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                         uintptr_t data = 0);
    virtual void DeleteAllItems();

    HTREEITEM GetRootItem() const;  // the first top-level item
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;  // first child
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    bool ItemHasChildren(HTREEITEM item) const;
    const std::vector<HTREEITEM>& GetChildren(HTREEITEM item) const;  // kNoItem: the top level
    std::string GetItemText(HTREEITEM item) const;
    uintptr_t GetItemData(HTREEITEM item) const;
    int GetItemImage(HTREEITEM item) const;
    int GetItemSelectedImage(HTREEITEM item) const;
    void SetItemImage(HTREEITEM item, int image, int selectedImage);
    bool IsExpanded(HTREEITEM item) const;
    // Changes expansion; answers whether it changed. Reports OnItemExpanded.
    bool Expand(HTREEITEM item, ExpandCode code);
    bool IsItemSelected(HTREEITEM item) const;  // TVIS_SELECTED
    size_t GetCount() const;

    // The caret ("the tree's selected item").
    HTREEITEM GetSelectedItem() const { return caret_; }
    // The tree's own caret move: the old caret loses its selected mark, the
    // new one gets it (kNoItem leaves no caret).
    void SelectItem(HTREEITEM item);
    void EnsureVisible(HTREEITEM item);

    // Visible order: items whose ancestors are all expanded, top to bottom.
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const;
    HTREEITEM GetFirstVisibleItem() const { return GetRootItem(); }
    HTREEITEM GetLastVisibleItem() const;

protected:
    // Raw state change, no notification.
    void SetSelectedMark(HTREEITEM item, bool selected);
    virtual void OnItemExpanded(HTREEITEM /*item*/) {}
    TreeObserver* Observer() const { return observer_; }
    bool IsValid(HTREEITEM item) const;

private:
    struct Node {
        std::string text;
        int image = 0;
        int selectedImage = 0;
        uintptr_t data = 0;
        HTREEITEM parent = kNoItem;
        std::vector<HTREEITEM> children;
        bool expanded = false;
        bool selected = false;
    };
    const Node& At(HTREEITEM item) const { return nodes_[static_cast<size_t>(item)]; }
    Node& At(HTREEITEM item) { return nodes_[static_cast<size_t>(item)]; }

    std::vector<Node> nodes_;  // index 0 holds the top level's children
    HTREEITEM caret_ = kNoItem;
    TreeObserver* observer_ = nullptr;
};

// A tree in which Ctrl and Shift select several items around an anchor.
class CMSTreeCtrl : public TreeModel {
public:
    // The next item in tree order, collapsed children included; climbs one
    // level only (enough for root, folder and file levels).
    virtual HTREEITEM GetNextItem(HTREEITEM item) const;
    virtual HTREEITEM GetNextSelectedItem(HTREEITEM item) const;
    virtual size_t GetSelectedCount() const;
    virtual void SelectItemAndFocus(HTREEITEM item, bool focus);
    virtual void DeselectItem(HTREEITEM item);
    virtual void ClearSelection();
    virtual void NotifyParent(HTREEITEM item, int code);
    virtual void SetItemSelected(HTREEITEM item, bool select, bool notify);
    virtual void SelectItems(HTREEITEM item, bool select, bool range, bool notify);
    virtual void ClearSelectionExcept(bool notify, HTREEITEM except);
    virtual void InvalidateSelectedItems();
    virtual void SetFocusItem(HTREEITEM item);

    HTREEITEM GetAnchor() const { return anchor_; }
    void DeleteAllItems() override;

    // Input, as the widget reports it.
    void OnLButtonDown(HTREEITEM hit, TreeHit where, bool shift, bool ctrl);
    // Answers whether the key was consumed.
    bool OnKeyDown(TreeKey key, bool shift, bool ctrl);
    void OnChar(char ch);
    void OnFocusChanged() { InvalidateSelectedItems(); }
    // Right button: the item under the mouse (or none) becomes the caret.
    void OnRButtonDown(HTREEITEM hit);

    // How many items a page key moves (the widget knows its height).
    void SetPageSize(int items) { pageSize_ = items > 1 ? items : 1; }

protected:
    // After the control moved the caret by itself: the caret becomes the
    // anchor and the only selected item.
    void FollowCaret(HTREEITEM before);
    void NativeKey(TreeKey key);

private:
    HTREEITEM anchor_ = kNoItem;
    int pageSize_ = 10;
};

// Images of the file view.
enum FileViewImage { kImgFolderClosed = 0, kImgFolderOpen = 1, kImgFile = 2, kImgFileSelected = 3, kImgProject = 4 };

class NrFileView : public CMSTreeCtrl {
public:
    NrFileView() { ShowNoProject(); }

    // Sources first, then (with a web folder) the web files; never the
    // dependencies or the folders themselves.
    virtual void GetSelectedFiles(std::vector<std::string>& list) const;
    virtual void ShowNoProject();
    // `webFiles`: the current device supports web files (CMainFrame::HasWebSupport).
    virtual void ShowProject(const std::string& title, bool webFiles);
    virtual void FillSourceFiles(const std::vector<std::string>& list) { FillFolder(list, hSources_); }
    virtual void FillDependencies(const std::vector<std::string>& list) { FillFolder(list, hDependencies_); }
    virtual void FillWebFiles(const std::vector<std::string>& list) { FillFolder(list, hWebFiles_); }

    void GetSelectedFileName(std::string& name) const;

    HTREEITEM GetSourcesItem() const { return hSources_; }
    HTREEITEM GetDependenciesItem() const { return hDependencies_; }
    HTREEITEM GetWebFilesItem() const { return hWebFiles_; }
    bool IsFolder(HTREEITEM item) const;

    // The text-file test of a listed file (see text_file.h); a relative path
    // is taken in `projectFolder`.
    static bool IsTextFile(const std::string& path, const std::string& projectFolder);

protected:
    void OnItemExpanded(HTREEITEM item) override;

private:
    void FillFolder(const std::vector<std::string>& list, HTREEITEM folder);

    HTREEITEM hSources_ = kNoItem;
    HTREEITEM hDependencies_ = kNoItem;
    HTREEITEM hWebFiles_ = kNoItem;
};

// The program's source files and their functions.
class CFuncView : public TreeModel {
public:
    static constexpr int kImgSource = 0;
    static constexpr int kImgFunction = 6;
    // One top-level item per file, its functions (leading underscore cut) under it.
    void FillTree(const std::vector<FileList>& files);
};

// What a double-click in the function view reaches.
struct FunctionSourceOpener {
    // The debug target's line (from 1) of a function symbol in a file; false
    // when it knows none.
    std::function<bool(std::string& file, const std::string& symbol, int* line)> findFunctionLine;
    // The application's open of a user's choice (the file joins the recent
    // files); false when it could not be opened.
    std::function<bool(const std::string& path)> openDocument;
    // The active editor view: its caret to the line (from 0) when one is
    // given, scrolled into view; then the focus.
    std::function<void(std::optional<int> line0)> showActiveView;
};

// The frame's debug target as the function view's line lookup (without a
// target no function has a line).
std::function<bool(std::string&, const std::string&, int*)> FrameFunctionLineLookup(NrBuildTools& tools);

// The bar: the file view in tab "FileView", the function view in tab
// "FunctionView" while debugging. The project commands fill and read it.
class NrProjectViewerBar : public ProjectView {
public:
    // Context-menu entries of the bar (its own ids, local to the menu).
    static constexpr unsigned ID_VIEWER_REMOVE_FILES = 33050;
    static constexpr unsigned ID_VIEWER_ADD_FILES = 33051;
    static constexpr unsigned ID_VIEWER_ADD_NEW_FILE = 33052;
    static constexpr unsigned kSeparator = 0;
    struct MenuEntry {
        unsigned id;  // kSeparator for a separator
        std::string text;
    };

    // Control ids of the two trees.
    static constexpr unsigned kFileViewId = 59394;
    static constexpr unsigned kFuncViewId = 101;

    // The root shows the project's title: the workspace file's name
    // without its folder and extension.
    void ShowProject(const std::string& workspacePath, bool webFiles) override;
    void ShowNoProject() override;
    // The workspace shown; empty without a project.
    const std::string& GetWorkspacePath() const { return workspacePath_; }
    void SetSourceFiles(const std::vector<std::string>& list) override { fileView_.FillSourceFiles(list); }
    void SetDependencies(const std::vector<std::string>& list) override { fileView_.FillDependencies(list); }
    void SetWebFiles(const std::vector<std::string>& list) override { fileView_.FillWebFiles(list); }
    void GetSelectedFileName(std::string& name) const { fileView_.GetSelectedFileName(name); }
    void GetSelectedFiles(std::vector<std::string>& list) const override { fileView_.GetSelectedFiles(list); }

    NrFileView& GetFileView() { return fileView_; }
    const NrFileView& GetFileView() const { return fileView_; }
    CFuncView& GetFuncView() { return funcView_; }

    // The file view holds the keyboard focus (the widget reports it); the
    // frame removes the selected files on Delete only then.
    bool FileViewHasFocus() const override { return fileViewFocus_; }
    void SetFileViewFocus(bool focus) { fileViewFocus_ = focus; }

    // The "FunctionView" tab: added by the debug commands when only the file
    // tab exists, removed at the end of debugging.
    bool HasFunctionTab() const { return functionTab_; }
    void AddFunctionTab();
    void RemoveFunctionTab();
    void SetTabListener(std::function<void()> listener) { tabListener_ = std::move(listener); }

    // The entries the bar adds to its context menu for the file view's caret.
    std::vector<MenuEntry> GetContextMenu() const;

    // Double-click on the file view's caret: opens a listed text file through
    // the frame, or says that it is not a text file. `where` is the hit of the
    // click (on an expand button nothing happens).
    void OnFileViewDoubleClick(FrameDocuments& frame, TreeHit where);
    // Double-click in the function view (past its expand-button test) on a
    // function of `file`, or on the file itself when `function` is empty:
    // opens the file, at the function's line for a function.
    static void OpenFunctionSource(FrameDocuments& frame, const FunctionSourceOpener& opener,
                                   const std::string& file, const std::string& function);

private:
    NrFileView fileView_;
    CFuncView funcView_;
    std::string workspacePath_;
    bool fileViewFocus_ = false;
    bool functionTab_ = false;
    std::function<void()> tabListener_;
};

}  // namespace nwb
