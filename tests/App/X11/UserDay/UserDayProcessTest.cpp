// One instance through a person's day, in order, on a desktop with a tray host: the first launch
// and its onboarding, captures, the editors, the history's search, a recording with the
// microphone, a trimmed copy of it uploaded to the S3 test server, a scrolling capture of a
// terminal, the settings (a shortcut, the export format, the language and its relaunch), a hand
// edit of the configuration file, and Quit with the settings window and an unsaved editor open.
// After each step it checks what a person would: the file and its pixels or sound, the clipboard,
// the window that shows and its words, the log.
#include "App/X11/CatalogueTexts.h"
#include "App/X11/Recording/RecordingProcessSupport.h"
#include "App/X11/ScrollingCapture/ScrollingProcessSupport.h"
#include "App/X11/SettingsProcessFixture.h"
#include "App/X11/TestS3Storage.h"

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"

#include <QSaveFile>

namespace {

QStringList filesIn(const QString& folder, const QString& pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

QImage screenGrab(const QRect& r) {
    return rootGrab(r).convertToFormat(QImage::Format_RGB32);
}

class UserDayProcess : public ::testing::TestWithParam<bool> {};

// A terminal showing numbered lines, to be captured scrolling.
struct Terminal {
    static constexpr int rows = 20;
    QProcess process;
    QRect text;

    ~Terminal() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(3000);
        }
    }
    bool open(QPoint at) {
        process.start(
            QStringLiteral("xterm"),
            {"-geometry", QStringLiteral("60x%1+%2+%3").arg(rows).arg(at.x()).arg(at.y()), "-fa",
             "DejaVu Sans Mono", "-fs", "12", "+sb", "-b", "0", "-bw", "0", "-title", "day-terminal", "-e",
             "sh", "-c",
             "printf '\\033[?25l'; seq -f 'line %04g of the day' 1 199; printf 'line 0200 of the day'; "
             "exec sleep 100000"});
        if (!process.waitForStarted(5000))
            return false;
        // Its client area, once the window manager has placed it and it has drawn its text.
        const auto area = [] {
            const QString id =
                run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^day-terminal$"})
                    .section(u'\n', 0, 0);
            return id.isEmpty() ? QRect() : geometryOf(id);
        };
        text = settled(
                   area, [](const QRect& r) { return !r.isEmpty(); }, 300, 15000)
                   .value_or(QRect());
        return !text.isEmpty() && !settledImage(QImage()).isNull();
    }
    // What the terminal shows once it differs from `before` and holds still; null when it never does.
    QImage settledImage(const QImage& before) const {
        return settled([&] { return screenGrab(text); }, [&](const QImage& now) { return now != before; },
                       150, 10000)
            .value_or(QImage());
    }
    void wheel(const QString& button, int clicks) const {
        xdotool(
            {"mousemove", "--sync", QString::number(text.center().x()), QString::number(text.center().y())});
        xdotool({"click", "--repeat", QString::number(clicks), "--delay", "15", button});
    }
};

// What the day has made so far, carried from one step to the next.
struct Day {
    RecordingInstance instance;
    qint64 pid = 0; // the running process: the first, then the one the relaunch started
    QString language = QStringLiteral("en");
    ShownPopupMenus popups;
    QTemporaryDir scratch;
    QString endpoint = qEnvironmentVariable("ZR_TEST_S3_ENDPOINT");
    QString fullScreen; // the first full-screen capture
    QString movie;      // the recording's movie
    QString videoEditor;
    int cards = 0; // quick-access cards added so far

