/*
 * Moves a finished movie from the writer's folder to its final place and turns a recording's frame
 * counts into one log entry. finalizeOutput tries the wanted place first, then a recovery name
 * from the temp captures, and as a last resort hands back the writer's own file with a flag that
 * tells the caller to keep its folder; both moves go through moveOutput. logFrameDiagnostics
 * gathers the counts, the stage times and the facts read from the movie, with the help of the
 * functions that compute the drop rate and format the losses. No state is kept between calls.
 */
#include "RecordingStopPipeline.h"

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Media/MovieWriter.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

// canonicalFilePath() returns an empty string for a path that does not exist, which is the usual
// case for a destination not yet written. The absolute path then stands in, so finalizeOutput can
// still compare the two places.
QString RecordingStopPipeline::canonicalPath(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved);
}

RecordingStopPipeline::FinalOutput
RecordingStopPipeline::finalizeOutput(const QUrl& writerURL, const std::optional<QUrl>& finalOutputURL,
                                      TempCaptureManager* tempCaptures) {
    const QString writerPath = writerURL.toLocalFile();
    // Without a file there is nothing to move or to keep: the caller gets no URL, and the flag
    // stays false so that the folder may be cleaned up.
    if (!QFileInfo::exists(writerPath)) {
        logErrorMessage(DiagnosticLogCategory::recording,
                        QStringLiteral("Recording writer output missing before final move"),
                        LogContext{{QStringLiteral("file"), QFileInfo(writerPath).fileName()}});
        return {std::nullopt, false};
    }
    // When the writer already wrote to the wanted place, a move would meet the movie itself as a
    // name clash and rename it, so the file is returned as it stands. The same goes for a
    // recording without a wanted place.
    if (!finalOutputURL || canonicalPath(writerPath) == canonicalPath(finalOutputURL->toLocalFile()))
        return {writerURL, false};
    auto moved = moveOutput(writerURL, *finalOutputURL);
    if (moved) {
        logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording output moved to final directory"),
                LogContext{{QStringLiteral("file"), QFileInfo(moved->toLocalFile()).fileName()},
                           {QStringLiteral("processingDirectory"),
                            QFileInfo(QFileInfo(writerPath).path()).fileName()},
                           {QStringLiteral("finalDirectory"),
                            QFileInfo(QFileInfo(moved->toLocalFile()).path()).fileName()}});
        return {*moved, false};
    }
    const LogContext file{{QStringLiteral("file"), QFileInfo(writerPath).fileName()}};
    DiagnosticLogger::shared().logError(
        DiagnosticLogCategory::recording,
        DiagnosticError(QStringLiteral("NSCocoaErrorDomain"), 0, moved.error()),
        QStringLiteral("Recording final move failed; attempting temp recovery"), file);
    // The recovery name is made from the writer's file. Without a manager this step is skipped,
    // and the error of the first move is the one logged below.
    if (tempCaptures) {
        auto recovered = moveOutput(writerURL, tempCaptures->makeRecoveredRecordingURL(writerURL));
        if (recovered) {
            logInfo(DiagnosticLogCategory::recording,
                    QStringLiteral("Recording output recovered to temp captures"),
                    LogContext{{QStringLiteral("file"), QFileInfo(recovered->toLocalFile()).fileName()}});
            return {*recovered, false};
        }
        // The later error replaces the first, which is already logged, so the last log entry tells
        // why the recovery failed.
        moved = std::unexpected(recovered.error());
    }
    DiagnosticLogger::shared().logError(
        DiagnosticLogCategory::recording,
        DiagnosticError(QStringLiteral("NSCocoaErrorDomain"), 0, moved.error()),
        QStringLiteral("Recording temp recovery failed; preserving writer output"), file);
    // The movie is still where the writer left it. The true flag makes stopRecording() keep the
    // processing folder, which would otherwise be deleted with the movie inside.
    return {writerURL, true};
}

// Splits the wanted name at its last dot, so "clip.v2.mp4" is looked up as "clip.v2" with the
// suffix "mp4" and a number lands before the suffix. The result is the URL really used, which can
// differ from `to`; callers must go on with that one.
std::expected<QUrl, QString> RecordingStopPipeline::moveOutput(const QUrl& from, const QUrl& to) {
    const QFileInfo wanted(to.toLocalFile());
    if (!QDir().mkpath(wanted.path()))
        return std::unexpected(QStringLiteral("Cannot create %1").arg(wanted.path()));
    // A clash takes the next "_n" name; the move never replaces a file that appeared meanwhile, and
    // across file systems it copies.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The free name is looked up again on each pass, because the name found on the pass before
        // may have been taken since.
        const QUrl destination = CaptureOutputNaming::makeUniqueFileURL(
            QUrl::fromLocalFile(wanted.path()), wanted.completeBaseName(), wanted.suffix());
        auto moved = FileOperations::moveWithoutReplacing(from.toLocalFile(), destination.toLocalFile());
        if (moved)
            return destination;
        // A failed move with nothing at the destination was no name clash, so another name would
        // not help and the error is returned at once. If something is there, the loop goes round
        // for the next name.
        if (!QFileInfo::exists(destination.toLocalFile()))
            return std::unexpected(moved.error().message);
    }
    return std::unexpected(QStringLiteral("No free name in %1").arg(wanted.path()));
}

