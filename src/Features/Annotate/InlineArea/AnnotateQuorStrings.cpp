/*
 * Works on a local copy of the localized template; one without the marker comes back unchanged.
 */
#include "AnnotateQuorStrings.h"
#include "Shared/Localization/Texts/AnnotateQuor.h"

namespace L10n::AnnotateQuor {

QString watermarkPlaceholder(int limit) {
    QString text = watermarkPlaceholderTemplate();
    return text.replace(QStringLiteral("{num}"), QString::number(limit));
}

} // namespace L10n::AnnotateQuor
