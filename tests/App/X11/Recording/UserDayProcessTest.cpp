// One instance through a person's day, in order, on a desktop with a tray host: the first launch
// and its onboarding, captures, the editors, the history, a recording, the settings, a hand edit of
// the configuration file, and Quit with the settings window and an unsaved editor open. After each
// step it checks what a person would: the file and its pixels, the window that shows, the log.
#include "RecordingProcessSupport.h"

#include "App/X11/SettingsProcessFixture.h"

#include <QSaveFile>

namespace {

QStringList filesIn(const QString& folder, const QString& pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

// The window's title as the window manager shows it.
QString windowTitle(const QString& id) {
    return run(QStringLiteral("xdotool"), {"getwindowname", id});
}

class UserDayProcess : public ::testing::TestWithParam<bool> {};

// What the day has made so far, carried from one step to the next.
struct Day {
    RecordingInstance instance;
    ShownPopupMenus popups;
    QString movie; // the recording's movie
    QString shots; // the export folder the hand edit names
    int cards = 0; // quick-access cards added so far

    QString log() const { return instance.log(); }
    bool waitLog(const QString& text, int count = 1, int timeoutMs = 15000) {
        return waitServing(
            instance.app, [&] { return log().count(text) >= count; }, timeoutMs);
    }
    bool windowShows(const QString& pattern, int timeoutMs = 15000) {
        return waitServing(
            instance.app,
            [&] {
                return !run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern})
                            .isEmpty();
            },
            timeoutMs);
    }
    QString window(const QString& pattern) {
        return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern})
            .section(u'\n', 0, 0);
    }
    QRect named(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID) {
        return awaitAccessible(instance.app, name, role);
    }
    // A capture through the URL route: the next card, the new file of `pattern` in `folder`.
    QString captureFullScreen(const QString& folder, const QString& pattern) {
        const QStringList before = filesIn(folder, pattern);
        if (!::send(instance.home, QStringLiteral("zurivedizoduvu://capture/fullscreen")) ||
            !waitLog(QStringLiteral("Quick access screenshot added"), ++cards) ||
            !waitServing(
                instance.app, [&] { return filesIn(folder, pattern).size() > before.size(); }, 15000))
            return {};
        for (const QString& f : filesIn(folder, pattern))
            if (!before.contains(f))
                return QDir(folder).filePath(f);
        return {};
    }
    // Where the newest card of the stack sits at the bottom right of the primary screen.
    static QPoint newestCard() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect panel(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
        return {panel.center().x(), panel.bottom() - 12 - 56};
    }
    // Chooses in the picker beside the row titled `title`, as a person does: the wheel brings the
    // row into the window, a click opens the list, `keys` move in it, Return takes the choice.
    bool choose(const QString& windowPattern, const QString& title, const QStringList& keys) {
        const QRect frame = geometryOf(window(windowPattern));
        QRect picker;
        for (int step = 0; step < 30 && picker.isEmpty(); ++step) {
            const QRect label = accessibleExtents(instance.app.processId(), title, ATSPI_ROLE_LABEL).value(0);
            if (!label.isEmpty() && frame.adjusted(0, 60, 0, -40).contains(label.center()))
                for (const QRect& c :
                     accessibleExtents(instance.app.processId(), QString(), ATSPI_ROLE_COMBO_BOX))
                    if (c.left() > label.right() && std::abs(c.center().y() - label.center().y()) < 24)
                        picker = c;
            if (picker.isEmpty()) {
                xdotool({"mousemove", "--sync", QString::number(frame.center().x() + 100),
                         QString::number(frame.center().y())});
                xdotool({"click", label.isEmpty() || label.center().y() > frame.center().y() ? "5" : "4"});
                waitServing(
                    instance.app, [] { return false; }, 150);
            }
        }
        if (picker.isEmpty())
            return false;
        clickAt(picker.center());
        waitServing(
            instance.app, [] { return false; }, 500); // the list opens under the pointer
        for (const QString& k : keys)
            xdotool({"key", k});
        xdotool({"key", "Return"});
        return true;
    }
    ::testing::AssertionResult quitFromTray() {
        popups.forget();
        clickAt(trayIconRect().center());
        if (!waitServing(
                instance.app,
                [&] {
                    QSet<QString> names;
                    popups.collect(instance.app.processId(), names);
                    return names.contains(QStringLiteral("Quit Zelk Rovozizoro"));
                },
                10000))
            return ::testing::AssertionFailure() << "no tray menu";
        xdotool({"key", "Up"});
        xdotool({"key", "Return"});
        return ::testing::AssertionSuccess();
    }
};