    ~Day() {
        // A relaunched process is no child of the test's.
        if (pid != instance.app.processId() && isRunning(pid))
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    QString text(const char* key) const { return shownText(language, QString::fromLatin1(key)); }
    QString log() const { return instance.log(); }
    // Waits for `done` while serving our own windows, as long as the process runs.
    bool wait(const std::function<bool()>& done, int timeoutMs = 15000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (waitedPast(t, timeoutMs) || !isRunning(pid))
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return true;
    }
    bool waitLog(const QString& line, int count = 1, int timeoutMs = 15000) {
        return wait([&] { return log().count(line) >= count; }, timeoutMs);
    }
    bool windowShows(const QString& pattern, int timeoutMs = 15000) {
        return wait([&] { return !window(pattern).isEmpty(); }, timeoutMs);
    }
    QString window(const QString& pattern) {
        return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern})
            .section(u'\n', 0, 0);
    }
    QString settingsWindow(const char* paneKey) {
        return QStringLiteral("^%1 — Zelk Rovozizoro$").arg(QRegularExpression::escape(text(paneKey)));
    }
    QRect named(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID, int timeoutMs = 10000) {
        QRect found;
        wait(
            [&] {
                found = accessibleExtents(pid, name, role).value(0);
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    // A click on the button named `name` (in the window of `titled` when given), once it stays
    // where it shows.
    bool clickButton(const QString& name, const QString& titled = {}) {
        const auto look = [&] {
            const QRect within = titled.isEmpty() ? QRect() : geometryOf(visibleWindows(titled).value(0));
            for (const QRect& r : accessibleExtents(pid, name, ATSPI_ROLE_PUSH_BUTTON))
                if (titled.isEmpty() || within.contains(r.center()))
                    return r;
            return QRect();
        };
        const auto button = settled(
            look, [](const QRect& r) { return !r.isEmpty(); }, 200, 10000);
        if (!button)
            return false;
        clickAt(button->center());
        return true;
    }
    // The newest of the files of `pattern` in `folder` that were not there `before`; empty until one is.
    static QString newFile(const QString& folder, const QString& pattern, const QStringList& before) {
        for (const QString& f : filesIn(folder, pattern))
            if (!before.contains(f))
                return QDir(folder).filePath(f);
        return {};
    }
    // Waits for the next card and the new file of `pattern` in `folder`: the capture `press` asks for.
    QString capture(const QString& folder, const QString& pattern, const std::function<bool()>& press) {
        const QStringList before = filesIn(folder, pattern);
        QString file;
        if (!press() || !waitLog(QStringLiteral("Quick access screenshot added"), ++cards) ||
            !wait([&] { return !(file = newFile(folder, pattern, before)).isEmpty(); }))
            return {};
        return file;
    }
    // A capture through the URL route.
    QString captureFullScreen(const QString& folder, const QString& pattern) {
        return capture(folder, pattern, [&] {
            return ::send(instance.home, QStringLiteral("zurivedizoduvu://capture/fullscreen"));
        });
    }
    // A capture's card opened with a double click, a rectangle drawn in its editor: the editor's
    // window and the capture's file. Empty when the editor did not open or take the rectangle.
    std::pair<QString, QString> editNewCard() {
        const QString shot = captureFullScreen(instance.exportFolder, QStringLiteral("*.*"));
        if (shot.isEmpty())
            return {};
        // The capture's card, described by its file, once it shows in a panel at rest.
        const QString file = QFileInfo(shot).fileName();
        QRect card;
        if (!wait(
                [&] {
                    card = quickAccessAtRest(log()) ? accessibleOnScreenWhere(
                                                          pid, [](const QString&) { return true; }, file)
                                                          .value_or(QRect())
                                                    : QRect();
                    return !card.isEmpty();
                },
                10000))
            return {};
        const int opened = int(log().count(QStringLiteral("Annotate window opened for item")));
        xdotool({"mousemove", QString::number(card.center().x()), QString::number(card.center().y()), "click",
                 "--repeat", "2", "1"});
        // The editor is titled with its capture's file name.
        QString editor;
        if (!waitLog(QStringLiteral("Annotate window opened for item"), opened + 1) ||
            !wait(
                [&] {
                    editor = window(QStringLiteral("^%1( — |$)").arg(QRegularExpression::escape(file)));
                    return !editor.isEmpty();
                },
                5000))
            return {};
        // A loaded window manager may give the editor the keyboard only after the tool's key went
        // elsewhere: then again, as a person would.
        const int edits = int(log().count(QStringLiteral("Undo checkpoint")));
        bool drawn = false;
        for (int attempt = 0; attempt < 3 && !drawn; ++attempt) {
            if (!activateAndAwaitFocus(editor))
                continue;
            const int tools = int(log().count(QStringLiteral("Annotation tool key taken {tool=rectangle")));
            xdotool({"key", "--clearmodifiers", "r"});
            if (!waitLog(QStringLiteral("Annotation tool key taken {tool=rectangle"), tools + 1, 3000))
                continue;
            const QPoint c = geometryOf(editor).center();
            drag(c - QPoint(60, 40), c + QPoint(60, 40));
            drawn = waitLog(QStringLiteral("Undo checkpoint"), edits + 1, 5000);
        }
        if (!drawn)
            return {};
        return {editor, shot};
    }
    // Chooses `item` in the picker beside the row titled `title`, as a person does: the row
    // scrolled into the pane's view, a click opens the list, and once the list shows, `keys` move
    // to the item (a list takes no click for a moment after it opens) and Return takes it.
    bool choose(const QString& windowPattern, const QString& title, const QStringList& keys,
                const QString& item) {
        // The window first: the wheel goes only where it shows (scrolledIntoView).
        if (!wait([&] { return !geometryOf(window(windowPattern)).isEmpty(); }, 10000))
            return false;
        const QRect picker = pickerBeside(pid, title);
        if (picker.isEmpty())
            return false;
        clickAt(picker.center());
        if (!wait([&] { return !shownListItems(pid, item).isEmpty(); }, 10000))
            return false;
        for (const QString& k : keys)
            xdotool({"key", k});
        if (!wait([&] { return shownListItemIsCurrent(pid, item); }, 10000))
            return false;
        xdotool({"key", "Return"});
        return true;
    }
    ::testing::AssertionResult quitFromTray() {
        popups.forget();
        if (!wait([] { return !trayIconRect().isEmpty(); }))
            return ::testing::AssertionFailure() << "no tray icon";
        if (!clickTrayIcon(instance.home))
            return ::testing::AssertionFailure() << "the tray menu does not open";
        if (!wait(
                [&] {
                    QSet<QString> names;
                    popups.collect(pid, names);
                    return names.contains(text("menu.quit-zurivedizoduvu"));
                },
                10000))
            return ::testing::AssertionFailure() << "no tray menu";
        xdotool({"key", "Up"});
        xdotool({"key", "Return"});
        return ::testing::AssertionSuccess();
    }
    // Answers the unsaved-changes question of an editor with Don't Save.
    bool dontSave(const char* titleKey, const char* buttonKey) {
        return wait([&] { return !visibleWindows(text(titleKey)).isEmpty(); }, 10000) &&
               clickButton(text(buttonKey), text(titleKey));
    }
};

using Result = ::testing::AssertionResult;
Result fail(const Day& day, const char* what) {
    return ::testing::AssertionFailure() << what << "\n" << day.log().right(4000).toStdString();
}

Result firstLaunch(Day& day) {
    day.instance.app.setProcessEnvironment(environmentFor(day.instance.home, true, FirstRun::asFound));
    startApplication(day.instance.app, {});
    if (!day.instance.app.waitForStarted())
        return fail(day, "no start");
    day.pid = day.instance.app.processId();
    if (!day.windowShows(QStringLiteral("^Zelk Rovozizoro$"), 30000) ||
        !day.windowShows(QStringLiteral("^What's New")))
        return fail(day, "no onboarding");
    // The campaign, which opens above the panel, closes by its own button; then Return on the
    // panel, once it has the keyboard, finishes onboarding.
    const QRect campaign = geometryOf(day.window(QStringLiteral("^What's New")));
    QRect close;
    day.wait(
        [&] {
            for (const QRect& r : accessibleExtents(day.pid, QStringLiteral("Close")))
                if (campaign.contains(r.center()))
                    close = r;
            return !close.isEmpty();
        },
        10000);
    if (close.isEmpty())
        return fail(day, "no Close on the campaign");
    clickAt(close.center());
    if (!day.wait([&] { return day.window(QStringLiteral("^What's New")).isEmpty(); }, 10000))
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
        day.wait(finished, 5000);
    }
    if (!finished())
        return fail(day, "onboarding not finished");
    if (!day.wait([] { return !trayIconRect().isEmpty(); }))
        return fail(day, "no tray icon");
    return ::testing::AssertionSuccess();
}

Result fullScreenCapture(Day& day) {
    day.fullScreen = day.captureFullScreen(day.instance.exportFolder, QStringLiteral("*.png"));
    if (day.fullScreen.isEmpty())
        return fail(day, "no capture");
    if (QImage(day.fullScreen).size() != QSize(1920, 1080))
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
    if (!day.wait([&] { return inlineOverlayShown(day.log()); }))
        return fail(day, "no overlay");
    drag({400, 300}, {801, 601});
    const QString tool = QStringLiteral("Annotation tool key taken {tool=rectangle");
    const int tools = int(day.log().count(tool));
    xdotool({"key", "--clearmodifiers", "r"});
    if (!day.waitLog(tool, tools + 1))
        return fail(day, "the overlay did not take the rectangle's key");
    drag({450, 350}, {600, 450});
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    QString saved;
    if (!day.wait([&] {
            return !(saved = Day::newFile(day.instance.exportFolder, QStringLiteral("*.png"), before))
                        .isEmpty();
        }))
        return fail(day, "no saved area");
    const QSize size = QImage(saved).size();
    if (std::abs(size.width() - 401) > 2 || std::abs(size.height() - 301) > 2)
        return fail(day, "not the selected area");
    return ::testing::AssertionSuccess();
}

Result editTheCardInTheEditor(Day& day) {
    // The newest card, opened with a double click: a rectangle, then Ctrl+S writes its file.
    const auto [editor, path] = day.editNewCard();
    if (editor.isEmpty())
        return fail(day, "no editor with a rectangle");
    const QByteArray before = hashOf(path);
    xdotool({"key", "--clearmodifiers", "ctrl+s"});
    if (!day.wait([&] { return !isViewable(editor) && hashOf(path) != before; }))
        return fail(day, "not saved");
    return ::testing::AssertionSuccess();
}

Result historySearchAndCopy(Day& day) {
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://open/history")) ||
        !day.waitLog(QStringLiteral("Floating history toggled")) ||
        !day.windowShows(QStringLiteral("^History$")))
        return fail(day, "no history panel");
    // The grid, where the search is: its cards are named by their files.
    if (!day.wait([&] { return hasFocus(day.window(QStringLiteral("^History$"))); }, 5000))
        activateAndAwaitFocus(day.window(QStringLiteral("^History$")));
    key(QStringLiteral("ctrl+e"));
    if (!day.waitLog(QStringLiteral("Floating history expanded")))
        return fail(day, "not expanded");
    const QRect field = day.named(QStringLiteral("Search captures"));
    if (field.isEmpty())
        return fail(day, "no search field");
    const QString wanted = QFileInfo(day.fullScreen).fileName();
    QStringList others = filesIn(day.instance.exportFolder, QStringLiteral("*.png"));
    others.removeAll(wanted);
    if (others.isEmpty() || !day.wait([&] {
            return std::ranges::any_of(
                others, [&](const QString& o) { return !accessibleExtents(day.pid, o).isEmpty(); });
        }))
        return fail(day, "the day's other captures are not in the grid");
    clickAt(field.center());
    xdotool({"type", "--delay", "40", wanted});
    if (!day.wait([&] {
            return !accessibleExtents(day.pid, wanted).isEmpty() &&
                   std::ranges::all_of(
                       others, [&](const QString& o) { return accessibleExtents(day.pid, o).isEmpty(); });
        }))
        return fail(day, "the search does not leave the one capture");
    // Its card selected, Ctrl+C: the capture, as another application reads it.
    clickAt(day.named(wanted).center());
    key(QStringLiteral("ctrl+c"));
    if (!day.waitLog(QStringLiteral("History copied selection to clipboard")))
        return fail(day, "nothing copied");
    if (!samePixels(clipboardImage(), QImage(day.fullScreen)))
        return fail(day, "the clipboard holds no PNG of the capture");
    // The panel goes as it came.
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://open/history")) ||
        !day.wait([&] { return day.window(QStringLiteral("^History$")).isEmpty(); }, 10000))
        return fail(day, "the history panel stays");
    return ::testing::AssertionSuccess();
}

