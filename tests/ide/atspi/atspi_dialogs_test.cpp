// What a screen reader on the desktop hears of the project dialogs' drop-down
// lists: read from the outside, over the accessibility bus, as a screen reader
// reads them (not through the toolkit's objects in the process). Every shown
// list is heard with its label as its name and its chosen entry, given both as
// its text and as the one selected item of its entries' list; a choice made by
// the keys is heard too. The main window is read whole while a command waits
// for a simulator the test holds: the read is answered inside the wait.
//
// Runs under a virtual X server and a private session bus (the ctest entry
// starts both); the accessibility bus and its registry are started on demand
// by the session bus, as on a desktop. The dialogs run in a program of their
// own (atspi_dialogs_subject), which says what it shows on its output.
#include <atspi/atspi.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "atspi_client.h"

namespace {

using namespace atspiclient;

// The keyboard's keys, as the display names them.
constexpr long kEscapeKeySym = 0xFF1B;
constexpr long kTabKeySym = 0xFF09;
constexpr long kReturnKeySym = 0xFF0D;
constexpr long kRightKeySym = 0xFF53;
constexpr long kDownKeySym = 0xFF54;
// The display's mask of the Control key, held while a key is pressed.
constexpr unsigned kControlMask = 1u << 2;

// How long the desktop may take to show what the program shows, in wall time.
constexpr auto kPatience = std::chrono::seconds(90);

// A list as heard: name, text, and the selected items of its entries' list.
struct HeardList {
    std::string name;
    std::string text;
    std::vector<std::string> selected;
    bool operator==(const HeardList&) const = default;
};

std::string Show(const std::vector<HeardList>& lists) {
    std::string out;
    for (const HeardList& l : lists) {
        out += "  \"" + l.name + "\" text \"" + l.text + "\" selected {";
        for (const std::string& s : l.selected) out += " \"" + s + "\"";
        out += " }\n";
    }
    return out;
}

// A list's selected entries: the items below it that carry the "selected" state.
void SelectedItems(AtspiAccessible* a, std::vector<std::string>& out, int depth = 0) {
    std::vector<AtspiAccessible*> children = Children(a);
    for (AtspiAccessible* c : children) {
        if (atspi_accessible_get_role(c, nullptr) == ATSPI_ROLE_LIST_ITEM) {
            if (Has(c, ATSPI_STATE_SELECTED)) out.push_back(Take(atspi_accessible_get_name(c, nullptr)));
        } else if (depth < 2) {
            SelectedItems(c, out, depth + 1);
        }
    }
    Release(children);
}

// Every shown combo box below `a`, in the tree's order.
void ShownLists(AtspiAccessible* a, std::vector<HeardList>& out, int depth = 0) {
    std::vector<AtspiAccessible*> children = Children(a);
    for (AtspiAccessible* c : children) {
        if (atspi_accessible_get_role(c, nullptr) == ATSPI_ROLE_COMBO_BOX) {
            if (!Has(c, ATSPI_STATE_SHOWING)) continue;
            HeardList l;
            l.name = Take(atspi_accessible_get_name(c, nullptr));
            if (AtspiText* text = atspi_accessible_get_text_iface(c)) {
                l.text = Take(atspi_text_get_text(text, 0, -1, nullptr));
                g_object_unref(text);
            }
            SelectedItems(c, l.selected);
            out.push_back(l);
        } else if (depth < 12) {
            ShownLists(c, out, depth + 1);
        }
    }
    Release(children);
}

// The program's windows by title, with their shown lists, as the desktop gives them now.
std::map<std::string, std::vector<HeardList>> Heard(pid_t pid) {
    std::map<std::string, std::vector<HeardList>> windows;
    ReadTopsAfresh(pid, [&](AtspiAccessible* top) {
        ShownLists(top, windows[Take(atspi_accessible_get_name(top, nullptr))]);
    });
    return windows;
}

// A line of the program's account, parted at its tabs.
std::vector<std::string> TabFields(const std::string& line) {
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

// What the program says it shows, as the desktop must give it: the label as the
// list's name, its text, and its chosen entry as the one selected item.
std::map<std::string, std::vector<HeardList>> Expected(const std::vector<std::string>& lines) {
    std::map<std::string, std::vector<HeardList>> windows;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = TabFields(line);
        std::vector<HeardList>& lists = windows[fields[0]];
        for (size_t i = 1; i < fields.size(); ++i) {
            // label=text=entry: an editable list's text may be other than its chosen entry.
            const size_t a = fields[i].find('='), b = fields[i].rfind('=');
            HeardList l{fields[i].substr(0, a), fields[i].substr(a + 1, b - a - 1), {}};
            if (b + 1 < fields[i].size()) l.selected = {fields[i].substr(b + 1)};
            lists.push_back(l);
        }
    }
    return windows;
}

std::string Show(const std::map<std::string, std::vector<HeardList>>& windows) {
    std::string out;
    for (const auto& [title, lists] : windows) out += "\"" + title + "\":\n" + Show(lists);
    return out;
}

class AtSpiDialogs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under a virtual X server (the ctest entry does)";
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run on a private session bus";
        ASSERT_TRUE(AnnounceScreenReader());
        // Once per program: a second suite finds the client started (1).
        const int started = atspi_init();
        ASSERT_TRUE(started == 0 || started == 1) << started;
        // A program under the address checker answers slowly on a loaded machine.
        atspi_set_timeout(20000, 60000);
    }

    // Waits until the desktop gives what the program says it shows; false, with both said, when
    // it never does.
    bool HeardAsShown(Subject& subject, const std::vector<std::string>& account) {
        const auto expected = Expected(account);
        std::map<std::string, std::vector<HeardList>> heard;
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < until) {
            heard = Heard(subject.Pid());
            if (heard == expected) return true;
            // Not yet: the bridge hands changes on from the program's event loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the program shows\n" << Show(expected) << "a screen reader hears\n" << Show(heard);
        return false;
    }
};

