#pragma once

#include <QList>
#include <QString>

// One language the application can run in: its identifier (the stored override and the name
// of its table set), its name written in that language, and a greeting in it.
struct AppLanguageOption {
    QString identifier;
    QString displayName;
    QString greeting;

    bool operator==(const AppLanguageOption&) const = default;

    // The ten languages the application knows, in the order they are offered.
    static const QList<AppLanguageOption>& supported();
};