Result recordingWithTheMicrophone(Day& day) {
    // A tone in the test microphone for as long as the recording lasts.
    const QString tone = day.scratch.filePath(QStringLiteral("660.wav"));
    if (!TestTone::writeWav(tone, 660, 20))
        return fail(day, "no tone");
    QProcess microphone;
    TestTone::play(microphone, tone, QStringLiteral("zr_test_mic_feed"));
    const auto silence = qScopeGuard([&] {
        microphone.kill();
        microphone.waitForFinished(3000);
    });
    if (!day.instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {300, 200}, {940, 560}) ||
        !day.instance.pressRecord() || !day.instance.waitForRecording())
        return fail(day, "no recording");
    // Five seconds of movie, by the recording's own clock on its bar.
    if (!day.wait([&] { return recordingClockSeconds(day.pid) >= 5; }, 30000))
        return fail(day, "the recording's clock does not reach five seconds");
    if (!day.instance.stopWithShortcut())
        return fail(day, "no stop");
    const QStringList movies = day.instance.movies();
    if (movies.size() != 1)
        return fail(day, "no movie");
    day.movie = movies.first();
    const MovieFacts facts = movieFacts(day.movie);
    if (facts.duration < 4.0 || facts.audioStreams != 1)
        return fail(day, "not five seconds with sound");
    const QByteArray raw = toolOutput(QStringLiteral("ffmpeg"), {"-v", "error", "-i", day.movie, "-map",
                                                                 "0:a:0", "-ac", "1", "-f", "f32le", "-"});
    const std::span<const float> samples(reinterpret_cast<const float*>(raw.constData()),
                                         size_t(raw.size()) / sizeof(float));
    if (samples.size() < 3 * 48000 || TestTone::goertzel(samples.subspan(48000, 48000), 660, 48000, 1) < 0.01)
        return fail(day, "the microphone's tone is not in the movie");
    // The result window shows, and goes with Escape.
    if (day.instance.focusedResultPanel().isEmpty())
        return fail(day, "no result window");
    xdotool({"key", "Escape"});
    if (!day.instance.waitForResultPanelClosed())
        return fail(day, "the result window stays");
    return ::testing::AssertionSuccess();
}

