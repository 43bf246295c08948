#include "Services/Capture/Recording/RecordingRecovery.h"
#include "support/FfmpegFixture.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// What a killed recording leaves in its processing folder, by how far it got before the kill; the
// next start gives back what plays and leaves nothing behind that a later start would warn of again.
TEST(RecordingRecovery, AMovieIsGivenBackAndWhatHoldsNoneGoesWithOneWarning) {
    TempHome home;
    const QString root = home.filePath(QStringLiteral("processing"));
    const QString save = home.filePath(QStringLiteral("Saved"));
    QDir().mkpath(save);
    const QString played = QDir(root).filePath(QStringLiteral("played/Rec.mp4.partial"));
    QDir().mkpath(QFileInfo(played).path());
    // Half a second of 64 × 48 frames, fragmented as the recorder writes them.
    ASSERT_TRUE(makeWithFfmpeg({"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-t", "0.5",
                                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                                "frag_keyframe+empty_moov", "-f", "mp4", "-y", played})
                    .ok);
    const struct {
        const char* folder;
        QByteArray bytes;
    } dead[] = {
        {"empty", {}}, // killed before the header was out
        {"torn", QByteArray("\0\0\0\x18"
                            "ftypisom",
                            12)}, // killed inside the header
    };
    for (const auto& d : dead)
        writeTestFile(QDir(root).filePath(QString::fromLatin1(d.folder) + "/Rec.mp4.partial"), d.bytes);
    // A folder without a movie is no dead recording.
    QDir().mkpath(QDir(root).filePath(QStringLiteral("idle")));

    RecordingLogger logger;
    const QStringList sessions = RecordingRecovery::deadSessions(root);
    EXPECT_EQ(sessions.size(), 3);
    const auto recovered = RecordingRecovery::recover(sessions, QUrl::fromLocalFile(save));
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered.front().movie, QUrl::fromLocalFile(QDir(save).filePath(QStringLiteral("Rec.mp4"))));
    EXPECT_EQ(recovered.front().size, QSize(64, 48));
    EXPECT_EQ(QDir(save).entryList(QDir::Files), QStringList{"Rec.mp4"});
    EXPECT_EQ(logger.entries(QStringLiteral("Recovered recording held no movie; removed")).size(), 2u);
    EXPECT_FALSE(logger.contains(QStringLiteral("Recovered recording unreadable; kept")));
    for (const char* folder : {"played", "empty", "torn"})
        EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath(QString::fromLatin1(folder)))) << folder;

    // The next start finds nothing to recover and says nothing.
    logger.clear();
    EXPECT_TRUE(RecordingRecovery::deadSessions(root).isEmpty());
    EXPECT_TRUE(
        RecordingRecovery::recover(RecordingRecovery::deadSessions(root), QUrl::fromLocalFile(save)).empty());
    EXPECT_TRUE(logger.entries().empty());
}

} // namespace
