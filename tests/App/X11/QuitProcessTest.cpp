// Quit ends the application whatever is open: the tray's Quit item and its shortcut, after the
// editors' unsaved-changes questions, whose Cancel keeps it running.
#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "HeldUploadProxy.h"
#include "Recording/RecordingProcessSupport.h"
#include "ScrollingCapture/ScrollingProcessSupport.h"
#include "SettingsProcessFixture.h"
#include "TestS3Storage.h"
#include "TestSessionManager.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "support/TestMovies.h"
#include "support/XdndDrop.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The root's child that holds the window `id` (its frame, or the window itself) and where it is.
std::optional<std::pair<quint32, QRect>> topLevelOf(const QString& id) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::optional<std::pair<quint32, QRect>> found;
    xcb_window_t w = xcb_window_t(id.toULong());
    for (int depth = 0; depth < 8 && !xcb_connection_has_error(c) && !found; ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            break;
        if (tree->parent == tree->root) {
            if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
                found = {{quint32(w), QRect(g->x, g->y, g->width + 2 * g->border_width,
                                            g->height + 2 * g->border_width)}};
                std::free(g);
            }
        }
        w = tree->parent;
        std::free(tree);
    }
    xcb_disconnect(c);
    return found;
}

class QuitProcess : public EditorProcess {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
        ASSERT_LE(atspi_init(), 1);
        EditorProcess::SetUp();
        if (!tray.emplace().isRunning())
            ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
        ASSERT_TRUE(popups.isRegistered());
    }
    void TearDown() override {
        EditorProcess::TearDown();
        tray.reset();
    }

    bool launch() {
        writeDefaults([](UserDefaults& d) { d.set(QStringLiteral("recording.captureAudio"), false); });
        return start() && waitServing(
                              app, [] { return !trayIconRect().isEmpty(); }, 15000);
    }
    QSet<QString> menuNames() {
        QSet<QString> names;
        popups.collect(app.processId(), names);
        return names;
    }
    // Quit from the tray menu, as a person does: its last item, or its shortcut while it is open.
    ::testing::AssertionResult quitFromTray(bool byShortcut) {
        popups.forget();
        if (!clickTrayIcon(home))
            return ::testing::AssertionFailure() << "the tray menu does not open";
        if (!waitServing(
                app, [&] { return menuNames().contains(QStringLiteral("Quit Zelk Rovozizoro")); }, 10000))
            return ::testing::AssertionFailure() << "no tray menu";
        if (byShortcut) {
            key(QStringLiteral("ctrl+q"));
        } else {
            xdotool({"key", "Up"});
            xdotool({"key", "Return"});
        }
        return ::testing::AssertionSuccess();
    }
    // The unsaved-changes sheet once one shows; empty when none does.
    QString awaitQuestion() { return awaitUnsavedChangesQuestion(app); }
    // Answers `expected` unsaved-changes questions in turn: Don't Save, or Cancel (the sheet's
    // Escape key: the video editor's bar has a Cancel button of its own).
    bool answerQuestions(bool cancel, int expected) {
        for (int answered = 0; answered < expected; ++answered) {
            const QString sheet = awaitQuestion();
            if (sheet.isEmpty())
                return false;
            if (cancel) {
                if (!activateAndAwaitFocus(sheet))
                    return false;
                key(QStringLiteral("Escape"));
            } else if (!waitUntil([&] { return pressButton(app.processId(), QStringLiteral("Don't Save")); },
                                  5000)) {
                return false;
            }
            // The sheet goes before the next one shows.
            waitServing(
                app, [&] { return !visibleWindows(QStringLiteral("Unsaved Changes")).contains(sheet); },
                5000);
        }
        return true;
    }
    // Answers `expected` unsaved-changes questions in turn as a person does: a pointer click on
    // the button once the screen shows the question's own pixels there. Cancel at `cancelAt`
    // (counted from 0), Don't Save before; `beforeEach` runs once each question shows.
    ::testing::AssertionResult clickQuestions(int expected, int cancelAt = -1,
                                              const std::function<void(int)>& beforeEach = {}) {
        QStringList answers;
        for (int answered = 0; answered < expected; ++answered)
            answers << (answered == cancelAt ? QStringLiteral("Cancel") : QStringLiteral("Don't Save"));
        return clickAnswers(answers, beforeEach);
    }
    // The same with the button named for each question in turn ("Save", "Don't Save", "Cancel").
    ::testing::AssertionResult clickAnswers(const QStringList& answers,
                                            const std::function<void(int)>& beforeEach = {}) {
        X11ScreenCaptureBackend backend;
        for (int answered = 0; answered < answers.size(); ++answered) {
            const QString sheet = awaitQuestion();
            if (sheet.isEmpty())
                return ::testing::AssertionFailure() << "question " << answered << " never showed";
            if (beforeEach)
                beforeEach(answered);
            const QString& name = answers[answered];
            QRect button;
            const bool seen = waitServing(
                app,
                [&] {
                    button = buttonOf(sheet, name);
                    return !button.isEmpty() && screenShowsOwnPixels(backend, sheet, button);
                },
                10000);
            if (!seen) {
                const QString shot =
                    QDir::temp().filePath(QStringLiteral("quit-question-%1.png").arg(answered));
                QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
                return ::testing::AssertionFailure()
                       << "question " << answered << ": the screen never showed its " << name.toStdString()
                       << " button at " << button.x() << "," << button.y() << " " << button.width() << "x"
                       << button.height() << " (" << shot.toStdString() << ")";
            }
            clickAt(button.center());
            m_lastClick.start();
            if (!waitServing(
                    app, [&] { return !visibleWindows(QStringLiteral("Unsaved Changes")).contains(sheet); },
                    5000))
                return ::testing::AssertionFailure() << "question " << answered << " stayed after the click";
        }
        return ::testing::AssertionSuccess();
    }
    // The button `name` of the window `find` gives (looked for again until it shows one), clicked
    // once the screen shows the button; that window then goes. `what` names it in a failure.
    ::testing::AssertionResult clickShownButton(const std::function<QString()>& find, const QString& what,
                                                const QString& name, int timeoutMs) {
        X11ScreenCaptureBackend backend;
        QString window;
        QRect button;
        const bool seen = waitServing(
            app,
            [&] {
                window = find();
                button = window.isEmpty() ? QRect() : buttonOf(window, name);
                return !button.isEmpty() && screenShowsOwnPixels(backend, window, button);
            },
            timeoutMs);
        if (!seen)
            return ::testing::AssertionFailure()
                   << "the screen never showed " << name.toStdString() << " in " << what.toStdString() << "\n"
                   << logSinceLaunch().toStdString();
        clickAt(button.center());
        if (!waitServing(
                app, [&] { return !isViewable(window); }, 10000))
            return ::testing::AssertionFailure()
                   << what.toStdString() << " stayed after " << name.toStdString();
        return ::testing::AssertionSuccess();
    }
    // The same for the window titled `title`: of two (a panel held open, and the one a quit's Save
    // opens), the one that is not `besides`.
    ::testing::AssertionResult clickButtonIn(const QString& title, const QString& name,
                                             const QString& besides = {}, int timeoutMs = 15000) {
        return clickShownButton(
            [&] {
                for (const QString& id : visibleWindows(title))
                    if (id != besides)
                        return id;
                return QString();
            },
            title, name, timeoutMs);
    }
    // The same for the window `window`.
    ::testing::AssertionResult clickWindowsButton(const QString& window, const QString& name) {
        return clickShownButton([&] { return window; }, window, name, 15000);
    }
    // Where the question `sheet` shows its button `name`; empty while it shows none.
    QRect buttonOf(const QString& sheet, const QString& name) {
        const QRect window = geometryOf(sheet);
        for (const QRect& r : accessibleExtentsIn(app.processId(), window, name, ATSPI_ROLE_PUSH_BUTTON))
            if (window.contains(r))
                return r;
        return {};
    }
    // Since the last click on a question's button.
    qint64 sinceLastClickMs() const { return m_lastClick.isValid() ? m_lastClick.elapsed() : -1; }

    ::testing::AssertionResult endsCleanly(const QString& by) {
        if (!app.waitForFinished(10000)) {
            // Where it is stuck, for the report.
            return ::testing::AssertionFailure()
                   << "still running\n"
                   << logText(home).right(3000).toStdString() << stacksOf(app.processId()).toStdString();
        }
        if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
            return ::testing::AssertionFailure()
                   << (app.exitStatus() == QProcess::CrashExit ? "crashed, signal " : "exit ")
                   << app.exitCode() << "\n"
                   << app.readAllStandardError().right(3000).toStdString()
                   << logText(home).right(3000).toStdString();
        const QString log = logText(home);
        if (!log.contains(QStringLiteral("App termination requested {by=%1}").arg(by)) ||
            !log.contains(QStringLiteral("App terminated normally")))
            return ::testing::AssertionFailure() << log.right(3000).toStdString();
        return ::testing::AssertionSuccess();
    }

    // An instance started with its tray icon up; when `sm` holds the test's session manager, in its
    // session, which the instance has joined.
    ::testing::AssertionResult startWithTray(std::optional<TestSessionManager>& sm) {
        QProcessEnvironment env;
        if (sm) {
            if (sm->address().isEmpty())
                return ::testing::AssertionFailure() << "the test's session manager does not listen";
            env.insert(QStringLiteral("SESSION_MANAGER"), sm->address());
        }
        if (!start(env) || !waitServing(
                               app, [] { return !trayIconRect().isEmpty(); }, 15000))
            return ::testing::AssertionFailure() << "no tray icon\n" << logText(home).toStdString();
        if (sm && !waitServing(
                      app, [&] { return sm->state().registered; }, 15000))
            return ::testing::AssertionFailure() << "never registered\n" << logSinceLaunch().toStdString();
        return ::testing::AssertionSuccess();
    }
    // A logout's save answered as done and as a success (a question answered first), then the
    // session's end, by which the instance ends cleanly.
    ::testing::AssertionResult endsWithTheSession(TestSessionManager& sm) {
        if (!waitServing(
                app, [&] { return sm.state().savesDone == 1; }, 30000))
            return ::testing::AssertionFailure() << "the save never done\n" << logSinceLaunch().toStdString();
        if (!sm.state().lastSaveSucceeded)
            return ::testing::AssertionFailure() << "the save failed\n" << logSinceLaunch().toStdString();
        sm.die();
        return endsCleanly(QStringLiteral("session manager"));
    }

    // What a person may have open when they quit.
    ::testing::AssertionResult openSettings(const QString& pane) {
        if (!send(home, QStringLiteral("zurivedizoduvu://settings/") + pane) ||
            !waitServing(
                app,
                [] {
                    return !run("xdotool", {"search", "--onlyvisible", "--name", " — Zelk Rovozizoro$"})
                                .isEmpty();
                },
                15000))
            return ::testing::AssertionFailure() << "no settings window at " << pane.toStdString();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult openChangedAnnotationEditor() {
        const QPoint card = newestCard();
        const QStringList captures = captureToCard();
        if (captures.isEmpty())
            return ::testing::AssertionFailure() << "no capture\n" << logText(home).toStdString();
        const int opened = int(logText(home).count(QStringLiteral("Annotate window opened for item")));
        // A double click that a loaded machine took as two single clicks is given again, as a
        // person would.
        auto editor = openFromCard(card, captures.last(), opened + 1);
        if (!editor && int(logText(home).count(QStringLiteral("Annotate window opened for item"))) == opened)
            editor = openFromCard(card, captures.last(), opened + 1);
        if (!editor)
            return ::testing::AssertionFailure() << "no editor\n" << logText(home).toStdString();
        m_editor = *editor;
        m_editedFile = home.filePath(QStringLiteral("Out/") + captures.last());
        // A drawn shape checkpoints the undo history first. A loaded window manager may give the
        // editor the keyboard only after the tool's key went elsewhere: then again, as a person would.
        const int edits = int(logText(home).count(QStringLiteral("Undo checkpoint")));
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!activateAndAwaitFocus(*editor))
                continue;
            if (drawRectangle(geometryOf(*editor)) &&
                waitLog(QStringLiteral("Undo checkpoint"), edits + 1, 5000))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no edit\n" << logText(home).toStdString();
    }
    ::testing::AssertionResult openChangedVideoEditor() {
        return openChangedVideoEditorOn(QStringLiteral("clip.mp4"), QStringLiteral("640x360"), 3);
    }
    ::testing::AssertionResult openChangedVideoEditorOn(const QString& name, const QString& size,
                                                        int seconds) {
        ::testing::AssertionResult opened = EditorProcess::openChangedVideoEditorOn(name, size, seconds);
        if (opened)
            m_editor = videoEditorWindowsOf(app.processId()).value(0);
        return opened;
    }
    ::testing::AssertionResult openHistory() {
        if (!send(home, QStringLiteral("zurivedizoduvu://open/history")) ||
            !waitLog(QStringLiteral("Floating history toggled")))
            return ::testing::AssertionFailure() << "no history panel\n" << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult openPin() {
        if (captureToCard().isEmpty())
            return ::testing::AssertionFailure() << "no capture\n" << logText(home).toStdString();
        const QPoint card = newestCard();
        xdotool({"mousemove", "--sync", QString::number(card.x()), QString::number(card.y())});
        waitUntil([] { return false; }, 300); // the card takes the keys once the pointer rests on it
        key(QStringLiteral("ctrl+p"));
        if (!waitLog(QStringLiteral("Quick access item pinned")))
            return ::testing::AssertionFailure() << "no pin\n" << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult openCloudUploads() {
        if (!send(home, QStringLiteral("zurivedizoduvu://cloud-uploads")) ||
            awaitVisibleWindow(QStringLiteral("Cloud Upload History")).isEmpty())
            return ::testing::AssertionFailure() << "no upload-history panel\n"
                                                 << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }

    // How often the log of every launch in this home says `text`: a wait for the next one starts
    // from it.
    int logCount(const QString& text) { return int(logText(home).count(text)); }
    // The log since the running instance launched.
    QString logSinceLaunch() {
        return logSinceLast(logText(home), QStringLiteral("App launch sequence started"));
    }
    // Quit from the tray menu by a pointer click on its item, as a person does.
    ::testing::AssertionResult quitFromTrayByPointer() {
        popups.forget();
        if (!clickTrayIcon(home))
            return ::testing::AssertionFailure() << "the tray menu does not open";
        QRect item;
        if (!waitServing(
                app,
                [&] {
                    item =
                        popups.lastMenuItemExtents(app.processId(), QStringLiteral("Quit Zelk Rovozizoro"));
                    return !item.isEmpty();
                },
                10000))
            return ::testing::AssertionFailure() << "no Quit item in the tray menu";
        clickAt(item.center());
        return ::testing::AssertionSuccess();
    }
    // A recording of the area from `from` to `to` under way, begun as a person begins one: the
    // area dragged, then the panel's record button.
    ::testing::AssertionResult startRecording(QPoint from, QPoint to) {
        const QString selecting = QStringLiteral("Area selection window activated {");
        const QString shown = QStringLiteral("Recording panel shown {");
        const QString started = QStringLiteral("Recording started {");
        const int selections = logCount(selecting), panels = logCount(shown), recordings = logCount(started),
                  bars = logCount(QStringLiteral("Recording bar shown {"));
        if (!send(home, QStringLiteral("zurivedizoduvu://record/screen")) ||
            !waitLog(selecting, selections + 1) ||
            !waitServing(
                app, [&] { return selectionOverlayReady(logText(home)); }, 15000))
            return ::testing::AssertionFailure() << "no selection\n" << logText(home).toStdString();
        drag(from, to);
        // The panel listens to the keys, and the overlay has let go of the pointer.
        const bool ready = waitServing(
                               app,
                               [&] {
                                   return logCount(shown) > panels &&
                                          logSinceLast(logText(home), shown)
                                              .contains(QStringLiteral("Recording key monitors started"));
                               },
                               15000) &&
                           waitServing(app, inputIsFree, 10000);
        const auto panel = settled(
            [] {
                const QStringList ids = visibleRecordingWindows(QStringLiteral("Recording controls"));
                return ids.isEmpty() ? QRect() : recordingWindowGeometry(ids.first());
            },
            [](const QRect& r) { return !r.isEmpty() && r.topLeft() != QPoint(0, 0); });
        if (!ready || !panel)
            return ::testing::AssertionFailure() << "no recording panel\n" << logText(home).toStdString();
        pressAt(panel->topLeft() + QPoint(16 + 150, 16 + 16 + 18));
        if (!waitLog(started, recordings + 1, 20000))
            return ::testing::AssertionFailure() << "no recording\n" << logText(home).toStdString();
        // The panel becomes the bar after the recorder has started: until the X server has the
        // window where the bar was put, it may still show the panel, or be on its way.
        m_bar = awaitPlacedRecordingBar(
            app, [&] { return logText(home); }, bars);
        if (m_bar.isEmpty())
            return ::testing::AssertionFailure() << "no recording bar in place\n"
                                                 << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult startRecordingAnArea() { return startRecording({200, 150}, {640, 450}); }
    ::testing::AssertionResult startScrollingCapture() {
        const QString selecting = QStringLiteral("Area selection window activated {");
        const QString ready = QStringLiteral("Scrolling capture session ready {");
        const int selections = logCount(selecting), sessions = logCount(ready);
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/scrolling")) ||
            !waitLog(selecting, selections + 1) ||
            !waitServing(
                app, [&] { return selectionOverlayReady(logText(home)); }, 15000))
            return ::testing::AssertionFailure() << "no selection\n" << logText(home).toStdString();
        drag({300, 200}, {800, 600});
        if (!waitLog(ready, sessions + 1) || !pressStartAndAwaitPreview(app))
            return ::testing::AssertionFailure() << "no scrolling session\n" << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }
    // The recording's result window over the last editor's middle, where its question shows.
    ::testing::AssertionResult openRecordingResultOverTheEditor() {
        const QPoint middle = geometryOf(m_editor).center();
        if (auto started = startRecording(middle - QPoint(420, 260), middle + QPoint(420, 260)); !started)
            return started;
        const QString stopped = QStringLiteral("Recording stopped {hasOutput=true");
        const int stops = logCount(stopped);
        xdotool({"key", "shift+alt+r"});
        if (!waitLog(stopped, stops + 1, 30000) ||
            awaitVisibleWindow(QStringLiteral("Recording result")).isEmpty())
            return ::testing::AssertionFailure() << "no result window\n" << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }
    // The video editor opened by the Edit button of a recording's result, clicked.
    ::testing::AssertionResult openVideoEditorFromRecordingResult() {
        return openVideoEditorFromRecording(false);
    }
    // The same, Edit clicked while a pin made once the result showed holds the keyboard.
    ::testing::AssertionResult openVideoEditorFromRecordingResultUnderANewPin() {
        return openVideoEditorFromRecording(true);
    }
    ::testing::AssertionResult openVideoEditorFromRecording(bool pinFirst) {
        const QString stopped = QStringLiteral("Recording stopped {hasOutput=true");
        const int stops = logCount(stopped);
        if (auto started = startRecordingAnArea(); !started)
            return started;
        xdotool({"key", "shift+alt+r"});
        if (!waitLog(stopped, stops + 1, 30000))
            return ::testing::AssertionFailure() << "no stop\n" << logText(home).toStdString();
        const QRect edit = awaitAccessible(app, QStringLiteral("Edit screen recording"));
        if (edit.isEmpty())
            return ::testing::AssertionFailure() << "no Edit button\n" << logText(home).toStdString();
        if (pinFirst) {
            const int pins = logCount(QStringLiteral("Quick access item pinned"));
            if (auto pinned = openPin(); !pinned)
                return pinned;
            // The pin has the keyboard: a window of ours that no editor is.
            if (!waitServing(
                    app,
                    [&] {
                        const QString focus = run(QStringLiteral("xdotool"), {"getwindowfocus"});
                        return logCount(QStringLiteral("Quick access item pinned")) > pins &&
                               run(QStringLiteral("xdotool"), {"getwindowpid", focus}) ==
                                   QString::number(app.processId()) &&
                               !videoEditorWindowsOf(app.processId()).contains(focus);
                    },
                    10000))
                return ::testing::AssertionFailure() << "the new pin never had the keyboard";
        }
        clickAt(edit.center());
        if (!waitServing(
                app,
                [&] {
                    m_editor = videoEditorWindowsOf(app.processId()).value(0);
                    return !m_editor.isEmpty();
                },
                15000))
            return ::testing::AssertionFailure() << "no video editor\n" << logText(home).toStdString();
        if (pinFirst)
            return pointAtThePinBesideTheEditor();
        return ::testing::AssertionSuccess();
    }
    // The pointer brought onto the pin where it shows beside the editor, once the editor is kept
    // above: the pin takes the keyboard, as it does when the pointer enters it.
    ::testing::AssertionResult pointAtThePinBesideTheEditor() {
        const auto keptAbove = [](const QString& id) {
            return run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_STATE"})
                .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
        };
        if (!waitServing(
                app, [&] { return keptAbove(m_editor); }, 10000))
            return ::testing::AssertionFailure() << "the opened editor was never kept above";
        const QRect editor = geometryOf(m_editor).adjusted(-16, -48, 16, 16);
        for (const QString& id : run(QStringLiteral("xdotool"),
                                     {"search", "--onlyvisible", "--pid", QString::number(app.processId())})
                                     .split(u'\n', Qt::SkipEmptyParts)) {
            const QRect pin = geometryOf(id);
            if (id == m_editor || !keptAbove(id) || !pin.intersects(editor) || editor.contains(pin))
                continue;
            for (const QPoint at : {QPoint((pin.left() + editor.left()) / 2, pin.center().y()),
                                    QPoint((pin.right() + editor.right()) / 2, pin.center().y()),
                                    QPoint(pin.center().x(), (pin.top() + editor.top()) / 2),
                                    QPoint(pin.center().x(), (pin.bottom() + editor.bottom()) / 2)}) {
                if (!pin.contains(at) || editor.contains(at))
                    continue;
                // In from outside it: the pin takes the keyboard as the pointer enters it.
                const QPoint outside = pin.topLeft() - QPoint(4, 4);
                xdotool({"mousemove", "--sync", QString::number(outside.x()), QString::number(outside.y())});
                waitUntil([] { return false; }, 300); // the pin sees the pointer leave
                xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
                if (waitServing(
                        app, [&] { return hasFocus(id); }, 5000))
                    return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "no pin beside the editor took the keyboard";
    }
    // A recording whose bar lies where the last editor's question shows its Save and Don't Save:
    // the question is asked once to see where (and cancelled), then the bar goes under the area.
    ::testing::AssertionResult recordWithTheBarOverTheQuestion() {
        if (auto quit = quitFromTray(false); !quit)
            return quit;
        const QString sheet = awaitQuestion();
        QRect save, dontSave;
        waitServing(
            app,
            [&] {
                save = buttonOf(sheet, QStringLiteral("Save"));
                dontSave = buttonOf(sheet, QStringLiteral("Don't Save"));
                return !save.isEmpty() && !dontSave.isEmpty();
            },
            10000);
        const QString cancelled = QStringLiteral("App termination cancelled {by=menu");
        const int cancels = logCount(cancelled);
        if (save.isEmpty() || dontSave.isEmpty() || !activateAndAwaitFocus(sheet))
            return ::testing::AssertionFailure() << "no question to place the bar by";
        key(QStringLiteral("Escape"));
        if (!waitLog(cancelled, cancels + 1))
            return ::testing::AssertionFailure() << "the question stayed\n" << logText(home).toStdString();
        // The bar goes 10 px under the area, centred on it, 44 px high.
        const QPoint middle = save.united(dontSave).center();
        if (auto started = startRecording(middle - QPoint(260, 32 + 300), middle + QPoint(260, -32));
            !started)
            return started;
        const QRect bar = m_bar.adjusted(16, 16, -16, -16);
        if (!bar.intersects(save) || !bar.intersects(dontSave))
            return ::testing::AssertionFailure()
                   << "the bar (" << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height()
                   << ") is not over the question's Save (" << save.x() << "," << save.y()
                   << ") and Don't Save (" << dontSave.x() << "," << dontSave.y() << ")\n"
                   << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }

    // The picture `picture` (written here, a blue one) opened in an annotation editor with a
    // rectangle drawn on it: an unsaved change.
    ::testing::AssertionResult openChangedPictureEditor(const QString& picture) {
        QImage image(QSize(480, 320), QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        if (!image.save(picture))
            return ::testing::AssertionFailure() << "no picture";
        const int opened = logCount(QStringLiteral("Annotate window opened for URL"));
        if (!send(home, picture) || !waitLog(QStringLiteral("Annotate window opened for URL"), opened + 1))
            return ::testing::AssertionFailure() << "no editor\n" << logSinceLaunch().toStdString();
        return editShownEditor(awaitOnlyVisibleWindow(QFileInfo(picture).fileName()));
    }
    // Two pictures (written here) combined in an annotation editor, opened by the combine link,
    // with a rectangle drawn over them: an unsaved change of an editor that has no file of its own.
    ::testing::AssertionResult openChangedCombineEditor() {
        QStringList files;
        for (const auto& [name, color] :
             {std::pair{"left.png", QColor(40, 120, 200)}, std::pair{"right.png", QColor(200, 120, 40)}}) {
            QImage image(QSize(320, 240), QImage::Format_RGB32);
            image.fill(color);
            const QString path = home.filePath(QString::fromLatin1(name));
            if (!image.save(path))
                return ::testing::AssertionFailure() << "no picture";
            files << QStringLiteral("file=") + QString::fromUtf8(QUrl::toPercentEncoding(path));
        }
        if (!send(home, QStringLiteral("zurivedizoduvu://open/combine?") + files.join(u'&')))
            return ::testing::AssertionFailure() << "no combine link\n" << logSinceLaunch().toStdString();
        return editShownEditor(awaitOnlyVisibleWindow(QStringLiteral("annotated_image")));
    }
    // A recording of an area opened in the video editor from its result window, with a zoom added,
    // and a file of its name in the save folder already: its first save asks what to do with it.
    // That file is m_editedFile.
    ::testing::AssertionResult openChangedRecordingEditor() {
        const QString stopped = QStringLiteral("Recording stopped: ");
        if (auto opened = openVideoEditorFromRecordingResult(); !opened)
            return opened;
        const QString name = logSinceLast(logText(home), stopped)
                                 .section(u'\n', 0, 0)
                                 .mid(stopped.size())
                                 .section(QStringLiteral(" ("), 0, 0);
        m_editedFile = home.filePath(QStringLiteral("Out/") + name);
        if (name.isEmpty() || !QDir().mkpath(QFileInfo(m_editedFile).path()))
            return ::testing::AssertionFailure() << "no recording's name\n" << logSinceLaunch().toStdString();
        QFile there(m_editedFile);
        if (!there.open(QIODevice::WriteOnly) || there.write("not this recording") <= 0)
            return ::testing::AssertionFailure() << "no file in the recording's place";
        there.close();
        return addZoom(m_editor);
    }
    // A GIF dropped from another program on the empty video editor, and resized by its 1:1 chip:
    // its one kind of change. That GIF is m_editedFile.
    ::testing::AssertionResult openChangedGifEditor() {
        m_editedFile = home.filePath(QStringLiteral("anim.gif"));
        if (!QFile::exists(m_editedFile) &&
            !makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                             QStringLiteral("testsrc2=s=320x180:d=1:r=10"), m_editedFile},
                            60000, QProcess::SeparateChannels)
                 .ok)
            return ::testing::AssertionFailure() << "no GIF";
        const QString opening = QStringLiteral("Opening empty video editor");
        const int opened = logCount(opening);
        const QString loaded = QStringLiteral("GIF metadata loaded");
        const int loads = logCount(loaded);
        if (!send(home, QStringLiteral("zurivedizoduvu://open/video-editor")) ||
            !waitLog(opening, opened + 1))
            return ::testing::AssertionFailure() << "no empty video editor\n"
                                                 << logSinceLaunch().toStdString();
        QString empty;
        waitServing(
            app, [&] { return !(empty = videoEditorWindowsOf(app.processId()).value(0)).isEmpty(); }, 15000);
        if (empty.isEmpty())
            return ::testing::AssertionFailure() << "the empty video editor never showed";
        if (const XdndDropResult dropped = dropFiles(geometryOf(empty).center(), {m_editedFile});
            dropped.status != 0)
            return ::testing::AssertionFailure() << "the drop was not taken: " << dropped.said.toStdString();
        if (!waitLog(loaded, loads + 1))
            return ::testing::AssertionFailure() << "the GIF never loaded\n"
                                                 << logSinceLaunch().toStdString();
        m_editor.clear();
        waitServing(
            app,
            [&] {
                const QString now = videoEditorWindowsOf(app.processId()).value(0);
                m_editor =
                    now != empty && !visibleWindows(QStringLiteral("anim.gif")).isEmpty() ? now : QString();
                return !m_editor.isEmpty();
            },
            15000);
        if (m_editor.isEmpty())
            return ::testing::AssertionFailure() << "no editor of the GIF";
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!activateAndAwaitFocus(m_editor))
                continue;
            // The Dimensions tab shows the size menu; its 50 % item.
            const auto shown = [&](const QString& name, const QString& description, AtspiRole role) {
                std::optional<QRect> found;
                waitServing(
                    app,
                    [&] {
                        return (found = accessibleOnScreen(app.processId(), name, description, role))
                            .has_value();
                    },
                    5000);
                return found;
            };
            const auto tab =
                shown(QStringLiteral("Dimensions"), QStringLiteral("320 × 180 (16:9)"), ATSPI_ROLE_INVALID);
            if (!tab)
                continue;
            clickAt(tab->center());
            const auto menu = shown(QStringLiteral("Original (320×180)"), {}, ATSPI_ROLE_COMBO_BOX);
            if (!menu)
                continue;
            clickAt(menu->center());
            const auto half = shown(QStringLiteral("50% (160×90)"), {}, ATSPI_ROLE_INVALID);
            if (!half)
                continue;
            clickAt(half->center());
            // Its title marks the change.
            if (waitServing(
                    app, [&] { return !visibleWindows(QStringLiteral("anim.gif*")).isEmpty(); }, 5000))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the GIF never resized\n" << logSinceLaunch().toStdString();
    }
    // A rectangle drawn in the annotation editor `editor`, once it shows.
    ::testing::AssertionResult editShownEditor(const QString& editor) {
        m_editor = editor;
        const int edits = logCount(QStringLiteral("Undo checkpoint"));
        for (int attempt = 0; attempt < 3 && !m_editor.isEmpty(); ++attempt) {
            if (!activateAndAwaitFocus(m_editor))
                continue;
            if (drawRectangle(geometryOf(m_editor)) &&
                waitLog(QStringLiteral("Undo checkpoint"), edits + 1, 5000))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no edit\n" << logSinceLaunch().toStdString();
    }

protected:
    QString m_editor;     // the window of the editor opened last
    QRect m_bar;          // the recording bar started last, where the X server has it
    QString m_editedFile; // the file the annotation editor opened last edits
    std::optional<TrayHost> tray;
    ShownPopupMenus popups;
    QElapsedTimer m_lastClick;
};

// Each pane of the settings window, alone: the window refuses its close event and hides instead,
// which once cancelled the quit. The menu item and its shortcut take turns.
TEST_P(QuitProcess, QuitEndsTheProcessWithTheSettingsWindowAtAnyPane) {
    const QStringList panes{"general",   "menubar",     "capture", "annotate", "quick-access", "history",
                            "shortcuts", "permissions", "cloud",   "advanced", "about"};
    for (qsizetype i = 0; i < panes.size(); ++i) {
        SCOPED_TRACE(panes[i].toStdString());
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(openSettings(panes[i]));
        ASSERT_TRUE(quitFromTray(i % 2 == 1));
        ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
    }
}

// The other windows one at a time, then all of them together; the editors' questions come first.
TEST_P(QuitProcess, QuitEndsTheProcessWithEachWindowOpenAndAllTogether) {
    struct Case {
        const char* name;
        std::function<::testing::AssertionResult(QuitProcess&)> open;
        int questions; // unsaved-changes questions the quit asks
    };
    const std::vector<Case> cases{
        {"annotation editor with unsaved changes",
         [](QuitProcess& t) { return t.openChangedAnnotationEditor(); }, 1},
        {"video editor with an unsaved zoom", [](QuitProcess& t) { return t.openChangedVideoEditor(); }, 1},
        {"history panel", [](QuitProcess& t) { return t.openHistory(); }, 0},
        {"pin", [](QuitProcess& t) { return t.openPin(); }, 0},
        {"all together",
         [](QuitProcess& t) {
             // The editors first: a pin could lie over the editor's canvas.
             for (auto open :
                  {&QuitProcess::openChangedAnnotationEditor, &QuitProcess::openChangedVideoEditor,
                   &QuitProcess::openPin, &QuitProcess::openHistory})
                 if (auto opened = (t.*open)(); !opened)
                     return opened;
             return t.openSettings(QStringLiteral("general"));
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(c.open(*this));
        ASSERT_TRUE(quitFromTray(false));
        ASSERT_TRUE(answerQuestions(false, c.questions)) << logText(home).toStdString();
        ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
    }
}

// Each question shows above our other windows and is answered where a person sees it: a pointer
// click at its button once the screen shows the question's own pixels there. Over a pin of a
// full-screen capture, over the upload-history panel, with the panel opened over the waiting
// question and Quit asked again, and with two editors asking in turn, where Cancel on the second
// cancels the quit and the next Quit asks the one still open.
TEST_P(QuitProcess, QuestionsShowAboveOurOtherWindowsAndAreAnsweredByAClick) {
    struct Case {
        const char* name;
        std::vector<::testing::AssertionResult (QuitProcess::*)()> open;
        int questions;
        int cancelAt = -1;
        bool panelOverTheQuestion = false;
    };
    const std::vector<Case> cases{
        {"pin over an editor with unsaved changes",
         {&QuitProcess::openChangedAnnotationEditor, &QuitProcess::openPin},
         1},
        {"upload panel over an editor with unsaved changes",
         {&QuitProcess::openChangedAnnotationEditor, &QuitProcess::openCloudUploads},
         1},
        {"upload panel opened over the question, then Quit again",
         {&QuitProcess::openChangedAnnotationEditor},
         1,
         -1,
         true},
        {"two editors with unsaved changes under a pin, Cancel on the second",
         {&QuitProcess::openChangedAnnotationEditor, &QuitProcess::openChangedAnnotationEditor,
          &QuitProcess::openPin},
         2,
         1},
        {"a recording's result window over the question's place",
         {&QuitProcess::openChangedAnnotationEditor, &QuitProcess::openRecordingResultOverTheEditor},
         1},
        {"a recording's bar over the question's Save and Don't Save",
         {&QuitProcess::openChangedAnnotationEditor, &QuitProcess::recordWithTheBarOverTheQuestion},
         1},
        {"a video editor kept above with an unsaved zoom", {&QuitProcess::openChangedVideoEditor}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        for (auto open : c.open)
            ASSERT_TRUE((this->*open)());
        ASSERT_TRUE(quitFromTray(false));
        const auto coverAndAskAgain = [&](int) {
            if (!c.panelOverTheQuestion)
                return;
            ASSERT_TRUE(openCloudUploads());
            const int again = int(logText(home).count(QStringLiteral("App termination already in progress")));
            ASSERT_TRUE(quitFromTray(false));
            ASSERT_TRUE(waitLog(QStringLiteral("App termination already in progress"), again + 1));
        };
        if (c.cancelAt >= 0) {
            ASSERT_TRUE(clickQuestions(c.cancelAt + 1, c.cancelAt)) << logText(home).toStdString();
            ASSERT_TRUE(waitLog(QStringLiteral("App termination cancelled {by=menu")))
                << logText(home).toStdString();
            ASSERT_EQ(app.state(), QProcess::Running);
            ASSERT_TRUE(quitFromTray(true));
        }
        // After a Cancel, the editors answered Don't Save before it are gone; the rest ask again.
        const int left = c.cancelAt >= 0 ? c.questions - c.cancelAt : c.questions;
        ASSERT_TRUE(clickQuestions(left, -1, coverAndAskAgain)) << logText(home).toStdString();
        ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
        std::printf("[ %s ] ended %lld ms after the last click\n", c.name,
                    static_cast<long long>(sinceLastClickMs()));
    }
}

// An editor with unsaved changes that a capture under way has hidden is shown again and asked:
// Cancel keeps the capture running and hides the editor again, and the next Quit asks again; Save
// writes the edit into its file; Don't Save ends the process, the capture kept.
TEST_P(QuitProcess, QuitDuringACaptureAsksTheEditorsItHid) {
    using Step = ::testing::AssertionResult (QuitProcess::*)();
    struct Case {
        const char* name;
        Step openEditor;
        Step startCapture;
        QStringList answers;     // one Quit each
        const char* captureKept; // logged once the quit has ended the capture, keeping what it took
    };
    const QString cancel = QStringLiteral("Cancel"), save = QStringLiteral("Save"),
                  dontSave = QStringLiteral("Don't Save");
    const std::vector<Case> cases{
        {"annotation editor, recording under way",
         &QuitProcess::openChangedAnnotationEditor,
         &QuitProcess::startRecordingAnArea,
         {cancel, dontSave},
         "Recording stopped {hasOutput=true"},
        {"video editor, recording under way",
         &QuitProcess::openChangedVideoEditor,
         &QuitProcess::startRecordingAnArea,
         {dontSave},
         "Recording stopped {hasOutput=true"},
        {"annotation editor, scrolling capture under way",
         &QuitProcess::openChangedAnnotationEditor,
         &QuitProcess::startScrollingCapture,
         {save},
         "Scrolling capture ends for quit {"},
        {"video editor, scrolling capture under way",
         &QuitProcess::openChangedVideoEditor,
         &QuitProcess::startScrollingCapture,
         {cancel, dontSave},
         "Scrolling capture ends for quit {"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE((this->*c.openEditor)());
        const QString editor = m_editor;
        const QByteArray before = m_editedFile.isEmpty() ? QByteArray() : hashOf(m_editedFile);
        ASSERT_TRUE((this->*c.startCapture)());
        ASSERT_TRUE(waitServing(
            app, [&] { return !isViewable(editor); }, 10000))
            << "the capture did not hide the editor";
        for (const QString& answer : c.answers) {
            SCOPED_TRACE(answer.toStdString());
            const QString cancelled = QStringLiteral("App termination cancelled {by=menu");
            const int cancels = logCount(cancelled);
            ASSERT_TRUE(quitFromTrayByPointer());
            ASSERT_TRUE(clickAnswers({answer})) << logSinceLaunch().toStdString();
            if (answer != cancel)
                continue;
            ASSERT_TRUE(waitLog(cancelled, cancels + 1)) << logSinceLaunch().toStdString();
            ASSERT_EQ(app.state(), QProcess::Running);
            EXPECT_TRUE(waitServing(
                app, [&] { return !isViewable(editor); }, 10000))
                << "the editor stayed over the capture";
            EXPECT_FALSE(logSinceLaunch().contains(QString::fromLatin1(c.captureKept)))
                << "Cancel ended the capture";
        }
        ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
        EXPECT_TRUE(logSinceLaunch().contains(QString::fromLatin1(c.captureKept)))
            << logSinceLaunch().toStdString();
        if (c.answers.last() == save) {
            EXPECT_NE(hashOf(m_editedFile), before) << "Save wrote nothing";
        }
        m_editedFile.clear();
    }
}

// The editors a capture hid come back where the X server showed them, frame and client, their
// sizes, the video editor's keeping above and their stacking as they were: after full-screen
// captures in a row, and after a recording during which a quit showed one back to ask and Cancel
// hid it again. Mutter and metacity leave a withdrawn window at its frame's corner, where the
// toolkit would map it again, a title bar up each time.
TEST_P(QuitProcess, HiddenEditorsComeBackWhereTheyWere) {
    ASSERT_TRUE(launch()) << logText(home).toStdString();
    ASSERT_TRUE(openChangedAnnotationEditor());
    const QString annotation = m_editor;
    ASSERT_TRUE(openChangedVideoEditor());
    const QString video = m_editor;
    const auto describe = [](const std::optional<X11WindowPlacement>& p) {
        if (!p)
            return std::string("nowhere");
        return QStringLiteral("client %1,%2 %3x%4, frame %5,%6 %7x%8")
            .arg(p->client.x)
            .arg(p->client.y)
            .arg(p->client.width)
            .arg(p->client.height)
            .arg(p->frame.x)
            .arg(p->frame.y)
            .arg(p->frame.width)
            .arg(p->frame.height)
            .toStdString();
    };
    const auto keptAbove = [](const QString& id) {
        return run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_STATE"})
            .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
    };
    const auto samePlace = [](const std::optional<X11WindowPlacement>& a,
                              const std::optional<X11WindowPlacement>& b) {
        return a && b && a->client == b->client && a->frame == b->frame;
    };
    struct Seen {
        std::optional<X11WindowPlacement> annotation, video;
        bool videoKeptAbove = false;
        std::optional<bool> videoOnTop;
    };
    const auto same = [&](const Seen& a, const Seen& b) {
        return samePlace(a.annotation, b.annotation) && samePlace(a.video, b.video) &&
               a.videoKeptAbove == b.videoKeptAbove && a.videoOnTop == b.videoOnTop;
    };
    const auto look = [&] {
        Seen seen{windowPlacement(annotation.toULong()), windowPlacement(video.toULong()), keptAbove(video),
                  stackedAbove(video.toULong(), annotation.toULong())};
        if (!isViewable(annotation) || !isViewable(video) || !seen.annotation || !seen.video ||
            !seen.annotation->managed() || !seen.video->managed())
            seen.annotation.reset();
        return seen;
    };
    // Opened and settled: both hold still, and the video editor, active, is kept above (a loaded
    // manager confirms that late).
    Seen before;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            const Seen now = look();
            const bool still = now.annotation && now.videoKeptAbove && same(now, before);
            before = now;
            return still;
        },
        15000))
        << "annotation editor " << describe(before.annotation) << ", video editor " << describe(before.video);
    const auto backAsBefore = [&](const char* when, const QString& only = {}) {
        Seen now;
        const bool back = waitServing(
            app,
            [&] {
                now = look();
                if (!only.isEmpty())
                    return isViewable(only) && samePlace(windowPlacement(only.toULong()),
                                                         only == video ? before.video : before.annotation);
                return same(now, before);
            },
            10000);
        EXPECT_TRUE(back) << when << ": the annotation editor was at " << describe(before.annotation)
                          << ", now " << describe(windowPlacement(annotation.toULong()))
                          << "; the video editor was at " << describe(before.video) << ", now "
                          << describe(windowPlacement(video.toULong())) << "; kept above "
                          << before.videoKeptAbove << ", now " << now.videoKeptAbove << "; on top "
                          << before.videoOnTop.value_or(false) << ", now " << now.videoOnTop.value_or(false);
        return back;
    };

    const QString restored = QStringLiteral("Hidden Zelk Rovozizoro windows restored");
    for (int turn = 1; turn <= 3; ++turn) {
        SCOPED_TRACE("full-screen capture " + std::to_string(turn));
        const int restores = logCount(restored);
        xdotool({"mousemove", "--sync", "5", "5"});
        ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
        ASSERT_TRUE(waitLog(restored, restores + 1)) << logSinceLaunch().toStdString();
        if (!backAsBefore("after the capture"))
            break;
    }

    {
        SCOPED_TRACE("a recording, the quit's question on it cancelled");
        ASSERT_TRUE(startRecordingAnArea());
        ASSERT_TRUE(waitServing(
            app, [&] { return !isViewable(annotation) && !isViewable(video); }, 10000))
            << "the recording did not hide the editors";
        const QString cancelled = QStringLiteral("App termination cancelled {by=menu");
        const int cancels = logCount(cancelled);
        ASSERT_TRUE(quitFromTrayByPointer());
        QString asked;
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                asked = isViewable(annotation) ? annotation : isViewable(video) ? video : QString();
                return !asked.isEmpty();
            },
            15000))
            << "no editor shown back to ask";
        backAsBefore("shown back to ask", asked);
        ASSERT_TRUE(clickAnswers({QStringLiteral("Cancel")})) << logSinceLaunch().toStdString();
        ASSERT_TRUE(waitLog(cancelled, cancels + 1)) << logSinceLaunch().toStdString();
        ASSERT_TRUE(waitServing(
            app, [&] { return !isViewable(asked); }, 10000))
            << "the editor stayed over the recording";
        const QString stopped = QStringLiteral("Recording stopped {hasOutput=true");
        const int stops = logCount(stopped);
        const int restores = logCount(restored);
        xdotool({"key", "shift+alt+r"});
        ASSERT_TRUE(waitLog(stopped, stops + 1, 30000)) << logSinceLaunch().toStdString();
        ASSERT_TRUE(waitLog(restored, restores + 1)) << logSinceLaunch().toStdString();
        backAsBefore("after the recording");
    }
    signalRunning(app, SIGTERM);
    ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
}