using Result = ::testing::AssertionResult;
Result fail(const Day& day, const char* what) {
    return ::testing::AssertionFailure() << what << "\n" << day.log().right(4000).toStdString();
}

Result firstLaunch(Day& day) {
    day.instance.app.setProcessEnvironment(environmentFor(day.instance.home, true, FirstRun::asFound));
    day.instance.app.start(executable(), {});
    if (!day.instance.app.waitForStarted() || !day.windowShows(QStringLiteral("^Zelk Rovozizoro$"), 30000) ||
        !day.windowShows(QStringLiteral("^What's New")))
        return fail(day, "no onboarding");
    // The campaign, which opens above the panel, closes by its own button; then Return on the
    // panel, once it has the keyboard, finishes onboarding.
    const QRect campaign = geometryOf(day.window(QStringLiteral("^What's New")));
    QRect close;
    waitServing(
        day.instance.app,
        [&] {
            for (const QRect& r : accessibleExtents(day.instance.app.processId(), QStringLiteral("Close")))
                if (campaign.contains(r.center()))
                    close = r;
            return !close.isEmpty();
        },
        10000);
    if (close.isEmpty())
        return fail(day, "no Close on the campaign");
    clickAt(close.center());
    if (!waitServing(
            day.instance.app, [&] { return day.window(QStringLiteral("^What's New")).isEmpty(); }, 10000))
        return fail(day, "the campaign stays");
    UserDefaults stored(
        day.instance.home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    const auto finished = [&] {
        return day.window(QStringLiteral("^Zelk Rovozizoro$")).isEmpty() &&
               UserDefaults(stored.filePath()).optionalBool("onboardingCompleted") == true;
    };
    for (int attempt = 0; attempt < 3 && !finished(); ++attempt) {
        const QString panel = day.window(QStringLiteral("^Zelk Rovozizoro$"));
        if (!panel.isEmpty() && activateAndAwaitFocus(panel))
            xdotool({"key", "Return"});
        waitServing(day.instance.app, finished, 5000);
    }
    if (!finished())
        return fail(day, "onboarding not finished");
    if (!waitServing(
            day.instance.app, [] { return !trayIconRect().isEmpty(); }, 15000))
        return fail(day, "no tray icon");
    return ::testing::AssertionSuccess();
}

Result fullScreenCapture(Day& day) {
    const QString file = day.captureFullScreen(day.instance.exportFolder, QStringLiteral("*.png"));
    if (file.isEmpty())
        return fail(day, "no capture");
    if (QImage(file).size() != QSize(1920, 1080))
        return fail(day, "not the whole screen");
    return ::testing::AssertionSuccess();
}

Result areaCaptureWithInPlaceAnnotation(Day& day) {
    const QStringList before = filesIn(day.instance.exportFolder, QStringLiteral("*.png"));
    xdotool({"mousemove", "200", "800"});
    // The area shortcut (Super+Shift+A) freezes the screen under the in-place overlay.
    for (int attempt = 0; attempt < 3 && !day.log().contains("Inline area annotate flow started");
         ++attempt) {
        xdotool({"key", "super+shift+a"});
        day.waitLog(QStringLiteral("Inline area annotate flow started"), 1, 3000);
    }
    if (!day.waitLog(QStringLiteral("Inline area annotate snapshots prepared")))
        return fail(day, "no overlay");
    waitServing(
        day.instance.app, [] { return false; }, 800); // the overlay comes up
    drag({400, 300}, {801, 601});
    xdotool({"key", "--clearmodifiers", "r"});
    waitServing(
        day.instance.app, [] { return false; }, 300);
    drag({450, 350}, {600, 450});
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    QString saved;
    if (!waitServing(
            day.instance.app,
            [&] {
                for (const QString& f : filesIn(day.instance.exportFolder, QStringLiteral("*.png")))
                    if (!before.contains(f))
                        saved = QDir(day.instance.exportFolder).filePath(f);
                return !saved.isEmpty();
            },
            15000))
        return fail(day, "no saved area");
    const QSize size = QImage(saved).size();
    if (std::abs(size.width() - 401) > 2 || std::abs(size.height() - 301) > 2)
        return fail(day, "not the selected area");
    return ::testing::AssertionSuccess();
}

Result editTheCardInTheEditor(Day& day) {
    // The newest card, opened with a double click: a rectangle, then Ctrl+S writes its file.
    if (day.captureFullScreen(day.instance.exportFolder, QStringLiteral("*.png")).isEmpty())
        return fail(day, "no capture");
    QHash<QString, QByteArray> before;
    for (const QString& f : filesIn(day.instance.exportFolder, QStringLiteral("*.png")))
        before.insert(f, hashOf(QDir(day.instance.exportFolder).filePath(f)));
    waitUntil([] { return !visibleWindows(QStringLiteral("Quick access")).isEmpty(); }, 10000);
    waitServing(
        day.instance.app, [] { return false; }, 800); // the card slides in
    const QPoint card = Day::newestCard();
    const int opened = int(day.log().count(QStringLiteral("Annotate window opened for item")));
    xdotool(
        {"mousemove", QString::number(card.x()), QString::number(card.y()), "click", "--repeat", "2", "1"});
    // The editor is titled with its capture's file name.
    QString editor, file;
    if (!day.waitLog(QStringLiteral("Annotate window opened for item"), opened + 1) ||
        !waitUntil(
            [&] {
                editor = day.window(QStringLiteral("^screenshot-.*\\.png"));
                file = windowTitle(editor).section(QStringLiteral(" — "), 0, 0);
                return !editor.isEmpty() && before.contains(file);
            },
            5000))
        return fail(day, "no editor");
    const QString path = QDir(day.instance.exportFolder).filePath(file);
    activateAndAwaitFocus(editor);
    const int edits = int(day.log().count(QStringLiteral("Undo checkpoint")));
    xdotool({"key", "--clearmodifiers", "r"});
    waitServing(
        day.instance.app, [] { return false; }, 200);
    const QPoint c = geometryOf(editor).center();
    drag(c - QPoint(60, 40), c + QPoint(60, 40));
    if (!day.waitLog(QStringLiteral("Undo checkpoint"), edits + 1, 5000))
        return fail(day, "no rectangle");
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    if (!waitServing(
            day.instance.app, [&] { return !isViewable(editor) && hashOf(path) != before.value(file); },
            15000))
        return fail(day, "not saved");
    return ::testing::AssertionSuccess();
}

Result historyPanel(Day& day) {
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://open/history")) ||
        !day.waitLog(QStringLiteral("Floating history toggled")) ||
        !day.windowShows(QStringLiteral("^History$")))
        return fail(day, "no history panel");
    // The panel holds the day's captures; it goes as it came.
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://open/history")) ||
        !waitServing(
            day.instance.app, [&] { return day.window(QStringLiteral("^History$")).isEmpty(); }, 10000))
        return fail(day, "the history panel stays");
    return ::testing::AssertionSuccess();
}

