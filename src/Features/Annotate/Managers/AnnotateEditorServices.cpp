/*
 * Keeps a pointer to the process-wide services without owning them; setShared() must come first,
 * as shared() aborts on null.
 */
#include "AnnotateEditorServices.h"

#include <QtGlobal>

namespace {

AnnotateEditorServices* g_shared = nullptr;

} // namespace

AnnotateEditorServices& AnnotateEditorServices::shared() {
    if (!g_shared)
        qFatal("The annotation editor's services are installed at start-up, before its first window");
    return *g_shared;
}

void AnnotateEditorServices::setShared(AnnotateEditorServices& services) {
    g_shared = &services;
}
