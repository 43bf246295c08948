#include "AppIdentityFacts.h"

#include "AppBundleIdentity.h"
#include "Platform/Foundation/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

QUrl LinuxAppIdentityFacts::bundleURL() const {
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

// The application id is fixed at build time (the desktop file and the settings domain carry it).
std::optional<QString> LinuxAppIdentityFacts::bundleIdentifier() const {
    return AppBundleIdentity::expectedIdentifier;
}

QString LinuxAppIdentityFacts::homeDirectory() const {
    return AppPaths::homeDir();
}
