#include "VideoEditorProcess.h"

#include "support/ImagePsnr.h"
#include "support/TestMovies.h"

#include <QDir>

// The roads out of a running editor: Ctrl+S and Return replace the movie in place under the
// progress overlay; a zoom added with Z reaches the saved frames; a recording in the temporary
// captures folder goes to the export folder, asking first when its name is taken there; closing
// during an export asks, and Close stops it with the file untouched; Escape on the progress stops it
// and keeps the window.

namespace {

int frameCount(const QString& movie) {
    return ffprobeOutput({"-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames",
                          "-of", "csv=p=0", movie})
        .toInt();
}

// The frame at `seconds`, through `filter` when given.
QImage frameAt(const QString& movie, double seconds, const QString& png, const QString& filter = {}) {
    QStringList args{"-v", "error", "-y", "-ss", QString::number(seconds), "-i", movie, "-frames:v", "1"};
    if (!filter.isEmpty())
        args << "-vf" << filter;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args << png);
    ffmpeg.waitForFinished(60000);
    return QImage(png);
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class SaveRoadsProcess : public VideoEditorProcess {
protected:
    // Opens `movie` in the running application and waits until the editor has read it.
    QString openEditor(const QString& movie, int loaded = 1) {
        if (!send(home, movie) || !awaitEditors(1) ||
            !waitLog(QStringLiteral("Video metadata loaded"), loaded, 30000))
            return {};
        const QString editor = seen.first();
        return activateAndAwaitFocus(editor) ? editor : QString();
    }
    // Makes Videos/`name` (`size`, `seconds` long), launches the application and opens it.
    QString launchOnMovie(const QString& name, const QString& size, int seconds) {
        writeDefaults();
        QDir().mkpath(home.filePath("Videos"));
        const QString movie = home.filePath("Videos/" + name);
        if (!makeTestMovie(movie, size, seconds) || !start() || openEditor(movie).isEmpty())
            return {};
        return movie;
    }
    // Waits for the sheet titled `title`, brings it forward and presses `answer` on it.
    bool answerSheet(const QString& title, const QString& answer, int timeout = 15000) {
        if (!activateAndAwaitFocus(awaitVisibleWindow(title, timeout)))
            return false;
        key(answer);
        return true;
    }
    // The window closed after a save: by the log first, as a search of the window list can miss a
    // window for a moment while a sheet comes and goes.
    bool awaitClosedAfterSave() {
        return waitLog(QStringLiteral("Video editor window closing"), 1, 60000) && awaitEditors(0, 15000);
    }
    // Ctrl+S, then Return on the save sheet.
    bool saveWithReturn() {
        key(QStringLiteral("ctrl+s"));
        return answerSheet(QStringLiteral("Save Edited Video"), QStringLiteral("Return"));
    }
};

} // namespace

TEST_P(SaveRoadsProcess, ReplaceOriginalPutsEveryFrameInPlaceAndCloses) {
    const QString movie = launchOnMovie(QStringLiteral("clip.mp4"), QStringLiteral("640x360"), 6);
    ASSERT_FALSE(movie.isEmpty()) << logText(home).toStdString();
    const QByteArray before = hashOf(movie);
    ASSERT_TRUE(saveWithReturn()) << "no save sheet; windows: " << visibleWindows("").join(' ').toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("Export progress overlay shown"))) << logText(home).toStdString();
    ASSERT_TRUE(awaitClosedAfterSave()) << "the window closes after the save\n"
                                        << logText(home).toStdString();
    EXPECT_NE(hashOf(movie), before);
    EXPECT_EQ(frameCount(movie), 180);
    EXPECT_EQ(entries(home.filePath("Videos")), QStringList{"clip.mp4"});
}

