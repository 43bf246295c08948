#include "VideoEditorProcess.h"

// A movie given to the application twice opens one editor, whose player shows the first frame;
// the video-editor route opens the empty editor and Escape closes it.
TEST_P(VideoEditorProcess, MovieFileOpensOneEditorAndTheRouteTheDropZone) {
    writeDefaults();
    const QString movie = home.filePath(QStringLiteral("green.mp4"));
    ASSERT_TRUE(makeMovie(movie, {1280, 720}, QStringLiteral("0x20c040")));
    ASSERT_TRUE(start());
    ASSERT_TRUE(send(home, movie));
    ASSERT_TRUE(awaitEditors(1)) << logText(home).toStdString();
    ASSERT_TRUE(send(home, movie));
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor reused"))) << logText(home).toStdString();
    EXPECT_EQ(editors().size(), 1);
    const QString editor = editors().first();
    const QRect frame = geometryOf(editor);
    EXPECT_TRUE(waitUntil([&] { return showsColour(playerArea(frame), QColor(0x20, 0xc0, 0x40)); }, 15000))
        << "the player shows the movie's first frame\n"
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains(QStringLiteral("Video metadata loaded")));

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/video-editor")));
    ASSERT_TRUE(waitLog(QStringLiteral("Opening empty video editor"))) << logText(home).toStdString();
    ASSERT_TRUE(awaitEditors(2));
    QString empty;
    for (const QString& id : editors())
        if (id != editor)
            empty = id;
    ASSERT_TRUE(activateAndAwaitFocus(empty));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(awaitEditors(1)) << "Escape closes the empty editor";
    EXPECT_EQ(editors().first(), editor);
}

INSTANTIATE_TEST_SUITE_P(Compositing, VideoEditorProcess, ::testing::Bool(), [](const auto& info) {
    return info.param ? "withCompositor" : "withoutCompositor";
});
