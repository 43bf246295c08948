#include "SqliteModule.h"

#include "Platform/Foundation/OnDemandModule.h"

namespace {

OnDemandModule& module() {
    static OnDemandModule module(QStringLiteral("The database"),
                                 modulePath(QStringLiteral(ZR_BUILD_DIR), QStringLiteral(ZR_MODULE_BUILT),
                                            QStringLiteral(ZR_MODULE_INSTALLED)),
                                 ZR_SQLITE_SYMBOL);
    return module;
}

} // namespace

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
