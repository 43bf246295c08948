#include "FfmpegFixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <cstdio>

namespace {

// Only a command whose every input is a lavfi source makes the same file from the same words; a
// pattern output (frame-%03d.png) or a pipe writes something else than one file.
bool keepable(const QStringList& arguments) {
    if (arguments.size() < 2)
        return false;
    const QString& output = arguments.last();
    if (output == QLatin1String("-") || output.contains(QLatin1Char('%')) ||
        output.startsWith(QLatin1Char('-')))
        return false;
    bool anyInput = false;
    for (qsizetype i = 0; i + 1 < arguments.size() - 1; ++i) {
        if (arguments[i] != QLatin1String("-i"))
            continue;
        anyInput = true;
        if (i < 2 || arguments[i - 2] != QLatin1String("-f") || arguments[i - 1] != QLatin1String("lavfi"))
            return false;
    }
    return anyInput;
}

FfmpegRun runFfmpeg(const QStringList& arguments, int timeoutMs, QProcess::ProcessChannelMode mode) {
    QProcess p;
    p.setProcessChannelMode(mode);
    p.start(QStringLiteral("ffmpeg"), arguments);
    FfmpegRun run;
    run.ok = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    run.output = p.readAll();
    if (!run.ok && run.output.isEmpty())
        run.output = p.errorString().toUtf8();
    return run;
}

} // namespace

QString ffmpegMadeFile(const QStringList& arguments) {
    // The build trees of a checkout share one folder (zr_test names it): the tool makes the same
    // movie for each.
    QString folder = qEnvironmentVariable("ZR_TEST_MOVIES_DIR");
    if (folder.isEmpty() && qEnvironmentVariableIsSet("ZR_BINARY_DIR"))
        folder = qEnvironmentVariable("ZR_BINARY_DIR") + QStringLiteral("/test-artifacts/ffmpeg-made");
    if (folder.isEmpty() || !keepable(arguments))
        return {};
    // Another ffmpeg may make another file of the same words.
    const QFileInfo tool(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    if (!tool.exists())
        return {};
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(tool.canonicalFilePath().toUtf8());
    key.addData(QByteArray::number(tool.size()));
    key.addData(QByteArray::number(tool.lastModified().toMSecsSinceEpoch()));
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        key.addData(QByteArray(1, '\0'));
        key.addData(arguments[i].toUtf8());
    }
    // The suffix picks the container, so the kept file has the same.
    const QString suffix = QFileInfo(arguments.last()).suffix();
    QString name = QString::fromLatin1(key.result().toHex().left(32));
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return QDir(folder).filePath(name);
}

FfmpegRun makeWithFfmpeg(const QStringList& arguments, int timeoutMs, QProcess::ProcessChannelMode mode) {
    const QString made = ffmpegMadeFile(arguments);
    if (made.isEmpty())
        return runFfmpeg(arguments, timeoutMs, mode);
    const QString output = arguments.last();
    if (!QFileInfo::exists(made)) {
        // Entries beside this one may make the same movie at the same time: each writes a file of
        // its own and renames it into place whole, so no one copies a half-written movie.
        // A folder that cannot be made (a checkout that cannot be written) keeps nothing.
        if (!QDir().mkpath(QFileInfo(made).path()))
            return runFfmpeg(arguments, timeoutMs, mode);
        const QFileInfo madeInfo(made);
        QString partial = madeInfo.dir().filePath(madeInfo.baseName() + QStringLiteral(".partial-") +
                                                  QUuid::createUuid().toString(QUuid::Id128));
        if (!madeInfo.suffix().isEmpty())
            partial += QLatin1Char('.') + madeInfo.suffix();
        QStringList making = arguments;
        making.last() = partial;
        FfmpegRun run = runFfmpeg(making, timeoutMs, mode);
        if (!run.ok ||
            std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(made).constData()) != 0) {
            QFile::remove(partial);
            if (run.ok)
                run = runFfmpeg(arguments, timeoutMs, mode);
            return run;
        }
    }
    QFile::remove(output);
    FfmpegRun run;
    run.ok = QFile::copy(made, output);
    if (!run.ok)
        run.output = QStringLiteral("could not copy %1 to %2").arg(made, output).toUtf8();
    return run;
}
