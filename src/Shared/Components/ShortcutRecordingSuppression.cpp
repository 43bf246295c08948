/*
 * Holds the application-wide suppression pointer in a file-local variable, without owning the
 * object behind it.
 */
#include "ShortcutRecordingSuppression.h"

namespace {
ShortcutRecordingSuppression* g_shared = nullptr;
}

ShortcutRecordingSuppression* ShortcutRecordingSuppression::shared() {
    return g_shared;
}
void ShortcutRecordingSuppression::setShared(ShortcutRecordingSuppression* suppression) {
    g_shared = suppression;
}
