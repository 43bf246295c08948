#pragma once

#include "ZelkConfigurationIssueSeverity.h"

#include <QString>
#include <QUuid>

// One problem met while reading a configuration file; each has its own identifier so that lists
// of issues can be shown and compared.
struct ZelkConfigurationIssue {
    QUuid id;
    ZelkConfigurationIssueSeverity severity = ZelkConfigurationIssueSeverity::error;
    QString message;

    static ZelkConfigurationIssue make(ZelkConfigurationIssueSeverity severity, QString message) {
        return {QUuid::createUuid(), severity, std::move(message)};
    }

    friend bool operator==(const ZelkConfigurationIssue&, const ZelkConfigurationIssue&) = default;
};
