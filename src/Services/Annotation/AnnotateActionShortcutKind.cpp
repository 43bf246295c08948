/*
 * Turns an editor action into the fixed text used in settings; those texts end up in stored keys
 * and in the stored list of switched-off actions, so changing one orphans what was saved under it.
 */
#include "Services/Annotation/AnnotateActionShortcutKind.h"

QString toRaw(AnnotateActionShortcutKind kind) {
    switch (kind) {
    case AnnotateActionShortcutKind::copyAndClose:
        return QStringLiteral("copyAndClose");
    case AnnotateActionShortcutKind::toggleSidebar:
        return QStringLiteral("toggleSidebar");
    case AnnotateActionShortcutKind::togglePin:
        return QStringLiteral("togglePin");
    case AnnotateActionShortcutKind::cloudUpload:
        return QStringLiteral("cloudUpload");
    case AnnotateActionShortcutKind::autoRedactSensitiveData:
        return QStringLiteral("autoRedactSensitiveData");
    }
    return {};
}
