#include "SqliteModule.h"

#include "Platform/Foundation/ModuleLoader.h"

std::expected<const SqliteFunctions*, QString> SqliteModule::retain() {
    return module().retain<const SqliteFunctions>();
}

void SqliteModule::release() {
    // SQLite's own set-up (its mutexes and memory) goes before its code does.
    module().release([](void* functions) { static_cast<const SqliteFunctions*>(functions)->shutdown(); });
}

bool SqliteModule::isLoaded() {
    return module().isLoaded();
}
