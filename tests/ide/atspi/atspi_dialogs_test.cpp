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
#include <map>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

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

std::string Take(gchar* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

bool Has(AtspiAccessible* a, AtspiStateType state) {
    AtspiStateSet* set = atspi_accessible_get_state_set(a);
    const bool has = set && atspi_state_set_contains(set, state);
    if (set) g_object_unref(set);
    return has;
}

// The object's children, read afresh.
std::vector<AtspiAccessible*> Children(AtspiAccessible* a) {
    std::vector<AtspiAccessible*> out;
    GError* error = nullptr;
    const gint n = atspi_accessible_get_child_count(a, &error);
    if (error) return g_clear_error(&error), out;
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, &error);
        if (error) g_clear_error(&error);
        if (c) out.push_back(c);
    }
    return out;
}

void Release(std::vector<AtspiAccessible*>& objects) {
    for (AtspiAccessible* o : objects) g_object_unref(o);
    objects.clear();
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
    AtspiAccessible* desktop = atspi_get_desktop(0);
    std::vector<AtspiAccessible*> apps = Children(desktop);
    for (AtspiAccessible* app : apps) {
        if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) != pid) continue;
        // No cached answers: what changed in the program must be read again.
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        atspi_accessible_clear_cache(app);
        std::vector<AtspiAccessible*> tops = Children(app);
        for (AtspiAccessible* top : tops) ShownLists(top, windows[Take(atspi_accessible_get_name(top, nullptr))]);
        Release(tops);
    }
    Release(apps);
    g_object_unref(desktop);
    return windows;
}

// What the program says it shows, as the desktop must give it: the label as the
// list's name, its text, and its chosen entry as the one selected item.
std::map<std::string, std::vector<HeardList>> Expected(const std::vector<std::string>& lines) {
    std::map<std::string, std::vector<HeardList>> windows;
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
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

// A program read from the outside (the dialogs' program by default), started on this display and
// session bus, its standard input and output joined to the test.
class Subject {
public:
    explicit Subject(const char* program = NV_ATSPI_SUBJECT) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");  // on because a screen reader asked for it
            ::execl(program, program, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toSubject_ = ::fdopen(in[1], "w");
        fromSubject_ = ::fdopen(out[0], "r");
        // Unbuffered: what the program said is in the pipe until read, so a wait for it can be bounded.
        if (fromSubject_) std::setvbuf(fromSubject_, nullptr, _IONBF, 0);
    }
    ~Subject() {
        if (pid_ <= 0) return;
        if (toSubject_) std::fclose(toSubject_);
        if (fromSubject_) std::fclose(fromSubject_);
        if (!waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0 && toSubject_ && fromSubject_; }
    pid_t Pid() const { return pid_; }

    // The program's lines up to "end" (its account of every window).
    std::vector<std::string> Account() {
        std::vector<std::string> lines;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, fromSubject_)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            if (line == "end") return lines;
            if (line.rfind("refused ", 0) == 0 || line.rfind("unknown ", 0) == 0) {
                ADD_FAILURE() << "the program says: " << line;
                continue;
            }
            lines.push_back(line);
        }
        ADD_FAILURE() << "the program ended before its account";
        return lines;
    }
    // The program's next line ("" when it ended, or said nothing within the bound, which only ends
    // a hung test).
    std::string Line(int boundMs = 120000) {
        pollfd ready{::fileno(fromSubject_), POLLIN, 0};
        if (::poll(&ready, 1, boundMs) != 1) return "";
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, fromSubject_)) return "";
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    void Send(const std::string& command) {
        std::fputs((command + "\n").c_str(), toSubject_);
        std::fflush(toSubject_);
    }
    // Asks the program to end; its exit status.
    int Quit() {
        Send("quit");
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    FILE* toSubject_ = nullptr;
    FILE* fromSubject_ = nullptr;
    bool waited_ = false;
};

