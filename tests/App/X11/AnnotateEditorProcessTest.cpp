#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "support/InterlacedPng.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A 16-bit interlaced picture whose every second pixel (even row, even column) is red and the rest
// blue: its preview, that grid, is all red; the whole picture is not.
QImage evenGridPicture() {
    QImage image(2560, 1600, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < image.height(); y += 2) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            line[x] = qRgb(255, 0, 0);
    }
    return image;
}

// How many pixels of the square around `centre` are pure red (the preview) or not.
struct RedCount {
    int red = 0, other = 0;
};
RedCount redAround(QPoint centre) {
    const QImage area =
        QGuiApplication::primaryScreen()->grabWindow(0, centre.x() - 20, centre.y() - 20, 40, 40).toImage();
    RedCount count;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const QColor c = area.pixelColor(x, y);
            (c.red() > 220 && c.blue() < 40 ? count.red : count.other)++;
        }
    return count;
}

// Lets the editor's held decode go on: a byte through the FIFO it waits on. False while no decode
// waits there (no reader: the open fails rather than block).
bool releaseDecode(const QString& fifo) {
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "1", 1) == 1;
    ::close(fd);
    return written;
}

} // namespace

#include <cstdio>
#include <fcntl.h>

// A capture's card opens one editor; a rectangle drawn and Ctrl+S: the window goes before the file
// is rewritten, the file is the export of the stored session, and the card shows the edit. Escape
// on a changed editor asks; Cancel keeps it, Don't Save leaves the file alone; the close button of
// an unchanged editor closes it.
TEST_P(EditorProcess, CardEditSaveAndClose) {
    // The card stays while its editor is open, so that it can be asked again.
    writeDefaults(
        [](UserDefaults& d) { d.set(QStringLiteral("quickAccess.hideCardWhenWindowOpen"), false); });
    ASSERT_TRUE(start()) << logText(home).toStdString();
    const QPoint card = newestCard();
    const QStringList captures = captureToCard();
    ASSERT_EQ(captures.size(), 1) << logText(home).toStdString();
    const QString file = home.filePath(QStringLiteral("Out/") + captures.first());
    const QByteArray original = hashOf(file);
    // The card at rest and painted whole: one read while it still slid in or painted would differ
    // from the edited card for that alone.
    const QRect cardArea(card.x() - 60, card.y() - 30, 120, 60);
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return quickAccessAtRest(logText(home)); }, 10000));
    const QImage cardBefore = settledScreen(cardArea);

    const auto opened = openFromCard(card, captures.first(), 1);
    ASSERT_TRUE(opened) << logText(home).toStdString();
    const QString editor = *opened;
    xtestDoubleClickAt(card.x(), card.y());
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate window reused for item")));
    EXPECT_EQ(visibleWindows(captures.first()).size(), 1);

    xdotool({"windowactivate", "--sync", editor});
    ASSERT_TRUE(drawRectangle(geometryOf(editor)));
    key(QStringLiteral("ctrl+s"));
    // The window is gone first; the file changes after.
    bool rewrittenWhileMapped = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            const bool mapped = isViewable(editor);
            if (mapped && hashOf(file) != original)
                rewrittenWhileMapped = true;
            return !mapped;
        },
        5000));
    EXPECT_FALSE(rewrittenWhileMapped);
    ASSERT_TRUE(waitUntil([&] { return hashOf(file) != original; }, 10000)) << logText(home).toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return !filesUnder(sessionsRoot(home)).filter(QStringLiteral("manifest")).isEmpty(); }, 10000));
    std::optional<QImage> exported;
    ASSERT_TRUE(waitUntil([&] { return (exported = exportOfStoredSession(home, file)).has_value(); }, 5000));
    EXPECT_TRUE(samePixels(QImage(file), *exported)) << "the file is the export of the saved document";
    // The card repaints after the file is written.
    EXPECT_TRUE(awaitScreenChange(cardArea, cardBefore, 10000, 200)) << "the card shows the edit";

    // Reopened from its card: a second rectangle and Escape ask.
    const QByteArray saved = hashOf(file);
    const auto reopened = openFromCard(card, captures.first(), 2);
    ASSERT_TRUE(reopened);
    const QString second = *reopened;
    ASSERT_TRUE(drawRectangle(geometryOf(second), QPoint(150, 100)));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("Unsaved Changes")).size() == 1; }, 5000));
    key(QStringLiteral("Escape")); // the sheet's Cancel
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty(); }, 5000));
    EXPECT_TRUE(isViewable(second));
    xdotool({"windowactivate", "--sync", second});
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("Unsaved Changes")).size() == 1; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return pressButton(app.processId(), QStringLiteral("Don't Save")); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(second); }, 5000));
    QTest::qWait(500); // bounds a late write of the discarded change
    EXPECT_EQ(hashOf(file), saved);

    // Unchanged: the window manager's close button closes at once.
    const auto unchanged = openFromCard(card, captures.first(), 3);
    ASSERT_TRUE(unchanged);
    const QString third = *unchanged;
    key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(third); }, 5000));
    EXPECT_TRUE(visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty());
}

