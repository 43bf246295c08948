// Quit ends the application whatever is open: the tray's Quit item and its shortcut, after the
// editors' unsaved-changes questions, whose Cancel keeps it running.
#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "SettingsProcessFixture.h"

#include "support/TestMovies.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The mapped video editor windows of the process `pid`, found by their window role.
QStringList videoEditorWindowsOf(qint64 pid) {
    QStringList found;
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts))
        if (run(QStringLiteral("xprop"), {"-id", id, "WM_WINDOW_ROLE"})
                .contains(QStringLiteral("\"video-editor\"")))
            found << id;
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
    // Answers `expected` unsaved-changes questions in turn: Don't Save, or Cancel (the sheet's
    // Escape key: the video editor's bar has a Cancel button of its own).
    bool answerQuestions(bool cancel, int expected) {
        for (int answered = 0; answered < expected; ++answered) {
            QString sheet;
            if (!waitServing(
                    app,
                    [&] {
                        sheet = visibleWindows(QStringLiteral("Unsaved Changes")).value(0);
                        return !sheet.isEmpty();
                    },
                    10000))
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
    ::testing::AssertionResult openChangedVideoEditor() {
        const QString movie = home.filePath(QStringLiteral("clip.mp4"));
        if (!QFile::exists(movie) && !makeTestMovie(movie, QStringLiteral("640x360"), 3))
            return ::testing::AssertionFailure() << "no movie";
        const int loaded = int(logText(home).count(QStringLiteral("Video metadata loaded")));
        QString editor;
        if (!send(home, movie) || !waitLog(QStringLiteral("Video metadata loaded"), loaded + 1) ||
            !waitServing(
                app,
                [&] {
                    editor = videoEditorWindowsOf(app.processId()).value(0);
                    return !editor.isEmpty();
                },
                15000))
            return ::testing::AssertionFailure() << "no video editor\n" << logText(home).toStdString();
        activateAndAwaitFocus(editor);
        const int zooms = int(logText(home).count(QStringLiteral("Adding zoom segment")));
        key(QStringLiteral("z"));
        if (!waitLog(QStringLiteral("Adding zoom segment"), zooms + 1, 5000))
            return ::testing::AssertionFailure() << "no zoom\n" << logText(home).toStdString();
        return ::testing::AssertionSuccess();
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

protected:
    std::optional<TrayHost> tray;
    ShownPopupMenus popups;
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
