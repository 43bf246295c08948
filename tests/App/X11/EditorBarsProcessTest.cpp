#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "TestS3Storage.h"
#include "support/PeerSkip.h"
#include "support/TestWindowProcess.h"
#include "support/ViewRendering.h"

#include "Services/Annotation/AnnotationToolType.h"

#include <QScreen>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The editor's bars clicked where the accessibility bus says their controls are.
class EditorBarsProcess : public EditorProcess {
protected:
    std::optional<QPoint> controlCentre(const QString& name, int timeoutMs = 5000) {
        std::optional<QPoint> centre;
        waitUntil(
            [&] {
                const QList<QRect> found = accessibleExtents(app.processId(), name);
                if (found.isEmpty())
                    return false;
                centre = found.first().center();
                return true;
            },
            timeoutMs);
        return centre;
    }
    // The one delete alert, as the look that found it saw it.
    static QString deleteAlert() {
        return awaitFirstFound([] { return visibleWindows(QStringLiteral("Delete Rovozizoro")); }, onlyOne,
                               QStringLiteral("one Delete Rovozizoro alert"), 5000);
    }
    bool click(const QString& name) {
        const auto centre = controlCentre(name);
        if (!centre)
            return false;
        xdotool({"mousemove", QString::number(centre->x()), QString::number(centre->y()), "click", "1"});
        return true;
    }
    bool showing(const QString& name) { return !accessibleExtents(app.processId(), name).isEmpty(); }

    // A file editor on a new 400 × 300 image, active.
    std::optional<QString> openFileEditor(const QString& name, QColor color = QColor(200, 40, 40)) {
        file = writePng(name, {400, 300}, color);
        QStringList shown;
        if (!send(home, file) ||
            !waitUntil([&] { return (shown = visibleWindows(name)).size() == 1; }, 10000))
            return std::nullopt;
        const QString id = shown.first();
        xdotool({"windowactivate", "--sync", id});
        return id;
    }

    // Top-level client windows from the bottom of the stack up, as decimal ids.
    static QStringList stacking() {
        const QString line = run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
        QStringList ids;
        const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
        for (auto it = hex.globalMatch(line); it.hasNext();)
            ids << QString::number(it.next().captured(0).toULongLong(nullptr, 16));
        return ids;
    }
    // Presses on the bottom bar's handle and drags to `to`; Escape before the release cancels.
    void dragOut(QPoint to, bool cancel) {
        const auto handle = controlCentre(QStringLiteral("Drag to app"), 10000);
        ASSERT_TRUE(handle);
        const int drags = logText(home).count(QStringLiteral("[AnnotateDrag] Session started"));
        xdotool({"mousemove", "--sync", QString::number(handle->x()), QString::number(handle->y())});
        xdotool({"mousedown", "1"});
        for (int i = 1; i <= 12; ++i) {
            const QPoint p = *handle + (to - *handle) * i / 12;
            xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
            QTest::qWait(60);
        }
        // The drag has begun before it is let go or cancelled.
        EXPECT_TRUE(waitLog(QStringLiteral("[AnnotateDrag] Session started"), drags + 1))
            << logText(home).toStdString();
        // Without --clearmodifiers, which would release the button first.
        if (cancel) {
            const int ended = logText(home).count(QStringLiteral("[AnnotateDrag] Drag ended"));
            xdotool({"key", "Escape"});
            EXPECT_TRUE(waitLog(QStringLiteral("[AnnotateDrag] Drag ended"), ended + 1))
                << logText(home).toStdString();
        }
        xdotool({"mouseup", "1"});
    }
    // Another application's window at the centre of the screen, taking file drops into "drops".
    TestWindowProcess::Options dropTarget() const {
        const QString drops = home.filePath(QStringLiteral("drops"));
        QDir().mkpath(drops);
        TestWindowProcess::Options o;
        o.windowClass = QStringLiteral("ZrDropTarget");
        o.title = QStringLiteral("drop-target");
        o.geometry =
            QRect(QGuiApplication::primaryScreen()->geometry().center() - QPoint(200, 150), QSize(400, 300));
        o.dropTarget = drops;
        return o;
    }
    static bool isAbove(const QString& id) {
        return run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_STATE"})
            .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
    }
    QString file;
};

} // namespace

