#include "support/FfmpegFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The movies tests make with the ffmpeg command line are made once per checkout: a second
// command of the same words gets the kept file without encoding again, a test that changes its
// copy changes no one else's, and what cannot be kept as a file of its words runs as it stands.
TEST(FfmpegFixture, MakesAMovieOnceAndHandsOutCopies) {
    QTemporaryDir tree, work;
    // The movies of this test are kept in a tree of its own, away from the folder the run shares.
    struct TreeOverride {
        QByteArray previous = qgetenv("ZR_BINARY_DIR");
        QByteArray shared = qgetenv("ZR_TEST_MOVIES_DIR");
        explicit TreeOverride(const QString& path) {
            qputenv("ZR_BINARY_DIR", path.toUtf8());
            qunsetenv("ZR_TEST_MOVIES_DIR");
        }
        ~TreeOverride() {
            qputenv("ZR_BINARY_DIR", previous);
            if (!shared.isNull())
                qputenv("ZR_TEST_MOVIES_DIR", shared);
        }
    } inTree(tree.path());
    const auto command = [](const QString& output) {
        return QStringList{
            "-v",   "error", "-y",  "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
            "-c:v", "mpeg4", output};
    };
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto keptFiles = [](const QString& kept) {
        return QDir(QFileInfo(kept).path()).entryList(QDir::Files);
    };
    const QString first = work.filePath(QStringLiteral("first.mp4"));
    const QString second = work.filePath(QStringLiteral("second.mp4"));
    const QString kept = ffmpegMadeFile(command(first));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(ffmpegMadeFile(command(second)), kept) << "the output's name is not part of the key";
    EXPECT_NE(ffmpegMadeFile(command(first).replaceInStrings("mpeg4", "mjpeg")), kept);

    const FfmpegRun made = makeWithFfmpeg(command(first));
    if (!made.ok && !QFileInfo::exists(kept))
        GTEST_SKIP() << "the ffmpeg command line cannot make a test movie: " << made.output.toStdString();
    ASSERT_TRUE(made.ok) << made.output.toStdString();
    const QByteArray movie = contents(first);
    EXPECT_GT(movie.size(), 1000);
    EXPECT_EQ(contents(kept), movie);
    EXPECT_EQ(keptFiles(kept), QStringList{QFileInfo(kept).fileName()})
        << "no partial file is left beside it";

    // The second comes from the kept file, not from another encode (marked here to tell them apart),
    // and replaces what stood under its name.
    {
        QFile mark(kept);
        ASSERT_TRUE(mark.open(QIODevice::Append));
        mark.write("marked");
        QFile stale(second);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    ASSERT_TRUE(makeWithFfmpeg(command(second)).ok);
    EXPECT_EQ(contents(second), movie + "marked");
    // A test writing into its copy leaves the kept movie whole.
    QFile(second).resize(10);
    EXPECT_EQ(contents(kept), movie + "marked");

    struct Case {
        const char* what;
        QStringList arguments;
        bool ok;
    };
    const QString frame = work.filePath(QStringLiteral("frame.png"));
    const Case cases[] = {
        {"a command reading a file", {"-v", "error", "-y", "-i", first, "-frames:v", "1", frame}, true},
        {"a pattern of outputs",
         {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=d=1",
          work.filePath(QStringLiteral("f-%02d.png"))},
         true},
        {"a command that fails", {"-v", "error", "-y", "-f", "lavfi", "-i", "nosuchsource", frame}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = keptFiles(kept);
        const FfmpegRun run = makeWithFfmpeg(c.arguments);
        EXPECT_EQ(run.ok, c.ok) << run.output.toStdString();
        EXPECT_TRUE(c.ok || !run.output.isEmpty()) << "a failure says why";
        EXPECT_EQ(keptFiles(kept), before) << "nothing is kept of it";
    }
}