Result recording(Day& day) {
    if (!day.instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {300, 200}, {940, 560}) ||
        !day.instance.pressRecord() || !day.instance.waitForRecording())
        return fail(day, "no recording");
    waitServing(
        day.instance.app, [] { return false; }, 3000);
    if (!day.instance.stopWithShortcut())
        return fail(day, "no stop");
    const QStringList movies = day.instance.movies();
    if (movies.size() != 1)
        return fail(day, "no movie");
    day.movie = movies.first();
    if (movieFacts(day.movie).duration < 2.0)
        return fail(day, "a short movie");
    // The result window shows, and goes with Escape.
    const QString panel = day.instance.focusedResultPanel();
    if (panel.isEmpty())
        return fail(day, "no result window");
    xdotool({"key", "Escape"});
    if (!day.instance.waitForResultPanelClosed())
        return fail(day, "the result window stays");
    return ::testing::AssertionSuccess();
}

Result videoEditorWithAZoom(Day& day) {
    if (!::send(day.instance.home, day.movie) || !day.waitLog(QStringLiteral("Video metadata loaded")))
        return fail(day, "no video editor");
    QString editor;
    if (!waitServing(
            day.instance.app,
            [&] {
                for (const QString& id :
                     run(QStringLiteral("xdotool"),
                         {"search", "--onlyvisible", "--pid", QString::number(day.instance.app.processId())})
                         .split(u'\n', Qt::SkipEmptyParts))
                    if (run(QStringLiteral("xprop"), {"-id", id, "WM_WINDOW_ROLE"})
                            .contains("\"video-editor\""))
                        editor = id;
                return !editor.isEmpty();
            },
            15000))
        return fail(day, "no video editor window");
    activateAndAwaitFocus(editor);
    xdotool({"key", "--clearmodifiers", "z"});
    if (!day.waitLog(QStringLiteral("Adding zoom segment"), 1, 5000))
        return fail(day, "no zoom");
    return ::testing::AssertionSuccess();
}