// The whole seconds an "mm:ss" label described as `description` shows; -1 while none shows.
int shownSeconds(qint64 pid, const QString& description) {
    int seconds = -1;
    accessibleOnScreenWhere(
        pid,
        [&](const QString& name) {
            static const QRegularExpression time(QStringLiteral(R"(^(\d\d):(\d\d)$)"));
            const auto m = time.match(name);
            if (m.hasMatch())
                seconds = m.captured(1).toInt() * 60 + m.captured(2).toInt();
            return m.hasMatch();
        },
        description);
    return seconds;
}

Result videoEditorZoomTrimAndCopyToTheCloud(Day& day) {
    if (!::send(day.instance.home, day.movie) || !day.waitLog(QStringLiteral("Video metadata loaded")))
        return fail(day, "no video editor");
    if (!day.wait([&] {
            for (const QString& id : run(QStringLiteral("xdotool"),
                                         {"search", "--onlyvisible", "--pid", QString::number(day.pid)})
                                         .split(u'\n', Qt::SkipEmptyParts))
                if (run(QStringLiteral("xprop"), {"-id", id, "WM_WINDOW_ROLE"}).contains("\"video-editor\""))
                    day.videoEditor = id;
            return !day.videoEditor.isEmpty();
        }))
        return fail(day, "no video editor window");
    activateAndAwaitFocus(day.videoEditor);
    xdotool({"key", "--clearmodifiers", "z"});
    if (!day.waitLog(QStringLiteral("Adding zoom segment"), 1, 5000))
        return fail(day, "no zoom");
    // The end handle dragged to the middle of the timeline keeps about the first half.
    const QRect handle = day.named(QStringLiteral("Trim End")),
                timeline = day.named(QStringLiteral("Timeline"));
    const int whole = shownSeconds(day.pid, QStringLiteral("Duration"));
    if (handle.isEmpty() || timeline.isEmpty() || whole < 4)
        return fail(day, "no trim handle");
    const int y = handle.center().y();
    xdotool({"mousemove", QString::number(handle.center().x()), QString::number(y), "mousedown", "1",
             "mousemove", QString::number(handle.center().x() - 30), QString::number(y), "mousemove",
             QString::number(timeline.center().x() + 40), QString::number(y), "mousemove",
             QString::number(timeline.center().x()), QString::number(y), "mouseup", "1"});
    if (!day.wait([&] {
            const int kept = shownSeconds(day.pid, QStringLiteral("Trimmed Length"));
            return kept > 0 && kept < whole - 1;
        }))
        return fail(day, "not trimmed");
    // Ctrl+S, Save as Copy, the name it offers.
    activateAndAwaitFocus(day.videoEditor);
    key(QStringLiteral("ctrl+s"));
    if (!day.wait([] { return !visibleWindows(QStringLiteral("Save Edited Video")).isEmpty(); }) ||
        !day.clickButton(QStringLiteral("Save as Copy"), QStringLiteral("Save Edited Video")))
        return fail(day, "no save question");
    const QStringList before = filesUnder(day.instance.home.path());
    QString panel;
    if (!day.wait([&] {
            return !(panel = visibleWindows(QStringLiteral("Save Video Copy")).value(0)).isEmpty();
        }) ||
        !activateAndAwaitFocus(panel))
        return fail(day, "no panel for the copy");
    key(QStringLiteral("Return"));
    QString copy;
    if (!day.wait(
            [&] {
                // The files are read once the export is done, so its hidden partial file is gone.
                if (!day.log().contains(QStringLiteral("export completed")))
                    return false;
                for (const QString& f : filesUnder(day.instance.home.path()))
                    if (f.endsWith(QLatin1String(".mp4")) && !before.contains(f) && !f.contains(u'~') &&
                        !QFileInfo(f).fileName().startsWith(u'.'))
                        copy = f;
                return !copy.isEmpty();
            },
            60000))
        return fail(day, "no copy");
    if (movieFacts(copy).duration > whole - 1 || !QFileInfo::exists(day.movie))
        return fail(day, "the copy is not the trimmed movie, or the movie went");
    // The save offers the upload to the configured storage: the copy goes to the S3 test server and
    // its link to the clipboard.
    const QStringList stored = storedObjects();
    if (!day.wait([] { return !visibleWindows(QStringLiteral("Upload to Cloud")).isEmpty(); }) ||
        !day.clickButton(QStringLiteral("Upload to Cloud"), QStringLiteral("Upload to Cloud")))
        return fail(day, "no upload offer");
    if (!day.waitLog(QStringLiteral("Video editor cloud upload completed"), 1, 60000))
        return fail(day, "no upload");
    const QStringList now = storedObjects();
    if (now.size() != stored.size() + 1 ||
        !day.wait([&] { return clipboardText().startsWith(day.endpoint); }))
        return fail(day, "the copy is not on the server, or its link not on the clipboard");
    // One more zoom: the editor stays open with changes it has not saved.
    activateAndAwaitFocus(day.videoEditor);
    xdotool({"key", "--clearmodifiers", "z"});
    if (!day.waitLog(QStringLiteral("Adding zoom segment"), 2, 5000))
        return fail(day, "no second zoom");
    return ::testing::AssertionSuccess();
}