// A file handed to the launcher opens a file editor; Ctrl+Shift+S asks where and writes the typed
// name. A second editor is never saved or closed by a key pressed in the first.
TEST_P(EditorProcess, LauncherFileSaveAs) {
    writeDefaults();
    const QString shot = writePng(QStringLiteral("shot.png"), {400, 300}, QColor(200, 40, 40));
    const QString other = writePng(QStringLiteral("other.png"), {300, 200}, QColor(40, 40, 200));
    ASSERT_TRUE(start());
    ASSERT_TRUE(send(home, other));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("other.png")).size() == 1; }, 10000));
    ASSERT_TRUE(send(home, shot));
    const QString editor = awaitFirstFound([] { return visibleWindows(QStringLiteral("shot.png")); }, onlyOne,
                                           QStringLiteral("one window titled shot.png"), 10000);
    xdotool({"windowactivate", "--sync", editor});
    ASSERT_TRUE(drawRectangle(geometryOf(editor)));
    key(QStringLiteral("ctrl+shift+s"));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint")));
    // The panel maps and takes the keyboard: a window of ours other than the two editors.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString focused = run(QStringLiteral("xdotool"), {"getwindowfocus"});
            return focused != editor && isViewable(focused) &&
                   !visibleWindows(QStringLiteral("other.png")).contains(focused);
        },
        10000))
        << logText(home).toStdString();
    const QString typed = home.filePath(QStringLiteral("typed.png"));
    key(QStringLiteral("ctrl+a"));
    xdotool({"type", "--delay", "5", typed});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(typed); }, 10000)) << logText(home).toStdString();
    EXPECT_FALSE(QImage(typed).isNull());
    ASSERT_TRUE(waitUntil([&] { return !isViewable(editor); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("other.png")).size() == 1; }, 3000))
        << "the other editor stays\n"
        << run(QStringLiteral("sh"),
               {"-c", "for w in $(xdotool search --name other); do xwininfo -id $w | grep Map; "
                      "xprop -id $w _NET_WM_STATE WM_STATE; done"})
               .toStdString();
}

