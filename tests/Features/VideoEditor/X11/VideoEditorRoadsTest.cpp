#include "VideoEditorProcess.h"

#include "App/X11/AccessibleControls.h"
#include "support/PeerSkip.h"

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"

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
    ASSERT_TRUE(awaitEditors(1));
    const QString editor = seen.first();
    const QRect frame = geometryOf(editor);
    EXPECT_TRUE(waitUntil([&] { return showsColour(playerArea(frame), QColor(0x20, 0xc0, 0x40)); }, 15000))
        << "the player shows the movie's first frame\n"
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains(QStringLiteral("Video metadata loaded")));

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/video-editor")));
    ASSERT_TRUE(waitLog(QStringLiteral("Opening empty video editor"))) << logText(home).toStdString();
    ASSERT_TRUE(awaitEditors(2));
    QString empty;
    for (const QString& id : seen)
        if (id != editor)
            empty = id;
    ASSERT_TRUE(activateAndAwaitFocus(empty));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(awaitEditors(1)) << "Escape closes the empty editor";
    EXPECT_EQ(seen.first(), editor);
}

// Z adds a zoom: the title carries the edited mark and closing asks; Cancel keeps the window and
// its edit, Don't Save closes it and leaves the file as it was.
TEST_P(VideoEditorProcess, UnsavedZoomAsksBeforeClosing) {
    writeDefaults();
    const QString movie = home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMovie(movie, {640, 360}, QStringLiteral("0x3050d0"), 4));
    const QByteArray before = hashOf(movie);
    ASSERT_TRUE(start());
    ASSERT_TRUE(send(home, movie));
    ASSERT_TRUE(awaitEditors(1)) << logText(home).toStdString();
    const QString editor = seen.first();
    // The movie's length is known once its facts are in: a zoom needs it.
    ASSERT_TRUE(waitLog(QStringLiteral("Video metadata loaded"))) << logText(home).toStdString();
    EXPECT_FALSE(windowTitle(editor).contains(u'*')) << windowTitle(editor).toStdString();
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    key(QStringLiteral("z"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding zoom segment"))) << logText(home).toStdString();
    ASSERT_TRUE(waitUntil([&] { return windowTitle(editor).contains(u'*'); }, 5000))
        << windowTitle(editor).toStdString();

    key(QStringLiteral("alt+F4"));
    const QString sheet = awaitOnlyVisibleWindow(QStringLiteral("Unsaved Changes"));
    // The sheet's Cancel is its Escape key (the bottom bar has a Cancel button of its own).
    ASSERT_TRUE(activateAndAwaitFocus(sheet));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty(); }, 5000));
    EXPECT_TRUE(isViewable(editor));
    EXPECT_TRUE(windowTitle(editor).contains(u'*'));

    ASSERT_TRUE(activateAndAwaitFocus(editor));
    key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("Unsaved Changes")).size() == 1; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return pressButton(app.processId(), QStringLiteral("Don't Save")); }, 5000));
    ASSERT_TRUE(awaitEditors(0)) << logText(home).toStdString();
    EXPECT_EQ(hashOf(movie), before);
}

// Damaged files open a window that says nothing can be read, and stay as they were; movies
// without sound, with three sound tracks or stored turned show their first frame upright.
TEST_P(VideoEditorProcess, EveryKindOfMovieOpens) {
    writeDefaults();
    const QString damaged = home.filePath(QStringLiteral("damaged.mp4"));
    writeTestFile(damaged, QByteArray(4096, '\x5a'));
    const QString empty = home.filePath(QStringLiteral("empty.mov"));
    writeTestFile(empty, QByteArray());
    const QString claims = home.filePath(QStringLiteral("claims.webm"));
    writeTestFile(claims, "not a movie at all\n");
    // Red on the left, blue on the right, stored with a quarter turn: upright (as ffmpeg turns it),
    // blue is on top.
    const QString flat = home.filePath(QStringLiteral("flat.mp4"));
    const QString turned = home.filePath(QStringLiteral("turned.mp4"));
    ASSERT_TRUE(makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=320x360:d=2:r=30",
                                "-f", "lavfi", "-i", "color=c=blue:s=320x360:d=2:r=30", "-filter_complex",
                                "[0][1]hstack", "-c:v", "libx264", "-pix_fmt", "yuv420p", flat},
                               60000, QProcess::SeparateChannels)
                    .ok);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-i", flat, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString tracks = home.filePath(QStringLiteral("tracks.mp4"));
    ASSERT_TRUE(makeMovie(tracks, {640, 360}, QStringLiteral("0xd0d020"), 2,
                          {"-f",   "lavfi", "-i",   "sine=f=300:d=2",
                           "-f",   "lavfi", "-i",   "sine=f=500:d=2",
                           "-f",   "lavfi", "-i",   "sine=f=700:d=2",
                           "-map", "0:v",   "-map", "1:a",
                           "-map", "2:a",   "-map", "3:a",
                           "-c:a", "aac"}));
    const QByteArray damagedBefore = hashOf(damaged);
    ASSERT_TRUE(start());

    int opened = 0;
    for (const QString& file : {damaged, empty, claims}) {
        ASSERT_TRUE(send(home, file));
        ASSERT_TRUE(awaitEditors(++opened)) << file.toStdString() << "\n" << logText(home).toStdString();
    }
    EXPECT_TRUE(waitLog(QStringLiteral("Failed to load video metadata"), 3)) << logText(home).toStdString();
    EXPECT_EQ(hashOf(damaged), damagedBefore);
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    for (const QString& id : seen)
        closeWindow(id);
    ASSERT_TRUE(awaitEditors(0));

    // Each movie's facts are read beside its first frame, which may show before them: the log line
    // of its tracks is waited for.
    ASSERT_TRUE(send(home, tracks));
    ASSERT_TRUE(awaitEditors(1));
    EXPECT_TRUE(waitUntil(
        [&] { return showsColour(playerArea(geometryOf(seen.first())), QColor(0xd0, 0xd0, 0x20)); }, 15000))
        << logText(home).toStdString();
    EXPECT_TRUE(waitLog(QStringLiteral("audioTracks=3"))) << logText(home).toStdString();
    closeWindow(seen.first());
    ASSERT_TRUE(awaitEditors(0));

    const QString loaded = QStringLiteral("Video metadata loaded");
    const int loadedBefore = int(logText(home).count(loaded));
    ASSERT_TRUE(send(home, turned));
    ASSERT_TRUE(awaitEditors(1));
    EXPECT_TRUE(waitLog(loaded, loadedBefore + 1)) << logText(home).toStdString();
    // The preview's top and bottom quarters, along the window's middle.
    const QRect player = playerArea(geometryOf(seen.first()));
    const QRect upper(player.center().x() - 20, player.y(), 40, player.height() / 4);
    const QRect lower(player.center().x() - 20, player.bottom() - player.height() / 4, 40,
                      player.height() / 4);
    EXPECT_TRUE(waitUntil([&] { return showsColour(upper, Qt::blue) && showsColour(lower, Qt::red); }, 15000))
        << "blue on top, red below\n"
        << logText(home).toStdString();
}

