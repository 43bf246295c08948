#pragma once

#include <QString>

class UserDefaults;

namespace HistorySettings {

inline const QString enabledKey = QStringLiteral("history.enabled");
inline const QString retentionDaysKey = QStringLiteral("history.retentionDays");
inline const QString maxCountKey = QStringLiteral("history.maxCount");

} // namespace HistorySettings

// "history.enabled": the stored Boolean, or true when the key is absent or holds anything else.
bool zurivedizoduvuHistoryEnabled(const UserDefaults& defaults);
