#include "DesktopModule.h"

#include "Platform/Foundation/OnDemandModule.h"

#include <QDebug>

#include <mutex>

namespace {

OnDemandModule& module() {
    static OnDemandModule module(QStringLiteral("Desktop integration"),
                                 modulePath(QStringLiteral(ZR_BUILD_DIR), QStringLiteral(ZR_MODULE_BUILT),
                                            QStringLiteral(ZR_MODULE_INSTALLED)),
                                 ZR_DESKTOP_SYMBOL);
    return module;
}

} // namespace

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
