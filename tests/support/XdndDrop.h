#pragma once

#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QUrl>

// A drop of files from another application (zr_xdnd_source) at a point of the screen, as a file
// manager makes it. The source's exit status: 0 taken, 1 refused at the drop, 2 refused while
// hovering, 3 no drop target there, 4 the target stopped answering (see XdndSourceApp.cpp).
struct XdndDropResult {
    int status = -1;
    QString said;
};

inline XdndDropResult dropFiles(QPoint at, const QStringList& paths, const QString& removeOnDrop = {}) {
    QStringList args{QString::number(at.x()), QString::number(at.y())};
    for (const QString& path : paths)
        args << QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    if (!removeOnDrop.isEmpty())
        args << QStringLiteral("--remove-on-drop") << removeOnDrop;
    QProcess source;
    source.start(
        QString::fromUtf8(qgetenv("ZR_BINARY_DIR")) + QStringLiteral("/tests/support/zr_xdnd_source"), args);
    if (!source.waitForFinished(30000) || source.exitStatus() != QProcess::NormalExit)
        return {-1, QStringLiteral("the drop source did not end")};
    return {source.exitCode(), QString::fromUtf8(source.readAllStandardOutput()).trimmed()};
}
