/*
 * Fills the caller's command table with one row per library command: the name it is called by,
 * where it runs and its handler. Rows are only appended here, so rows already in the table stay
 * and a name present before the call would then be listed twice.
 */
#include "library/commands.hpp"

#include "library/generation_tasks.hpp"
#include "library/history_commands.hpp"
#include "library/local_files.hpp"
#include "library/publish_upload.hpp"

namespace tess {

void add_library_commands(CommandTable& table)
{
    // The rows that name the main thread share it, so a slow handler among them holds up the
    // others.
    table.push_back({ "db_list_history", RunOn::main_thread, db_list_history });
    table.push_back({ "db_upsert_history", RunOn::main_thread, db_upsert_history });
    table.push_back({ "db_list_history_rows", RunOn::main_thread, db_list_history_rows });
    table.push_back({ "db_get_history", RunOn::main_thread, db_get_history });
    table.push_back({ "db_delete_history", RunOn::main_thread, db_delete_history });
    table.push_back({ "db_rename_history", RunOn::main_thread, db_rename_history });
    table.push_back({ "db_duplicate_history", RunOn::main_thread, db_duplicate_history });
    table.push_back({ "db_mark_history_read", RunOn::main_thread, db_mark_history_read });
    table.push_back({ "db_get_active_history_id", RunOn::main_thread, db_get_active_history_id });
    table.push_back({ "db_set_active_history_id", RunOn::main_thread, db_set_active_history_id });
    table.push_back({ "db_upsert_generation_task", RunOn::main_thread, db_upsert_generation_task });
    table.push_back({ "db_running_task_summary", RunOn::main_thread, db_running_task_summary });
    // These run as tasks instead, so their handlers can't count on taking turns with the rows
    // above.
    table.push_back({ "upload_file", RunOn::task, upload_file });
    table.push_back({ "open_file", RunOn::task, open_file });
    table.push_back({ "upload_asset_to_r2", RunOn::task, upload_asset_to_r2 });
}

}