Result scrollingCaptureOfATerminal(Day& day) {
    Terminal terminal;
    if (!terminal.open({80, 60}))
        return fail(day, "no terminal");
    // Back to its first line, where a person begins.
    const QImage bottom = terminal.settledImage(QImage());
    terminal.wheel(QStringLiteral("4"), 50);
    const QImage top = terminal.settledImage(bottom);
    if (top.isNull())
        return fail(day, "the terminal did not scroll to its top");
    // Counted before the request: the overlay may be up before the second launch returns.
    const int activated = int(day.log().count(QStringLiteral("Area selection window activated {")));
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://capture/scrolling")) ||
        !day.waitLog(QStringLiteral("Area selection window activated {"), activated + 1) ||
        !day.wait([&] { return selectionOverlayReady(day.log()); }))
        return fail(day, "no selection");
    const QRect region = terminal.text;
    drag(region.topLeft(), region.bottomRight());
    if (!day.waitLog(QStringLiteral("Scrolling capture session ready {rect=%1x%2}")
                         .arg(region.width())
                         .arg(region.height())) ||
        !pressStartAndAwaitPreview(day.instance.app))
        return fail(day, "no session");
    // Wheel clicks, each taken by the preview before the next. Under load the session may take a
    // frame from before the terminal redrew and let that scroll go; a person then scrolls on, and
    // the next scroll brings the page along (the tall image's last page says whether it did).
    const auto preview = [] { return mappedWindow(QStringLiteral("scrolling-capture.preview")); };
    QImage shown = top;
    int taken = 0;
    bool lastTaken = false;
    for (int click = 0; click < 10 && (taken < 6 || !lastTaken); ++click) {
        const QImage previewBefore = screenGrab(preview());
        terminal.wheel(QStringLiteral("5"), 1);
        shown = terminal.settledImage(shown);
        if (shown.isNull())
            return fail(day, "the terminal did not scroll");
        lastTaken = settled([&] { return screenGrab(preview()); },
                            [&](const QImage& now) { return now != previewBefore; }, 150, 5000)
                        .has_value();
        taken += lastTaken;
    }
    if (taken < 6 || !lastTaken)
        return fail(day, "the preview does not take the scrolls");
    // Copy: the tall image begins with the first page and ends with the last, whole.
    if (!pressResultButton(region, 3))
        return fail(day, "no result bar");
    if (!day.waitLog(QStringLiteral("reason=copied"), 1, 30000))
        return fail(day, "nothing copied");
    const QImage tall = clipboardImage().convertToFormat(QImage::Format_RGB32);
    if (tall.width() != region.width() || tall.height() < region.height() * 2)
        return fail(day, "not a tall image of the terminal");
    if (tall.copy(0, 0, region.width(), region.height()) != top ||
        tall.copy(0, tall.height() - region.height(), region.width(), region.height()) != shown)
        return fail(day, "the tall image is not the terminal's pages");
    return ::testing::AssertionSuccess();
}