TEST_F(AtSpiDialogs, EveryListIsHeardWithItsLabelAndItsChosenEntry) {
    Subject subject(NV_ATSPI_SUBJECT);
    ASSERT_TRUE(subject.Started());
    const std::vector<std::string> start = subject.Account();
    // The account itself, as the user sees the dialogs (the shipped database and the dialog tests' rows).
    const auto shown = Expected(start);
    ASSERT_EQ(shown.size(), 6u) << Show(shown);
    const auto lists = [&](const char* title) {
        std::vector<std::pair<std::string, std::string>> out;
        if (shown.count(title))
            for (const HeardList& l : shown.at(title)) out.emplace_back(l.name, l.text);
        return out;
    };
    using Lists = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(lists("New Project"), (Lists{{"Master Selection:", "Velk"}, {"Project Target:", "Velk"},
                                           {"Emulator:", "Velk Simulator"}}));
    EXPECT_EQ(lists("Change Target"), (Lists{{"Master Selection:", "OrvoN"}, {"Project Target:", "OrvoNB"},
                                             {"Emulator:", "OrvoN Simulator"}}));
    for (const char* title : {"Initializations", "Options", "Find In Files", "Emulator Configuration"})
        EXPECT_FALSE(lists(title).empty()) << title << " shows no list";

    ASSERT_TRUE(HeardAsShown(subject, start));
    // Another family, by the keys: the family, its first chip and that chip's emulator are heard.
    subject.Send("choose New Project\tMaster Selection:\tOrvoN");
    const std::vector<std::string> chosen = subject.Account();
    const auto after = Expected(chosen);
    ASSERT_TRUE(after.count("New Project"));
    EXPECT_EQ(after.at("New Project").front().text, "OrvoN");
    EXPECT_TRUE(HeardAsShown(subject, chosen));
    subject.Send("choose Change Target\tProject Target:\tOrvoNA");
    EXPECT_TRUE(HeardAsShown(subject, subject.Account()));
    const int status = subject.Quit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the dialogs' program ended with status " << status;
}


// An object as a screen reader hears it: its role, its name (or the text it shows) and whether
// Enter presses it.
struct HeardObject {
    AtspiRole role;
    std::string said;
    bool isDefault;
};

// Every object below `a`.
void Objects(AtspiAccessible* a, std::vector<HeardObject>& out, int depth = 0) {
    std::vector<AtspiAccessible*> children = Children(a);
    for (AtspiAccessible* c : children) {
        std::string said = Take(atspi_accessible_get_name(c, nullptr));
        if (AtspiText* text = atspi_accessible_get_text_iface(c)) {
            const std::string shown = Take(atspi_text_get_text(text, 0, -1, nullptr));
            if (said.empty()) said = shown;
            g_object_unref(text);
        }
        out.push_back({atspi_accessible_get_role(c, nullptr), said, Has(c, ATSPI_STATE_IS_DEFAULT)});
        if (depth < 12) Objects(c, out, depth + 1);
    }
    Release(children);
}

// The question before a save over a file another program changed, as a screen reader hears it:
// the box's text and each of its four buttons by name, the answer Enter gives (Cancel) among them.
// What a screen reader hears of the box the subject shows on `command`: its buttons by name (sorted),
// the one Enter presses, and the label whose text holds `mark`.
struct HeardBox {
    std::vector<std::string> buttons;
    std::string defaultButton, text;
};