// The top toolbar as a person uses it: Crop swaps the right edge to the crop's buttons and Cancel
// brings back Done; the rectangle tool picked by its button draws, and Done writes the file and
// closes the editor.
TEST_P(EditorBarsProcess, TopToolbarCropToolAndDone) {
    writeDefaults();
    ASSERT_TRUE(start());
    const auto editor = openFileEditor(QStringLiteral("bars.png"));
    ASSERT_TRUE(editor) << logText(home).toStdString();
    const QByteArray original = hashOf(file);
    ASSERT_TRUE(controlCentre(QStringLiteral("Done"), 10000));
    EXPECT_FALSE(showing(QStringLiteral("Apply")));
    // The hosted cloud at its default address has no service: the bar offers no upload.
    ASSERT_TRUE(controlCentre(QStringLiteral("Copy to clipboard (Ctrl+Shift+C)"), 10000));
    EXPECT_FALSE(showing(QStringLiteral("Upload to Cloud (Ctrl+U)")))
        << "a cloud button for a cloud nobody runs";

    ASSERT_TRUE(click(QStringLiteral("Crop")));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("Apply")); }, 5000));
    EXPECT_TRUE(showing(QStringLiteral("Restore Original")));
    EXPECT_FALSE(showing(QStringLiteral("Done")));
    ASSERT_TRUE(click(QStringLiteral("Cancel")));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("Done")); }, 5000));
    EXPECT_FALSE(showing(QStringLiteral("Apply")));

    ASSERT_TRUE(click(QStringLiteral("Rectangle")));
    ASSERT_TRUE(waitLog(QStringLiteral("Tool selected: rectangle"))) << logText(home).toStdString();
    const QRect frame = geometryOf(*editor);
    const QPoint c = frame.center();
    drag(c - QPoint(60, 40), c + QPoint(60, 40));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint"))) << logText(home).toStdString();
    ASSERT_TRUE(click(QStringLiteral("Done")));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return hashOf(file) != original; }, 10000)) << logText(home).toStdString();
    EXPECT_EQ(QImage(file).size(), QSize(400, 300));
}

// The tool bar's tools as a person tells them apart, by their pictures: no two alike, whatever
// icon theme the desktop names (its GNOME row runs with XDG_CURRENT_DESKTOP=GNOME, where Qt names
// Adwaita, which lacks most of them).
TEST_P(EditorBarsProcess, EveryToolOfTheBarShowsAPictureOfItsOwn) {
    writeDefaults();
    ASSERT_TRUE(start());
    const auto editor = openFileEditor(QStringLiteral("tools.png"));
    ASSERT_TRUE(editor) << logText(home).toStdString();
    ASSERT_TRUE(controlCentre(QStringLiteral("Done"), 10000));
    // The pointer over the image: no tool hovered.
    const QRect frame = geometryOf(*editor);
    xdotool(
        {"mousemove", "--sync", QString::number(frame.center().x()), QString::number(frame.center().y())});
    QList<std::pair<QString, QRect>> tools;
    std::vector<AnnotationToolType> all{AnnotationToolType::selection};
    all.insert(all.end(), drawableTools.begin(), drawableTools.end());
    for (const AnnotationToolType tool : all) {
        const QString name = displayName(tool);
        // The top bar's button (another control may share its name lower down).
        const QList<QRect> found = accessibleExtents(app.processId(), name, ATSPI_ROLE_PUSH_BUTTON);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        tools.append({name, *std::ranges::min_element(found, {}, &QRect::top)});
    }
    const auto grab = [&] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
    // A button with more than its background in it.
    const auto drawn = [](const QImage& button) {
        const QRgb corner = button.pixel(0, 0);
        for (int y = 0; y < button.height(); ++y)
            for (int x = 0; x < button.width(); ++x)
                if (button.pixel(x, y) != corner)
                    return true;
        return false;
    };
    QImage screen;
    // Two grabs alike with every tool drawn: the bar has drawn (a manager may show a new window
    // black for a while).
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage before = grab();
            QTest::qWait(100);
            screen = grab();
            return before == screen && std::ranges::all_of(tools, [&](const auto& tool) {
                       return drawn(screen.copy(tool.second));
                   });
        },
        10000))
        << "the tool bar never showed";
    ViewRendering::saveArtifact(screen.copy(frame), QStringLiteral("editor-tools-%1-%2")
                                                        .arg(qEnvironmentVariable("ZR_TEST_WM", "openbox"),
                                                             GetParam() ? "composited" : "bare"));
    for (qsizetype i = 0; i < tools.size(); ++i)
        for (qsizetype j = i + 1; j < tools.size(); ++j)
            EXPECT_NE(screen.copy(tools[i].second), screen.copy(tools[j].second))
                << tools[i].first.toStdString() << " and " << tools[j].first.toStdString() << " look alike";
}