// The empty editor offers a PNG on the clipboard; Return loads it as the base image. A copied file
// that is no image is not offered.
TEST_P(EditorProcess, EmptyEditorOffersTheClipboardImage) {
    writeDefaults();
    const QString png = writePng(QStringLiteral("clip.png"), {320, 240}, QColor(255, 0, 255));
    ASSERT_TRUE(start());
    QProcess clip;
    clip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(clip.waitForFinished(5000));
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/annotate")));
    // The sheet has the keyboard once it is the active window.
    ASSERT_TRUE(activateAndAwaitFocus(
        awaitFirstFound([] { return visibleWindows(QStringLiteral("Load Clipboard Image?")); }, onlyOne,
                        QStringLiteral("one Load Clipboard Image? sheet"), 10000)));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("Load Clipboard Image?")).isEmpty(); }, 5000));
    const QStringList editors = visibleWindows(QStringLiteral("annotated_image"));
    ASSERT_EQ(editors.size(), 1);
    const QRect frame = geometryOf(editors.first());
    ASSERT_TRUE(waitUntil(
        [&] {
            const QColor c = screenPixel(frame.center() + QPoint(0, 20));
            return c.red() > 200 && c.green() < 60 && c.blue() > 200;
        },
        5000))
        << "the clipboard image is the canvas's image";
    key(QStringLiteral("Escape")); // an unchanged load: no question
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("annotated_image")).isEmpty(); }, 5000));

    const QString text = home.filePath(QStringLiteral("notes.png"));
    writeTestFile(text, "not an image");
    QProcess uri;
    uri.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "text/uri-list"});
    uri.waitForStarted();
    uri.write(QUrl::fromLocalFile(text).toEncoded() + "\n");
    uri.closeWriteChannel();
    ASSERT_TRUE(uri.waitForFinished(5000));
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/annotate")));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("annotated_image")).size() == 1; }, 10000));
    QTest::qWait(1000); // bounds a question that comes after the editor
    EXPECT_TRUE(visibleWindows(QStringLiteral("Load Clipboard Image?")).isEmpty());
}

// With "doNothing" stored the empty editor asks nothing; files that are no image and combine
// requests naming one are refused with a toast, no window and nothing written.
TEST_P(EditorProcess, NothingAskedAndBadInputsRefused) {
    writeDefaults([](UserDefaults& d) {
        d.set(QStringLiteral("annotate.clipboardImageOpenBehavior"), QStringLiteral("doNothing"));
    });
    const QString png = writePng(QStringLiteral("clip.png"), {64, 64}, Qt::green);
    writeTestFile(home.filePath(QStringLiteral("corrupt.png")), QByteArray("\x89PNG\r\n\x1a\ngarbage", 15));
    QDir().mkpath(home.filePath(QStringLiteral("folder")));
    ASSERT_TRUE(start());
    QProcess clip;
    clip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(clip.waitForFinished(5000));
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/annotate")));
    ASSERT_TRUE(
        waitUntil([&] { return visibleWindows(QStringLiteral("annotated_image")).size() == 1; }, 10000));
    QTest::qWait(1000); // bounds a question that comes after the editor
    EXPECT_TRUE(visibleWindows(QStringLiteral("Load Clipboard Image?")).isEmpty());
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("annotated_image")).isEmpty(); }, 5000));

    const QStringList before = filesUnder(home.path());
    ASSERT_TRUE(send(home, home.filePath(QStringLiteral("corrupt.png"))));
    ASSERT_TRUE(send(home, home.filePath(QStringLiteral("folder"))));
    const QString combine =
        QStringLiteral("zurivedizoduvu://open/combine?file=%1&file=%2")
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(png)),
                 QString::fromUtf8(QUrl::toPercentEncoding(home.filePath(QStringLiteral("corrupt.png")))));
    ASSERT_TRUE(send(home, combine));
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate open refused: not a readable image"), 2))
        << logText(home).toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("Combine refused: not a readable image")))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains(QStringLiteral("{file=corrupt.png}")));
    EXPECT_TRUE(logText(home).contains(QStringLiteral("{file=folder}")));
    QTest::qWait(500); // bounds a window mapped after the refusal
    EXPECT_TRUE(visibleWindows(QStringLiteral(".png")).isEmpty());
    EXPECT_TRUE(visibleWindows(QStringLiteral("annotated_image")).isEmpty());
    const QStringList after = filesUnder(home.path());
    // The log and the defaults change with every request; no image or sidecar is new.
    for (const QString& f : after) {
        if (before.contains(f))
            continue;
        EXPECT_FALSE(f.endsWith(QStringLiteral(".png")) || f.contains(QStringLiteral("AnnotationSessions")))
            << f.toStdString();
    }
    EXPECT_EQ(readTestFile(home.filePath(QStringLiteral("corrupt.png"))),
              QByteArray("\x89PNG\r\n\x1a\ngarbage", 15));
}

