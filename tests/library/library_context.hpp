#pragma once

#include <atomic>
#include <fstream>
#include <sqlite3.h>

#include "support/test_context.hpp"

namespace tess::testing {

// A clock tests move by hand.
class SettableClock final : public platform::Clock {
public:
    explicit SettableClock(std::chrono::system_clock::time_point at)
        : m_at(at.time_since_epoch())
    {
    }
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::time_point(m_at.load()); }
    void set(std::chrono::system_clock::time_point at) { m_at = at.time_since_epoch(); }

private:
    std::atomic<std::chrono::system_clock::duration> m_at;
};

// Like TestContext, with a clock the test sets.
class ClockedContext {
public:
    explicit ClockedContext(std::chrono::system_clock::time_point at = std::chrono::system_clock::now(),
        std::string data_name = "data")
        : clock(at)
        , m_data_name(std::move(data_name))
        , m_paths(m_root.path() / m_data_name, m_root.path() / "resources")
        , m_context { m_paths, m_opener, clock, m_tasks, m_settings }
    {
    }

    CommandContext const& context() const { return m_context; }
    std::filesystem::path data_dir() const { return m_root.path() / m_data_name; }
    platform::RecordingOpener const& opener() const { return m_opener; }

    CommandAnswer invoke(std::string const& name, nlohmann::json payload = nlohmann::json::object()) const
    {
        return invoke_command(m_context, name, std::move(payload));
    }

    SettableClock clock;

private:
    TempDir m_root;
    std::string m_data_name;
    std::string m_settings { compiled_settings_text() };
    platform::FixedPathResolver m_paths;
    platform::RecordingOpener m_opener;
    mutable TaskPool m_tasks;
    CommandContext m_context;
};

// A raw connection to the store file, for arranging rows no command writes.
class RawStore {
public:
    explicit RawStore(std::filesystem::path const& data_dir)
    {
        sqlite3_open((data_dir / "tessellarium.sqlite3").c_str(), &m_database);
        sqlite3_busy_timeout(m_database, 5000);
    }
    ~RawStore() { sqlite3_close_v2(m_database); }
    RawStore(RawStore const&) = delete;
    RawStore& operator=(RawStore const&) = delete;

    // Runs SQL; answers SQLite's result code.
    int execute(std::string const& sql) { return sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, nullptr); }
    // The first column of the first row as text ("" for none or NULL).
    std::string query_text(std::string const& sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_database, sql.c_str(), -1, &statement, nullptr);
        std::string value;
        if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<char const*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* m_database { nullptr };
};

// A file named `name` in the data directory's "uploads" cache, holding its
// own name.
inline std::filesystem::path write_cached_file(std::filesystem::path const& data_dir, std::string const& name)
{
    auto path = data_dir / "uploads" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << name;
    return path;
}

}
