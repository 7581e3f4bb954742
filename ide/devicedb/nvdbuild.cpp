// Builds the device database from SQL text: nvdbuild OUTPUT SQL-FILE...
// The files run in order into a new file beside OUTPUT, which replaces OUTPUT
// only when every statement succeeded, so a failed build leaves no partial file.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;

// Fixed layout settings, so the same SQL always gives the same bytes.
constexpr const char* kPrologue =
    "PRAGMA page_size=4096; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA encoding='UTF-8';";

bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return static_cast<bool>(in) || in.eof();
}

bool Exec(sqlite3* db, const std::string& sql, const char* what) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "nvdbuild: %s: %s\n", what, error ? error : "failed");
    sqlite3_free(error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: nvdbuild OUTPUT SQL-FILE...\n");
        return kUsage;
    }
    const std::string output = argv[1];
    const std::string temp = output + ".part";
    std::remove(temp.c_str());

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "nvdbuild: %s: %s\n", temp.c_str(), db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        std::remove(temp.c_str());
        return kFailed;
    }
    bool ok = Exec(db, kPrologue, "settings") && Exec(db, "BEGIN", "begin");
    for (int i = 2; ok && i < argc; ++i) {
        std::string sql;
        if (!ReadFile(argv[i], sql)) {
            std::fprintf(stderr, "nvdbuild: cannot read %s\n", argv[i]);
            ok = false;
        } else {
            ok = Exec(db, sql, argv[i]);
        }
    }
    ok = ok && Exec(db, "COMMIT", "commit") && Exec(db, "VACUUM", "vacuum");
    if (sqlite3_close(db) != SQLITE_OK) ok = false;
    if (ok && std::rename(temp.c_str(), output.c_str()) != 0) {
        std::perror(("nvdbuild: " + output).c_str());
        ok = false;
    }
    if (!ok) {
        std::remove(temp.c_str());
        return kFailed;
    }
    return 0;
}
