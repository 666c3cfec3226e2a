#pragma once

#include "shell/command_table.hpp"

namespace tess {

// Listing, searching and saving creation records.
CommandReply db_list_history(CommandArgs const&, CommandContext const&);
CommandReply db_upsert_history(CommandArgs const&, CommandContext const&);
// The light rows a list shows (no snapshot), and one whole record by id.
CommandReply db_list_history_rows(CommandArgs const&, CommandContext const&);
CommandReply db_get_history(CommandArgs const&, CommandContext const&);

// Deleting, renaming, duplicating, marking read and the active record.
CommandReply db_delete_history(CommandArgs const&, CommandContext const&);
CommandReply db_rename_history(CommandArgs const&, CommandContext const&);
CommandReply db_duplicate_history(CommandArgs const&, CommandContext const&);
CommandReply db_mark_history_read(CommandArgs const&, CommandContext const&);
CommandReply db_get_active_history_id(CommandArgs const&, CommandContext const&);
CommandReply db_set_active_history_id(CommandArgs const&, CommandContext const&);

}
