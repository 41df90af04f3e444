/*
 * Stores preferences in a single SQLite table through one process-wide connection guarded by a
 * mutex. Open sets up the journal mode, the table and three prepared statements, which later calls
 * reuse. Writes go through Put and typed reads through Lookup; both bind the key, step once and
 * reset the statement for its next user. While the store is closed, reads fall back to their
 * default but writes, deletes and Save throw std::logic_error. SQLite failures surface as
 * std::runtime_error with the file's path.
 */
#include "engine/store/Prefs.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "engine/core/StaticState.h"

namespace kz9::engine {
namespace {

// Stored kinds: a key holds one kind; reading it as another gives the default.
enum Kind { kInt = 1, kFloat = 2, kString = 3 };

// A non-null db means the store is open. The statements belong to that connection and must be
// finalized with it, and the mutex covers every member.
struct Db {
    std::mutex mutex;
    sqlite3* db = nullptr;
    std::string path;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
};
Db& D() {
    static Db d;
    return d;
}

// Call it while the connection is still open, since sqlite3_errmsg reads the last error from it.
[[noreturn]] void Fail(const Db& d, const std::string& what) {
    std::string msg = "preference store " + d.path + ": " + what;
    if (d.db) msg += ": " + std::string(sqlite3_errmsg(d.db));
    throw std::runtime_error(msg);
}

void Exec(Db& d, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(d.db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied before being freed.
        std::string e = err ? err : "error";
        sqlite3_free(err);
        Fail(d, std::string(sql) + " failed (" + e + ")");
    }
}

void Prepare(Db& d, const char* sql, sqlite3_stmt** out) {
    // The persistent flag tells SQLite that the statement will be kept and reused for long.
    if (sqlite3_prepare_v3(d.db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) != SQLITE_OK)
        Fail(d, "cannot prepare a statement");
}

// The caller holds the mutex. Finalizing null is harmless and the pointers are cleared afterwards,
// so this works on a half-opened store and can be repeated.
void CloseLocked(Db& d) {
    sqlite3_finalize(d.get);
    sqlite3_finalize(d.put);
    sqlite3_finalize(d.del);
    d.get = d.put = d.del = nullptr;
    if (d.db) sqlite3_close_v2(d.db);
    d.db = nullptr;
}

// Guards the operations that may not fall back to a default. It takes no lock; callers already
// hold it.
Db& OpenDb() {
    Db& d = D();
    if (!d.db) throw std::logic_error("the preference store is not open");
    return d;
}

// Runs the lookup and calls `read` on the row when the key exists with `kind`.
template <class F>
bool Lookup(Db& d, const std::string& key, int kind, F&& read) {
    sqlite3_stmt* s = d.get;
    sqlite3_reset(s);
    // SQLITE_TRANSIENT makes SQLite copy the key, so the binding does not depend on the caller's
    // string living on.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    bool found = false;
    if (rc == SQLITE_ROW) {
        // Kind 0 accepts any stored kind, which HasKey uses. Otherwise a key written by SetInt (1)
        // and read by GetFloat (2) counts as not found.
        if (kind == 0 || sqlite3_column_int(s, 0) == kind) {
            // The callback must copy what it needs, as column data is no longer valid after the
            // reset below.
            read(s);
            found = true;
        }
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(s);
        Fail(d, "cannot read \"" + key + "\"");
    }
    // A statement left on a row would keep its read transaction open, which can hold up a later
    // checkpoint.
    sqlite3_reset(s);
    return found;
}

// The callback binds the value as parameter 3. All three parameters are bound on each call, so
// nothing carries over from the previous write.
template <class Bind>
void Put(const std::string& key, int kind, Bind&& bind) {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    OpenDb();
    sqlite3_stmt* s = d.put;
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, kind);
    bind(s);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) Fail(d, "cannot write \"" + key + "\"");
}

}  // namespace

