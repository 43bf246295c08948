#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

// The command-line peers of the video editor benchmarks, run to their end.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

inline ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// ffmpeg quiet but for errors, which go to stderr; true when it succeeded.
inline bool runFfmpeg(const QStringList& arguments) {
    const ToolRun r = runTool(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    if (r.exitCode != 0)
        std::fprintf(stderr, "ffmpeg failed: %s\n", qPrintable(r.err));
    return r.exitCode == 0;
}
