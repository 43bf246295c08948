// Quit ends the application whatever is open: the tray's Quit item and its shortcut, after the
// editors' unsaved-changes questions, whose Cancel keeps it running.
#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "SettingsProcessFixture.h"

#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "support/TestMovies.h"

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

// Whether the screen shows, at `rect`, the window `id`'s own pixels there (read through Composite,
// under whatever covers it): a person sees that window there, not one of ours over it.
bool screenShowsOwnPixels(X11ScreenCaptureBackend& backend, const QString& id, const QRect& rect) {
    const auto top = topLevelOf(id);
    if (!top)
        return false;
    WindowImageOptions options;
    options.includesShadow = false;
    const auto own = backend.captureWindowImage(quint32(id.toULong()), options);
    if (!own || own->size() != top->second.size())
        return false;
    const QImage mine =
        own->copy(rect.translated(-top->second.topLeft())).convertToFormat(QImage::Format_RGB32);
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    return !mine.isNull() && mine == shown;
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
        writeDefaults();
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
        X11ScreenCaptureBackend backend;
        for (int answered = 0; answered < expected; ++answered) {
            const QString sheet = awaitQuestion();
            if (sheet.isEmpty())
                return ::testing::AssertionFailure() << "question " << answered << " never showed";
            if (beforeEach)
                beforeEach(answered);
            const QString name =
                answered == cancelAt ? QStringLiteral("Cancel") : QStringLiteral("Don't Save");
            QRect button;
            const bool seen = waitServing(
                app,
                [&] {
                    const QRect window = geometryOf(sheet);
                    button = {};
                    for (const QRect& r : accessibleExtents(app.processId(), name, ATSPI_ROLE_PUSH_BUTTON))
                        if (window.contains(r))
                            button = r;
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
        // A drawn shape checkpoints the undo history first. A loaded window manager may give the
        // editor the keyboard only after the tool's key went elsewhere: then again, as a person would.
        const int edits = int(logText(home).count(QStringLiteral("Undo checkpoint")));
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!activateAndAwaitFocus(*editor))
                continue;
            drawRectangle(geometryOf(*editor));
            if (waitLog(QStringLiteral("Undo checkpoint"), edits + 1, 5000))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no edit\n" << logText(home).toStdString();
    }
    ::testing::AssertionResult openChangedVideoEditor() { return EditorProcess::openChangedVideoEditor(); }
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

protected:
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

INSTANTIATE_TEST_SUITE_P(Compositing, QuitProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "withCompositor" : "bare"; });

} // namespace
