#pragma once

#include "ZelkConfigurationIssue.h"

#include <QList>
#include <algorithm>

// What an import applied and what it met. With an error among the issues nothing was applied.
struct ZelkConfigurationImportResult {
    qint64 appliedChangeCount = 0;
    QList<ZelkConfigurationIssue> issues;

    bool hasErrors() const {
        return std::ranges::any_of(issues, [](const ZelkConfigurationIssue& issue) {
            return issue.severity == ZelkConfigurationIssueSeverity::error;
        });
    }
};
