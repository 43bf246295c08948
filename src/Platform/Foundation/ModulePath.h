#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

// Where a module loaded on demand is: the build tree's while running from the build tree, else the
// installed one. Both paths are absolute: nothing from the environment or the working folder is
// loaded.
inline QString modulePath(const QString& buildDir, const QString& built, const QString& installed) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (self.startsWith(buildDir + QLatin1Char('/')) && QFile::exists(built))
        return built;
    return installed;
}