Result settingsExportFormat(Day& day) {
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://settings/capture")) ||
        !day.windowShows(QStringLiteral("^Capture — Zelk Rovozizoro$")))
        return fail(day, "no settings window");
    // The screenshot sub-pane, then one step down from PNG.
    QRect segment;
    waitServing(
        day.instance.app,
        [&] {
            for (AtspiRole role : {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_CHECK_BOX,
                                   ATSPI_ROLE_RADIO_BUTTON})
                if (segment.isEmpty())
                    segment =
                        accessibleExtents(day.instance.app.processId(), QStringLiteral("Rovozizoro"), role)
                            .value(0);
            return !segment.isEmpty();
        },
        10000);
    if (segment.isEmpty())
        return fail(day, "no screenshot sub-pane");
    clickAt(segment.center());
    // The picker is named by its value: it reads JPEG once the choice is taken.
    const auto chosen = [&] {
        return !accessibleExtents(day.instance.app.processId(), QStringLiteral("JPEG"), ATSPI_ROLE_COMBO_BOX)
                    .isEmpty();
    };
    for (int attempt = 0; attempt < 3 && !chosen(); ++attempt) {
        activateAndAwaitFocus(day.window(QStringLiteral("^Capture — Zelk Rovozizoro$")));
        if (!day.choose(QStringLiteral("^Capture — Zelk Rovozizoro$"), QStringLiteral("Image Format"),
                        {"Down"}))
            return fail(day, "no image format picker");
        waitServing(day.instance.app, chosen, 3000);
    }
    if (!chosen())
        return fail(day, "JPEG not chosen");
    // The next capture is a JPEG.
    const QString file = day.captureFullScreen(day.instance.exportFolder, QStringLiteral("*.jpg"));
    if (file.isEmpty() || QImage(file).size() != QSize(1920, 1080))
        return fail(day, "no JPEG capture");
    return ::testing::AssertionSuccess();
}

Result handEditOfTheConfigurationFile(Day& day) {
    const QString config = day.instance.home.filePath(QStringLiteral(".config/zelk-screenshot/config.toml"));
    // The file is kept in step with the settings: it names the JPEG format by now.
    if (!waitServing(
            day.instance.app, [&] { return readTestFile(config).contains("export_location = "); }, 15000))
        return fail(day, "no configuration file");
    QString text = QString::fromUtf8(readTestFile(config));
    text.replace(QRegularExpression(QStringLiteral("\nexport_location = \"[^\"]*\"\n")),
                 QStringLiteral("\nexport_location = \"~/Shots\"\n"));
    const int applied = int(day.log().count(QStringLiteral("TOML configuration live import applied")));
    QSaveFile file(config); // as an editor saves: a new file renamed over the old one
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return fail(day, "the file was not written");
    if (!day.waitLog(QStringLiteral("TOML configuration live import applied"), applied + 1, 30000))
        return fail(day, "the hand edit was not read");
    day.shots = day.instance.home.filePath(QStringLiteral("Shots"));
    if (day.captureFullScreen(day.shots, QStringLiteral("*.jpg")).isEmpty())
        return fail(day, "no capture in the edited folder");
    return ::testing::AssertionSuccess();
}