Result settingsShortcutChangedAndUsed(Day& day) {
    using namespace ModifierBits;
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://settings/shortcuts")) ||
        !day.windowShows(day.settingsWindow("preferences.tab.shortcuts")))
        return fail(day, "no shortcuts pane");
    UserDefaults stored(
        day.instance.home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    const auto recorded = [&] {
        return ShortcutConfig::fromJson(
                   UserDefaults(stored.filePath())
                       .data(GlobalShortcutKinds::defaultsKey(GlobalShortcutKind::fullscreen))) ==
               ShortcutConfig{25, command | shift};
    };
    // A click on the row's recorder, then the new keys.
    for (int attempt = 0; attempt < 3 && !recorded(); ++attempt) {
        activateAndAwaitFocus(day.window(day.settingsWindow("preferences.tab.shortcuts")));
        // The click starts the recording of keys as it is handled, before the keys that follow.
        if (!day.clickButton(QStringLiteral("Capture Fullscreen")))
            return fail(day, "no recorder");
        xdotool({"key", "--clearmodifiers", "super+shift+9"});
        day.wait(recorded, 3000);
    }
    if (!recorded())
        return fail(day, "the new keys are not stored");
    // The new keys capture at once.
    if (day.capture(day.instance.exportFolder, QStringLiteral("*.png"),
                    [] {
                        return xdotool({"key", "--clearmodifiers", "super+shift+9"});
                    })
            .isEmpty())
        return fail(day, "the new shortcut does not capture");
    return ::testing::AssertionSuccess();
}

