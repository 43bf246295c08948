#include "SqliteFunctions.h"

extern "C" __attribute__((visibility("default"))) const SqliteFunctions* zrSqliteFunctions() {
    static const SqliteFunctions functions{
        sqlite3_open_v2,          sqlite3_close_v2,     sqlite3_shutdown,       sqlite3_extended_result_codes,
        sqlite3_extended_errcode, sqlite3_errmsg,       sqlite3_errstr,         sqlite3_update_hook,
        sqlite3_set_authorizer,   sqlite3_changes64,    sqlite3_get_autocommit, sqlite3_prepare_v2,
        sqlite3_finalize,         sqlite3_reset,        sqlite3_step,           sqlite3_bind_parameter_count,
        sqlite3_clear_bindings,   sqlite3_bind_null,    sqlite3_bind_int64,     sqlite3_bind_double,
        sqlite3_bind_text64,      sqlite3_bind_blob64,  sqlite3_column_count,   sqlite3_column_name,
        sqlite3_column_type,      sqlite3_column_int64, sqlite3_column_double,  sqlite3_column_text,
        sqlite3_column_blob,      sqlite3_column_bytes};
    return &functions;
}
