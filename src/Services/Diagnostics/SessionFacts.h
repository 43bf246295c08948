#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

// What the session header says about the machine a run happens on.
struct ScreenFact {
    int width = 0; // logical pixels
    int height = 0;
    double scale = 1;
};

struct SessionFacts {
    QString systemName;   // "Debian GNU/Linux 12 (kernel 6.1.0-18-amd64)"
    QString shortVersion; // application version
    QString build;
    QString architecture; // the processor architecture the program is built for
    quint64 physicalMemory = 0;
    QString gpuModel; // "unknown GPU" when it cannot be told
    QString freeDisk; // "12.3GB free" or "disk unknown"
    QList<ScreenFact> screens;
    qint64 pid = 0;
    QString locale;
    QString thermal; // "nominal" … "critical", or "unknown"
    bool sandboxed = false;

    // Facts of this machine and process, without the screens; it reads files, so call it off the
    // main thread.
    static SessionFacts gather();
    // The screens of the Qt application (none without one). Main thread only.
    static QList<ScreenFact> currentScreens();

    static QString systemNameFrom(const QString& osReleaseText, const QString& kernelRelease);
    static QString gpuModelFromDrm(const QString& drmRoot, const QString& pciIdsPath);
    static QString freeDiskText(const QString& path);
};

// The session header block, lines trimmed and ending with a line feed.
QString composeSessionHeader(const SessionFacts& facts, const QDateTime& start, bool previousCrash);