// Ctrl+Shift+C puts the export on the clipboard as another application reads it, closes the
// editor and writes the same pixels into the file.
TEST_P(EditorBarsProcess, CopyShortcutPutsTheExportOnTheClipboard) {
    writeDefaults();
    ASSERT_TRUE(start());
    const auto editor = openFileEditor(QStringLiteral("copied.png"));
    ASSERT_TRUE(editor);
    const QByteArray original = hashOf(file);
    ASSERT_TRUE(drawRectangle(geometryOf(*editor)));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint")));
    key(QStringLiteral("ctrl+shift+c"));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return hashOf(file) != original; }, 10000)) << logText(home).toStdString();
    QImage copied;
    ASSERT_TRUE(waitUntil(
        [&] {
            copied = clipboardImage();
            return !copied.isNull();
        },
        5000));
    EXPECT_TRUE(samePixels(copied, QImage(file))) << "the clipboard holds the export the file holds";
    QImage plain(copied.size(), QImage::Format_RGB32);
    plain.fill(QColor(200, 40, 40));
    EXPECT_FALSE(samePixels(copied, plain)) << "the rectangle is in it";
}

// Pinned, the editor is kept above once another window has the focus; unpinned, it is not.
TEST_P(EditorBarsProcess, PinKeepsTheWindowAboveOnceItLosesFocus) {
    writeDefaults();
    ASSERT_TRUE(start());
    TestWindowProcess::Options o;
    o.windowClass = QStringLiteral("ZrPinOther");
    o.title = QStringLiteral("pin-other");
    o.geometry = QRect(30, 30, 300, 200);
    TestWindowProcess other(o);
    ASSERT_TRUE(other.waitUntilShown());
    const auto editor = openFileEditor(QStringLiteral("pinned.png"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(click(QStringLiteral("Pin window (Ctrl+Super+P)")));
    ASSERT_TRUE(controlCentre(QStringLiteral("Unpin window (Ctrl+Super+P)")));
    EXPECT_FALSE(isAbove(*editor)) << "the active editor is not held above";
    xdotool({"windowactivate", "--sync", QString::number(other.windowID())});
    ASSERT_TRUE(waitUntil([&] { return isAbove(*editor); }, 5000));
    xdotool({"windowactivate", "--sync", *editor});
    ASSERT_TRUE(click(QStringLiteral("Unpin window (Ctrl+Super+P)")));
    ASSERT_TRUE(controlCentre(QStringLiteral("Pin window (Ctrl+Super+P)")));
    xdotool({"windowactivate", "--sync", QString::number(other.windowID())});
    EXPECT_TRUE(waitUntil([&] { return !isAbove(*editor); }, 5000));
}

// The handle dragged onto another application's window under the editor: the editor gets out of
// the way, the drop lands there, the editor closes and the source then holds the export. Kept
// after the drag by the setting, the editor comes back behind; a cancelled drag brings it back in
// front.
TEST_P(EditorBarsProcess, DragOutToADropTarget) {
    writeDefaults();
    ASSERT_TRUE(start());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestWindowProcess target(dropTarget());
    ASSERT_TRUE(target.waitUntilShown());
    const QString targetId = QString::number(target.windowID());
    const auto editor = openFileEditor(QStringLiteral("dragged.png"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(drawRectangle(geometryOf(*editor)));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint")));
    const QByteArray original = hashOf(file);

    dragOut(screen.center(), false);
    ASSERT_TRUE(waitUntil([&] { return !target.dropped().isEmpty(); }, 10000)) << logText(home).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return hashOf(file) != original; }, 10000)) << logText(home).toStdString();
    QImage plain(QImage(file).size(), QImage::Format_RGB32);
    plain.fill(QColor(200, 40, 40));
    EXPECT_FALSE(samePixels(QImage(file), plain)) << "the source holds the edit";
    ASSERT_FALSE(target.dropped().first().isEmpty()) << "the drop named a file";
    EXPECT_TRUE(samePixels(QImage(target.dropped().first()), QImage(file)))
        << "the dropped file is the export";

    // Kept by the setting: behind the others; cancelled: in front.
    app.terminate();
    app.waitForFinished(5000);
    writeDefaults([](UserDefaults& d) { d.set(QStringLiteral("annotate.closeAfterDrag"), false); });
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitLog(QStringLiteral("App launch sequence started"), 2));
    const auto kept = openFileEditor(QStringLiteral("kept.png"));
    ASSERT_TRUE(kept);
    ASSERT_TRUE(drawRectangle(geometryOf(*kept)));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint"), 1));
    const qsizetype before = target.dropped().size();
    dragOut(screen.center(), false);
    ASSERT_TRUE(waitUntil([&] { return target.dropped().size() > before; }, 10000));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList s = stacking();
            return isViewable(*kept) && s.contains(*kept) && s.indexOf(*kept) < s.indexOf(targetId);
        },
        5000))
        << stacking().join(u' ').toStdString();

    xdotool({"windowactivate", "--sync", *kept});
    dragOut(screen.center(), true);
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList s = stacking();
            return isViewable(*kept) && s.indexOf(*kept) > s.indexOf(targetId);
        },
        5000))
        << stacking().join(u' ').toStdString();
    EXPECT_EQ(target.dropped().size(), before + 1) << "nothing dropped by the cancelled drag";
}

