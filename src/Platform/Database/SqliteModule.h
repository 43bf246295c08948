#pragma once

#include "SqliteFunctions.h"

#include <QString>

#include <expected>

// SQLite lives in a module of its own, loaded with the first connection and unloaded after the
// last one closes, so that an idle application maps none of it. Only the types and constants of
// sqlite3.h are used outside the module: every call goes through SqliteFunctions.

namespace SqliteModule {
// The functions, loading the module when no connection holds it; each success is one hold that the
// connection gives back with release() once it is closed.
std::expected<const SqliteFunctions*, QString> retain();
void release();
// Whether the module is mapped, for the idle-memory checks.
bool isLoaded();
} // namespace SqliteModule
