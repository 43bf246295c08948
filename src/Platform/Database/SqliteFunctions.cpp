/*
 * Fills the table of SQLite entry points and hands out its address, so that callers reach the
 * library through one exported function and need no SQLite symbols of their own.
 */
#include "SqliteFunctions.h"

// C linkage keeps the name unmangled, so that it matches ZR_SQLITE_SYMBOL; rename both together.
// The default visibility exports it even when the build hides symbols.
extern "C" __attribute__((visibility("default"))) const SqliteFunctions* zrSqliteFunctions() {
    // Static, so the returned pointer stays good while the module is mapped. Designated
    // initializers must follow the order of the struct's fields.
    static const SqliteFunctions functions{
        .open_v2 = sqlite3_open_v2,
        .close_v2 = sqlite3_close_v2,
        .shutdown = sqlite3_shutdown,
        .extended_result_codes = sqlite3_extended_result_codes,
        .extended_errcode = sqlite3_extended_errcode,
        .errmsg = sqlite3_errmsg,
        .errstr = sqlite3_errstr,
        .update_hook = sqlite3_update_hook,
        .set_authorizer = sqlite3_set_authorizer,
        .changes64 = sqlite3_changes64,
        .get_autocommit = sqlite3_get_autocommit,
        .prepare_v2 = sqlite3_prepare_v2,
        .finalize = sqlite3_finalize,
        .reset = sqlite3_reset,
        .step = sqlite3_step,
        .bind_parameter_count = sqlite3_bind_parameter_count,
        .clear_bindings = sqlite3_clear_bindings,
        .bind_null = sqlite3_bind_null,
        .bind_int64 = sqlite3_bind_int64,
        .bind_double = sqlite3_bind_double,
        .bind_text64 = sqlite3_bind_text64,
        .bind_blob64 = sqlite3_bind_blob64,
        .column_count = sqlite3_column_count,
        .column_name = sqlite3_column_name,
        .column_type = sqlite3_column_type,
        .column_int64 = sqlite3_column_int64,
        .column_double = sqlite3_column_double,
        .column_text = sqlite3_column_text,
        .column_blob = sqlite3_column_blob,
        .column_bytes = sqlite3_column_bytes,
    };
    return &functions;
}