namespace {

QString lastPart(const QString& link) {
    return QUrl(link).fileName();
}

// Pixels of the canvas's red error banner inside `area` of the screen.
int bannerPixels(const QRect& area) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += c.red() > 220 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

} // namespace

// Against the local S3 server: the bottom bar's upload makes a new object, puts its link on the
// clipboard and closes the editor; a re-upload after an edit asks, makes another object, deletes
// the old one and closes; Ctrl+Shift+C on the current upload copies its link. With no server
// answering, the error shows in the banner, the editor stays and the clipboard keeps the link.
TEST_P(EditorBarsProcess, CloudUploadFromTheBottomBar) {
    const QString endpoint = qEnvironmentVariable("ZR_TEST_S3_ENDPOINT");
    if (endpoint.isEmpty())
        ZR_SKIP_WITHOUT_PEER("the S3 test server is not running (scripts/test starts it)");
    bool keyring = false;
    writeDefaults([&](UserDefaults& d) {
        d.set(QStringLiteral("quickAccess.hideCardWhenWindowOpen"), false);
        keyring = configureTestS3(d, endpoint);
    });
    ASSERT_TRUE(keyring) << "the test key pair is in the keyring";
    ASSERT_TRUE(start());
    const QPoint card = newestCard();
    const QStringList captures = captureToCard();
    ASSERT_EQ(captures.size(), 1) << logText(home).toStdString();
    const QStringList before = storedObjects();

    auto editor = openFromCard(card, captures.first(), 1);
    ASSERT_TRUE(editor) << logText(home).toStdString();
    ASSERT_TRUE(click(QStringLiteral("Upload to Cloud (Ctrl+U)")));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 15000)) << logText(home).toStdString();
    const QString first = clipboardText();
    ASSERT_TRUE(first.startsWith(endpoint)) << first.toStdString();
    EXPECT_TRUE(storedObjects().contains(lastPart(first)));
    // The editor's own lines name the file only (the cloud manager's lines are its own).
    EXPECT_TRUE(logText(home)
                    .split(u'\n')
                    .filter(QStringLiteral("Annotate cloud"))
                    .filter(lastPart(first))
                    .isEmpty());

    editor = openFromCard(card, captures.first(), 2);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(drawRectangle(geometryOf(*editor)));
    ASSERT_TRUE(click(QStringLiteral("Re-upload to Cloud (Ctrl+U)")));
    ASSERT_TRUE(waitUntil([&] { return pressButton(app.processId(), QStringLiteral("Overwrite")); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 15000)) << logText(home).toStdString();
    const QString second = clipboardText();
    ASSERT_TRUE(second.startsWith(endpoint));
    EXPECT_NE(second, first);
    EXPECT_TRUE(storedObjects().contains(lastPart(second)));
    EXPECT_TRUE(waitUntil([&] { return !storedObjects().contains(lastPart(first)); }, 10000))
        << "the old object is deleted";
    EXPECT_EQ(storedObjects().size(), before.size() + 1);

    editor = openFromCard(card, captures.first(), 3);
    ASSERT_TRUE(editor);
    key(QStringLiteral("ctrl+shift+c"));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 5000));
    EXPECT_EQ(clipboardText(), second) << "a current upload copies its link";

    // No server answering at the configured address.
    app.terminate();
    app.waitForFinished(5000);
    writeDefaults([&](UserDefaults& d) { configureTestS3(d, QStringLiteral("http://127.0.0.1:9")); });
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitLog(QStringLiteral("App launch sequence started"), 2));
    const auto offline = openFileEditor(QStringLiteral("offline.png"), QColor(128, 128, 128));
    ASSERT_TRUE(offline);
    // The clipboard's owner went with the first instance; whatever it holds now must stay.
    const QString held = clipboardText();
    const QRect frame = geometryOf(*offline);
    const int redBefore = bannerPixels(frame);
    ASSERT_TRUE(click(QStringLiteral("Upload to Cloud (Ctrl+U)")));
    ASSERT_TRUE(waitUntil([&] { return bannerPixels(frame) > redBefore + 400; }, 15000))
        << "the failure shows in the banner\n"
        << logText(home).toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate cloud upload failed"))) << logText(home).toStdString();
    QTest::qWait(500); // bounds a late close or clipboard write after the failure
    EXPECT_TRUE(isViewable(*offline)) << "the editor stays open";
    EXPECT_EQ(clipboardText(), held) << "the clipboard is left alone";
}

