/*
 * Declares the function table through which the database code and the SQLite module meet. One side
 * fills it with the library's addresses and the other calls through the pointers.
 */
#pragma once

#include <sqlite3.h>

// The SQLite functions the database layer calls, all through this table from the module (see
// SqliteModule.h). Plain C++: the module links libsqlite3 alone.

// The module's one exported symbol.
#define ZR_SQLITE_SYMBOL "zrSqliteFunctions"
// The table carries no size or version, so both sides must be built from the same declaration.
// Taking each type with decltype uses no library symbol and makes a differing signature a compile
// error.
struct SqliteFunctions {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_close_v2) close_v2;
    // Called by SqliteModule::release() through the callback it gives to the loader.
    decltype(&sqlite3_shutdown) shutdown;
    decltype(&sqlite3_extended_result_codes) extended_result_codes;
    // Gives the code for DatabaseError, read from the connection and not the statement.
    decltype(&sqlite3_extended_errcode) extended_errcode;
    decltype(&sqlite3_errmsg) errmsg;
    decltype(&sqlite3_errstr) errstr;
    decltype(&sqlite3_update_hook) update_hook;
    decltype(&sqlite3_set_authorizer) set_authorizer;
    decltype(&sqlite3_changes64) changes64;
    decltype(&sqlite3_get_autocommit) get_autocommit;
    decltype(&sqlite3_prepare_v2) prepare_v2;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_reset) reset;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_bind_parameter_count) bind_parameter_count;
    decltype(&sqlite3_clear_bindings) clear_bindings;
    decltype(&sqlite3_bind_null) bind_null;
    decltype(&sqlite3_bind_int64) bind_int64;
    decltype(&sqlite3_bind_double) bind_double;
    decltype(&sqlite3_bind_text64) bind_text64;
    decltype(&sqlite3_bind_blob64) bind_blob64;
    decltype(&sqlite3_column_count) column_count;
    decltype(&sqlite3_column_name) column_name;
    decltype(&sqlite3_column_type) column_type;
    decltype(&sqlite3_column_int64) column_int64;
    decltype(&sqlite3_column_double) column_double;
    decltype(&sqlite3_column_text) column_text;
    decltype(&sqlite3_column_blob) column_blob;
    decltype(&sqlite3_column_bytes) column_bytes;
};
