/*
 * Gives the manager's sources one log instance, one diagnostic category and one set of setting
 * names, so that they cannot drift apart.
 */
#pragma once
// What the sources of CloudManager share: its log, the keys of its settings and a text helper.

#include "CloudLog.h"
#include "Services/Cloud/CloudSettings.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QString>
#include <optional>

namespace CloudManagerShared {

inline constexpr auto category = DiagnosticLogCategory::cloud;

// Built on first use and, being an inline function, shared by all sources that include it.
inline const CloudLog& managerLog() {
    static const CloudLog instance(QStringLiteral("CloudManager"));
    return instance;
}

namespace Keys {
// Taken from the CloudSettings entries instead of spelled out again, so both ways of reaching a
// setting use the same name.
inline const QString configured = CloudSettings::configured.name();
inline const QString providerType = CloudSettings::providerType.name();
inline const QString bucket = CloudSettings::bucket.name();
inline const QString region = CloudSettings::region.name();
inline const QString endpoint = CloudSettings::endpoint.name();
inline const QString customDomain = CloudSettings::customDomain.name();
inline const QString expireTime = CloudSettings::expireTime.name();
inline const QString passwordSkipped = CloudSettings::passwordSkipped.name();
} // namespace Keys

// Treats a present but empty text as absent: "" and nullopt both give nullopt, while "eu" comes
// back unchanged.
inline std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace CloudManagerShared