// The video editor stays above our floating windows while it has the keyboard, so that one opened
// over a pin shows whole, by either road (a movie opened, Edit in a recording's result), and sinks
// back among ordinary windows once another program's window has the keyboard (_NET_WM_STATE, read
// from the X server).
TEST_P(QuitProcess, TheActiveVideoEditorIsKeptAboveUntilAnotherProgramIsActive) {
    const std::vector<std::pair<const char*, ::testing::AssertionResult (QuitProcess::*)()>> roads{
        {"a movie opened", &QuitProcess::openChangedVideoEditor},
        {"Edit in a recording's result", &QuitProcess::openVideoEditorFromRecordingResult},
        {"Edit in a recording's result under a pin made after it, which takes the keyboard again",
         &QuitProcess::openVideoEditorFromRecordingResultUnderANewPin},
    };
    for (const auto& [road, open] : roads) {
        SCOPED_TRACE(road);
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(openPin());
        ASSERT_TRUE((this->*open)());
        const QString editor = m_editor;
        const auto keptAbove = [](const QString& id) {
            return run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_STATE"})
                .contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
        };
        ASSERT_TRUE(waitServing(
            app, [&] { return keptAbove(editor); }, 10000))
            << "not kept above while active";
        // The pin lies over the editor: where their own pixels differ, the screen shows the editor's,
        // not the pin's. Asked of the pin, not of the editor alone: mutter on a loaded machine may
        // keep showing the editor's picture from before the edit until it draws again (3 runs of
        // 30, whatever our windows do), which is no window of ours over it.
        const QRect shown = geometryOf(editor);
        QString pin;
        for (const QString& id : run(QStringLiteral("xdotool"),
                                     {"search", "--onlyvisible", "--pid", QString::number(app.processId())})
                                     .split(u'\n', Qt::SkipEmptyParts))
            if (pin.isEmpty() && id != editor && geometryOf(id).intersects(shown) && keptAbove(id))
                pin = id;
        ASSERT_FALSE(pin.isEmpty()) << "no pin over the editor's place";
        const QRect overlap = geometryOf(pin) & shown;
        X11ScreenCaptureBackend backend;
        QImage mine, pins, seen;
        const auto showsEditor = [&] {
            mine = ownPixels(backend, editor, overlap);
            pins = ownPixels(backend, pin, overlap);
            seen = QGuiApplication::primaryScreen()
                       ->grabWindow(0, overlap.x(), overlap.y(), overlap.width(), overlap.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
            if (mine.isNull() || pins.size() != mine.size() || mine.size() != seen.size())
                return false;
            qsizetype told = 0, pinShown = 0;
            for (int y = 0; y < mine.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(mine.constScanLine(y));
                const auto* p = reinterpret_cast<const QRgb*>(pins.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(seen.constScanLine(y));
                for (int x = 0; x < mine.width(); ++x)
                    if (a[x] != p[x]) {
                        ++told;
                        pinShown += b[x] == p[x];
                    }
            }
            return told > 0 && pinShown * 100 <= told;
        };
        if (!waitServing(app, showsEditor, 10000)) {
            const QString ownPath = QDir::temp().filePath(QStringLiteral("active-editor-own.png"));
            const QString pinPath = QDir::temp().filePath(QStringLiteral("active-editor-pin.png"));
            const QString seenPath = QDir::temp().filePath(QStringLiteral("active-editor-shown.png"));
            mine.save(ownPath);
            pins.save(pinPath);
            seen.save(seenPath);
            ADD_FAILURE() << "a window of ours covers the active editor (its own pixels in "
                          << ownPath.toStdString() << ", the pin's in " << pinPath.toStdString()
                          << ", the screen's in " << seenPath.toStdString() << ")";
        }

        TestWindowProcess::Options another;
        another.windowClass = QStringLiteral("Other");
        another.title = QStringLiteral("Another program");
        another.geometry = QRect(60, 120, 300, 200);
        TestWindowProcess other(another);
        ASSERT_TRUE(other.waitUntilFramed());
        ASSERT_TRUE(activateAndAwaitFocus(awaitVisibleWindow(QStringLiteral("Another program"))));
        EXPECT_TRUE(waitServing(
            app, [&] { return !keptAbove(editor); }, 10000))
            << "still kept above with another program active";
        ASSERT_TRUE(activateAndAwaitFocus(editor));
        EXPECT_TRUE(waitServing(
            app, [&] { return keptAbove(editor); }, 10000))
            << "not kept above once active again";
        signalRunning(app, SIGTERM);
        ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
        // The signal kept the unsaved zoom as a draft, which the next launch would open beside the
        // road's own editor.
        QDir(home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts"))).removeRecursively();
    }
}

// Video editors opened one after another cascade down and right, and each one's frame, title bar
// and border included, stays on the screen: the one that would leave it starts a new column.
TEST_P(QuitProcess, CascadedVideoEditorsKeepTheirFramesOnTheScreen) {
    ASSERT_TRUE(launch()) << logText(home).toStdString();
    const QString movie = home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QFile::exists(movie) || makeTestMovie(movie, QStringLiteral("640x360"), 3));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QStringList editors;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const QString copy = home.filePath(QStringLiteral("clip-%1.mp4").arg(i));
        ASSERT_TRUE(QFile::exists(copy) || QFile::copy(movie, copy));
        ASSERT_TRUE(send(home, copy));
        QString editor;
        std::optional<std::pair<quint32, QRect>> frame;
        // The new window, framed by the window manager where it stays.
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                for (const QString& id : videoEditorWindowsOf(app.processId()))
                    if (!editors.contains(id))
                        editor = id;
                frame = editor.isEmpty() ? std::nullopt : topLevelOf(editor);
                return frame && frame->first != quint32(editor.toULong());
            },
            15000))
            << logText(home).toStdString();
        const auto placed =
            settled([&] { return topLevelOf(editor).value_or(std::pair<quint32, QRect>{}).second; },
                    [](const QRect& r) { return !r.isEmpty(); });
        ASSERT_TRUE(placed);
        EXPECT_TRUE(screen.contains(*placed))
            << placed->x() << "," << placed->y() << " " << placed->width() << "x" << placed->height();
        editors << editor;
    }
    signalRunning(app, SIGTERM);
    ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
}