// A file whose name is not UTF-8 cannot be held as a path: decoded, "shot\xff.png" becomes
// "shot\uFFFD.png", which here is another file. The launch refuses it and says so, opens neither,
// and a valid file beside it on the same command line still opens; both files stay as they were.
TEST_P(EditorProcess, NameThatIsNotUtf8IsRefusedAndItsTwinLeftAlone) {
    writeDefaults();
    const QByteArray raw = QFile::encodeName(home.path()) + "/shot\xff.png";
    const QString source = writePng(QStringLiteral("source.png"), {200, 100}, Qt::red);
    ASSERT_EQ(::rename(QFile::encodeName(source).constData(), raw.constData()), 0);
    const QString twin = writePng(QStringLiteral("shot\uFFFD.png"), {120, 90}, Qt::blue);
    const QString other = writePng(QStringLiteral("other.png"), {300, 200}, Qt::green);
    const auto bytesAt = [](const QByteArray& path) {
        QFile file;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return QByteArray();
        return file.readAll();
    };
    const QByteArray rawBytes = bytesAt(raw), twinBytes = bytesAt(QFile::encodeName(twin));
    ASSERT_FALSE(rawBytes.isEmpty());
    ASSERT_TRUE(start());
    // The name's bytes as they are: QProcess would encode a QString argument.
    const auto launch = [&](const QStringList& more) {
        QProcess p;
        p.setProcessEnvironment(environmentFor(home, true));
        p.start(QStringLiteral("sh"),
                QStringList{"-c", "d=$1; shift; exec \"$0\" \"$d$(printf 'shot\\377.png')\" \"$@\"",
                            executable(), home.path() + u'/'} +
                    more);
        p.waitForFinished(20000);
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    const auto [alone, aloneError] = launch({});
    EXPECT_EQ(alone, 1) << "a launch of only such a file asks for nothing, not even a reopen";
    EXPECT_TRUE(
        aloneError.contains(QStringLiteral("shot\\xff.png was not opened: its name is not valid UTF-8")))
        << aloneError.toStdString();
    // Launched from a file manager, nobody reads standard error: the running instance says it too.
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::ranges::any_of(accessibleNames(app.processId()), [](const QString& name) {
                return name.contains(QStringLiteral("shot\\xff.png was not opened"));
            });
        },
        10000))
        << logText(home).toStdString();
    const auto [mixed, mixedError] = launch({other});
    EXPECT_EQ(mixed, 0);
    EXPECT_TRUE(mixedError.contains(QStringLiteral("shot\\xff.png was not opened")))
        << mixedError.toStdString();
    // The launch that handed its request on wrote its refusal before it ended.
    EXPECT_TRUE(logText(home).contains(QStringLiteral("Refused to open a file whose name is not UTF-8")))
        << logText(home).toStdString();
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("other.png")).size() == 1; }, 10000))
        << logText(home).toStdString();
    EXPECT_TRUE(visibleWindows(QStringLiteral("shot")).isEmpty());
    EXPECT_EQ(bytesAt(raw), rawBytes);
    EXPECT_EQ(bytesAt(QFile::encodeName(twin)), twinBytes);
}

