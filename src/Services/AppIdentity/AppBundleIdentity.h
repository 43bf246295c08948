#pragma once

#include <QString>
#include <optional>

// The identity the application's permissions are granted to.
namespace AppBundleIdentity {

inline const QString expectedIdentifier = QStringLiteral("com.zelk.screenshot");

// With `debugBuild` false: the identifier is present and exactly the expected one. A development
// build also accepts identifiers that extend it ("com.zelk.screenshot.dev").
bool matches(const std::optional<QString>& identifier, bool debugBuild);

} // namespace AppBundleIdentity