HeardBox HearBox(Subject& subject, const char* command, size_t buttonCount, const std::string& mark) {
    subject.Send(command);
    subject.Account();
    HeardBox heard;
    // The box is shown from the program's loop after its account: read until it is heard.
    for (int round = 0; round < 200 && heard.buttons.size() < buttonCount; ++round) {
        heard = HeardBox{};
        ReadTopsAfresh(subject.Pid(), [&](AtspiAccessible* top) {
            if (Take(atspi_accessible_get_name(top, nullptr)) != "nwb") return;
            std::vector<HeardObject> objects;
            Objects(top, objects);
            for (const HeardObject& o : objects) {
                if (o.role == ATSPI_ROLE_PUSH_BUTTON) heard.buttons.push_back(o.said);
                if (o.role == ATSPI_ROLE_PUSH_BUTTON && o.isDefault) heard.defaultButton = o.said;
                if (o.role == ATSPI_ROLE_LABEL && o.said.find(mark) != std::string::npos) heard.text = o.said;
            }
        });
        if (heard.buttons.size() < buttonCount) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::sort(heard.buttons.begin(), heard.buttons.end());
    return heard;
}

// The boxes the program shows, as a screen reader hears them and a keyboard answers them: the
// text, each button by name, the one Enter presses; Escape closes the box with the escape
// button's answer (Cancel; the box of one OK button, OK).
TEST_F(AtSpiDialogs, TheQuestionBeforeASaveOverAChangedFileIsHeardWithItsText) {
    constexpr int kOk = 0, kCancel = 1;  // the answers' numbers
    struct Row {
        const char* command;
        std::vector<std::string> buttons;
        const char* defaultButton;
        const char* mark;  // in the box's text, naming it among the labels
        const char* file;
        const char* said;
        int escape;  // the answer Escape gives
    } rows[] = {
        {"box", {"Cancel", "Reload", "Save As...", "Write Over"}, "Cancel", "modified outside", "/tmp/counter.s",
         "Write Over: replace it with the text shown here.", kCancel},
        // The project file's own question: no other name to save it under.
        {"project box", {"Cancel", "Reload", "Write Over"}, "Cancel", "modified outside", "/tmp/demo/demo.nws",
         "Write Over: replace it with the project as NWB holds it.", kCancel},
        // A VelkPlus project saved with the ranges an earlier version gave it, brought forward at its open.
        {"forward box", {"OK"}, "OK", "earlier version", "/tmp/demo/demo.nws",
         "They are now the chip's own: ROM 0h-7FFFh, RFILE 0h-FFFh, XDATA 8000h-FFFFh. Save the project to keep them.",
         kOk},
        // An OrvoNB project's start-up SPL, brought forward the same way.
        {"stack box", {"OK"}, "OK", "earlier version", "/tmp/demo/demo.nws",
         "It is now the chip's own: FFFFFFh. Save the project to keep it.", kOk},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        Subject subject(NV_ATSPI_SUBJECT);
        ASSERT_TRUE(subject.Started());
        subject.Account();
        const HeardBox heard = HearBox(subject, row.command, row.buttons.size(), row.mark);
        EXPECT_EQ(heard.buttons, row.buttons);
        EXPECT_EQ(heard.defaultButton, row.defaultButton);
        EXPECT_NE(heard.text.find(row.file), std::string::npos) << heard.text;
        EXPECT_NE(heard.text.find(row.said), std::string::npos) << heard.text;
        GError* error = nullptr;
        atspi_generate_keyboard_event(kEscapeKeySym, nullptr, ATSPI_KEY_SYM, &error);
        ASSERT_EQ(error, nullptr) << error->message;
        EXPECT_EQ(subject.Line(), "answered " + std::to_string(row.escape)) << "Escape did not close the box";
        const int status = subject.Quit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the dialogs' program ended with status " << status;
    }
}

// ---- the main window read while a command waits for a held simulator ----

class AtSpiMainWindow : public AtSpiDialogs {};

// A line of the source the window shows, which a read of the window's texts must give.
constexpr const char* kSourceLine = "call    forever";

// The shown text object named `name` below `a` (the first with a text in the tree's order).
AtspiAccessible* FindText(AtspiAccessible* a, const std::string& name, int depth = 0) {
    AtspiAccessible* found = nullptr;
    std::vector<AtspiAccessible*> children = Children(a);
    for (AtspiAccessible* c : children) {
        if (found) break;
        if (Take(atspi_accessible_get_name(c, nullptr)) == name && Has(c, ATSPI_STATE_SHOWING)) {
            if (AtspiText* text = atspi_accessible_get_text_iface(c)) {
                g_object_unref(text);
                found = c;
                g_object_ref(found);
                break;
            }
        }
        if (depth < 14) found = FindText(c, name, depth + 1);
    }
    Release(children);
    return found;
}

AtspiAccessible* FindText(pid_t pid, const std::string& name) {
    AtspiAccessible* found = nullptr;
    ReadAfresh(pid, [&](AtspiAccessible* app) {
        if (!found) found = FindText(app, name);
    });
    return found;
}

std::string TextOf(AtspiText* text) {
    return Take(atspi_text_get_text(text, 0, atspi_text_get_character_count(text, nullptr), nullptr));
}

// The offsets where the text's lines begin.
std::vector<int> LineStarts(const std::string& text) {
    std::vector<int> starts{0};
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        starts.push_back(static_cast<int>(at + 1));
    return starts;
}

std::string LineOf(const std::string& text, int line) {
    const std::vector<int> starts = LineStarts(text);
    if (line >= static_cast<int>(starts.size())) return {};
    const size_t end = text.find('\n', static_cast<size_t>(starts[static_cast<size_t>(line)]));
    return text.substr(static_cast<size_t>(starts[static_cast<size_t>(line)]),
                       end == std::string::npos ? std::string::npos : end - static_cast<size_t>(starts[static_cast<size_t>(line)]));
}

// The register, memory and disassembly windows over a stopped session, read over the bus: the
// first characters of their first four lines stand at four heights, one line under the other and
// each inside the window's cells, and the character the interface says is at each place is that
// line's. A click at the extents of a digit cell of the fourth line puts the caret there, and
// in the register and memory windows a digit typed then lands in that line alone.
TEST_F(AtSpiMainWindow, EveryLineOfTheDebugWindowsHasItsOwnExtents) {
    Subject subject(NV_ATSPI_WAIT_SUBJECT);
    ASSERT_TRUE(subject.Started());
    ASSERT_EQ(subject.Line(), "ready");
    constexpr int kLines = 4;
    struct Row {
        const char* window;
        bool typed;  // a digit typed at the click is written to the target and shown
    };
    for (const Row row : {Row{"registers", true}, Row{"memory", true}, Row{"disassembly", false}}) {
        SCOPED_TRACE(row.window);
        subject.Send(std::string("show ") + row.window);
        const std::string shown = subject.Line();
        ASSERT_EQ(shown.rfind("shown ", 0), 0u) << shown;
        const size_t space = shown.find(' ', 6);
        const int cell = std::stoi(shown.substr(6, space - 6));
        const std::string name = shown.substr(space + 1);
        AtspiAccessible* edit = nullptr;
        for (const auto until = std::chrono::steady_clock::now() + kPatience;
             !edit && std::chrono::steady_clock::now() < until;) {
            edit = FindText(subject.Pid(), name);
            if (!edit) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_NE(edit, nullptr) << "no text named " << name;
        AtspiText* text = atspi_accessible_get_text_iface(edit);
        AtspiComponent* component = atspi_accessible_get_component_iface(edit);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(component, nullptr);
        AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
        ASSERT_NE(box, nullptr);
        const std::string before = TextOf(text);
        const std::vector<int> starts = LineStarts(before);
        ASSERT_GE(starts.size(), static_cast<size_t>(kLines)) << before;
        std::vector<AtspiRect> rects;
        for (int line = 0; line < kLines; ++line) {
            const int offset = starts[static_cast<size_t>(line)];
            AtspiRect* r = atspi_text_get_character_extents(text, offset, ATSPI_COORD_TYPE_SCREEN, nullptr);
            ASSERT_NE(r, nullptr);
            rects.push_back(*r);
            g_free(r);
            const AtspiRect& at = rects.back();
            SCOPED_TRACE("line " + std::to_string(line) + " at y " + std::to_string(at.y) + " height " +
                         std::to_string(at.height));
            EXPECT_GT(at.height, 0);
            EXPECT_GE(at.y, box->y);
            EXPECT_LE(at.y + at.height, box->y + box->height);
            if (line > 0) {
                EXPECT_GE(at.y, rects[static_cast<size_t>(line - 1)].y + rects[static_cast<size_t>(line - 1)].height);
            }
            // The place said is this line's first character's.
            EXPECT_EQ(atspi_text_get_offset_at_point(text, at.x + at.width / 2, at.y + at.height / 2,
                                                     ATSPI_COORD_TYPE_SCREEN, nullptr),
                      offset);
        }
        g_free(box);
        ASSERT_GE(cell, starts[kLines - 1]) << "no input cell on the fourth line";
        AtspiRect* target = atspi_text_get_character_extents(text, cell, ATSPI_COORD_TYPE_SCREEN, nullptr);
        ASSERT_NE(target, nullptr);
        GError* error = nullptr;
        // In the cell's left quarter: a click puts the caret at the nearest place between characters.
        atspi_generate_mouse_event(target->x + target->width / 4, target->y + target->height / 2, "b1c", &error);
        g_free(target);
        ASSERT_EQ(error, nullptr) << error->message;
        bool atTheCell = false;
        for (const auto until = std::chrono::steady_clock::now() + kPatience;
             !atTheCell && std::chrono::steady_clock::now() < until;) {
            atTheCell = atspi_text_get_caret_offset(text, nullptr) == cell;
            if (!atTheCell) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(atTheCell) << "the caret is at " << atspi_text_get_caret_offset(text, nullptr) << ", not " << cell
                               << " in\n" << before;
        if (row.typed && atTheCell) {
            const char digit = before[static_cast<size_t>(cell)] == '7' ? '5' : '7';
            atspi_generate_keyboard_event(digit, nullptr, ATSPI_KEY_SYM, &error);
            ASSERT_EQ(error, nullptr) << error->message;
            std::string after = before;
            for (const auto until = std::chrono::steady_clock::now() + kPatience;
                 after == before && std::chrono::steady_clock::now() < until;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                after = TextOf(text);
            }
            EXPECT_EQ(after[static_cast<size_t>(cell)], digit) << LineOf(after, kLines - 1);
            for (int line = 0; line < kLines - 1; ++line) EXPECT_EQ(LineOf(after, line), LineOf(before, line)) << line;
        }
        g_object_unref(component);
        g_object_unref(text);
        g_object_unref(edit);
        if (HasFailure()) return;
    }
    const int status = subject.Quit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window's program ended with status " << status;
}

// A control as a screen reader hears it: its name and whether it can be worked.
struct HeardEntry {
    std::string name;
    bool sensitive;
    bool operator==(const HeardEntry&) const = default;
};

std::string Show(const std::vector<HeardEntry>& entries) {
    std::string out;
    for (const HeardEntry& e : entries) out += "  \"" + e.name + "\"" + (e.sensitive ? "" : " greyed") + "\n";
    return out;
}

// A dialog as a screen reader hears it: its push buttons (name, sensitive) in the tree's order, and
// the name of its list (a tree or table) and whether the focus is on it.
struct DialogHeard {
    std::vector<HeardEntry> buttons;
    std::string list;
    bool listFocused = false;
};

void HearObjects(AtspiAccessible* a, DialogHeard& out, int depth = 0) {
    std::vector<AtspiAccessible*> children = Children(a);
    for (AtspiAccessible* c : children) {
        const AtspiRole role = atspi_accessible_get_role(c, nullptr);
        if (role == ATSPI_ROLE_PUSH_BUTTON) {
            out.buttons.push_back({Take(atspi_accessible_get_name(c, nullptr)), Has(c, ATSPI_STATE_SENSITIVE)});
        } else if (role == ATSPI_ROLE_TREE_TABLE || role == ATSPI_ROLE_TREE || role == ATSPI_ROLE_TABLE ||
                   role == ATSPI_ROLE_LIST) {
            out.list = Take(atspi_accessible_get_name(c, nullptr));
            out.listFocused = Has(c, ATSPI_STATE_FOCUSED);
            continue;  // its rows are no controls of the dialog
        }
        if (depth < 12) HearObjects(c, out, depth + 1);
    }
    Release(children);
}

DialogHeard HearDialog(pid_t pid, const std::string& title) {
    DialogHeard heard;
    ReadTopsAfresh(pid, [&](AtspiAccessible* top) {
        if (Take(atspi_accessible_get_name(top, nullptr)) == title) HearObjects(top, heard);
    });
    return heard;
}

// The Breakpoints dialog opened while the program runs, as a screen reader hears it: the list by
// its name, the focus on it, each button by its name, those that need a chosen breakpoint greyed
// (not sensitive) and the others not; Escape closes it.
TEST_F(AtSpiMainWindow, TheBreakpointsDialogWhileTheProgramRunsIsHeardWithItsGreyedButtons) {
    Subject subject(NV_ATSPI_WAIT_SUBJECT);
    ASSERT_TRUE(subject.Started());
    ASSERT_EQ(subject.Line(), "ready");
    subject.Send("run");
    ASSERT_EQ(subject.Line(), "running");
    subject.Send("breakpoints");
    ASSERT_EQ(subject.Line(), "dialog");
    const std::vector<HeardEntry> buttons{{"OK", true},        {"Cancel", true}, {"Add...", true},
                                          {"Edit Code", false}, {"Remove", false}, {"Remove All", false}};
    DialogHeard dialog;
    for (const auto until = std::chrono::steady_clock::now() + kPatience;
         !(dialog.buttons == buttons && dialog.listFocused) && std::chrono::steady_clock::now() < until;) {
        dialog = HearDialog(subject.Pid(), "Breakpoints");
        if (!(dialog.buttons == buttons && dialog.listFocused)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(dialog.buttons == buttons) << "the dialog shows\n" << Show(buttons) << "a screen reader hears\n"
                                       << Show(dialog.buttons);
    EXPECT_EQ(dialog.list, "Breakpoints");
    EXPECT_TRUE(dialog.listFocused) << "the focus does not open on the list";
    GError* error = nullptr;
    atspi_generate_keyboard_event(kEscapeKeySym, nullptr, ATSPI_KEY_SYM, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_EQ(subject.Line(), "closed") << "Escape did not close the dialog";
    const int status = subject.Quit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window's program ended with status " << status;
}

// ---- by the keys alone ----

// Says the objects that took the focus, one a line.
std::string Show(const std::vector<FocusTaken>& taken) {
    std::string out;
    for (const FocusTaken& t : taken)
        out += "  role " + std::to_string(t.role) + " \"" + t.name + "\" in \"" + t.parentName + "\"\n";
    return out;
}

void Press(long keysym) {
    GError* error = nullptr;
    atspi_generate_keyboard_event(keysym, nullptr, ATSPI_KEY_SYM, &error);
    if (error) {
        ADD_FAILURE() << "the key was not pressed: " << error->message;
        g_clear_error(&error);
    }
}

// The key pressed with Control held.
void PressWithControl(long keysym) {
    GError* error = nullptr;
    atspi_generate_keyboard_event(kControlMask, nullptr, ATSPI_KEY_LOCKMODIFIERS, &error);
    if (!error) Press(keysym);
    if (!error) atspi_generate_keyboard_event(kControlMask, nullptr, ATSPI_KEY_UNLOCKMODIFIERS, &error);
    if (error) {
        ADD_FAILURE() << "Control was not held: " << error->message;
        g_clear_error(&error);
    }
}

// Presses the key, each press once the focus it moved has been told, until an object that took
// the focus since is what `wanted` looks for; false after `presses` presses.
template <typename Wanted>
bool PressUntil(FocusHeard& focus, pid_t pid, long keysym, Wanted&& wanted, int presses) {
    for (int press = 0; press < presses; ++press) {
        const size_t mark = focus.Taken().size();
        Press(keysym);
        for (const auto until = std::chrono::steady_clock::now() + kPatience;
             focus.Taken().size() == mark && std::chrono::steady_clock::now() < until;) {
            DeliverEvents();
            if (focus.Taken().size() == mark) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (focus.Taken().size() == mark) return false;  // the key moved no focus
        // What the same key told after the first object: sent before the program answers.
        DeliverEventsSentBefore(pid);
        for (size_t i = mark; i < focus.Taken().size(); ++i)
            if (wanted(focus.Taken()[i])) return true;
    }
    return false;
}

// A list page of the device sheet as the program shows it: its tab, the list's name and each
// row's first text.
struct ShownList {
    std::string tab, name;
    std::vector<std::string> rows;
};

std::vector<ShownList> ListsOf(const std::vector<std::string>& account) {
    std::vector<ShownList> lists;
    for (const std::string& line : account) {
        if (line.rfind("list\t", 0) != 0) continue;
        const std::vector<std::string> fields = TabFields(line);
        if (fields.size() < 3) continue;
        lists.push_back({fields[1], fields[2], {fields.begin() + 3, fields.end()}});
    }
    return lists;
}

// The device information sheet by the keys alone, as a screen reader hears it: on each page,
// Tab reaches the list and its first row is read; Down reads the next row; from the page tabs,
// Right opens the next page. A Velk chip's sheet has three lists, another family's two.
TEST_F(AtSpiDialogs, EveryListOfTheDeviceSheetIsReachedByTabAndReadByTheArrows) {
    constexpr int kPresses = 16;  // more than a page's stops
    for (const auto& [chip, listCount] : {std::pair<const char*, size_t>{"Velk", 3}, {"OrvoNB", 2}}) {
        SCOPED_TRACE(chip);
        FocusHeard focus;
        Subject subject(NV_ATSPI_SUBJECT);
        ASSERT_TRUE(subject.Started());
        subject.Account();
        subject.Send(std::string("device ") + chip);
        const std::vector<ShownList> lists = ListsOf(subject.Account());
        ASSERT_EQ(lists.size(), listCount);
        for (size_t page = 0; page < lists.size(); ++page) {
            const ShownList& list = lists[page];
            SCOPED_TRACE(list.name);
            ASSERT_GE(list.rows.size(), 1u);
            if (page > 0) {
                ASSERT_TRUE(PressUntil(focus, subject.Pid(), kTabKeySym, [](const FocusTaken& t) {
                    return t.role == ATSPI_ROLE_PAGE_TAB || t.role == ATSPI_ROLE_PAGE_TAB_LIST;
                }, kPresses)) << "Tab never reaches the page tabs:\n" << Show(focus.Taken());
                ASSERT_TRUE(PressUntil(focus, subject.Pid(), kRightKeySym, [&](const FocusTaken& t) {
                    return t.role == ATSPI_ROLE_PAGE_TAB && t.name == list.tab;
                }, 1)) << "Right does not open \"" << list.tab << "\":\n" << Show(focus.Taken());
            }
            const auto row = [&](size_t i) {
                return [&, i](const FocusTaken& t) { return t.parentName == list.name && t.name == list.rows[i]; };
            };
            ASSERT_TRUE(PressUntil(focus, subject.Pid(), kTabKeySym, row(0), kPresses))
                << "Tab never reads the list's first row \"" << list.rows[0] << "\":\n" << Show(focus.Taken());
            if (list.rows.size() > 1) {
                EXPECT_TRUE(PressUntil(focus, subject.Pid(), kDownKeySym, row(1), 1))
                    << "Down does not read \"" << list.rows[1] << "\":\n" << Show(focus.Taken());
            }
            if (HasFailure()) return;
        }
        const int status = subject.Quit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the dialogs' program ended with status " << status;
    }
}

// The pad value's edit ("Other" of the debugger's Pad Memory page), read over the bus: its text
// and what it says (its description); none when it is not shown.
struct HeardEdit {
    bool found = false;
    std::string text, said;
};

HeardEdit HearEdit(pid_t pid, const std::string& name) {
    HeardEdit heard;
    AtspiAccessible* edit = FindText(pid, name);
    if (!edit) return heard;
    heard.found = true;
    heard.said = Take(atspi_accessible_get_description(edit, nullptr));
    if (AtspiText* text = atspi_accessible_get_text_iface(edit)) {
        heard.text = TextOf(text);
        g_object_unref(text);
    }
    g_object_unref(edit);
    return heard;
}

// A pad value longer than the unit's digits, pasted or typed, is refused whole and said with the
// settings' length message; nothing of it is cut into the edit, and OK saves the value the edit
// kept (the first OK says the refusal again, the next takes the edit). The digits stay the limit.
TEST_F(AtSpiDialogs, APadValueLongerThanItsDigitsIsRefusedAndSaidNeverCut) {
    constexpr const char* kField = "Pad Value (Hex)";
    const std::string two = std::string(kField) + " takes at most 2 characters: the project could not keep more.";
    const std::string four = std::string(kField) + " takes at most 4 characters: the project could not keep more.";
    struct Row {
        bool pasted;
        int digits;
        const char* start;
        const char* given;
        const char* shown;
        std::string said;  // empty: taken
        const char* saved;
    } rows[] = {
        {true, 2, "12", "1FF", "12", two, "12"},
        {true, 2, "12", "00FF", "12", two, "12"},
        {false, 2, "", "123", "12", two, "12"},
        {true, 4, "0012", "00FF", "00FF", "", "FF"},
        {true, 4, "0012", "1FFFF", "0012", four, "12"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pasted ? "pasted " : "typed ") + row.given + " into " + std::to_string(row.digits) +
                     " digits");
        Subject subject(NV_ATSPI_SUBJECT);
        ASSERT_TRUE(subject.Started());
        subject.Account();
        subject.Send(std::string("clip ") + row.given);
        subject.Account();
        subject.Send("pad " + std::to_string(row.digits) + " " + row.start);
        subject.Account();
        HeardEdit heard;
        for (const auto until = std::chrono::steady_clock::now() + kPatience;
             !heard.found && std::chrono::steady_clock::now() < until;) {
            heard = HearEdit(subject.Pid(), kField);
            if (!heard.found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(heard.found) << "no edit named " << kField;
        EXPECT_EQ(heard.text, row.start);
        if (row.pasted) {
            PressWithControl('v');
        } else {
            for (const char* c = row.given; *c; ++c) Press(*c);
        }
        // Until the keys are handled: the refusal said, or the text taken.
        for (const auto until = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < until;) {
            heard = HearEdit(subject.Pid(), kField);
            if ((heard.said == row.said && heard.text == row.shown) || (heard.text != row.shown && heard.text != row.start))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(heard.said, row.said);
        EXPECT_EQ(heard.text, row.shown);
        Press(kReturnKeySym);
        if (!row.said.empty()) Press(kReturnKeySym);
        EXPECT_EQ(subject.Line(), std::string("saved ") + row.saved + " 4");
        const int status = subject.Quit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the dialogs' program ended with status " << status;
    }
}

// The routine's line, where every step of the session stops, on every chip's program.
constexpr const char* kStopLine = "        jr      forever";
// The routine's label, which the source window's text holds and a watch list's does not.
constexpr const char* kRoutineLabel = "\nforever:\n";

// The Watch Window and the C Symbol Watch, each with a current row, while the keys are in the
// source window, on every chip the IDE debugs on a simulator here: the stops of Step Into and of
// a Go to a breakpoint rebuild both lists and set their current rows again, and no object of theirs
// takes the focus on the bus. The last object told as the focus is the source window, its caret on
// the line the program stopped on, which a screen reader reads there.
TEST_F(AtSpiMainWindow, AStopIsHeardAtTheSourceLineNotInTheWatchWindows) {
    // One chip of each family with a simulator, and the OrvoN's second chip; a debug session the
    // same on each chip of a family.
    constexpr const char* kChips[] = {"OrvoNB", "OrvoNA", "OrvoBTL", "Velk", "VelkPlus"};
    // The stops: a few steps, then two runs to the breakpoint.
    constexpr const char* kStops[] = {"step", "step", "step", "go", "go"};
    // A row: the chip's session through its stops, each stop judged on its own.
    const auto row = [&](const char* chip) {
        FocusHeard focus;
        Subject subject(NV_ATSPI_WAIT_SUBJECT, chip);
        ASSERT_TRUE(subject.Started());
        ASSERT_EQ(LineDelivering(subject), "ready");
        subject.Send("watch");
        ASSERT_EQ(LineDelivering(subject), "watched");
        DeliverEventsSentBefore(subject.Pid());
        ASSERT_FALSE(focus.Taken().empty()) << "the bus told no focus";
        for (size_t stop = 0; stop < std::size(kStops); ++stop) {
            SCOPED_TRACE(std::string(kStops[stop]) + " " + std::to_string(stop + 1));
            const size_t before = focus.Taken().size();
            subject.Send(kStops[stop]);
            ASSERT_EQ(LineDelivering(subject), "done");
            DeliverEventsSentBefore(subject.Pid());
            const std::vector<FocusTaken> during(focus.Taken().begin() + static_cast<std::ptrdiff_t>(before),
                                                 focus.Taken().end());
            EXPECT_TRUE(during.empty()) << "the stop told the focus to\n" << Show(during);
            const FocusTaken& last = focus.Taken().back();
            AtspiText* text = atspi_accessible_get_text_iface(last.object);
            ASSERT_NE(text, nullptr) << "the focus is on no text:\n" << Show({last});
            const std::string shown = TextOf(text);
            EXPECT_NE(shown.find(kRoutineLabel), std::string::npos) << "the focus is not in the source window:\n" << shown;
            const int caret = atspi_text_get_caret_offset(text, nullptr);
            const std::vector<int> starts = LineStarts(shown);
            const auto line = std::upper_bound(starts.begin(), starts.end(), caret) - starts.begin() - 1;
            EXPECT_EQ(LineOf(shown, static_cast<int>(line)), kStopLine) << "the caret is at " << caret;
            g_object_unref(text);
        }
        const int status = subject.Quit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window's program ended with status " << status;
    };
    for (const char* chip : kChips) {
        SCOPED_TRACE(chip);
        row(chip);
    }
}

// The main window over a session whose simulator is held (stopped) while a command waits for its
// answer: a screen reader's read of the window's texts is answered while the hold lasts, and gives
// what the window shows (the source's text among it). The test lets the simulator go on only
// after the read returned, and the command's wait does not run out meanwhile (the program keeps
// the link's deadlines still while the simulator is held), however slow the machine; the bus's
// time-out only ends a read that would otherwise wait for the hold, which fails the row. The
// times are printed, not bounded: bench/atspi_wait_bench.cpp measures them.
TEST_F(AtSpiMainWindow, TheWindowIsReadWhileACommandWaitsForAHeldSimulator) {
    Subject subject(NV_ATSPI_WAIT_SUBJECT);
    ASSERT_TRUE(subject.Started());
    ASSERT_EQ(subject.Line(), "ready");
    // The desktop shows the window once the program's bridge is up: read until it gives texts.
    WindowRead idle;
    for (const auto until = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < until;) {
        idle = ReadWindows(subject.Pid());
        if (idle.error.empty() && idle.texts > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(idle.error.empty() && idle.texts > 0) << idle.error;
    idle = ReadWindows(subject.Pid());
    ASSERT_TRUE(idle.error.empty()) << idle.error;
    EXPECT_NE(idle.heard.find(kSourceLine), std::string::npos) << idle.heard;
    std::printf("no command: %d questions, %d texts, %.3f s, longest answer %.1f ms\n", idle.questions, idle.texts,
                idle.seconds, idle.longest * 1000);
    for (const char* command : {"stepinto", "stepover", "stoprunning", "registerwrite"}) {
        SCOPED_TRACE(command);
        subject.Send(std::string("hold ") + command);
        const std::string taken = subject.Line();
        ASSERT_EQ(taken.rfind("taken ", 0), 0u) << taken;
        const pid_t simulator = static_cast<pid_t>(std::stol(taken.substr(6)));
        ASSERT_GT(simulator, 0);
        const WindowRead read = ReadWindows(subject.Pid());
        const bool stillHeld = Stopped(simulator);
        // The command has not returned: the read was answered from inside its wait.
        const std::string early = subject.Line(0);
        ::kill(simulator, SIGCONT);
        EXPECT_TRUE(read.error.empty()) << "a question of the read was not answered during the hold: " << read.error
                                        << " (after " << read.questions << " questions)";
        EXPECT_TRUE(stillHeld);
        EXPECT_EQ(early, "") << "the command ended while the simulator was held";
        EXPECT_GT(read.texts, 0);
        EXPECT_NE(read.heard.find(kSourceLine), std::string::npos) << read.heard;
        std::printf("%s held: %d questions, %d texts, %.3f s, longest answer %.1f ms\n", command, read.questions,
                    read.texts, read.seconds, read.longest * 1000);
        if (early.empty()) {
            EXPECT_EQ(subject.Line(), "returned");
        }
        EXPECT_EQ(subject.Line(60000), "done");
        // A row that failed leaves the session as it left it: the next rows would only wait.
        if (HasFailure()) return;
    }
    const int status = subject.Quit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window's program ended with status " << status;
}

}  // namespace
