#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/desktop_tool_error.hpp"
#include "library/sqlite_db.hpp"

namespace tess {

// A delete must know which other records still name its cached files. So
// that it need not read every snapshot, the store keeps, per record, the
// file names (last path components) that the strings of its snapshot name,
// and a delete reads only the snapshots that name one of its candidates.
//
// A save writes its record's entry in its own transaction. Triggers drop a
// record's entry and put its id on a waiting list whenever its row is
// written by any other statement, by this program or any other; the
// records of a store made before the index wait there too. Saves and
// deletes index waiting records a bounded step at a time, so no call pays
// for the whole library.

// Makes the index's tables and triggers once per store, listing every
// record that has no entry as waiting. Part of opening the store.
Result<void> prepare_file_name_index(Database const&);

// Writes the entry of a record whose row holds `payload`. Runs inside the
// transaction that wrote the row.
Result<void> index_saved_record(Database const&, std::string_view id, std::string_view payload);

// Indexes waiting records, a bounded amount of work at most. True when none
// wait any more. Runs inside a write transaction.
Result<bool> index_waiting_records(Database const&);

// Whether any record still waits to be indexed.
Result<bool> records_wait(Database const&);

// The stored snapshots that name a file called one of `names`, by the
// index; meaningful only when no record waits, as a waiting record's
// snapshot may name any file. Runs in the write transaction that checked.
Result<std::vector<std::string>> indexed_snapshots_naming(Database const&, std::span<std::string const> names);

}
