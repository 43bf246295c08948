#pragma once

#include "Shared/Localization/Texts/AnnotateQuor.h"

namespace L10n::AnnotateQuor {
// The watermark field's placeholder with every "{num}" replaced by `limit`.
QString watermarkPlaceholder(int limit);
} // namespace L10n::AnnotateQuor