// Cancel in the editor's question keeps the application and the edits; the next quit asks again.
TEST_P(QuitProcess, CancelInTheUnsavedChangesQuestionKeepsTheApplicationRunning) {
    ASSERT_TRUE(launch()) << logText(home).toStdString();
    ASSERT_TRUE(openSettings(QStringLiteral("general")));
    ASSERT_TRUE(openChangedAnnotationEditor());
    ASSERT_TRUE(quitFromTray(true));
    ASSERT_TRUE(answerQuestions(true, 1)) << logText(home).toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("App termination cancelled {by=menu"))) << logText(home).toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_FALSE(logText(home).contains(QStringLiteral("App terminated normally")));

    ASSERT_TRUE(quitFromTray(false));
    ASSERT_TRUE(answerQuestions(false, 1)) << logText(home).toStdString();
    ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
}

// A signal asks nothing: it ends the process with an unsaved editor open, and says which signal.
TEST_P(QuitProcess, ATerminationSignalEndsItWithoutAskingAndSaysWhichSignal) {
    for (const auto& [signal, name] : {std::pair{SIGHUP, "SIGHUP"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(openChangedAnnotationEditor());
        ASSERT_TRUE(openSettings(QStringLiteral("general")));
        signalRunning(app, signal);
        ASSERT_TRUE(endsCleanly(QString::fromLatin1(name)));
        // Its context names the sender too: "{sender=…, senderPid=…, signal=SIGHUP}".
        EXPECT_TRUE(logSinceLast(logText(home), QStringLiteral("Termination signal received {"))
                        .section(u'\n', 0, 0)
                        .endsWith(QStringLiteral("signal=%1}").arg(name)))
            << logText(home).right(2000).toStdString();
    }
}

// A save the person chooses in a quit's question settles that editor, whatever road it takes: the
// video editor's Save as Copy writes the copy and keeps the window open on its original, the
// annotation editor's Save of a picture it cannot write asks for a new file. Then the quit goes
// on, with a capture under way too, and a logout through the tests' session manager goes on the
// same way. Each answer is a pointer click once the screen shows its button.
TEST_P(QuitProcess, ASaveAsCopyInTheQuestionLetsTheQuitGoOn) {
    using Step = ::testing::AssertionResult (QuitProcess::*)();
    struct Case {
        const char* name;
        bool video;
        Step startCapture = nullptr;
        bool logout = false;
    };
    const std::vector<Case> cases{
        {"video editor", true},
        {"video editor, recording under way", true, &QuitProcess::startRecordingAnArea},
        {"video editor, logout", true, nullptr, true},
        {"annotation editor, a picture it cannot write", false},
        {"annotation editor, a picture it cannot write, recording under way", false,
         &QuitProcess::startRecordingAnArea},
        {"annotation editor, a picture it cannot write, logout", false, nullptr, true},
    };
    const QString picture = home.filePath(QStringLiteral("shot.bmp"));
    const auto openChangedPicture = [&] { return openChangedPictureEditor(picture); };
    const auto copiesIn = [&] {
        return QDir(home.path())
            .entryList({QStringLiteral("clip_*.mp4"), QStringLiteral("shot_*.png")}, QDir::Files);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TestSessionManager> sm;
        if (c.logout)
            sm.emplace();
        writeDefaults([](UserDefaults& d) { d.set(QStringLiteral("recording.captureAudio"), false); });
        ASSERT_TRUE(startWithTray(sm));
        ASSERT_TRUE(c.video ? openChangedVideoEditor() : openChangedPicture());
        const QString movie = home.filePath(QStringLiteral("clip.mp4"));
        const QByteArray original = hashOf(c.video ? movie : picture);
        if (c.startCapture) {
            ASSERT_TRUE((this->*c.startCapture)());
            ASSERT_TRUE(waitServing(
                app, [&] { return !isViewable(m_editor); }, 10000))
                << "the capture did not hide the editor";
        }
        const QStringList before = copiesIn();
        if (sm) {
            sm->requestLogout(true);
        } else {
            ASSERT_TRUE(quitFromTrayByPointer());
        }
        ASSERT_TRUE(clickAnswers({QStringLiteral("Save")})) << logSinceLaunch().toStdString();
        if (c.video) {
            ASSERT_TRUE(clickButtonIn(QStringLiteral("Save Edited Video"), QStringLiteral("Save as Copy")));
        }
        ASSERT_TRUE(clickButtonIn(c.video ? QStringLiteral("Save Video Copy") : QStringLiteral("Save As"),
                                  QStringLiteral("Save")));
        if (sm) {
            ASSERT_TRUE(waitServing(
                app, [&] { return sm->state().savesDone == 1; }, 30000))
                << logSinceLaunch().toStdString();
            EXPECT_FALSE(sm->state().lastInteractCancelled);
            EXPECT_TRUE(sm->state().lastSaveSucceeded);
            sm->die();
        }
        if (c.video) {
            // The copy's export comes first; at load it takes longer than the end's own bound.
            ASSERT_TRUE(waitUntil(
                [&] { return logSinceLaunch().contains(QStringLiteral("Editor saved and kept open")); },
                60000))
                << logSinceLaunch().toStdString();
        }
        ASSERT_TRUE(endsCleanly(sm ? QStringLiteral("session manager") : QStringLiteral("menu")));
        QStringList written = copiesIn();
        for (const QString& f : before)
            written.removeAll(f);
        ASSERT_EQ(written.size(), 1) << "no copy written: " << copiesIn().join(", ").toStdString();
        EXPECT_GT(QFileInfo(home.filePath(written.first())).size(), 0);
        EXPECT_EQ(hashOf(c.video ? movie : picture), original) << "the original was written";
        EXPECT_FALSE(logSinceLaunch().contains(QStringLiteral("App termination cancelled")));
        // The copy is the saved document: nothing is kept as a draft of it.
        const QDir drafts(home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts")));
        for (const char* kind : {"Annotation", "Video"})
            EXPECT_TRUE(QDir(drafts.filePath(QString::fromLatin1(kind)))
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                            .isEmpty())
                << kind << " draft kept";
        QFile::remove(home.filePath(written.first()));
    }
}

// Each kind of sheet and panel of an editor, open when the application is asked to end: the
// sidebar's image chooser of either editor, the Save As panel of the annotation editor, its question before
// an upload replaces an earlier one, the video editor's save question and its Save as Copy panel (the list
// beside the rows names the rest and why). The end is a
// tray Quit answered Save, Don't Save or Cancel, a logout through the tests' session manager answered Don't
// Save, or SIGTERM; the later kinds (the delete and preset confirmations, the name prompt, the Save Failed
// box, the combine's question and panel, a recording's first save panel) meet a Quit answered Save or
// Don't Save, and SIGTERM.
// Where the Save asks how or where again (a combine, a recording whose name is taken), that is answered too.
// The process ends with status 0, never by a signal (the launcher fails a test whose instance does); a Save
// is written; Cancel keeps the editor with what it had open, and the quit waits for that to go; SIGTERM keeps
// a draft that the next start gives back. Each answer is a pointer click once the screen shows its button.
TEST_P(QuitProcess, AnEndWithASheetOfAnEditorOpenKeepsTheWork) {
    struct Sheet {
        const char* name;
        bool video;
        QString title; // the window it opens
        std::function<void()> open;
        bool everyEnd = true; // else a Quit answered Save or Don't Save, and SIGTERM
        bool signal = true;   // SIGTERM is a row
        // Its editor when not one on a picture or a movie of its own, and what a Save of it
        // writes: then the Quit's Save asks how, which this answers.
        std::function<::testing::AssertionResult()> editor = {};
        std::function<QStringList()> written = {};
        std::function<::testing::AssertionResult(const QString& opened)> answerSave = {};
        // Its drafts' folder when not its editor's own, and the files its draft must do without:
        // the next start gives the edit back with them gone.
        QString drafts = {};
        QStringList doneWithout = {};
        bool cloud = false; // the S3 test server as the cloud storage
    };
    const QString picture = home.filePath(QStringLiteral("shot.png"));
    // The background sidebar's "+" of either editor: its image chooser.
    const auto chooseImage = [&] {
        const auto addShown = [&] {
            return accessibleOnScreen(app.processId(), QStringLiteral("Wallpapers"), {},
                                      ATSPI_ROLE_PUSH_BUTTON);
        };
        // Ctrl+B shows the sidebar, or hides it when it is up already.
        if (!addShown())
            key(QStringLiteral("ctrl+b"));
        std::optional<QRect> add;
        waitServing(
            app, [&] { return (add = addShown()).has_value(); }, 10000);
        if (add)
            clickAt(add->center());
    };
    // A button of the editor clicked once the screen shows it (any name when `name` is null).
    const auto clickShown = [&](const QString& name, const QString& description) {
        std::optional<QRect> button;
        waitServing(
            app,
            [&] {
                button = accessibleOnScreenDescribed(
                    app.processId(), [&](const QString& own) { return name.isNull() || own == name; },
                    [&](const QString& about) { return description.isNull() || about == description; },
                    ATSPI_ROLE_PUSH_BUTTON);
                return button.has_value();
            },
            10000);
        if (button)
            clickAt(button->center());
    };
    // The bottom bar's trash: the delete confirmation.
    const auto askDelete = [&] { clickShown(QStringLiteral("Delete"), QString()); };
    // The background sidebar's preset list (its "Presets" pill), and a click in it where `at` says.
    const auto inPresetList = [&](const std::function<QPoint(const QRect&)>& at) {
        if (!accessibleOnScreen(app.processId(), QStringLiteral("Presets"), QStringLiteral("Select preset")))
            key(QStringLiteral("ctrl+b"));
        clickShown(QStringLiteral("Presets"), QStringLiteral("Select preset"));
        std::optional<QRect> list;
        if (waitServing(
                app, [&] { return (list = mappedWindowOfWidth(240, true)).has_value(); }, 5000))
            clickAt(at(*list));
    };
    // Its "Add new preset" row: the name prompt.
    const auto namePreset = [&] {
        inPresetList([](const QRect& list) { return list.topLeft() + QPoint(60, 16); }); // its first row
    };
    // A saved preset's trash there: its delete confirmation.
    const QString preset = QStringLiteral("Framed");
    const auto deletePreset = [&] {
        inPresetList(
            [](const QRect& list) { return list.bottomRight() - QPoint(16, 20); }); // its last row, the trash
    };
    // The saved preset applied from its row, then a gradient picked: its "Update Preset" pill, and
    // the confirmation that asks.
    const auto updatePreset = [&] {
        inPresetList(
            [](const QRect& list) { return list.bottomLeft() + QPoint(50, -20); }); // its last row, the name
        waitServing(
            app,
            [&] {
                return accessibleOnScreen(app.processId(), QStringLiteral("Presets"), preset).has_value();
            },
            5000);
        clickShown(QString(), QStringLiteral("Gradients"));
        clickShown(QStringLiteral("Update preset"), QString());
    };
    // A folder the person picks in the Save As panel (Ctrl+Shift+S), made unwritable before the
    // panel's Save: the save fails and says so. As root only an immutable folder refuses a file.
    struct Unwritable {
        QString folder;
        void set(const QString& f) {
            folder = f;
            if (::geteuid() == 0)
                runCommand(QStringLiteral("chattr"), {"+i", f});
            else
                QFile::setPermissions(f, QFile::ReadOwner | QFile::ExeOwner);
        }
        void release() {
            if (folder.isEmpty())
                return;
            if (::geteuid() == 0)
                runCommand(QStringLiteral("chattr"), {"-i", folder});
            else
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            folder.clear();
        }
        ~Unwritable() { release(); }
    } unwritable;
    const QString picked = home.filePath(QStringLiteral("picked"));
    const auto failSave = [&] {
        unwritable.release();
        QDir().mkpath(picked);
        key(QStringLiteral("ctrl+shift+s"));
        QString panel;
        waitServing(
            app, [&] { return !(panel = visibleWindows(QStringLiteral("Save As")).value(0)).isEmpty(); },
            10000);
        if (!activateAndAwaitFocus(panel))
            return;
        key(QStringLiteral("ctrl+a"));
        xdotool({"type", "--delay", "5", picked + QStringLiteral("/kept.png")});
        unwritable.set(picked);
        key(QStringLiteral("Return"));
    };
    // The video editor's Ctrl+S: its save question; the combine's the same.
    const auto askSave = [&] { key(QStringLiteral("ctrl+s")); };
    // The combine's "add image" in its toolbar: its image panel.
    const auto addImages = [&] { clickShown(QStringLiteral("Choose Images to Combine"), QString()); };
    // A combine's Save asks how, then where: Save to File, then the Save As panel's Save.
    const auto combined = [&] {
        return filesUnder(home.path()).filter(QRegularExpression(QStringLiteral("/combined-[-0-9]+\\.png$")));
    };
    const auto saveToFile = [&](const QString& opened) -> ::testing::AssertionResult {
        if (auto asked =
                clickButtonIn(QStringLiteral("Save Combined Image"), QStringLiteral("Save to File…"), opened);
            !asked)
            return asked;
        return clickButtonIn(QStringLiteral("Save As"), QStringLiteral("Save"));
    };
    const auto openCombine = [&] { return openChangedCombineEditor(); };
    // A combine's draft holds its pictures, whatever becomes of the files they came from.
    const QString combineDrafts = QStringLiteral("Combine");
    const QStringList combinedPictures{home.filePath(QStringLiteral("left.png")),
                                       home.filePath(QStringLiteral("right.png"))};
    // A recording's Ctrl+S, its file's name taken: "File Already Exists", then its Save As panel.
    const auto saveRecordingAs = [&] {
        key(QStringLiteral("ctrl+s"));
        clickButtonIn(QStringLiteral("File Already Exists"), QStringLiteral("Save as…"));
    };
    const auto openRecording = [&] { return openChangedRecordingEditor(); };
    const auto recordingPlace = [&] { return QStringList{m_editedFile}; };
    // The quit's Save asks again: Overwrite writes the recording there, and the editor, saved,
    // closes with what it had open.
    const auto overwrite = [&](const QString&) -> ::testing::AssertionResult {
        const QByteArray before = hashOf(m_editedFile);
        if (auto asked = clickButtonIn(QStringLiteral("File Already Exists"), QStringLiteral("Overwrite"));
            !asked)
            return asked;
        if (!waitUntil([&] { return hashOf(m_editedFile) != before; }, 60000))
            return ::testing::AssertionFailure() << "the recording never written";
        return ::testing::AssertionSuccess();
    };
    // That question's Save as Copy: the copy's save panel.
    const auto saveACopy = [&] {
        key(QStringLiteral("ctrl+s"));
        clickButtonIn(QStringLiteral("Save Edited Video"), QStringLiteral("Save as Copy"));
    };
    // A GIF's Ctrl+S asks how ("Save Resized GIF"): its Save as Copy's panel, of the same title.
    const QString resizedGIF = QStringLiteral("Save Resized GIF");
    const auto saveAResizedCopy = [&] {
        key(QStringLiteral("ctrl+s"));
        clickButtonIn(resizedGIF, QStringLiteral("Save as Copy"));
    };
    const auto openGif = [&] { return openChangedGifEditor(); };
    const auto resizedCopy = [&] { return QStringList{home.filePath(QStringLiteral("anim_resized.gif"))}; };
    // The quit's Save asks how again: a copy, through a panel of its own; the GIF, saved, is kept
    // open, and the quit goes on once what it had open is answered.
    const auto saveResizedCopy = [&](const QString& opened) -> ::testing::AssertionResult {
        const QString kept = QStringLiteral("Editor saved and kept open");
        const int keeps = logCount(kept);
        if (auto asked = clickButtonIn(resizedGIF, QStringLiteral("Save as Copy"), opened); !asked)
            return asked;
        if (auto saved = clickButtonIn(resizedGIF, QStringLiteral("Save"), opened); !saved)
            return saved;
        if (!waitUntil([&] { return QFileInfo(resizedCopy().first()).size() > 0; }, 60000))
            return ::testing::AssertionFailure() << "no copy written";
        if (auto closed = clickWindowsButton(opened, QStringLiteral("Cancel")); !closed)
            return closed;
        if (!waitLog(kept, keeps + 1, 60000))
            return ::testing::AssertionFailure() << "the GIF never said it was saved";
        return ::testing::AssertionSuccess();
    };
    // A capture's editor uploaded from its bottom bar (the upload closes it), opened again from its
    // card and changed: its upload is out of date, and the next one asks before it replaces it.
    const auto openUploaded = [&]() -> ::testing::AssertionResult {
        if (auto opened = openChangedAnnotationEditor(); !opened)
            return opened;
        const QString started = QStringLiteral("Annotate cloud upload started");
        const int starts = logCount(started);
        for (int attempt = 0; attempt < 3 && logCount(started) == starts; ++attempt) {
            if (!activateAndAwaitFocus(m_editor))
                continue;
            key(QStringLiteral("ctrl+u"));
            waitLog(started, starts + 1, 5000);
        }
        const QString uploaded = m_editor;
        if (!waitLog(QStringLiteral("Annotate cloud upload completed")) ||
            !waitServing(
                app, [&] { return !isViewable(uploaded); }, 15000))
            return ::testing::AssertionFailure() << "never uploaded\n" << logSinceLaunch().toStdString();
        const QString name = QFileInfo(m_editedFile).fileName();
        const QString openedForItem = QStringLiteral("Annotate window opened for item");
        const int opened = logCount(openedForItem);
        auto editor = openFromCard(newestCard(), name, opened + 1);
        if (!editor && logCount(openedForItem) == opened)
            editor = openFromCard(newestCard(), name, opened + 1);
        if (!editor)
            return ::testing::AssertionFailure() << "no editor again\n" << logSinceLaunch().toStdString();
        return editShownEditor(*editor);
    };
    const QString overwriteCloud = QStringLiteral("Overwrite Cloud File?");
    // The quit's Save asks again, of the save: Overwrite writes the file, replaces the upload and
    // closes the editor, and the question it had open with it.
    const auto overwriteUpload = [&](const QString& opened) {
        return clickButtonIn(overwriteCloud, QStringLiteral("Overwrite"), opened);
    };
    // What the editors open through their window's door (EditorDoor::answer, ::hold), where it is
    // opened, and the kinds a person can hold open while the end comes, each a row below:
    //   annotation editor
    //     AnnotateSidebarViewFraming.cpp      background "+": image chooser           row
    //     AnnotateSaving.cpp                  Save As panel (Ctrl+Shift+S)           row
    //     AnnotateWindowControllerSaving.cpp  the combine's save question (Ctrl+S)   row
    //                                         its Save As panel, JPEG flattening
    //     AnnotateWindowControllerSaving.cpp  save failed (a folder made unwritable) row
    //     AnnotateWindowControllerSharing.cpp delete confirmation (the bottom bar's trash)  row
    //                                         the combine's image panel (its toolbar)     row
    //                                         cloud overwrite (Ctrl+U on an uploaded picture)  row
    //                                         the upload task (below)
    //                                         cloud not set up (only should the storage go while
    //                                         the overwrite question is up)
    //     AnnotateWindowControllerClipboard.cpp the clipboard's prompt
    //     AnnotateSidebarView.cpp             a preset's name prompt (Presets, Add new preset)  row
    //                                         a preset's delete confirmation (its trash)  row
    //                                         the update confirmation (its pill)     row
    //                                         its inform boxes
    //     AnnotateWindowController.cpp        the unsaved question itself (the quit's own)
    //   video editor
    //     VideoBackgroundSidebarView.cpp      background "+": image chooser           row
    //     VideoEditorSaveFlow.cpp             save question (Ctrl+S)                  row
    //                                         Save as Copy's panel                    row
    //                                         the GIF copy's panel ("Save Resized GIF") row
    //                                         the export task
    //     VideoEditorSaveFlowCloud.cpp        the upload's task (below), its offer after a save
    //                                         and its overwrite question
    //     VideoEditorSaveFlowTemp.cpp         a recording's first save panel ("File Already Exists",
    //                                         then Save as)                           row
    //     VideoEditorEmptyStateView.cpp       an empty editor's chooser (no edit to keep)
    //     VideoEditorWindowController.cpp     the unsaved question itself (the quit's own)
    // The running export has a table of its own (TheStopExportQuestionKeepsTheEditsAndAQuitSaysItWaits),
    // and so have the running uploads (AnEndWhileAnUploadRunsKeepsTheWork).
    const std::vector<Sheet> sheets{
        {"the annotation editor's image chooser", false, QStringLiteral("Open"), chooseImage},
        {"the annotation editor's Save As panel", false, QStringLiteral("Save As"),
         [&] { key(QStringLiteral("ctrl+shift+s")); }},
        {"the video editor's image chooser", true, QStringLiteral("Open"), chooseImage},
        {"the video editor's save question", true, QStringLiteral("Save Edited Video"), askSave},
        {"the video editor's Save as Copy panel", true, QStringLiteral("Save Video Copy"), saveACopy},
        {"the annotation editor's delete confirmation", false, QStringLiteral("Delete Rovozizoro"), askDelete,
         false},
        {"the annotation editor's preset name prompt", false, QStringLiteral("Save Preset"), namePreset,
         false},
        {"the annotation editor's preset delete confirmation", false, QStringLiteral("Delete Preset"),
         deletePreset, false},
        {"the annotation editor's preset update confirmation", false, QStringLiteral("Update Preset"),
         updatePreset, false},
        {"the annotation editor's save failed box", false, QStringLiteral("Save Failed"), failSave, false},
        {"a recording's save panel", true, QStringLiteral("Save Video"), saveRecordingAs, false, true,
         openRecording, recordingPlace, overwrite},
        {"the combine's save question", false, QStringLiteral("Save Combined Image"), askSave, false, true,
         openCombine, combined, saveToFile, combineDrafts, combinedPictures},
        {"the video editor's GIF copy panel", true, resizedGIF, saveAResizedCopy, false, true, openGif,
         resizedCopy, saveResizedCopy},
        {"the combine's image panel", false, QStringLiteral("Choose Images to Combine"), addImages, false,
         true, openCombine, combined, saveToFile, combineDrafts, combinedPictures},
        {.name = "the annotation editor's cloud overwrite question",
         .video = false,
         .title = overwriteCloud,
         .open = [&] { key(QStringLiteral("ctrl+u")); },
         .editor = openUploaded,
         .answerSave = overwriteUpload,
         .cloud = true},
    };
    enum class End { save, dontSave, cancel, logout, sigterm };
    const std::pair<End, const char*> ends[] = {{End::save, "Quit, Save"},
                                                {End::dontSave, "Quit, Don't Save"},
                                                {End::cancel, "Quit, Cancel"},
                                                {End::logout, "logout, Don't Save"},
                                                {End::sigterm, "SIGTERM"}};
    const QDir drafts(home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts")));
    const auto draftsOf = [&](const Sheet& sheet) {
        const QString folder = !sheet.drafts.isEmpty() ? sheet.drafts
                               : sheet.video           ? QStringLiteral("Video")
                                                       : QStringLiteral("Annotation");
        return QDir(drafts.filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    const auto copies = [&] {
        return QDir(home.path()).entryList({QStringLiteral("clip_*.mp4")}, QDir::Files);
    };
    // Some kinds alone, for a soak of them: a pattern of their names (all when unset).
    const QRegularExpression only(qEnvironmentVariable("ZR_TEST_QUIT_SHEETS"));
    ASSERT_TRUE(std::ranges::any_of(sheets, [&](const Sheet& sheet) {
        return only.match(QString::fromUtf8(sheet.name)).hasMatch();
    })) << "ZR_TEST_QUIT_SHEETS names no kind";
    for (const Sheet& sheet : sheets) {
        if (!only.match(QString::fromUtf8(sheet.name)).hasMatch())
            continue;
        const QString s3 = qEnvironmentVariable("ZR_TEST_S3_ENDPOINT");
        if (sheet.cloud && s3.isEmpty()) {
            // Alone, without the test services, the cloud kinds are left out; under scripts/test
            // a missing server fails them.
            EXPECT_FALSE(peersRequired()) << sheet.name << ": the S3 test server is not running";
            continue;
        }
        for (const auto& [end, endName] : ends) {
            if ((!sheet.everyEnd && (end == End::cancel || end == End::logout)) ||
                (!sheet.signal && end == End::sigterm))
                continue;
            SCOPED_TRACE(std::string(sheet.name) + ", " + endName);
            std::optional<TestSessionManager> sm;
            if (end == End::logout)
                sm.emplace();
            bool keyring = false;
            writeDefaults([&](UserDefaults& d) {
                d.set(QStringLiteral("recording.captureAudio"), false);
                // A recording stays in the temporary folder until its editor saves it.
                d.set(QStringLiteral("afterCaptureActions"),
                      QByteArray(R"({"save":{"screenshot":true,"recording":false},)"
                                 R"("showQuickAccess":{"screenshot":true}})"));
                // A saved preset, for its trash.
                const QDateTime now = QDateTime::currentDateTimeUtc();
                AnnotateCanvasPresetStore(d).savePresets({{QUuid::createUuid(), preset, {}, now, now}});
                if (sheet.cloud) {
                    // The card stays beside its editor, to be opened again once the upload closed it.
                    d.set(QStringLiteral("quickAccess.hideCardWhenWindowOpen"), false);
                    keyring = configureTestS3(d, s3);
                }
            });
            ASSERT_EQ(keyring, sheet.cloud) << "the test key pair is not in the keyring";
            ASSERT_TRUE(startWithTray(sm));
            m_editedFile.clear();
            ASSERT_TRUE(sheet.editor  ? sheet.editor()
                        : sheet.video ? openChangedVideoEditor()
                                      : openChangedPictureEditor(picture));
            const QString edited = sheet.video               ? (m_editedFile.endsWith(QLatin1String(".gif"))
                                                                    ? m_editedFile
                                                                    : home.filePath(QStringLiteral("clip.mp4")))
                                   : !m_editedFile.isEmpty() ? m_editedFile
                                                             : picture;
            const QByteArray original = hashOf(edited);
            const QStringList copiesBefore = copies();
            // Each file a Save may write, with what it holds.
            const auto stamped = [&] {
                QStringList files;
                for (const QString& f : sheet.written ? sheet.written() : QStringList())
                    files << f + u'\n' + QString::fromLatin1(hashOf(f).toHex());
                return files;
            };
            const QStringList writtenBefore = stamped();
            // A loaded window manager may give the editor the keyboard only after the key went
            // elsewhere: then again, as a person would.
            QString opened;
            for (int attempt = 0; attempt < 3 && opened.isEmpty(); ++attempt) {
                if (!activateAndAwaitFocus(m_editor))
                    continue;
                sheet.open();
                waitServing(
                    app, [&] { return !(opened = visibleWindows(sheet.title).value(0)).isEmpty(); }, 8000);
            }
            ASSERT_FALSE(opened.isEmpty()) << sheet.title.toStdString() << " never opened\n"
                                           << logSinceLaunch().toStdString();

            if (end == End::sigterm) {
                signalRunning(app, SIGTERM);
                ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
                EXPECT_EQ(hashOf(edited), original) << "written without a Save";
                ASSERT_EQ(draftsOf(sheet).size(), 1) << "no draft kept";
                for (const QString& f : sheet.doneWithout)
                    ASSERT_TRUE(QFile::remove(f)) << f.toStdString();
                const QString givenBack = sheet.video ? QStringLiteral("Video draft given back")
                                                      : QStringLiteral("Annotation draft given back");
                const int given = logCount(givenBack);
                ASSERT_TRUE(start() && waitLog(givenBack, given + 1))
                    << logText(home).right(3000).toStdString();
                if (sheet.video) {
                    EXPECT_TRUE(logSinceLaunch().contains(
                        QRegularExpression(QStringLiteral("Video draft given back \\{[^}]*unsaved=true"))))
                        << "the draft brought no change back\n"
                        << logSinceLaunch().toStdString();
                }
                // Given back as what it was: a combine, an editor of none of the files it came from.
                if (!sheet.doneWithout.isEmpty()) {
                    EXPECT_TRUE(waitServing(
                        app, [&] { return !visibleWindows(QStringLiteral("annotated_image")).isEmpty(); },
                        15000))
                        << "no combine given back";
                    for (const QString& f : sheet.doneWithout)
                        EXPECT_TRUE(visibleWindows(QFileInfo(f).fileName()).isEmpty())
                            << "given back as an editor of " << f.toStdString();
                }
                signalRunning(app, SIGTERM);
                ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
            } else if (end == End::logout) {
                sm->requestLogout(true);
                ASSERT_TRUE(clickAnswers({QStringLiteral("Don't Save")})) << logSinceLaunch().toStdString();
                ASSERT_TRUE(endsWithTheSession(*sm));
                EXPECT_EQ(hashOf(edited), original) << "Don't Save wrote the file";
                EXPECT_TRUE(draftsOf(sheet).isEmpty()) << "a draft of an edit dropped";
            } else if (end == End::cancel) {
                const QString cancelled = QStringLiteral("App termination cancelled {by=menu");
                const int cancels = logCount(cancelled);
                ASSERT_TRUE(quitFromTrayByPointer());
                ASSERT_TRUE(clickAnswers({QStringLiteral("Cancel")})) << logSinceLaunch().toStdString();
                // What was open stays, and the quit waits for it to go.
                EXPECT_TRUE(visibleWindows(sheet.title).contains(opened));
                EXPECT_TRUE(isViewable(m_editor));
                ASSERT_TRUE(clickWindowsButton(opened, QStringLiteral("Cancel")));
                ASSERT_TRUE(waitLog(cancelled, cancels + 1)) << logSinceLaunch().toStdString();
                EXPECT_TRUE(isViewable(m_editor));
                EXPECT_EQ(app.state(), QProcess::Running);
                signalRunning(app, SIGTERM);
                ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
                EXPECT_EQ(hashOf(edited), original);
                EXPECT_EQ(draftsOf(sheet).size(), 1) << "the edit kept at the end";
            } else {
                ASSERT_TRUE(quitFromTrayByPointer());
                ASSERT_TRUE(
                    clickAnswers({end == End::save ? QStringLiteral("Save") : QStringLiteral("Don't Save")}))
                    << logSinceLaunch().toStdString();
                if (end == End::save && sheet.video && !sheet.answerSave) {
                    // The Save asks how: a copy, through its panel; the editor, saved, is kept open,
                    // and the quit goes on once what it had open is answered.
                    QString asked;
                    ASSERT_TRUE(waitServing(
                        app,
                        [&] {
                            for (const QString& id : visibleWindows(QStringLiteral("Save Edited Video")))
                                if (id != opened)
                                    asked = id;
                            return !asked.isEmpty();
                        },
                        10000))
                        << logSinceLaunch().toStdString();
                    X11ScreenCaptureBackend backend;
                    QRect button;
                    ASSERT_TRUE(waitServing(
                        app,
                        [&] {
                            button = buttonOf(asked, QStringLiteral("Save as Copy"));
                            return !button.isEmpty() && screenShowsOwnPixels(backend, asked, button);
                        },
                        15000));
                    clickAt(button.center());
                    ASSERT_TRUE(
                        clickButtonIn(QStringLiteral("Save Video Copy"), QStringLiteral("Save"), opened));
                    // The copy is written; what was open before still holds the quit until it goes.
                    ASSERT_TRUE(waitUntil([&] { return copies().size() > copiesBefore.size(); }, 60000))
                        << logSinceLaunch().toStdString();
                    EXPECT_TRUE(visibleWindows(sheet.title).contains(opened));
                    ASSERT_TRUE(clickWindowsButton(opened, QStringLiteral("Cancel")));
                    ASSERT_TRUE(waitUntil(
                        [&] {
                            return logSinceLaunch().contains(QStringLiteral("Editor saved and kept open"));
                        },
                        60000))
                        << logSinceLaunch().toStdString();
                } else if (end == End::save && sheet.answerSave) {
                    ASSERT_TRUE(sheet.answerSave(opened)) << logSinceLaunch().toStdString();
                }
                ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
                if (end == End::save && sheet.video && !sheet.answerSave) {
                    QStringList written = copies();
                    for (const QString& f : copiesBefore)
                        written.removeAll(f);
                    EXPECT_EQ(written.size(), 1) << "no copy written";
                    for (const QString& f : written)
                        QFile::remove(home.filePath(f));
                } else if (sheet.written) {
                    QStringList written = stamped();
                    for (const QString& f : writtenBefore)
                        written.removeAll(f);
                    EXPECT_EQ(written.size(), end == End::save ? 1 : 0)
                        << (end == End::save ? "no file written" : "Don't Save wrote a file");
                    for (const QString& f : written)
                        QFile::remove(f.section(u'\n', 0, 0));
                } else if (end == End::save) {
                    EXPECT_NE(hashOf(edited), original) << "Save wrote nothing";
                } else {
                    EXPECT_EQ(hashOf(edited), original) << "Don't Save wrote the file";
                }
                EXPECT_TRUE(draftsOf(sheet).isEmpty()) << "a draft of an answered edit";
            }
            if (::testing::Test::HasFailure())
                return;
            // The next row starts from the file as it was.
            QDir(drafts).removeRecursively();
        }
    }
}

// The video editor's "Stop the export?" question, asked when its window is closed or the
// application quits while Replace Original writes an edited movie, and either answer, each a
// pointer click once the screen shows its button; the log says what was asked and answered.
// Close stops the export and never drops the edit: the close asks about it (Cancel keeps the
// window, and a signal's end keeps it as a draft), and so does the quit (Don't Save ends it, the
// movie as it was). Continue lets the export finish: the window then closes with the movie
// written; a quit says that it waits (a panel), and asks an editor opened meanwhile (another video
// editor, changed with its Z key) like the others before it ends.
TEST_P(QuitProcess, TheStopExportQuestionKeepsTheEditsAndAQuitSaysItWaits) {
    struct Case {
        const char* name;
        bool quit;
        bool stop;
    };
    const std::vector<Case> cases{
        {"close, Continue", false, false},
        {"close, Close", false, true},
        {"quit, Continue", true, false},
        {"quit, Close", true, true},
    };
    const QString movie = home.filePath(QStringLiteral("long.mp4"));
    // Long enough that the export still runs when the question is answered at load; made once.
    const QString pristine = home.filePath(QStringLiteral("pristine.mp4"));
    ASSERT_TRUE(makeTestMovie(pristine, QStringLiteral("1280x720"), 60));
    const QDir drafts(home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts/Video")));
    const QString answered = QStringLiteral("Stop the export answered {answer=%1}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(movie);
        ASSERT_TRUE(QFile::copy(pristine, movie));
        QDir(drafts).removeRecursively();
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(openChangedVideoEditorOn(QStringLiteral("long.mp4"), QStringLiteral("1280x720"), 60));
        const QString editor = m_editor;
        const QByteArray before = hashOf(movie);
        const QString shown = QStringLiteral("Export progress overlay shown");
        const int overlays = logCount(shown);
        ASSERT_TRUE(activateAndAwaitFocus(editor));
        key(QStringLiteral("ctrl+s"));
        ASSERT_TRUE(clickButtonIn(QStringLiteral("Save Edited Video"), QStringLiteral("Replace Original"), {},
                                  30000));
        ASSERT_TRUE(waitLog(shown, overlays + 1)) << logSinceLaunch().toStdString();
        if (c.quit) {
            ASSERT_TRUE(quitFromTrayByPointer());
        } else {
            // Alt+F4, once the editor has the keyboard back from the save sheet.
            bool closing = false;
            for (int attempt = 0; attempt < 3 && !closing; ++attempt) {
                if (!activateAndAwaitFocus(editor) || !hasFocus(editor))
                    continue;
                key(QStringLiteral("alt+F4"));
                closing = waitServing(
                    app, [] { return !visibleWindows(QStringLiteral("Stop the export?")).isEmpty(); }, 3000);
            }
        }
        // Clicked again while the question still shows unanswered, as a person would: at load a
        // sheet may still be on its way to its place when the screen first shows its button.
        const QString answer = answered.arg(c.stop ? "close" : "continue");
        bool heard = false;
        std::string clicks;
        for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
            const auto clicked =
                clickButtonIn(QStringLiteral("Stop the export?"),
                              c.stop ? QStringLiteral("Close") : QStringLiteral("Continue"), {}, 30000);
            clicks += std::string(clicked ? "clicked" : clicked.message()) + "\n";
            heard = waitServing(
                app, [&] { return logSinceLaunch().contains(answer); }, 10000);
        }
        ASSERT_TRUE(heard) << clicks << logSinceLaunch().toStdString();
        EXPECT_EQ(logSinceLaunch().count(QStringLiteral("Stop the export asked")), 1);
        if (c.stop) {
            // The stopped export saved nothing: the edit is asked about.
            ASSERT_TRUE(clickAnswers({c.quit ? QStringLiteral("Don't Save") : QStringLiteral("Cancel")}))
                << logSinceLaunch().toStdString();
            if (c.quit) {
                ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
            } else {
                EXPECT_EQ(videoEditorWindowsOf(app.processId()), QStringList{editor});
                // Still marked edited.
                const QString title = run(QStringLiteral("xdotool"), {"getwindowname", editor});
                EXPECT_TRUE(title.startsWith(QStringLiteral("long.mp4*"))) << title.toStdString();
                signalRunning(app, SIGTERM);
                ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
                EXPECT_FALSE(drafts.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
                    << "no draft kept of the edit";
            }
            EXPECT_EQ(hashOf(movie), before) << "the stopped export wrote the movie";
            EXPECT_FALSE(logSinceLaunch().contains(QStringLiteral("Replace original completed")));
            continue;
        }
        if (c.quit) {
            // The quit says it waits, and an editor opened meanwhile is asked once the export is done.
            ASSERT_FALSE(awaitVisibleWindow(QStringLiteral("Quitting After the Export")).isEmpty())
                << logSinceLaunch().toStdString();
            ASSERT_TRUE(openChangedVideoEditorOn(QStringLiteral("clip.mp4"), QStringLiteral("640x360"), 3));
            ASSERT_TRUE(waitUntil(
                [&] { return logSinceLaunch().contains(QStringLiteral("Replace original completed")); },
                240000))
                << logSinceLaunch().toStdString();
            ASSERT_TRUE(clickAnswers({QStringLiteral("Don't Save")})) << logSinceLaunch().toStdString();
            ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
        } else {
            ASSERT_TRUE(waitUntil([&] { return videoEditorWindowsOf(app.processId()).isEmpty(); }, 240000))
                << logSinceLaunch().toStdString();
            EXPECT_EQ(app.state(), QProcess::Running);
            ASSERT_TRUE(quitFromTrayByPointer());
            ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
        }
        EXPECT_TRUE(logSinceLaunch().contains(QStringLiteral("Replace original completed")));
        EXPECT_NE(hashOf(movie), before) << "the export did not write the movie";
    }
}

// A tray Quit while a logout's question is open raises that question instead of asking the same
// editor again; its one answer serves both: Don't Save ends the process.
TEST_P(QuitProcess, AQuitDuringALogoutsQuestionRaisesThatQuestion) {
    TestSessionManager sm;
    ASSERT_FALSE(sm.address().isEmpty()) << "the test's session manager does not listen";
    QProcessEnvironment env;
    env.insert(QStringLiteral("SESSION_MANAGER"), sm.address());
    writeDefaults([](UserDefaults& d) { d.set(QStringLiteral("recording.captureAudio"), false); });
    ASSERT_TRUE(start(env) && waitServing(
                                  app, [] { return !trayIconRect().isEmpty(); }, 15000))
        << logText(home).toStdString();
    ASSERT_TRUE(waitServing(
        app, [&] { return sm.state().registered; }, 15000))
        << "never registered\n"
        << logSinceLaunch().toStdString();
    ASSERT_TRUE(openChangedAnnotationEditor());
    const QByteArray before = hashOf(m_editedFile);
    sm.requestLogout(true);
    const QString sheet = awaitQuestion();
    ASSERT_FALSE(sheet.isEmpty()) << logSinceLaunch().toStdString();
    const QString raised = QStringLiteral("Editors already being asked; their questions raised");
    ASSERT_TRUE(quitFromTrayByPointer());
    // The question raised, or a second one asked of the same editor.
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            return logSinceLaunch().contains(raised) ||
                   visibleWindows(QStringLiteral("Unsaved Changes")).size() > 1;
        },
        15000))
        << logSinceLaunch().toStdString();
    EXPECT_EQ(visibleWindows(QStringLiteral("Unsaved Changes")), QStringList{sheet});
    EXPECT_TRUE(logSinceLaunch().contains(raised));
    ASSERT_TRUE(clickAnswers({QStringLiteral("Don't Save")})) << logSinceLaunch().toStdString();
    ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
    EXPECT_EQ(hashOf(m_editedFile), before) << "Don't Save wrote the file";
}

// Quit with a GIF recording's result window open once the GIF stands: the GIF stays in the save
// folder, and the movie it was made from goes, as closing the window takes it.
TEST_P(QuitProcess, QuitWithAGifsResultWindowOpenLeavesTheGifAlone) {
    writeDefaults([](UserDefaults& d) {
        d.set(QStringLiteral("recording.captureAudio"), false);
        d.set(QStringLiteral("recording.outputMode"), QStringLiteral("gif"));
    });
    ASSERT_TRUE(start() && waitServing(
                               app, [] { return !trayIconRect().isEmpty(); }, 15000))
        << logText(home).toStdString();
    ASSERT_TRUE(startRecordingAnArea());
    xdotool({"key", "shift+alt+r"});
    ASSERT_TRUE(waitLog(QStringLiteral("GIF conversion completed"), 1, 90000)) << logText(home).toStdString();
    ASSERT_FALSE(awaitVisibleWindow(QStringLiteral("Recording result")).isEmpty());
    ASSERT_TRUE(quitFromTray(false));
    ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
    const QStringList saved = filesUnder(home.filePath(QStringLiteral("Out")));
    EXPECT_EQ(saved.filter(QRegularExpression(QStringLiteral("\\.gif$"))).size(), 1)
        << saved.join(u'\n').toStdString();
    EXPECT_TRUE(saved.filter(QRegularExpression(QStringLiteral("\\.(mp4|mov)$"))).isEmpty())
        << saved.join(u'\n').toStdString();
}

// The end of the application while an editor's upload runs, held open by the peer (a local proxy in
// front of the S3 test server, the storage's endpoint). The annotation editor's: a tray Quit waits for
// it and says so, and once the upload has gone through the editor closes, the file holds the edit and
// the application ends; a logout the same; SIGTERM keeps the edit as a draft that the next start gives
// back, the file as it was. The video editor's, of its movie as saved: a Quit asks whether to stop the
// upload; Close stops it and ends with nothing uploaded, Continue (at a Quit or a logout) says that the
// quit waits and ends once the upload has gone through; SIGTERM ends at once. The movie is never
// written by an upload. And the upload the video editor offers once a save has written its movie: a
// Quit over the offer asks nothing, ends, and uploads nothing.
TEST_P(QuitProcess, AnEndWhileAnUploadRunsKeepsTheWork) {
    const QString s3 = qEnvironmentVariable("ZR_TEST_S3_ENDPOINT");
    if (s3.isEmpty())
        ZR_SKIP_WITHOUT_PEER("the S3 test server is not running (scripts/test starts it)");
    enum class End { quit, stop, letFinish, logout, sigterm, offered };
    struct Case {
        const char* name;
        bool video;
        End end;
    };
    const Case cases[] = {
        {"the annotation editor's upload, Quit", false, End::quit},
        {"the annotation editor's upload, logout", false, End::logout},
        {"the annotation editor's upload, SIGTERM", false, End::sigterm},
        {"the video editor's upload, Quit, Close", true, End::stop},
        {"the video editor's upload, Quit, Continue", true, End::letFinish},
        {"the video editor's upload, logout, Continue", true, End::logout},
        {"the video editor's upload, SIGTERM", true, End::sigterm},
        // Before any upload: the offer after a save, which a quit meets with nothing left to keep.
        {"the video editor's upload offer after a save, Quit", true, End::offered},
    };
    const QDir drafts(home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts")));
    const auto draftsOf = [&](bool video) {
        return QDir(drafts.filePath(video ? QStringLiteral("Video") : QStringLiteral("Annotation")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    const QString movie = home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestMovie(movie, QStringLiteral("640x360"), 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldUploadProxy proxy{QUrl(s3)};
        bool keyring = false;
        writeDefaults([&](UserDefaults& d) {
            d.set(QStringLiteral("recording.captureAudio"), false);
            d.set(QStringLiteral("quickAccess.hideCardWhenWindowOpen"), false);
            keyring = configureTestS3(d, proxy.endpoint());
        });
        ASSERT_TRUE(keyring) << "the test key pair is not in the keyring";
        std::optional<TestSessionManager> sm;
        if (c.end == End::logout)
            sm.emplace();
        ASSERT_TRUE(startWithTray(sm));
        m_editedFile.clear();
        if (c.end == End::offered) {
            ASSERT_TRUE(openChangedVideoEditor());
            m_editedFile = movie;
        } else if (c.video) {
            // The movie as it is saved: the bar uploads the file.
            const QString loaded = QStringLiteral("Video metadata loaded");
            const int loads = logCount(loaded);
            ASSERT_TRUE(send(home, movie) && waitLog(loaded, loads + 1)) << logSinceLaunch().toStdString();
            ASSERT_TRUE(waitServing(
                app, [&] { return !(m_editor = videoEditorWindowsOf(app.processId()).value(0)).isEmpty(); },
                15000));
            m_editedFile = movie;
        } else {
            ASSERT_TRUE(openChangedAnnotationEditor());
        }
        const QString edited = m_editedFile;
        const QByteArray original = hashOf(edited);
        const QStringList stored = storedObjects();
        if (c.end == End::offered) {
            QString asked;
            for (int attempt = 0; attempt < 3 && asked.isEmpty(); ++attempt) {
                if (!activateAndAwaitFocus(m_editor))
                    continue;
                key(QStringLiteral("ctrl+s"));
                asked = awaitVisibleWindow(QStringLiteral("Save Edited Video"), 8000);
            }
            ASSERT_TRUE(
                clickButtonIn(QStringLiteral("Save Edited Video"), QStringLiteral("Replace Original")))
                << logSinceLaunch().toStdString();
            ASSERT_FALSE(awaitVisibleWindow(QStringLiteral("Upload to Cloud"), 60000).isEmpty())
                << "no upload offered\n"
                << logSinceLaunch().toStdString();
            ASSERT_TRUE(quitFromTrayByPointer());
            ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
            EXPECT_NE(hashOf(edited), original) << "the save never written";
            EXPECT_EQ(storedObjects(), stored) << "uploaded unasked";
            EXPECT_EQ(proxy.held(), 0);
            EXPECT_TRUE(draftsOf(true).isEmpty()) << "a draft of a saved edit";
            continue;
        }
        for (int attempt = 0; attempt < 3 && proxy.held() == 0; ++attempt) {
            if (!activateAndAwaitFocus(m_editor))
                continue;
            key(QStringLiteral("ctrl+u"));
            waitServing(
                app, [&] { return proxy.held() > 0; }, 5000);
        }
        ASSERT_EQ(proxy.held(), 1) << "no upload held\n" << logSinceLaunch().toStdString();
        if (c.end == End::sigterm) {
            signalRunning(app, SIGTERM);
            ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
            EXPECT_EQ(hashOf(edited), original) << "written though the upload never ended";
            proxy.release();
            if (!c.video) {
                ASSERT_EQ(draftsOf(false).size(), 1) << "no draft kept";
                const QString givenBack = QStringLiteral("Annotation draft given back");
                const int given = logCount(givenBack);
                ASSERT_TRUE(start() && waitLog(givenBack, given + 1))
                    << logText(home).right(3000).toStdString();
                signalRunning(app, SIGTERM);
                ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
            }
            QDir(drafts).removeRecursively();
            continue;
        }
        if (c.end == End::logout) {
            sm->requestLogout(true);
        } else {
            const QString requested = QStringLiteral("App termination requested");
            const int requests = logCount(requested);
            ASSERT_TRUE(quitFromTrayByPointer());
            ASSERT_TRUE(waitLog(requested, requests + 1)) << logSinceLaunch().toStdString();
        }
        if (c.video) {
            ASSERT_TRUE(clickButtonIn(
                QStringLiteral("Stop the upload?"),
                c.end == End::stop ? QStringLiteral("Close") : QStringLiteral("Continue"), {}, 30000))
                << logSinceLaunch().toStdString();
        }
        if (c.end != End::stop) {
            // Nothing more to answer: the wait says so, and the editor closes itself once its
            // upload has ended.
            ASSERT_FALSE(awaitVisibleWindow(QStringLiteral("Quitting After the Upload")).isEmpty())
                << logSinceLaunch().toStdString();
            EXPECT_TRUE(visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty());
            EXPECT_EQ(app.state(), QProcess::Running) << "ended with the upload running";
            EXPECT_TRUE(isViewable(m_editor));
            proxy.release();
        }
        ASSERT_TRUE(sm ? endsWithTheSession(*sm) : endsCleanly(QStringLiteral("menu")));
        const bool uploaded = c.end != End::stop;
        EXPECT_EQ(storedObjects().size(), stored.size() + (uploaded ? 1 : 0));
        if (c.video)
            EXPECT_EQ(hashOf(edited), original) << "an upload wrote the movie";
        else
            EXPECT_NE(hashOf(edited), original) << "the edit never written";
        EXPECT_TRUE(draftsOf(c.video).isEmpty()) << "a draft of what was uploaded";
        QDir(drafts).removeRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, QuitProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "withCompositor" : "bare"; });

} // namespace
