#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/desktop_tool_error.hpp"
#include "library/sqlite_db.hpp"

namespace tess {

// A delete must know which other records still name its cached files. So
// that it need not read every snapshot, the store keeps, per record, the
// file names (last path components) that the strings of its snapshot name,
// and a delete reads only the snapshots that name one of its candidates.
//
// The first delete makes the table and its triggers. The triggers drop a
// record's entry whenever its row is inserted, changed or deleted, by this
// program or any other, and each delete first indexes the records that
// have no entry.

// The stored snapshots that name a file called one of `names`. Runs in one
// write transaction, so no row changes between indexing and reading.
Result<std::vector<std::string>> stored_snapshots_naming(Database const&, std::span<std::string const> names);

}
