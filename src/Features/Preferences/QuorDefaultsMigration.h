#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

class UserDefaults;

// Once per defaults domain, removes stored values that still equal an earlier release's defaults,
// so that the current defaults take effect; values the user changed stay.
namespace QuorDefaultsMigration {

inline const QString markerKey = QStringLiteral("migration.quorDefaults.v1");

const std::vector<std::pair<QString, QVariant>>& legacyDefaults();
const QMap<QString, QMap<QString, bool>>& legacyAfterCaptureActions();
const QStringList& legacyMenuBarItemOrder();

// Returns true when this call removed at least one stored value.
bool run(UserDefaults& defaults);
// Whether a run in this process removed anything.
bool didMigrateThisLaunch();

// A stored value against a legacy value: texts by text, numbers against Booleans by truth.
bool isEqual(const QVariant& current, const QVariant& legacy);

} // namespace QuorDefaultsMigration