// A delete whose move to the trash fails (no trash folder can be made) keeps the file, its history
// row, its sidecar and its editor, and says why.
TEST_P(EditorBarsProcess, FailedTrashMoveKeepsEverything) {
    writeDefaults(
        [](UserDefaults& d) { d.set(QStringLiteral("quickAccess.hideCardWhenWindowOpen"), false); });
    ASSERT_TRUE(start());
    const QPoint card = newestCard();
    const QStringList captures = captureToCard();
    ASSERT_EQ(captures.size(), 1) << logText(home).toStdString();
    const QString capture = home.filePath(QStringLiteral("Out/") + captures.first());
    // An edit saved, so that a sidecar exists.
    auto editor = openFromCard(card, captures.first(), 1);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(drawRectangle(geometryOf(*editor)));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitUntil(
        [&] { return !filesUnder(sessionsRoot(home)).filter(QStringLiteral("manifest")).isEmpty(); }, 10000));
    const QString database = home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db"));
    const auto historyRows = [&] {
        return run(QStringLiteral("sqlite3"),
                   {database,
                    QStringLiteral("SELECT count(*) FROM captureHistoryRecord WHERE filePath = '%1'")
                        .arg(capture)})
            .trimmed();
    };
    ASSERT_TRUE(waitUntil([&] { return historyRows() == QStringLiteral("1"); }, 5000))
        << historyRows().toStdString();

    // A plain file where the trash folder would go.
    const QString trash = home.filePath(QStringLiteral(".local/share/Trash"));
    QDir(trash).removeRecursively();
    writeTestFile(trash, "not a folder");
    editor = openFromCard(card, captures.first(), 2);
    ASSERT_TRUE(editor);
    const QRect frame = geometryOf(*editor);
    const int redBefore = bannerPixels(frame);
    ASSERT_TRUE(click(QStringLiteral("Delete")));
    ASSERT_TRUE(activateAndAwaitFocus(deleteAlert()));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return bannerPixels(frame) > redBefore + 400; }, 10000))
        << "the failure shows in the banner\n"
        << logText(home).toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("Annotate delete failed; file kept"))) << logText(home).toStdString();
    QTest::qWait(500); // bounds a late removal of the file or close of the editor
    EXPECT_TRUE(QFileInfo::exists(capture));
    EXPECT_TRUE(isViewable(*editor)) << "the editor stays with the error in its banner";
    EXPECT_EQ(historyRows(), QStringLiteral("1"));
    EXPECT_FALSE(filesUnder(sessionsRoot(home)).filter(QStringLiteral("manifest")).isEmpty());

    // With a trash to move to, the same delete goes through and the editor closes.
    QFile::remove(trash);
    xdotool({"windowactivate", "--sync", *editor});
    ASSERT_TRUE(click(QStringLiteral("Delete")));
    ASSERT_TRUE(activateAndAwaitFocus(deleteAlert()));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return !isViewable(*editor); }, 5000)) << logText(home).toStdString();
    EXPECT_FALSE(QFileInfo::exists(capture));
    EXPECT_EQ(historyRows(), QStringLiteral("0"));
}