Result settingsExportFormat(Day& day) {
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://settings/capture")) ||
        !day.windowShows(day.settingsWindow("preferences.tab.capture")))
        return fail(day, "no settings window");
    // The screenshot sub-pane, then one step down from PNG. The segment is read again for each
    // click: a window the manager has just placed may still move under the first.
    const auto subPaneShown = [&] {
        return !accessibleExtents(day.pid, QStringLiteral("Image Format"), ATSPI_ROLE_LABEL).isEmpty();
    };
    for (int attempt = 0; attempt < 3 && !subPaneShown(); ++attempt) {
        QRect segment;
        day.wait(
            [&] {
                for (AtspiRole role : {ATSPI_ROLE_PUSH_BUTTON, ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_CHECK_BOX,
                                       ATSPI_ROLE_RADIO_BUTTON})
                    if (segment.isEmpty())
                        segment = accessibleExtents(day.pid, QStringLiteral("Rovozizoro"), role).value(0);
                return !segment.isEmpty();
            },
            10000);
        if (segment.isEmpty())
            return fail(day, "no screenshot sub-pane");
        clickAt(segment.center());
        day.wait(subPaneShown, 3000);
    }
    if (!subPaneShown())
        return fail(day, "the screenshot sub-pane does not open");
    // The picker is named by its value: it reads JPEG once the choice is taken.
    const auto chosen = [&] {
        return !accessibleExtents(day.pid, QStringLiteral("JPEG"), ATSPI_ROLE_COMBO_BOX).isEmpty();
    };
    for (int attempt = 0; attempt < 3 && !chosen(); ++attempt) {
        activateAndAwaitFocus(day.window(day.settingsWindow("preferences.tab.capture")));
        if (!day.choose(day.settingsWindow("preferences.tab.capture"), QStringLiteral("Image Format"),
                        {"Down"}, QStringLiteral("JPEG")))
            return fail(day, "no image format picker");
        day.wait(chosen, 3000);
    }
    if (!chosen())
        return fail(day, "JPEG not chosen");
    // The next capture is a JPEG.
    const QString file = day.captureFullScreen(day.instance.exportFolder, QStringLiteral("*.jpg"));
    if (file.isEmpty() || QImage(file).size() != QSize(1920, 1080))
        return fail(day, "no JPEG capture");
    return ::testing::AssertionSuccess();
}

Result settingsLanguageAndItsRelaunch(Day& day) {
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://settings/general")) ||
        !day.windowShows(day.settingsWindow("preferences.tab.general")))
        return fail(day, "no general pane");
    activateAndAwaitFocus(day.window(day.settingsWindow("preferences.tab.general")));
    if (!day.choose(day.settingsWindow("preferences.tab.general"),
                    day.text("preferences-general.language-title"), {"End"}, QStringLiteral("Deutsch")))
        return fail(day, "no language picker");
    if (!day.clickButton(day.text("preferences-general.language-relaunch-confirmation-action")))
        return fail(day, "no relaunch offered");
    // The video editor's unsaved zoom is asked about before the process goes.
    if (!day.dontSave("video-editor.unsaved-changes-title", "video-editor.dont-save"))
        return fail(day, "no unsaved-changes question");
    if (!day.instance.app.waitForFinished(20000) || day.instance.app.exitCode() != 0)
        return fail(day, "the first process did not end cleanly") << stacksOf(day.pid).toStdString();
    // A new process, from the same file, in German: its settings window, its tray icon.
    qint64 next = 0;
    if (!waitUntil(
            [&] {
                next = newestSessionPid(day.instance.home);
                return next != day.pid && isRunning(next) &&
                       logSinceLast(day.log(), QStringLiteral("=== SESSION START "))
                           .contains(QStringLiteral("App launch sequence started"));
            },
            30000))
        return fail(day, "no relaunch");
    day.pid = next;
    day.language = QStringLiteral("de");
    if (!day.log().contains(QStringLiteral("App termination requested {by=relaunch}")) ||
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(day.pid))).fileName() !=
            QStringLiteral("zurivedizoduvu-app"))
        return fail(day, "not the relaunch of the application");
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://settings/general")) ||
        !day.windowShows(day.settingsWindow("preferences.tab.general"), 20000))
        return fail(day, "no settings window in German");
    if (!day.wait([] { return !trayIconRect().isEmpty(); }))
        return fail(day, "no tray icon after the relaunch");
    return ::testing::AssertionSuccess();
}

