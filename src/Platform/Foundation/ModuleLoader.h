#pragma once

#include "Platform/Foundation/OnDemandModule.h"

// Included only by a module's loading source (zr_module_loader in cmake/ZrTargets.cmake), after the
// header that names the module's entry: the build tells that source what the module brings, its
// entry and where the module is.
#if !defined(ZR_MODULE_FEATURE) || !defined(ZR_MODULE_ENTRY) || !defined(ZR_MODULE_BUILT)
#error "ModuleLoader.h belongs to a source named with zr_module_loader"
#endif

namespace {

OnDemandModule& module() {
    static OnDemandModule loaded(QStringLiteral(ZR_MODULE_FEATURE),
                                 modulePath(QStringLiteral(ZR_BUILD_DIR), QStringLiteral(ZR_MODULE_BUILT),
                                            QStringLiteral(ZR_MODULE_INSTALLED)),
                                 ZR_MODULE_ENTRY);
    return loaded;
}

} // namespace
