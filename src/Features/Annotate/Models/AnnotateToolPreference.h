#pragma once

#include "Services/Annotation/AnnotationToolType.h"

#include <QString>
#include <optional>

class UserDefaults;

// Which tool an annotation editor starts with. Only the tools of the in-place annotation are
// start tools; any other stored tool counts as none.
namespace AnnotateToolPreference {

inline const QString lastUsedToolKey = QStringLiteral("annotate.lastUsedTool");

// False unless AnnotateSettings::rememberLastTool holds exactly a Boolean true.
bool remembersLastTool(const UserDefaults& userDefaults);
// The stored default tool, or `selection`.
AnnotationToolType defaultTool(const UserDefaults& userDefaults);
// The remembered last tool when remembering is on and one is stored; else the default tool.
AnnotationToolType initialTool(const UserDefaults& userDefaults);
// Stores the tool as the last one used, when remembering is on and it is a start tool.
void remember(AnnotationToolType tool, UserDefaults& userDefaults);

} // namespace AnnotateToolPreference