Result handEditOfTheConfigurationFile(Day& day) {
    const QString config = day.instance.home.filePath(QStringLiteral(".config/zelk-screenshot/config.toml"));
    // The file is kept in step with the settings.
    if (!day.wait([&] { return readTestFile(config).contains("export_location = "); }))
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
    // The JPEG format chosen before the relaunch holds, in the edited folder.
    if (day.captureFullScreen(day.instance.home.filePath(QStringLiteral("Shots")), QStringLiteral("*.jpg"))
            .isEmpty())
        return fail(day, "no capture in the edited folder");
    return ::testing::AssertionSuccess();
}

Result quitWithTheSettingsWindowAndAnEditorOpen(Day& day) {
    day.instance.exportFolder = day.instance.home.filePath(QStringLiteral("Shots"));
    const auto [editor, path] = day.editNewCard();
    if (editor.isEmpty())
        return fail(day, "no editor with a rectangle");
    if (!::send(day.instance.home, QStringLiteral("zurivedizoduvu://settings/general")) ||
        !day.windowShows(day.settingsWindow("preferences.tab.general")))
        return fail(day, "no settings window");
    if (auto quit = day.quitFromTray(); !quit)
        return quit;
    // The editor's unsaved rectangle is asked about first, in German.
    if (!day.dontSave("annotate.unsaved-changes-title", "annotate.dont-save"))
        return fail(day, "no unsaved-changes question");
    if (!waitUntil([&] { return !isRunning(day.pid); }, 10000))
        return fail(day, "still running") << stacksOf(day.pid).toStdString();
    const QString session = logSinceLast(day.log(), QStringLiteral("=== SESSION START "));
    if (!session.contains(QStringLiteral("App termination requested {by=menu}")) ||
        !session.contains(QStringLiteral("App terminated normally")))
        return fail(day, "the quit is not in the log");
    return ::testing::AssertionSuccess();
}

TEST_P(UserDayProcess, ADayOfUseEndsWithQuit) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    if (qEnvironmentVariableIsEmpty("ZR_TEST_S3_ENDPOINT"))
        ZR_SKIP_WITHOUT_PEER("the S3 test server is not running (scripts/test starts it)");
    if (!recordingHasSound())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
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
        // The microphone alone is recorded.
        defaults.set(QStringLiteral("recording.captureAudio"), false);
        defaults.set(QStringLiteral("recording.captureMicrophone"), true);
        defaults.set(QStringLiteral("floatingScreenshot.autoDismissDelay"),
                     30.0); // the longest the settings offer
        defaults.set(QStringLiteral("download.asksForLocation"), false);
        ASSERT_TRUE(configureTestS3(defaults, day.endpoint)) << "the test key pair is in the keyring";
        defaults.synchronize();
    }
    const std::vector<std::pair<const char*, Result (*)(Day&)>> steps{
        {"first launch and onboarding", firstLaunch},
        {"full-screen capture", fullScreenCapture},
        {"area capture with in-place annotation", areaCaptureWithInPlaceAnnotation},
        {"the card in the annotation editor, Ctrl+S", editTheCardInTheEditor},
        {"history panel: search and copy", historySearchAndCopy},
        {"a recording with the microphone and its result window", recordingWithTheMicrophone},
        {"the movie in the video editor: a zoom, a trim, Save as Copy, the upload",
         videoEditorZoomTrimAndCopyToTheCloud},
        {"a scrolling capture of a terminal", scrollingCaptureOfATerminal},
        {"settings: a shortcut changed and used", settingsShortcutChangedAndUsed},
        {"settings: the export format", settingsExportFormat},
        {"settings: the language and its relaunch", settingsLanguageAndItsRelaunch},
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
                         [](const auto& test) { return test.param ? "Composited" : "Bare"; });

} // namespace
