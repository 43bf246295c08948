#pragma once

#include "AppIdentityIssue.h"

#include <QList>
#include <QUrl>

// One evaluation of the installed copy's identity. Never persisted.
struct AppIdentityHealth {
    QUrl bundleURL;
    QList<AppIdentityIssue> issues;

    bool isHealthy() const { return issues.isEmpty(); }
    // The healthy text, or every issue's description in order, joined by one space.
    QString summary() const;

    bool operator==(const AppIdentityHealth&) const = default;
};
