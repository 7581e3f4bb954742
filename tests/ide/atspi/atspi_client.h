// The test's side of the desktop's accessibility bus (AT-SPI): a program started on this display and
// session bus and talked to over its standard input and output, the objects it shows read as a
// screen reader reads them, and a walk over all of its windows. Shared by the screen-reader tests
// and the benchmark of their reads.
#pragma once

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace atspiclient {

inline std::string Take(gchar* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

inline bool Has(AtspiAccessible* a, AtspiStateType state) {
    AtspiStateSet* set = atspi_accessible_get_state_set(a);
    const bool has = set && atspi_state_set_contains(set, state);
    if (set) g_object_unref(set);
    return has;
}

// The object's children, read afresh.
inline std::vector<AtspiAccessible*> Children(AtspiAccessible* a) {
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

inline void Release(std::vector<AtspiAccessible*>& objects) {
    for (AtspiAccessible* o : objects) g_object_unref(o);
    objects.clear();
}

// A program read from the outside, started on this display and session bus, its standard input
// and output joined to the test.
class Subject {
public:
    // `argument`: the program's one argument, if any.
    explicit Subject(const char* program, const char* argument = nullptr) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");  // on because a screen reader asked for it
            ::execl(program, program, argument, static_cast<char*>(nullptr));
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
inline bool AnnounceScreenReader() {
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


// A screen reader's walk over the program's windows: each object's role, name and, where it has
// one, its text. Ends at the first question that is not answered (the bus's time-out).
struct WindowRead {
    int questions = 0;
    int texts = 0;
    std::string error;
    double seconds = 0;
    double longest = 0;  // the longest wait for one answer
    std::string heard;   // the names and texts read, one a line
};

inline void ReadObject(AtspiAccessible* a, WindowRead& read, int depth) {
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
    ask([&] { read.heard += Take(atspi_accessible_get_name(a, &error)) + "\n"; });
    if (AtspiText* text = atspi_accessible_get_text_iface(a)) {
        ask([&] {
            const gint n = atspi_text_get_character_count(text, &error);
            if (!error && n > 0) read.heard += Take(atspi_text_get_text(text, 0, std::min(n, 200), &error)) + "\n";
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

// Calls `read` with the program `pid`'s application object on the desktop, its client cache
// cleared and left off, so that what changed in the program is read again; false when the
// program is not on the desktop.
template <typename Read>
bool ReadAfresh(pid_t pid, Read&& read) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    std::vector<AtspiAccessible*> apps = Children(desktop);
    bool found = false;
    for (AtspiAccessible* app : apps) {
        if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) != pid) continue;
        found = true;
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        atspi_accessible_clear_cache(app);
        read(app);
    }
    Release(apps);
    g_object_unref(desktop);
    return found;
}

// Calls `read` with each top-level window of the program `pid`, read afresh.
template <typename Read>
void ReadTopsAfresh(pid_t pid, Read&& read) {
    ReadAfresh(pid, [&](AtspiAccessible* app) {
        std::vector<AtspiAccessible*> tops = Children(app);
        for (AtspiAccessible* top : tops) read(top);
        Release(tops);
    });
}

// Every window of the program `pid`, read afresh (nothing from the client's cache).
inline WindowRead ReadWindows(pid_t pid) {
    WindowRead read;
    const auto start = std::chrono::steady_clock::now();
    const bool found = ReadAfresh(pid, [&](AtspiAccessible* app) { ReadObject(app, read, 0); });
    if (!found) read.error = "the program is not on the desktop";
    read.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return read;
}

// Whether the process stands stopped (its state in the process table).
inline bool Stopped(pid_t pid) {
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat) return false;
    char buffer[512] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    const std::string text(buffer, n);
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T';
}

// An object that took the focus, as the bus told it: read when the event came, since a list's
// rows may be gone by the time the test looks.
struct FocusTaken {
    AtspiRole role = ATSPI_ROLE_INVALID;
    std::string name;
    std::string parentName;  // a list's name for one of its rows
    AtspiAccessible* object = nullptr;  // held
};

// Every object that takes the focus, in the order the bus tells it. Made before the program it
// listens to starts: the program's bridge sends an event only once it knows someone listens.
class FocusHeard {
public:
    FocusHeard() {
        listener_ = atspi_event_listener_new(&FocusHeard::On, this, nullptr);
        GError* error = nullptr;
        atspi_event_listener_register(listener_, "object:state-changed:focused", &error);
        if (error) {
            ADD_FAILURE() << "no focus events: " << error->message;
            g_clear_error(&error);
        }
    }
    ~FocusHeard() {
        atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
        g_object_unref(listener_);
        Clear();
    }
    FocusHeard(const FocusHeard&) = delete;
    FocusHeard& operator=(const FocusHeard&) = delete;

    const std::vector<FocusTaken>& Taken() const { return taken_; }
    void Clear() {
        for (FocusTaken& t : taken_) g_object_unref(t.object);
        taken_.clear();
    }

private:
    static void On(AtspiEvent* event, void* self) {
        if (event->detail1 == 1 && event->source) {
            FocusTaken t;
            t.object = static_cast<AtspiAccessible*>(g_object_ref(event->source));
            t.role = atspi_accessible_get_role(t.object, nullptr);
            t.name = Take(atspi_accessible_get_name(t.object, nullptr));
            if (AtspiAccessible* parent = atspi_accessible_get_parent(t.object, nullptr)) {
                t.parentName = Take(atspi_accessible_get_name(parent, nullptr));
                g_object_unref(parent);
            }
            static_cast<FocusHeard*>(self)->taken_.push_back(std::move(t));
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    AtspiEventListener* listener_;
    std::vector<FocusTaken> taken_;
};

// Hands on what the bus has delivered to this program's listeners.
inline void DeliverEvents() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The program's next line, the bus's events delivered meanwhile ("" when it said nothing within
// the bound, which only ends a hung test).
inline std::string LineDelivering(Subject& subject, int boundMs = 120000) {
    constexpr int kSliceMs = 20;
    for (int waited = 0; waited < boundMs; waited += kSliceMs) {
        DeliverEvents();
        const std::string line = subject.Line(kSliceMs);
        if (!line.empty()) return line;
    }
    return "";
}

// Every event the program sent before it answers a question now has been delivered: the bus keeps
// one sender's messages in order.
inline void DeliverEventsSentBefore(pid_t pid) {
    ReadAfresh(pid, [](AtspiAccessible* app) { atspi_accessible_get_child_count(app, nullptr); });
    DeliverEvents();
}

}  // namespace atspiclient