// Share ▸ Copy File puts a render on the clipboard, and a drag of the edited image out to another
// application hands it a rendered file: both only this user can read, in a private folder of ours,
// and nothing of them is left once the instance has quit or starts again.
TEST_P(EditorBarsProcess, SharedRenderIsPrivateAndGoesAtQuitAndLaunch) {
    writeDefaults();
    ASSERT_TRUE(start());
    const auto editor = openFileEditor(QStringLiteral("shared.png"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(click(QStringLiteral("Share")));
    // The menu's second item, Copy File, by the keyboard once the menu is up.
    ASSERT_TRUE(waitUntil([&] { return inputIsFree() == false; }, 5000)) << "the share menu did not open";
    key(QStringLiteral("Down"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    QString copied;
    ASSERT_TRUE(waitUntil(
        [&] {
            QProcess p;
            p.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "text/uri-list", "-o"});
            if (!p.waitForFinished(5000) || p.exitCode() != 0)
                return false;
            copied = QUrl(QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0).trimmed())
                         .toLocalFile();
            return !copied.isEmpty() && QFileInfo::exists(copied);
        },
        10000))
        << logText(home).toStdString();

    // Edited, so that the drag hands over a render and not the source file.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestWindowProcess target(dropTarget());
    ASSERT_TRUE(target.waitUntilShown());
    xdotool({"windowactivate", "--sync", *editor});
    ASSERT_TRUE(drawRectangle(geometryOf(*editor)));
    ASSERT_TRUE(waitLog(QStringLiteral("Undo checkpoint")));
    dragOut(screen.center(), false);
    ASSERT_TRUE(waitUntil([&] { return !target.droppedSources().isEmpty(); }, 10000))
        << logText(home).toStdString();
    const QString dragged = target.droppedSources().first();

    const auto mode = [](const QString& path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    for (const auto& [name, render] : {std::pair{"copied file", copied}, std::pair{"dragged out", dragged}}) {
        SCOPED_TRACE(name);
        const QString folder = QFileInfo(render).absolutePath();
        EXPECT_TRUE(folder.startsWith(home.filePath(QStringLiteral("run/zurivedizoduvu-renders"))))
            << folder.toStdString();
        EXPECT_EQ(mode(render), 0600u);
        EXPECT_EQ(mode(folder), 0700u);
        EXPECT_EQ(QImage(render).size(), QSize(400, 300));
        if (::geteuid() == 0) {
            // Another user (nobody) cannot open it.
            const QByteArray path = QFile::encodeName(render);
            const pid_t child = ::fork();
            if (child == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(2);
                ::_exit(::open(path.constData(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1);
            }
            int status = -1;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_FALSE(QFileInfo::exists(copied)) << "swept at quit";
    EXPECT_FALSE(QFileInfo::exists(dragged)) << "swept at quit";
    // One left by an instance that was killed goes at the next launch.
    const QString folder = QFileInfo(copied).absolutePath();
    writeTestFile(QDir(folder).filePath(QStringLiteral("shared-left.png")), "x");
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitUntil([&] { return QDir(folder).isEmpty(); }, 15000)) << "swept at launch";
}

INSTANTIATE_TEST_SUITE_P(Compositing, EditorBarsProcess, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