// With 95 frames received, 3 of them refused, 2 failed and 5 deadlines missed, 100 were due and 10
// were lost, which gives 10 percent. Missed frames are added to both sides because the session
// never received them. With no frame received the result is 0, whatever missedFrames says.
double RecordingStopPipeline::dropRatePercent(const RecordingSession::VideoWriteStats& stats,
                                              int64_t missedFrames) {
    // A missed deadline is a frame lost as surely as one the writer refused.
    const int64_t due = stats.videoFramesReceived + missedFrames;
    return stats.videoFramesReceived > 0
               ? double(stats.videoFramesDroppedBackpressure + stats.videoFramesFailedAppend + missedFrames) /
                     double(due) * 100
               : 0;
}

// The position in the array is the numeric value of the stage, so the array must be filled in the
// order of the enumeration. Stages without a loss are left out.
QString RecordingStopPipeline::lostByStageText(const std::array<int64_t, FrameDeadlines::kStages>& lost) {
    QStringList parts;
    for (int i = 0; i < FrameDeadlines::kStages; ++i)
        if (lost[size_t(i)] > 0)
            parts << QStringLiteral("%1 %2")
                         .arg(FrameDeadlines::stageName(FrameDeadlines::Stage(i)))
                         .arg(lost[size_t(i)]);
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// Takes the runs by value, so sorting them by time leaves the caller's list in its order. A run at
// 4517000 µs with one frame and a stage time of 17310 µs is printed as 4.517 s and 17.31 ms.
QString RecordingStopPipeline::overrunsText(std::vector<FrameDeadlines::Overrun> runs) {
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.atMicros < b.atMicros; });
    QStringList parts;
    for (const FrameDeadlines::Overrun& run : runs) {
        QString part = QStringLiteral("%1 s %2 %3")
                           .arg(double(run.atMicros) / 1e6, 0, 'f', 3)
                           .arg(FrameDeadlines::stageName(run.stage))
                           .arg(run.frames);
        // A stage time of zero means there is no duration to show, so the brackets are left out.
        if (run.stageMicros > 0)
            part += QStringLiteral(" (%1 ms)").arg(double(run.stageMicros) / 1000, 0, 'f', 2);
        parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "));
}

void RecordingStopPipeline::logFrameDiagnostics(const std::optional<QUrl>& outputURL,
                                                const RecordingSession::VideoWriteStats& stats, int fps,
                                                int64_t missedFrames, const RecordingStageTimes& times) {
    // A recording that got no frame and has no file leaves nothing to report. One that has either
    // is logged, so a file without frames still shows up.
    if (stats.videoFramesReceived < 1 && !outputURL)
        return;
    const double dropRate = dropRatePercent(stats, missedFrames);
    LogContext context{
        {QStringLiteral("configuredFPS"), QString::number(fps)},
        {QStringLiteral("receivedFrames"), QString::number(stats.videoFramesReceived)},
        {QStringLiteral("appendedFrames"), QString::number(stats.videoFramesAppended)},
        {QStringLiteral("droppedBackpressure"), QString::number(stats.videoFramesDroppedBackpressure)},
        {QStringLiteral("failedAppend"), QString::number(stats.videoFramesFailedAppend)},
        {QStringLiteral("missedFrames"), QString::number(missedFrames)},
        {QStringLiteral("dropRatePercent"), QString::asprintf("%.2f", dropRate)},
        {QStringLiteral("microphoneSamplesReceived"), QString::number(stats.microphoneSamplesReceived)},
        {QStringLiteral("microphoneSamplesAppended"), QString::number(stats.microphoneSamplesAppended)}};
    // Repeated frames count as idle too and are also listed on their own: 40 idle deadlines and 5
    // repeated frames are logged as 45 idle and 5 repeated.
    context.insert(QStringLiteral("idleFrames"), QString::number(times.idleDeadlines + times.repeatedFrames));
    context.insert(QStringLiteral("repeatedFrames"), QString::number(times.repeatedFrames));
    // Each stage's mean and longest time per frame, in milliseconds.
    for (const auto& [key, timing] : {std::pair{QStringLiteral("damageTestMs"), &times.stream.damageTest},
                                      {QStringLiteral("grabMs"), &times.stream.grab},
                                      {QStringLiteral("composeMs"), &times.stream.compose},
                                      {QStringLiteral("handOffMs"), &times.stream.handOff},
                                      {QStringLiteral("conversionMs"), &times.conversion},
                                      {QStringLiteral("encodeMs"), &times.encoding}})
        if (timing->count > 0)
            context.insert(key, QString::asprintf("%.2f/%.2f", timing->meanMs(), timing->longestMs()));
    context.insert(QStringLiteral("lostByStage"), lostByStageText(times.stream.lostByStage));
    context.insert(QStringLiteral("overruns"), overrunsText(times.stream.overruns));
    if (outputURL) {
        const QFileInfo info(outputURL->toLocalFile());
        context.insert(QStringLiteral("outputFile"), info.fileName());
        context.insert(QStringLiteral("outputExists"),
                       info.exists() ? QStringLiteral("true") : QStringLiteral("false"));
        if (info.exists())
            context.insert(QStringLiteral("outputSizeBytes"), QString::number(info.size()));
        // If the container cannot be read, the facts are left out and the entry is logged without
        // them. A rate or frame duration of zero is left out as well, so an unknown value does not
        // look like a measured one.
        if (auto facts = MovieStreamFacts::read(info.filePath())) {
            if (facts->videoAverageFps > 0)
                context.insert(QStringLiteral("outputNominalFPS"),
                               QString::asprintf("%.2f", facts->videoAverageFps));
            if (facts->videoFrameDurationMs > 0)
                context.insert(QStringLiteral("outputFrameDurationMs"),
                               QString::asprintf("%.2f", facts->videoFrameDurationMs));
            context.insert(QStringLiteral("outputAudioTracks"), QString::number(facts->audioStreams));
        }
    }
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording frame diagnostics"), context);
}