// A large 16-bit interlaced PNG shows its preview first and then the whole picture; a rectangle
// drawn on the preview is saved on the whole picture, full size, where it was drawn, and the saved
// session opens on a preview again. A file cut
// off is refused before any window; one broken past its first passes shows its preview, then the
// error, and the window goes with the file untouched.
TEST_P(EditorProcess, InterlacedPngPreviewThenThePicture) {
    writeDefaults();
    const QString fifo = home.filePath(QStringLiteral("decode-gate"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QByteArray bytes = interlacedPng(evenGridPicture(), 16, false, 1);
    const QString big = home.filePath(QStringLiteral("big.png"));
    writeTestFile(big, bytes);
    QProcessEnvironment gated;
    gated.insert(QStringLiteral("ZR_ANNOTATE_DECODE_GATE"), fifo);
    ASSERT_TRUE(start(gated));

    ASSERT_TRUE(send(home, big));
    const QString editor = awaitFirstFound([] { return visibleWindows(QStringLiteral("big.png")); }, onlyOne,
                                           QStringLiteral("one window titled big.png"), 10000);
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate preview shown")));
    const QRect frame = geometryOf(editor);
    const QPoint middle = frame.center() + QPoint(0, 25);
    ASSERT_TRUE(waitUntil([&] { return redAround(middle).other == 0; }, 10000)) << "the preview, all red";

    xdotool({"windowactivate", "--sync", editor});
    ASSERT_TRUE(drawRectangle(frame, QPoint(0, 120)));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint")));
    ASSERT_TRUE(waitUntil([&] { return releaseDecode(fifo); }, 10000));
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate full picture swapped in")));
    EXPECT_TRUE(logText(home).contains(QStringLiteral("size=2560x1600")));
    ASSERT_TRUE(waitUntil([&] { return redAround(middle).other > 200; }, 10000)) << "the whole picture";

    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitUntil([&] { return readTestFile(big) != bytes; }, 15000)) << logText(home).toStdString();
    std::optional<QImage> exported;
    ASSERT_TRUE(waitUntil([&] { return (exported = exportOfStoredSession(home, big)).has_value(); }, 10000));
    const QImage saved(big);
    ASSERT_EQ(saved.size(), QSize(2560, 1600)) << "the whole picture, not its preview";
    EXPECT_TRUE(samePixels(saved, *exported)) << "the file is the saved document's export";
    EXPECT_EQ(saved.pixelColor(1, 1), QColor(0, 0, 255)) << "the pixels between the preview's grid";
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(255, 0, 0));
    // The rectangle lies below the middle of the picture, as it was drawn below the canvas's.
    int drawn = 0, elsewhere = 0;
    for (int y = 0; y < saved.height(); y += 3)
        for (int x = 0; x < saved.width(); x += 3) {
            const QColor c = saved.pixelColor(x, y);
            if (c != QColor(255, 0, 0) && c != QColor(0, 0, 255))
                (QRect(640, 800, 1280, 600).contains(x, y) ? drawn : elsewhere)++;
        }
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(elsewhere, 0);

    // Opened again, the stored session's original (the interlaced file) previews the same way.
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("big.png")).isEmpty(); }, 5000));
    ASSERT_TRUE(send(home, big));
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate preview shown"), 2)) << logText(home).toStdString();
    ASSERT_TRUE(waitUntil([&] { return releaseDecode(fifo); }, 10000));
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate full picture swapped in"), 2));
    xdotool({"windowactivate", "--sync",
             awaitFirstFound([] { return visibleWindows(QStringLiteral("big.png")); }, onlyOne,
                             QStringLiteral("one window titled big.png, opened again"), 5000)});
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("big.png")).isEmpty(); }, 5000));

    // Cut off: refused before a window.
    const QString cut = home.filePath(QStringLiteral("cut.png"));
    writeTestFile(cut, bytes.left(bytes.size() * 2 / 3));
    ASSERT_TRUE(send(home, cut));
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate open refused"))) << logText(home).toStdString();
    EXPECT_TRUE(visibleWindows(QStringLiteral("cut.png")).isEmpty());

    // Broken in its last pass: the preview, then the error.
    QByteArray damaged = bytes;
    for (qsizetype i = damaged.size() * 9 / 10; i < damaged.size() * 9 / 10 + 64; ++i)
        damaged[i] = char(~damaged[i]);
    const QString broken = home.filePath(QStringLiteral("broken.png"));
    writeTestFile(broken, damaged);
    ASSERT_TRUE(send(home, broken));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("broken.png")).size() == 1; }, 10000))
        << logText(home).toStdString();
    ASSERT_TRUE(waitUntil([&] { return releaseDecode(fifo); }, 10000));
    ASSERT_TRUE(waitLog(QStringLiteral("the image does not decode past its preview")))
        << logText(home).toStdString();
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(QStringLiteral("broken.png")).isEmpty(); }, 5000));
    EXPECT_EQ(readTestFile(broken), damaged);
    EXPECT_TRUE(filesUnder(sessionsRoot(home)).filter(QStringLiteral("broken")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Compositing, EditorProcess, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