// Closes any store already open before trying the new one, so a failure leaves the store closed
// rather than on the old file.
void Prefs::Open(const std::string& path) {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    CloseLocked(d);
    d.path = path;
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // An error here is not reported by itself; if the folder is missing, opening the file fails
    // next and throws.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // The text is built before closing because it belongs to the handle, which SQLite usually
        // provides even when opening fails.
        std::string msg = "preference store " + path + ": cannot open: " +
                          (d.db ? sqlite3_errmsg(d.db) : "out of memory");
        CloseLocked(d);
        throw std::runtime_error(msg);
    }
    try {
        // Waits up to two seconds for another connection's lock. Set first, so that it covers the
        // statements below too.
        sqlite3_busy_timeout(d.db, 2000);
        // WAL keeps every committed set through a killed process; FULL also through a power cut.
        Exec(d, "PRAGMA journal_mode=WAL");
        Exec(d, "PRAGMA synchronous=FULL");
        Exec(d, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                "value) WITHOUT ROWID");
        // Lookup and the getters rely on this column order: kind is 0, value is 1.
        Prepare(d, "SELECT kind, value FROM prefs WHERE key = ?1", &d.get);
        // Setting an existing key replaces its kind along with its value, so SetString over an
        // integer turns the key into a string.
        Prepare(d, "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                &d.put);
        Prepare(d, "DELETE FROM prefs WHERE key = ?1", &d.del);
    } catch (...) {
        CloseLocked(d);
        throw;
    }
}

std::string Prefs::PathIn(const std::string& dataFolder) {
    return (std::filesystem::path(dataFolder) / "prefs.sqlite").string();
}

void Prefs::Close() {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    CloseLocked(d);
}

bool Prefs::IsOpen() {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    return d.db != nullptr;
}

void Prefs::SetInt(const std::string& key, long long value) {
    Put(key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); });
}

// The result starts as the default and is overwritten only when Lookup finds a row of the right
// kind.
long long Prefs::GetInt(const std::string& key, long long defaultValue) {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    if (!d.db) return defaultValue;
    long long out = defaultValue;
    Lookup(d, key, kInt, [&](sqlite3_stmt* s) { out = sqlite3_column_int64(s, 1); });
    return out;
}

void Prefs::SetFloat(const std::string& key, double value) {
    Put(key, kFloat, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

double Prefs::GetFloat(const std::string& key, double defaultValue) {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    if (!d.db) return defaultValue;
    double out = defaultValue;
    Lookup(d, key, kFloat, [&](sqlite3_stmt* s) { out = sqlite3_column_double(s, 1); });
    return out;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    Put(key, kString, [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    if (!d.db) return defaultValue;
    std::string out = defaultValue;
    Lookup(d, key, kString, [&](sqlite3_stmt* s) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        // The byte count is asked for after the text, because fetching the text may convert the
        // value. The explicit length keeps embedded zero bytes.
        out.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    });
    return out;
}

bool Prefs::HasKey(const std::string& key) {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    if (!d.db) return false;
    return Lookup(d, key, 0, [](sqlite3_stmt*) {});
}

void Prefs::DeleteKey(const std::string& key) {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    OpenDb();
    sqlite3_reset(d.del);
    sqlite3_bind_text(d.del, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Deleting a key that does not exist also ends in SQLITE_DONE, so it is not an error.
    int rc = sqlite3_step(d.del);
    sqlite3_reset(d.del);
    if (rc != SQLITE_DONE) Fail(d, "cannot delete \"" + key + "\"");
}

void Prefs::DeleteAll() {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    OpenDb();
    Exec(d, "DELETE FROM prefs");
}

// Earlier sets are already committed; this asks SQLite to move them from the write-ahead log into
// the main file and cut the log to zero length.
void Prefs::Save() {
    Db& d = D();
    std::lock_guard lock(d.mutex);
    OpenDb();
    Exec(d, "PRAGMA wal_checkpoint(TRUNCATE)");
}

// After a reset, Open must be called again before anything can be written.
KZ9_STATIC_RESET(Prefs) { Prefs::Close(); }

}  // namespace kz9::engine