Result quitWithTheSettingsWindowAndAnEditorOpen(Day& day) {
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://settings/general")) ||
        !day.windowShows(QStringLiteral("^General — Zelk Rovozizoro$")))
        return fail(day, "no settings window");
    if (auto quit = day.quitFromTray(); !quit)
        return quit;
    // The video editor's unsaved zoom is asked about first.
    if (!waitServing(
            day.instance.app, [] { return !visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty(); },
            10000) ||
        !waitUntil([&] { return pressButton(day.instance.app.processId(), QStringLiteral("Don't Save")); },
                   5000))
        return fail(day, "no unsaved-changes question");
    if (!day.instance.app.waitForFinished(10000))
        return fail(day, "still running");
    if (day.instance.app.exitStatus() != QProcess::NormalExit || day.instance.app.exitCode() != 0)
        return fail(day, "no clean exit");
    if (!day.log().contains(QStringLiteral("App termination requested {by=menu}")) ||
        !day.log().contains(QStringLiteral("App terminated normally")))
        return fail(day, "the quit is not in the log");
    return ::testing::AssertionSuccess();
}

// Left out, for they cannot be driven reliably here yet or are another test's road: a scrolling
// capture of a terminal, the history panel's search and copy, the video editor's trim and Save as
// Copy, a shortcut change, the language relaunch (LanguageLaunchTest drives it: it replaces the
// instance) and an upload to the S3 test server.
TEST_P(UserDayProcess, ADayOfUseEndsWithQuit) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    ASSERT_LE(atspi_init(), 1);
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    Day day;
    ASSERT_TRUE(day.popups.isRegistered());
    {
        UserDefaults defaults(
            day.instance.home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        // Captures are saved and shown as a card, as the editors' own tests have it.
        defaults.set(QStringLiteral("floatingScreenshot.enabled"), true);
        defaults.set(QStringLiteral("migration.quorDefaults.v1"), true);
        defaults.set(QStringLiteral("afterCaptureActions"),
                     QByteArray(R"({"save":{"screenshot":true},"showQuickAccess":{"screenshot":true}})"));
        defaults.set(QStringLiteral("recording.captureAudio"), false);
        defaults.set(QStringLiteral("floatingScreenshot.autoDismissDelay"),
                     30.0); // the longest the settings offer
        defaults.set(QStringLiteral("download.asksForLocation"), false);
        defaults.synchronize();
    }
    const std::vector<std::pair<const char*, Result (*)(Day&)>> steps{
        {"first launch and onboarding", firstLaunch},
        {"full-screen capture", fullScreenCapture},
        {"area capture with in-place annotation", areaCaptureWithInPlaceAnnotation},
        {"the card in the annotation editor, Ctrl+S", editTheCardInTheEditor},
        {"history panel", historyPanel},
        {"a recording and its result window", recording},
        {"the movie in the video editor, a zoom", videoEditorWithAZoom},
        {"settings: the export format", settingsExportFormat},
        {"a hand edit of config.toml", handEditOfTheConfigurationFile},
        {"Quit with the settings window and an editor open", quitWithTheSettingsWindowAndAnEditorOpen},
    };
    QElapsedTimer clock;
    clock.start();
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        const qint64 started = clock.elapsed();
        ASSERT_TRUE(step(day));
        std::printf("step \"%s\" took %lld ms\n", name, static_cast<long long>(clock.elapsed() - started));
    }
}

INSTANTIATE_TEST_SUITE_P(, UserDayProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Composited" : "Bare"; });

} // namespace
