/*
 * Checks the parts around a recording without running one: the health monitor, the choice of
 * display, and the numbers, texts and file move of the stop pipeline. The health monitor is one
 * object whose state carries from call to call, so the order of its checks matters. The rest are
 * static calls fed with hand-made values, and only the last test touches the disk, inside a
 * temporary folder.
 */
#include "Services/Capture/Recording/RecordingHealthMonitor.h"
#include "Services/Capture/Recording/RecordingPreparation.h"
#include "Services/Capture/Recording/RecordingStopPipeline.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("movie");
}

} // namespace

TEST(RecordingHealthMonitor, ChecksEveryFifthTickAndWarnsAndReportsOnce) {
    RecordingHealthMonitor health;
    std::vector<bool> due;
    for (int i = 0; i < 10; ++i)
        due.push_back(health.isCheckDue());
    EXPECT_EQ(due, (std::vector<bool>{false, false, false, false, true, false, false, false, false, true}));

    // At 30 fps five seconds hold 150 frames: 15 lost is no stutter yet, 16 is.
    EXPECT_EQ(health.lostFramesWarning(15, 30), std::nullopt);
    // The count is a running total and the monitor keeps the last one: 31 - 15 = 16 lost since the
    // call before, one more than a tenth of 150.
    EXPECT_EQ(health.lostFramesWarning(31, 30), 16);
    EXPECT_EQ(health.lostFramesWarning(200, 30), std::nullopt); // warned already

    EXPECT_TRUE(health.claimInterruption());
    EXPECT_FALSE(health.claimInterruption());
    health.arm();
    EXPECT_TRUE(health.claimInterruption());
    // arm() clears the old total along with the warned latch: measured from 200 this would be no
    // loss, from zero it is 16.
    EXPECT_EQ(health.lostFramesWarning(16, 30), 16);
}

TEST(RecordingPreparation, ChoosesTheScreenTheTargetOverlapsMost) {
    // Root: primary 1920×1080 at the origin, a second screen to its right.
    const std::vector<CaptureDisplay> screens{
        {1, QStringLiteral("A"), QRect(0, 0, 1920, 1080), 1.0, true, {}},
        {2, QStringLiteral("B"), QRect(1920, 0, 1280, 1024), 2.0, false, {}}};
    struct Case {
        QRectF target; // global points, y up from the primary's bottom
        quint32 display;
        bool found;
    };
    // The second target spans x 1800 to 2400: 120 points lie on screen 1 and 480 on screen 2, so 2
    // wins. The third touches neither; the id still falls back to 1, and the empty best tells that
    // from a real match.
    for (const Case& c : {Case{{100, 100, 400, 300}, 1, true}, Case{{1800, 200, 600, 300}, 2, true},
                          Case{{5000, 5000, 10, 10}, 1, false}}) {
        const auto choice = RecordingPreparation::chooseDisplay(screens, c.target);
        EXPECT_EQ(choice.targetDisplayID, c.display) << c.target.x();
        EXPECT_EQ(choice.best.has_value(), c.found) << c.target.x();
    }
    // No screen at all: nothing to fall back to but zero.
    EXPECT_EQ(RecordingPreparation::chooseDisplay({}, {0, 0, 10, 10}).targetDisplayID, 0u);
}

TEST(RecordingStopPipeline, DropRateCountsMissedDeadlinesAsLostFrames) {
    RecordingSession::VideoWriteStats stats;
    // With no frame received the rate is 0, even though five deadlines were missed.
    EXPECT_EQ(RecordingStopPipeline::dropRatePercent(stats, 5), 0);
    stats.videoFramesReceived = 90;
    stats.videoFramesDroppedBackpressure = 4;
    stats.videoFramesFailedAppend = 1;
    // Lost are 4 + 1 + 10 = 15; the 10 missed deadlines are not among the received frames, so they
    // join the total as well: 90 + 10 = 100.
    EXPECT_DOUBLE_EQ(RecordingStopPipeline::dropRatePercent(stats, 10), 15.0);
}

TEST(RecordingStopPipeline, FrameDiagnosticsNameTheStagesThatOverranByTheirTimeInTheMovie) {
    using Stage = FrameDeadlines::Stage;
    std::array<int64_t, FrameDeadlines::kStages> lost{};
    EXPECT_EQ(RecordingStopPipeline::lostByStageText(lost), QStringLiteral("none"));
    lost[size_t(Stage::grab)] = 2;
    lost[size_t(Stage::writer)] = 1;
    EXPECT_EQ(RecordingStopPipeline::lostByStageText(lost), QStringLiteral("grab 2, writer 1"));
    // Kept widest first, told in the movie's order.
    const std::vector<FrameDeadlines::Overrun> runs{{1'250'000, 2, Stage::wake, 41'020},
                                                    {183'333, 1, Stage::grab, 17'314},
                                                    {600'000, 1, Stage::writer, 0}};
    // 183'333 µs prints as 0.183 s and 17'314 µs as 17.31 ms; a zero in the last field leaves the
    // bracket out.
    EXPECT_EQ(RecordingStopPipeline::overrunsText(runs),
              QStringLiteral("0.183 s grab 1 (17.31 ms); 0.600 s writer 1; 1.250 s wake 2 (41.02 ms)"));
    EXPECT_EQ(RecordingStopPipeline::overrunsText({}), QStringLiteral("none"));
}

TEST(RecordingStopPipeline, FinalOutputMovesIntoTheSaveFolderWithoutReplacing) {
    QTemporaryDir dir;
    const QString processing = dir.filePath(QStringLiteral("processing"));
    const QString saves = dir.filePath(QStringLiteral("saves"));
    ASSERT_TRUE(QDir().mkpath(processing));
    ASSERT_TRUE(QDir().mkpath(saves));
    const QUrl writer = QUrl::fromLocalFile(processing + QStringLiteral("/Rec.mp4"));
    const QUrl wanted = QUrl::fromLocalFile(saves + QStringLiteral("/Rec.mp4"));
    touch(wanted.toLocalFile()); // a file that appeared meanwhile keeps its name
    touch(writer.toLocalFile());

    const auto moved = RecordingStopPipeline::finalizeOutput(writer, wanted, nullptr);
    ASSERT_TRUE(moved.url);
    EXPECT_FALSE(moved.preserveWriterOutput);
    EXPECT_EQ(moved.url->toLocalFile(), saves + QStringLiteral("/Rec_2.mp4"));
    EXPECT_TRUE(QFile::exists(wanted.toLocalFile()));
    // Moved, not copied; the next call depends on that to find its source gone.
    EXPECT_FALSE(QFile::exists(writer.toLocalFile()));

    // No writer output: nothing to keep. The same file as the final one: it stays.
    EXPECT_FALSE(RecordingStopPipeline::finalizeOutput(writer, wanted, nullptr).url);
    // Taken for a name clash, the file would be renamed away from itself, so equal paths must
    // return the url unchanged.
    const auto same = RecordingStopPipeline::finalizeOutput(wanted, wanted, nullptr);
    EXPECT_EQ(same.url, wanted);
    EXPECT_FALSE(same.preserveWriterOutput);
}
