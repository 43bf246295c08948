#include "DesktopModule.h"

#include "Platform/Foundation/ModuleLoader.h"

#include <QDebug>

#include <mutex>

namespace DesktopModule {

std::expected<const DesktopFunctions*, QString> functions() {
    auto loaded = module().offer<const DesktopFunctions>();
    if (!loaded) {
        // An installation without the module: each user falls back on its own, this is said once.
        static std::once_flag said;
        std::call_once(said, [&] { qWarning().noquote() << loaded.error(); });
    }
    return loaded;
}

bool isLoaded() {
    return module().isLoaded();
}

} // namespace DesktopModule