// The video-editor shortcut opens the empty editor; with the task-bar setting off the entry stays
// while a video editor is open and goes one turn after the last one closes.
TEST_P(VideoEditorProcess, ShortcutOpensTheEmptyEditorAndTheTaskBarFollowsTheEditors) {
    writeDefaults([](UserDefaults& d) {
        d.set(QStringLiteral("showDock"), false);
        // The video editor's shortcut as shipped (Super+Shift+E), not moved aside.
        d.set(KeyboardShortcutManager::quorDefaultsKey, true);
        d.set(GlobalShortcutKinds::defaultsKey(GlobalShortcutKind::videoEditor),
              ShortcutConfig::defaultVideoEditor.toJson());
    });
    const QString movie = home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeMovie(movie, {320, 240}, QStringLiteral("0x808080")));
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitLog(QStringLiteral("Registered shortcut videoEditor"), 1, 15000))
        << logText(home).toStdString();
    key(QStringLiteral("super+shift+e"));
    ASSERT_TRUE(waitLog(QStringLiteral("Opening empty video editor"))) << logText(home).toStdString();
    ASSERT_TRUE(awaitEditors(1));
    const QString empty = seen.first();
    const auto inTaskBar = [](const QString& id) {
        return !windowProperty(id, QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("SKIP_TASKBAR"));
    };
    EXPECT_TRUE(waitUntil([&] { return inTaskBar(empty); }, 5000));

    ASSERT_TRUE(send(home, movie));
    ASSERT_TRUE(awaitEditors(2));
    const QString file = seen.first() == empty ? seen.last() : seen.first();
    awaitNewWindowFocus(file, 2);
    const QString kept = QStringLiteral("Activation policy kept for the editor windows still open");
    ASSERT_TRUE(activateAndAwaitFocus(empty));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(awaitEditors(1));
    ASSERT_TRUE(waitLog(kept)) << "a video editor is still open\n" << logText(home).toStdString();
    EXPECT_TRUE(inTaskBar(file)) << "a video editor is still open";
    // An annotation editor keeps the entry once the last video editor has gone; its close then takes it.
    const QString png = writePng(QStringLiteral("shot.png"), {200, 150}, Qt::red);
    ASSERT_TRUE(send(home, png));
    const QString shot = awaitOnlyVisibleWindow(QStringLiteral("shot.png"));
    awaitNewWindowFocus(shot, 3);
    closeWindow(file);
    ASSERT_TRUE(awaitEditors(0));
    ASSERT_TRUE(waitLog(kept, 2)) << "an annotation editor is still open\n" << logText(home).toStdString();
    const QString restored = QStringLiteral("Activation policy restored to accessory coordinates");
    EXPECT_FALSE(logText(home).contains(restored));
    closeWindow(shot);
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("shot.png")).isEmpty(); }, 10000));
    EXPECT_TRUE(waitLog(restored)) << logText(home).toStdString();
}

// The tray menu's "Edit Video…", once shown in the menu, opens the empty editor (in a tray host
// along the top edge).
TEST_P(VideoEditorProcess, TrayItemOpensTheEmptyEditor) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    ASSERT_LE(atspi_init(), 1);
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    ShownPopupMenus popups;
    ASSERT_TRUE(popups.isRegistered());
    // The item is hidden from the menu until the user shows it.
    writeDefaults([](UserDefaults& d) { d.set(QStringLiteral("menuBar.hiddenItems"), QStringList()); });
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitServing(
        app, [] { return !trayIconRect().isEmpty(); }, 15000))
        << "no tray icon";
    popups.forget();
    ASSERT_TRUE(clickTrayIcon(home)) << logText(home).toStdString();
    QRect item;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            item = popups.lastMenuItemExtents(app.processId(), QStringLiteral("Edit Video…"));
            return !item.isEmpty();
        },
        10000))
        << popups.lastMenuItems(app.processId()).join(" | ").toStdString();
    clickAt(item.center());
    ASSERT_TRUE(waitLog(QStringLiteral("Opening empty video editor"))) << logText(home).toStdString();
    ASSERT_TRUE(awaitEditors(1));
    ASSERT_TRUE(activateAndAwaitFocus(seen.first()));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(awaitEditors(0));
}

INSTANTIATE_TEST_SUITE_P(Compositing, VideoEditorProcess, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