TEST_P(SaveRoadsProcess, AZoomAddedWithZReachesTheSavedFrames) {
    const QString movie = launchOnMovie(QStringLiteral("zoom.mp4"), QStringLiteral("640x360"), 4);
    ASSERT_FALSE(movie.isEmpty()) << logText(home).toStdString();
    const QString original = home.filePath("original.mp4");
    ASSERT_TRUE(QFile::copy(movie, original));
    key(QStringLiteral("z"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding zoom segment"))) << logText(home).toStdString();
    ASSERT_TRUE(saveWithReturn());
    ASSERT_TRUE(awaitClosedAfterSave()) << logText(home).toStdString();
    // At 1 s the zoom (2×, centred, 0…2 s) is fully in: the centre quarter scaled up; at 3 s it is over.
    const QImage zoomed = frameAt(movie, 1.0, home.filePath("zoomed.png"));
    const QImage centre =
        frameAt(original, 1.0, home.filePath("centre.png"), "crop=iw/2:ih/2:iw/4:ih/4,scale=iw*2:ih*2");
    const QImage later = frameAt(movie, 3.0, home.filePath("later.png"));
    const QImage own = frameAt(original, 3.0, home.filePath("own.png"));
    const double zoomPsnr = imagePsnr(zoomed, centre), laterPsnr = imagePsnr(later, own);
    EXPECT_GE(zoomPsnr, 24.0);
    EXPECT_LT(imagePsnr(zoomed, frameAt(original, 1.0, home.filePath("unzoomed.png"))), zoomPsnr);
    EXPECT_GE(laterPsnr, 30.0);
}

TEST_P(SaveRoadsProcess, ARecordingInTheTemporaryFolderGoesToTheExportFolder) {
    writeDefaults();
    ASSERT_TRUE(start());
    // Placed after the launch, whose sweep clears the temporary folder.
    const QString temp = home.filePath(".local/share/Zelk Rovozizoro/Captures");
    QDir().mkpath(temp);
    const QString recording = temp + "/Recording 2026-12-18 at 06.40.00.mp4";
    ASSERT_TRUE(makeTestMovie(recording, QStringLiteral("640x360"), 2));
    ASSERT_FALSE(openEditor(recording).isEmpty()) << logText(home).toStdString();
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(awaitClosedAfterSave()) << logText(home).toStdString();
    const QString saved = home.filePath("Out/Recording 2026-12-18 at 06.40.00.mp4");
    EXPECT_EQ(frameCount(saved), 60);
    EXPECT_FALSE(QFile::exists(recording));
}

// Closing the window while the movie exports asks first; Close stops the export, leaves the
// file as it was with nothing beside it, and closes the window.
TEST_P(SaveRoadsProcess, ClosingDuringTheExportStopsItAndKeepsTheFile) {
    const QString movie = launchOnMovie(QStringLiteral("long.mp4"), QStringLiteral("1920x1080"), 30);
    ASSERT_FALSE(movie.isEmpty()) << logText(home).toStdString();
    const QByteArray before = hashOf(movie);
    ASSERT_TRUE(saveWithReturn());
    ASSERT_TRUE(waitLog(QStringLiteral("Video export started"))) << logText(home).toStdString();
    // Once the editor has the keyboard back from the save sheet: a key before that goes nowhere.
    ASSERT_TRUE(awaitEditors(1)) << logText(home).toStdString();
    closeWindow(seen.first());
    // Return would keep going: Tab moves to Close.
    ASSERT_TRUE(answerSheet(QStringLiteral("Stop the export?"), QStringLiteral("Tab")))
        << "windows: " << visibleWindows("").join(' ').toStdString();
    key(QStringLiteral("space"));
    ASSERT_TRUE(awaitClosedAfterSave()) << logText(home).toStdString();
    EXPECT_FALSE(logText(home).contains(QStringLiteral("Replace original completed")));
    EXPECT_EQ(hashOf(movie), before);
    EXPECT_EQ(entries(home.filePath("Videos")), QStringList{"long.mp4"});
}

// Escape on the progress overlay stops the export: the window stays, titled with its file and
// still holding the edit (closing asks about it), and the file is as it was with nothing beside it.
TEST_P(SaveRoadsProcess, EscapeOnTheProgressStopsTheExportAndKeepsTheWindowAndItsEdits) {
    const QString movie = launchOnMovie(QStringLiteral("long.mp4"), QStringLiteral("1920x1080"), 30);
    ASSERT_FALSE(movie.isEmpty()) << logText(home).toStdString();
    const QString editor = seen.first();
    // The window manager shows the file's name (with the application's after it).
    EXPECT_TRUE(windowTitle(editor).startsWith(QStringLiteral("long.mp4 ")))
        << windowTitle(editor).toStdString();
    const QByteArray before = hashOf(movie);
    key(QStringLiteral("z"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding zoom segment"))) << logText(home).toStdString();
    ASSERT_TRUE(saveWithReturn());
    ASSERT_TRUE(waitLog(QStringLiteral("Zoom export started"))) << logText(home).toStdString();
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitLog(QStringLiteral("Export cancelled by the user"))) << logText(home).toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("Export progress overlay hidden"), 1, 60000))
        << logText(home).toStdString();
    // The cancel is said once, at info: no failure logged for it.
    EXPECT_EQ(logText(home).count(QStringLiteral("Export cancelled by the user")), 1);
    EXPECT_FALSE(logText(home).contains(QStringLiteral("Video replace original failed")));
    EXPECT_FALSE(logText(home).contains(QStringLiteral("Video export failed")));
    EXPECT_EQ(editors(), QStringList{editor});
    EXPECT_FALSE(logText(home).contains(QStringLiteral("Export error shown to user")));
    EXPECT_EQ(hashOf(movie), before);
    EXPECT_EQ(entries(home.filePath("Videos")), QStringList{"long.mp4"});
    EXPECT_TRUE(windowTitle(editor).startsWith(QStringLiteral("long.mp4* ")))
        << windowTitle(editor).toStdString();
    closeWindow(editor);
    EXPECT_TRUE(answerSheet(QStringLiteral("Unsaved Changes"), QStringLiteral("Escape")))
        << "windows: " << visibleWindows("").join(' ').toStdString();
}

// A second recording of the same name: the question comes first, and Overwrite (the default)
// puts the new one in place of the earlier file.
TEST_P(SaveRoadsProcess, ARecordingWhoseNameIsTakenAsksAndOverwrites) {
    writeDefaults();
    ASSERT_TRUE(start());
    const QString temp = home.filePath(".local/share/Zelk Rovozizoro/Captures");
    QDir().mkpath(temp);
    QDir().mkpath(home.filePath("Out"));
    const QString name = QStringLiteral("Recording 2026-12-18 at 06.50.00.mp4");
    const QString earlier = home.filePath("Out/" + name);
    ASSERT_TRUE(makeTestMovie(earlier, QStringLiteral("640x360"), 1));
    const QString recording = temp + "/" + name;
    ASSERT_TRUE(makeTestMovie(recording, QStringLiteral("640x360"), 2));
    ASSERT_FALSE(openEditor(recording).isEmpty()) << logText(home).toStdString();
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(answerSheet(QStringLiteral("File Already Exists"), QStringLiteral("Return")))
        << "windows: " << visibleWindows("").join(' ').toStdString();
    ASSERT_TRUE(awaitClosedAfterSave()) << logText(home).toStdString();
    EXPECT_EQ(frameCount(earlier), 60);
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_EQ(entries(home.filePath("Out")), QStringList{name});
}

INSTANTIATE_TEST_SUITE_P(Compositing, SaveRoadsProcess, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
