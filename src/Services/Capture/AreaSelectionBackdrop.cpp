/*
 * Turns a window target kind into its raw name, empty for a value outside the enum.
 */
#include "AreaSelectionBackdrop.h"

QString toRaw(WindowCaptureTargetKind kind) {
    switch (kind) {
    case WindowCaptureTargetKind::normal:
        return QStringLiteral("normal");
    case WindowCaptureTargetKind::menuBarPopover:
        return QStringLiteral("menuBarPopover");
    }
    return {};
}