// As a screen reader does on starting: tells the desktop's programs that one listens.
bool AnnounceScreenReader() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        ADD_FAILURE() << "no session bus: " << (error ? error->message : "?");
        g_clear_error(&error);
        return false;
    }
    bool ok = true;
    for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
            g_variant_new("(ssv)", "org.a11y.Status", property, g_variant_new_boolean(TRUE)), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply) g_variant_unref(reply);
        if (error) {
            ADD_FAILURE() << "the accessibility bus did not take " << property << ": " << error->message;
            g_clear_error(&error);
            ok = false;
        }
    }
    g_object_unref(bus);
    return ok;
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
    Subject subject;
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
TEST_F(AtSpiDialogs, TheQuestionBeforeASaveOverAChangedFileIsHeardWithItsText) {
    Subject subject;
    ASSERT_TRUE(subject.Started());
    subject.Account();
    subject.Send("box");
    subject.Account();
    std::vector<std::string> buttons;
    std::string text, defaultButton;
    // The box is shown from the program's loop after its account: read until it is heard.
    for (int round = 0; round < 200 && buttons.size() < 4; ++round) {
        buttons.clear();
        text.clear();
        AtspiAccessible* desktop = atspi_get_desktop(0);
        std::vector<AtspiAccessible*> apps = Children(desktop);
        for (AtspiAccessible* app : apps) {
            if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) != subject.Pid()) continue;
            atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
            atspi_accessible_clear_cache(app);
            std::vector<AtspiAccessible*> tops = Children(app);
            for (AtspiAccessible* top : tops) {
                if (Take(atspi_accessible_get_name(top, nullptr)) != "nwb") continue;
                std::vector<HeardObject> objects;
                Objects(top, objects);
                for (const HeardObject& o : objects) {
                    if (o.role == ATSPI_ROLE_PUSH_BUTTON) buttons.push_back(o.said);
                    if (o.role == ATSPI_ROLE_PUSH_BUTTON && o.isDefault) defaultButton = o.said;
                    if (o.role == ATSPI_ROLE_LABEL && o.said.find("modified outside") != std::string::npos) text = o.said;
                }
            }
            Release(tops);
        }
        Release(apps);
        g_object_unref(desktop);
        if (buttons.size() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", "Reload", "Save As...", "Write Over"}));
    EXPECT_EQ(defaultButton, "Cancel");
    EXPECT_NE(text.find("/tmp/counter.s"), std::string::npos) << text;
    EXPECT_NE(text.find("Write Over: replace it with the text shown here."), std::string::npos) << text;
    const int status = subject.Quit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the dialogs' program ended with status " << status;
}

// ---- the main window read while a command waits for a held simulator ----

// A screen reader's walk over the program's windows: each object's role, name and, where it has
// one, its text. Ends at the first question that is not answered (the bus's time-out).
struct WindowRead {
    int questions = 0;
    int texts = 0;
    std::string error;
    double seconds = 0;
    double longest = 0;  // the longest wait for one answer
};

void ReadObject(AtspiAccessible* a, WindowRead& read, int depth) {
    GError* error = nullptr;
    const auto ask = [&](auto&& question) {
        if (!read.error.empty()) return;
        ++read.questions;
        const auto asked = std::chrono::steady_clock::now();
        question();
        read.longest = std::max(read.longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        if (error) {
            read.error = error->message;
            g_clear_error(&error);
        }
    };
    ask([&] { atspi_accessible_get_role(a, &error); });
    ask([&] { g_free(atspi_accessible_get_name(a, &error)); });
    if (AtspiText* text = atspi_accessible_get_text_iface(a)) {
        ask([&] {
            const gint n = atspi_text_get_character_count(text, &error);
            if (!error && n > 0) g_free(atspi_text_get_text(text, 0, std::min(n, 200), &error));
        });
        ++read.texts;
        g_object_unref(text);
    }
    gint n = 0;
    ask([&] { n = atspi_accessible_get_child_count(a, &error); });
    for (gint i = 0; i < n && read.error.empty() && depth < 12; ++i) {
        AtspiAccessible* child = nullptr;
        ask([&] { child = atspi_accessible_get_child_at_index(a, i, &error); });
        if (!child) continue;
        ReadObject(child, read, depth + 1);
        g_object_unref(child);
    }
}

// Every window of the program `pid`, read afresh (nothing from the client's cache).
WindowRead ReadWindows(pid_t pid) {
    WindowRead read;
    const auto start = std::chrono::steady_clock::now();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    std::vector<AtspiAccessible*> apps = Children(desktop);
    bool found = false;
    for (AtspiAccessible* app : apps) {
        if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) != pid) continue;
        found = true;
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        atspi_accessible_clear_cache(app);
        ReadObject(app, read, 0);
    }
    Release(apps);
    g_object_unref(desktop);
    if (!found) read.error = "the program is not on the desktop";
    read.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return read;
}

// Whether the process stands stopped (its state in the process table).
bool Stopped(pid_t pid) {
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat) return false;
    char buffer[512] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    const std::string text(buffer, n);
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T';
}

class AtSpiMainWindow : public AtSpiDialogs {};

// The main window over a session whose simulator is held (stopped) while a command waits for its
// answer: a screen reader's read of the window's texts is answered while the hold lasts. The test
// lets the simulator go on only after the read returned; the bus's time-out only ends a read that
// would otherwise wait for the hold, which fails the row. The times are printed, not bounded.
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
