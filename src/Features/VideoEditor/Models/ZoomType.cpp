/*
 * Gives a zoom type its stored text, which is also what gets hashed, and its localized label.
 */
#include "Features/VideoEditor/Models/ZoomType.h"

#include "Shared/Localization/Texts/VideoEditor.h"

QString toRaw(ZoomType type) {
    return type == ZoomType::auto_ ? QStringLiteral("auto") : QStringLiteral("manual");
}

QString displayName(ZoomType type) {
    return type == ZoomType::auto_ ? L10n::VideoEditor::auto_() : L10n::VideoEditor::manual();
}
