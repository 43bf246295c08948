// The end of a session keeps a person's edits: a logout through the session manager asks the
// questions of Quit where it may and keeps a draft where it may not, a termination signal keeps
// a draft, and the next start gives the draft back in an editor, still unsaved, never written
// over the file. A session manager's restart command starts the application.
#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "TestSessionManager.h"

#include "Features/VideoEditor/Document/VideoEditorDraftStore.h"
#include "Services/Annotation/AnnotationDraftStore.h"
#include "support/TestMovies.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString draftsRoot(const TempHome& home) {
    return home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts/Annotation"));
}

QString videoDraftsRoot(const TempHome& home) {
    return home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts/Video"));
}

QString setAsideRoot(const TempHome& home) {
    return home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts/Set aside"));
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// Another client's write transaction on the history database, held while the object lives: the
// application can read it meanwhile, but a row it adds waits.
class HistoryWriteHold {
public:
    explicit HistoryWriteHold(const QString& database) {
        m_shell.setProcessChannelMode(QProcess::MergedChannels);
        m_shell.start(QStringLiteral("sqlite3"), {database});
        if (!m_shell.waitForStarted(10000))
            return;
        m_shell.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        QElapsedTimer waited;
        waited.start();
        while (!m_output.contains("held") && waited.elapsed() < 10000 && m_shell.waitForReadyRead(1000))
            m_output += m_shell.readAll();
        m_held = m_output.contains("held");
    }
    ~HistoryWriteHold() {
        m_shell.write("ROLLBACK;\n.quit\n");
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(10000))
            m_shell.kill();
        m_shell.waitForFinished(5000);
    }
    bool isHeld() const { return m_held; }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_shell;
    QByteArray m_output;
    bool m_held = false;
};

class SessionEndProcess : public EditorProcess {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
        ASSERT_LE(atspi_init(), 1);
        EditorProcess::SetUp();
        writeDefaults();
        picture = writePng(QStringLiteral("shot.png"), QSize(480, 320), QColor(40, 120, 200));
        pictureHash = hashOf(picture);
    }

    // Starts the application (again) and waits for this launch's end.
    bool launch(const QProcessEnvironment& extra = {}) {
        const qsizetype launches = logText(home).count(QStringLiteral("App launch sequence started"));
        QProcessEnvironment env = environmentFor(home, true);
        env.remove(QStringLiteral("SESSION_MANAGER"));
        env.insert(extra);
        app.setProcessEnvironment(env);
        startApplication(app, {});
        return app.waitForStarted() &&
               waitLog(QStringLiteral("App launch sequence started"), int(launches) + 1, 30000);
    }

    // The picture opened in the editor with a rectangle drawn on it: an unsaved change.
    ::testing::AssertionResult openChangedEditor() {
        const int opened = int(logText(home).count(QStringLiteral("Annotate window opened for URL")));
        if (!send(home, picture) || !waitLog(QStringLiteral("Annotate window opened for URL"), opened + 1))
            return ::testing::AssertionFailure() << "no editor\n" << logText(home).toStdString();
        const QString editor = awaitOnlyVisibleWindow(QStringLiteral("shot.png"));
        if (editor.isEmpty())
            return ::testing::AssertionFailure() << "no editor window";
        const int edits = int(logText(home).count(QStringLiteral("Undo checkpoint")));
        // A loaded window manager may give the editor the keyboard only after the tool's key went
        // elsewhere: then again, as a person would.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!activateAndAwaitFocus(editor))
                continue;
            if (drawRectangle(geometryOf(editor)) &&
                waitLog(QStringLiteral("Undo checkpoint"), edits + 1, 5000))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no edit\n" << logText(home).toStdString();
    }

    // The next start opens the video editor with the draft, the zoom back and unsaved.
    ::testing::AssertionResult nextStartGivesTheVideoEditBack() {
        if (entriesOf(videoDraftsRoot(home)).size() != 1)
            return ::testing::AssertionFailure() << "no video draft kept\n"
                                                 << logText(home).right(3000).toStdString();
        const QString givenBack = QStringLiteral("Video draft given back {fileName=clip.mp4, unsaved=true}");
        const int given = int(logText(home).count(givenBack));
        if (!launch())
            return ::testing::AssertionFailure() << "no second start\n" << logText(home).toStdString();
        if (!waitLog(givenBack, given + 1))
            return ::testing::AssertionFailure() << "nothing given back\n"
                                                 << logText(home).right(3000).toStdString();
        if (!waitServing(
                app, [&] { return !videoEditorWindowsOf(app.processId()).isEmpty(); }, 15000))
            return ::testing::AssertionFailure() << "no video editor at the next start";
        // Kept until the editor saves or drops the edit: an end meanwhile gives it back again.
        if (entriesOf(videoDraftsRoot(home)).size() != 1)
            return ::testing::AssertionFailure() << "the video draft went when it was given back";
        return ::testing::AssertionSuccess();
    }

    QString awaitQuestion() { return awaitUnsavedChangesQuestion(app, 15000); }

    QString database() const {
        return home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db"));
    }
    // The history's rows for `path`, as text ("1"); empty when the database could not be read.
    QString historyRows(const QString& path) const {
        return run(
            QStringLiteral("sqlite3"),
            {database(), QStringLiteral("SELECT count(*) FROM captureHistoryRecord WHERE filePath = '%1'")
                             .arg(QString(path).replace(u'\'', QStringLiteral("''")))});
    }

    // The question's own button named `name`, clicked as a person does: the editor's bar may have
    // a button of that name too.
    bool answer(const QString& sheet, const QString& name) {
        QRect button;
        if (!waitServing(
                app,
                [&] {
                    const QRect window = geometryOf(sheet);
                    for (const QRect& r : accessibleExtents(app.processId(), name, ATSPI_ROLE_PUSH_BUTTON))
                        if (window.contains(r))
                            button = r;
                    return !button.isEmpty();
                },
                10000))
            return false;
        clickAt(button.center());
        return true;
    }

    ::testing::AssertionResult endsCleanly(const QString& by) {
        if (!app.waitForFinished(10000))
            return ::testing::AssertionFailure() << "still running\n"
                                                 << logText(home).right(3000).toStdString();
        if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
            return ::testing::AssertionFailure() << "exit " << app.exitCode() << "\n"
                                                 << app.readAllStandardError().right(3000).toStdString();
        const QString log = logText(home);
        if (!log.contains(QStringLiteral("App termination requested {by=%1}").arg(by)) ||
            !log.contains(QStringLiteral("App terminated normally")))
            return ::testing::AssertionFailure() << log.right(3000).toStdString();
        return ::testing::AssertionSuccess();
    }

    // The next start opens the editor with the draft: the rectangle is back, unsaved (a Save
    // writes it), and the file was untouched until then.
    ::testing::AssertionResult nextStartGivesTheEditBack() {
        if (hashOf(picture) != pictureHash)
            return ::testing::AssertionFailure() << "the file was written before the person saved";
        if (entriesOf(draftsRoot(home)).size() != 1)
            return ::testing::AssertionFailure() << "no draft kept\n"
                                                 << logText(home).right(3000).toStdString();
        // This start's own: an earlier start in this home may have given one back too.
        const int given = int(logText(home).count(QStringLiteral("Annotation draft given back")));
        if (!launch())
            return ::testing::AssertionFailure() << "no second start\n" << logText(home).toStdString();
        if (!waitLog(QStringLiteral("Annotation draft given back"), given + 1))
            return ::testing::AssertionFailure() << "nothing given back\n"
                                                 << logText(home).right(3000).toStdString();
        const QString editor = awaitOnlyVisibleWindow(QStringLiteral("shot.png"), 15000);
        if (editor.isEmpty())
            return ::testing::AssertionFailure() << "no editor window at the next start";
        if (entriesOf(draftsRoot(home)).size() != 1)
            return ::testing::AssertionFailure() << "the draft went when it was given back";
        if (hashOf(picture) != pictureHash)
            return ::testing::AssertionFailure() << "the file was written at the start";
        if (!activateAndAwaitFocus(editor))
            return ::testing::AssertionFailure() << "the editor takes no focus";
        key(QStringLiteral("ctrl+s"));
        if (!waitServing(
                app, [&] { return hashOf(picture) != pictureHash && !hashOf(picture).isEmpty(); }, 15000))
            return ::testing::AssertionFailure() << "Save wrote nothing: the edit did not come back\n"
                                                 << logText(home).right(3000).toStdString();
        if (!waitServing(
                app, [&] { return entriesOf(draftsRoot(home)).isEmpty(); }, 10000))
            return ::testing::AssertionFailure() << "the draft stayed after its editor saved";
        return ::testing::AssertionSuccess();
    }

    // A draft of the picture with one rectangle, as the end of a session keeps it.
    void plantAnnotationDraft() {
        AnnotationSessionData session;
        session.originalImageData = readTestFile(picture);
        session.annotations.append({QUuid::createUuid(), AnnotationType(AnnotationType::Rectangle{}),
                                    QRectF(40, 40, 200, 120), AnnotationProperties{}});
        ASSERT_TRUE(AnnotationDraftStore(draftsRoot(home)).keep(session, QUrl::fromLocalFile(picture)));
    }

    // A draft of a movie muted, with a zoom, and a speed segment switched off under an enabled one.
    void plantVideoDraft() {
        const QString movie = home.filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(QFile::exists(movie) || makeTestMovie(movie, QStringLiteral("640x360"), 3));
        VideoEditorDraft draft;
        draft.sourcePath = movie;
        draft.fileSize = QFileInfo(movie).size();
        draft.modifiedAtMilliseconds = QFileInfo(movie).lastModified().toMSecsSinceEpoch();
        draft.edit.trimStart = MediaTime::zero();
        draft.edit.trimEnd = MediaTime::fromSeconds(3);
        draft.edit.isMuted = true;
        draft.edit.zoomSegments.push_back(ZoomSegment({.id = QUuid::createUuid(),
                                                       .startTime = 0.5,
                                                       .duration = 1.5,
                                                       .zoomLevel = 2,
                                                       .zoomCenter = {0.5, 0.5},
                                                       .zoomType = ZoomType::manual,
                                                       .followSpeed = 0.55,
                                                       .focusMargin = 0.45,
                                                       .isEnabled = true}));
        draft.edit.speedSegments = {SpeedSegment(QUuid::createUuid(), 0.5, 1.5, 2, true),
                                    SpeedSegment(QUuid::createUuid(), 1, 1.5, 0.5, false)};
        ASSERT_TRUE(VideoEditorDraftStore(videoDraftsRoot(home)).keep(draft));
    }

    QString picture;
    QByteArray pictureHash;
};

// A logout whose session manager lets us ask: the question of Quit, whose Cancel cancels the
// logout and keeps the editor and its draft (the manager hears the shutdown cancelled and the save
// done, in that order); the next logout's Don't Save ends the process at the session's
// "die", keeping nothing. A logout that allows no question keeps a draft, given back at the next
// start.
TEST_P(SessionEndProcess, ALogoutAsksWhereItMayAndKeepsADraftWhereItMayNot) {
    TestSessionManager sm;
    ASSERT_FALSE(sm.address().isEmpty()) << "the test's session manager does not listen";
    QProcessEnvironment withSession;
    withSession.insert(QStringLiteral("SESSION_MANAGER"), sm.address());
    {
        SCOPED_TRACE("interaction allowed");
        ASSERT_TRUE(launch(withSession)) << logText(home).toStdString();
        ASSERT_TRUE(waitServing(
            app, [&] { return sm.state().registered; }, 15000))
            << "never registered";
        ASSERT_TRUE(openChangedEditor());

        sm.requestLogout(true);
        QString sheet = awaitQuestion();
        ASSERT_FALSE(sheet.isEmpty()) << logText(home).right(3000).toStdString();
        ASSERT_TRUE(activateAndAwaitFocus(sheet));
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitServing(
            app, [&] { return sm.state().savesDone == 1; }, 15000))
            << logText(home).right(3000).toStdString();
        // The logout is cancelled; the save is not: the draft kept before asking is our state.
        EXPECT_EQ(sm.state().heardOfLastSave.join(u'\n').toStdString(),
                  "InteractRequest\nInteractDone cancelShutdown=True\nSaveYourselfDone success=True");
        EXPECT_EQ(entriesOf(draftsRoot(home)).size(), 1) << "the cancelled logout kept no draft";
        EXPECT_EQ(app.state(), QProcess::Running);
        EXPECT_FALSE(awaitOnlyVisibleWindow(QStringLiteral("shot.png")).isEmpty());

        sm.requestLogout(true);
        sheet = awaitQuestion();
        ASSERT_FALSE(sheet.isEmpty()) << logText(home).right(3000).toStdString();
        ASSERT_TRUE(
            waitUntil([&] { return pressButton(app.processId(), QStringLiteral("Don't Save")); }, 5000));
        ASSERT_TRUE(waitServing(
            app, [&] { return sm.state().savesDone == 2; }, 15000))
            << logText(home).right(3000).toStdString();
        const TestSessionManager::State answered = sm.state();
        EXPECT_FALSE(answered.lastInteractCancelled);
        EXPECT_TRUE(answered.lastSaveSucceeded);
        // The launcher, with the session's id: what the session manager runs at the next login.
        ASSERT_EQ(answered.restartCommand.size(), 3) << answered.restartCommand.join(' ').toStdString();
        EXPECT_EQ(answered.restartCommand[0], executable());
        EXPECT_EQ(answered.restartCommand[1], QStringLiteral("-session"));
        sm.die();
        ASSERT_TRUE(endsCleanly(QStringLiteral("session manager")));
        EXPECT_EQ(hashOf(picture), pictureHash);
        EXPECT_TRUE(entriesOf(draftsRoot(home)).isEmpty()) << "Don't Save keeps nothing";
    }
    {
        SCOPED_TRACE("no interaction");
        const qsizetype before = logText(home).size();
        ASSERT_TRUE(launch(withSession)) << logText(home).toStdString();
        ASSERT_TRUE(waitServing(
            app, [&] { return sm.state().registered; }, 15000))
            << "never registered";
        ASSERT_TRUE(openChangedEditor());
        sm.requestLogout(false);
        ASSERT_TRUE(waitServing(
            app, [&] { return sm.state().savesDone == 1; }, 15000))
            << logText(home).right(3000).toStdString();
        EXPECT_EQ(sm.state().interactRequests, 0);
        EXPECT_TRUE(visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty());
        sm.die();
        ASSERT_TRUE(endsCleanly(QStringLiteral("session manager")));
        // Kept at the save; the end's own step finds it kept.
        EXPECT_EQ(logText(home).mid(before).count(QStringLiteral("Annotation draft kept")), 1);
        ASSERT_TRUE(nextStartGivesTheEditBack());
    }
}

// A save the session manager asks for with an unsaved editor, and what the person does then: a
// checkpoint (the session goes on), whether it lets us interact or not, keeps a draft, asks
// nothing, closes nothing and tells the manager it saved; a logout keeps the draft first, then asks
// the questions of Quit. Whoever kept it, the draft stays until its editor's answer: Save, Don't
// Save and a Quit's Don't Save settle it, so the next start gives nothing back and sets nothing
// aside; a kill leaves it for the next start to give back, and gives the history row of a capture
// whose file was written before the kill.
TEST_P(SessionEndProcess, ASessionSaveKeepsADraftThatTheEditorsLaterAnswerSettles) {
    enum class Save { checkpointAny, checkpointNone, shutdownAny };
    enum class Later { save, dontSave, quit, killed };
    struct Case {
        const char* name;
        Save save;
        bool video;
        Later later;
    };
    const Case cases[] = {
        {"checkpoint, Interact Any, annotation editor, Save", Save::checkpointAny, false, Later::save},
        {"checkpoint, Interact Any, video editor, Don't Save", Save::checkpointAny, true, Later::dontSave},
        {"checkpoint, Interact None, annotation editor, Don't Save", Save::checkpointNone, false,
         Later::dontSave},
        {"checkpoint, Interact None, video editor, Quit", Save::checkpointNone, true, Later::quit},
        {"checkpoint, Interact Any, annotation editor, killed", Save::checkpointAny, false, Later::killed},
        {"logout, annotation editor, Save", Save::shutdownAny, false, Later::save},
        {"logout, video editor, Don't Save", Save::shutdownAny, true, Later::dontSave},
    };
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    TestSessionManager sm;
    ASSERT_FALSE(sm.address().isEmpty()) << "the test's session manager does not listen";
    QProcessEnvironment withSession;
    withSession.insert(QStringLiteral("SESSION_MANAGER"), sm.address());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drafts = [&] { return entriesOf(c.video ? videoDraftsRoot(home) : draftsRoot(home)); };
        const QString kept =
            c.video ? QStringLiteral("Video draft kept") : QStringLiteral("Annotation draft kept");
        const qsizetype before = logText(home).size();
        const auto since = [&] { return logText(home).mid(before); };
        ASSERT_TRUE(launch(withSession)) << logText(home).toStdString();
        ASSERT_TRUE(waitServing(
            app, [&] { return sm.state().registered; }, 15000))
            << "never registered";
        ASSERT_TRUE(c.video ? openChangedVideoEditor() : openChangedEditor());
        const QString editor = c.video ? videoEditorWindowsOf(app.processId()).value(0)
                                       : awaitOnlyVisibleWindow(QStringLiteral("shot.png"));
        ASSERT_FALSE(editor.isEmpty());
        QString sheet;
        if (c.save == Save::shutdownAny) {
            sm.requestLogout(true);
            sheet = awaitQuestion();
            ASSERT_FALSE(sheet.isEmpty()) << since().toStdString();
            EXPECT_EQ(drafts().size(), 1) << "asked before the draft was kept";
            EXPECT_EQ(sm.state().interactRequests, 1);
        } else {
            sm.requestCheckpoint(c.save == Save::checkpointAny);
            ASSERT_TRUE(waitServing(
                app, [&] { return sm.state().savesDone == 1; }, 15000))
                << since().toStdString();
            EXPECT_TRUE(sm.state().lastSaveSucceeded) << "the manager heard of a failed save";
            EXPECT_EQ(sm.state().interactRequests, 0) << "a checkpoint asked";
            EXPECT_TRUE(visibleWindows(QStringLiteral("Unsaved Changes")).isEmpty());
            EXPECT_TRUE(isViewable(editor)) << "a checkpoint closed the editor";
            EXPECT_EQ(drafts().size(), 1) << "a checkpoint kept no draft";
            EXPECT_EQ(app.state(), QProcess::Running);
        }
        // The logger writes on a queue of its own: its line may reach the file after the answer.
        EXPECT_TRUE(waitUntil([&] { return since().count(kept) >= 1; }, 5000)) << since().toStdString();
        EXPECT_EQ(since().count(kept), 1) << since().toStdString();
        const bool ended = c.save == Save::shutdownAny || c.later == Later::quit || c.later == Later::killed;
        switch (c.later) {
        case Later::save:
            if (sheet.isEmpty()) {
                ASSERT_TRUE(activateAndAwaitFocus(editor));
                key(QStringLiteral("ctrl+s"));
            } else {
                ASSERT_TRUE(answer(sheet, QStringLiteral("Save")));
            }
            ASSERT_TRUE(waitServing(
                app, [&] { return hashOf(picture) != pictureHash && !hashOf(picture).isEmpty(); }, 15000))
                << "Save wrote nothing\n"
                << since().toStdString();
            pictureHash = hashOf(picture);
            break;
        case Later::dontSave:
            if (sheet.isEmpty()) {
                ASSERT_TRUE(activateAndAwaitFocus(editor));
                key(QStringLiteral("alt+F4"));
                sheet = awaitQuestion();
                ASSERT_FALSE(sheet.isEmpty()) << since().toStdString();
            }
            ASSERT_TRUE(answer(sheet, QStringLiteral("Don't Save")));
            ASSERT_TRUE(waitServing(
                app, [&] { return !isViewable(editor); }, 10000))
                << "the editor stayed";
            break;
        case Later::quit:
            ASSERT_TRUE(clickTrayIcon(home)) << "the tray menu does not open";
            key(QStringLiteral("ctrl+q"));
            sheet = awaitQuestion();
            ASSERT_FALSE(sheet.isEmpty()) << since().toStdString();
            ASSERT_TRUE(answer(sheet, QStringLiteral("Don't Save")));
            ASSERT_TRUE(endsCleanly(QStringLiteral("menu")));
            break;
        case Later::killed: {
            // A capture whose file is written but whose row cannot go in yet, another client
            // holding the history's write: the kill lands between the two.
            QString captured;
            {
                HistoryWriteHold hold(database());
                ASSERT_TRUE(hold.isHeld()) << hold.output().toStdString();
                const int started = int(logText(home).count(QStringLiteral("Post-capture actions started")));
                ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
                ASSERT_TRUE(waitLog(QStringLiteral("Post-capture actions started"), started + 1, 20000))
                    << since().toStdString();
                const QStringList files =
                    QDir(home.filePath(QStringLiteral("Out"))).entryList({"*.png"}, QDir::Files);
                ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
                captured = home.filePath(QStringLiteral("Out/") + files[0]);
                ASSERT_EQ(historyRows(captured), QStringLiteral("0"));
                app.kill();
                ASSERT_TRUE(app.waitForFinished(10000));
            }
            ASSERT_TRUE(nextStartGivesTheEditBack());
            pictureHash = hashOf(picture); // the saved edit is the file now
            EXPECT_TRUE(waitUntil([&] { return historyRows(captured) == QStringLiteral("1"); }, 10000))
                << "the capture killed before its row has none at the next start: "
                << historyRows(captured).toStdString() << "\n"
                << since().toStdString();
            break;
        }
        }
        if (c.save == Save::shutdownAny) {
            ASSERT_TRUE(waitServing(
                app, [&] { return sm.state().savesDone == 1; }, 15000))
                << since().toStdString();
            EXPECT_TRUE(sm.state().lastSaveSucceeded);
            EXPECT_FALSE(sm.state().lastInteractCancelled);
            sm.die();
            ASSERT_TRUE(endsCleanly(QStringLiteral("session manager")));
        }
        EXPECT_TRUE(waitUntil([&] { return drafts().isEmpty(); }, 10000))
            << "the draft outlived its editor's answer\n"
            << since().toStdString();
        if (!ended || c.later == Later::killed) {
            signalRunning(app, SIGTERM);
            ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
        }
        // What the next start would give back or set aside.
        EXPECT_TRUE(entriesOf(draftsRoot(home)).isEmpty());
        EXPECT_TRUE(entriesOf(videoDraftsRoot(home)).isEmpty());
        EXPECT_TRUE(entriesOf(setAsideRoot(home)).isEmpty())
            << entriesOf(setAsideRoot(home)).join(", ").toStdString();
        EXPECT_EQ(since().count(kept), 1) << "the same draft written again";
        if (::testing::Test::HasFailure())
            return;
    }
}

// SIGTERM and SIGHUP (a closed terminal) with an unsaved editor: the process ends in time, and
// the next start gives the edit back.
TEST_P(SessionEndProcess, ATerminationSignalKeepsADraftThatTheNextStartGivesBack) {
    struct Case {
        const char* name;
        int signal;
        const char* by;
        bool video;
    };
    for (const Case& c : {Case{"annotation editor, SIGTERM", SIGTERM, "SIGTERM", false},
                          Case{"annotation editor, SIGHUP", SIGHUP, "SIGHUP", false},
                          Case{"video editor, SIGTERM", SIGTERM, "SIGTERM", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(c.video ? openChangedVideoEditor() : openChangedEditor());
        signalRunning(app, c.signal);
        ASSERT_TRUE(endsCleanly(QString::fromLatin1(c.by)));
        ASSERT_TRUE(c.video ? nextStartGivesTheVideoEditBack() : nextStartGivesTheEditBack());
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(10000));
        pictureHash = hashOf(picture); // the saved edit is the file now
    }
}

// The X connection ending under the application (the X server going away; here the server cuts
// our client off): Qt ends the process at once, and the draft is still kept.
TEST_P(SessionEndProcess, AnEndedDisplayConnectionKeepsADraft) {
    ASSERT_TRUE(launch()) << logText(home).toStdString();
    ASSERT_TRUE(openChangedEditor());
    const QString editor = awaitOnlyVisibleWindow(QStringLiteral("shot.png"));
    ASSERT_FALSE(editor.isEmpty());
    run(QStringLiteral("xkill"), {QStringLiteral("-id"), editor});
    ASSERT_TRUE(app.waitForFinished(15000)) << logText(home).right(3000).toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(logText(home).contains(QStringLiteral("Display connection lost; keeping drafts")));
    ASSERT_TRUE(nextStartGivesTheEditBack());
}

// Drafts that cannot be given back, beside one that can: the picture of one is gone, another
// draft is damaged. Both are set aside whole, the good one opens, and the application runs.
TEST_P(SessionEndProcess, ADraftThatCannotBeGivenBackIsSetAsideAndTheRestStarts) {
    AnnotationDraftStore store(draftsRoot(home));
    const auto sessionOf = [](const QString& file) {
        AnnotationSessionData session;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            session.originalImageData = f.readAll();
        return session;
    };
    const QString gone = writePng(QStringLiteral("gone.png"), QSize(200, 100), Qt::darkGreen);
    ASSERT_TRUE(store.keep(sessionOf(gone), QUrl::fromLocalFile(gone)));
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(store.keep(sessionOf(picture), QUrl::fromLocalFile(picture)));
    writeTestFile(draftsRoot(home) + QStringLiteral("/0123abcd/manifest.json"),
                  "{\"schemaVersion\": 1, \"sou");

    ASSERT_TRUE(launch()) << logText(home).toStdString();
    ASSERT_TRUE(waitLog(QStringLiteral("Annotation draft given back")))
        << logText(home).right(3000).toStdString();
    EXPECT_FALSE(awaitOnlyVisibleWindow(QStringLiteral("shot.png"), 15000).isEmpty());
    const QString log = logText(home);
    EXPECT_EQ(log.count(QStringLiteral("Annotation draft set aside")), 2) << log.right(3000).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("fileName=gone.png"))) << log.right(3000).toStdString();
    EXPECT_EQ(entriesOf(draftsRoot(home)).size(), 1)
        << "the draft given back stays until its editor settles it";
    const QStringList aside = entriesOf(setAsideRoot(home));
    ASSERT_EQ(aside.size(), 2) << aside.join(", ").toStdString();
    for (const QString& folder : aside)
        EXPECT_TRUE(QFile::exists(setAsideRoot(home) + u'/' + folder + QStringLiteral("/manifest.json")))
            << folder.toStdString() << ": set aside whole";
    EXPECT_EQ(app.state(), QProcess::Running);
}

// The session manager goes away (a crash, a restart) while idle and while its logout's question
// is open: the application runs on without session management, the question stays for the person
// to answer, the editor keeps its edit unsaved, and a termination signal then keeps the draft.
TEST_P(SessionEndProcess, ASessionManagerThatGoesAwayLeavesTheApplicationRunning) {
    for (const bool questionOpen : {false, true}) {
        SCOPED_TRACE(questionOpen ? "while its question is open" : "idle");
        TestSessionManager sm;
        ASSERT_FALSE(sm.address().isEmpty()) << "the test's session manager does not listen";
        QProcessEnvironment withSession;
        withSession.insert(QStringLiteral("SESSION_MANAGER"), sm.address());
        ASSERT_TRUE(launch(withSession)) << logText(home).toStdString();
        ASSERT_TRUE(waitServing(
            app, [&] { return sm.state().registered; }, 15000))
            << "never registered";
        ASSERT_TRUE(openChangedEditor());
        QString sheet;
        if (questionOpen) {
            sm.requestLogout(true);
            sheet = awaitQuestion();
            ASSERT_FALSE(sheet.isEmpty()) << logText(home).right(3000).toStdString();
        }
        sm.dropConnection();
        ASSERT_TRUE(
            waitLog(QStringLiteral("Session manager connection lost; running without session management")))
            << logText(home).right(3000).toStdString();
        // Nothing ends it meanwhile.
        EXPECT_FALSE(app.waitForFinished(5000)) << logText(home).right(3000).toStdString();
        ASSERT_EQ(app.state(), QProcess::Running);
        EXPECT_FALSE(awaitOnlyVisibleWindow(QStringLiteral("shot.png")).isEmpty());
        if (questionOpen) {
            EXPECT_TRUE(visibleWindows(QStringLiteral("Unsaved Changes")).contains(sheet))
                << "the question went";
            // Answered later, it goes to nobody: Cancel keeps the editor and the application.
            ASSERT_TRUE(activateAndAwaitFocus(sheet));
            key(QStringLiteral("Escape"));
            ASSERT_TRUE(waitServing(
                app, [&] { return !visibleWindows(QStringLiteral("Unsaved Changes")).contains(sheet); },
                10000));
            EXPECT_FALSE(app.waitForFinished(1000));
        }
        EXPECT_EQ(hashOf(picture), pictureHash);
        signalRunning(app, SIGTERM);
        ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
        ASSERT_TRUE(nextStartGivesTheEditBack());
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(10000));
        pictureHash = hashOf(picture); // the saved edit is the file now
    }
}

// SIGTERM with five video editors just opened, their frame strips still being read, and again once
// their size estimates sample the movies, keeps their drafts and ends, leaving no sample behind; SIGTERM at
// the next start, while the editors are being given back, is obeyed as soon as the one opening has opened.
// Prints the figures.
TEST_P(SessionEndProcess, ATerminationSignalWaitsNeitherForBackgroundDecodingNorForEditorsBeingGivenBack) {
    const QString movie = home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QFile::exists(movie) || makeTestMovie(movie, QStringLiteral("1920x1080"), 60));
    const auto sampling = [&] {
        return QDirIterator(home.filePath(QStringLiteral("run")), {QStringLiteral("sample-*.mp4")},
                            QDir::Files, QDirIterator::Subdirectories)
            .hasNext();
    };
    struct Moment {
        const char* name;
        bool estimating;
    };
    for (const Moment moment :
         {Moment{"frame strips being read", false}, Moment{"size estimates sampling", true}}) {
        SCOPED_TRACE(moment.name);
        ASSERT_TRUE(QDir(videoDraftsRoot(home)).removeRecursively());
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        QStringList editors;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const QString copy =
                home.filePath(QStringLiteral("clip-%1-%2.mp4").arg(int(moment.estimating)).arg(i));
            ASSERT_TRUE(QFile::copy(movie, copy));
            const int zooms = int(logText(home).count(QStringLiteral("Adding zoom segment")));
            ASSERT_TRUE(send(home, copy));
            QString editor;
            ASSERT_TRUE(waitServing(
                app, [&] { return !(editor = newVideoEditorWindow(app.processId(), editors)).isEmpty(); },
                15000));
            editors << editor;
            bool zoomed = false;
            for (int attempt = 0; attempt < 3 && !zoomed; ++attempt) {
                if (!activateAndAwaitFocus(editor))
                    continue;
                key(QStringLiteral("z"));
                zoomed = waitLog(QStringLiteral("Adding zoom segment"), zooms + 1, 5000);
            }
            ASSERT_TRUE(zoomed) << logText(home).right(3000).toStdString();
        }
        if (moment.estimating) {
            // The estimates sample once the five frame strips have taken their turns.
            ASSERT_TRUE(waitServing(app, sampling, 180000)) << logText(home).right(3000).toStdString();
        }
        QElapsedTimer ending;
        ending.start();
        signalRunning(app, SIGTERM);
        ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
        std::printf("[ five video editors, %s ] ended %lld ms after SIGTERM\n", moment.name,
                    static_cast<long long>(ending.elapsed()));
        EXPECT_FALSE(sampling());
        ASSERT_EQ(entriesOf(videoDraftsRoot(home)).size(), 5) << logText(home).right(3000).toStdString();
    }

    ASSERT_TRUE(launch()) << logText(home).toStdString();
    QElapsedTimer ending;
    ending.start();
    signalRunning(app, SIGTERM);
    ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
    std::printf("[ five video editors being given back ] ended %lld ms after SIGTERM, %lld drafts left\n",
                static_cast<long long>(ending.elapsed()),
                static_cast<long long>(entriesOf(videoDraftsRoot(home)).size()));
}

// A socket that listens and never answers, as a hung session manager's does.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path) : m_path(path.toLocal8Bit()) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.constData(), sizeof address.sun_path - 1);
        m_listening = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 8) == 0;
    }
    ~SilentSocket() {
        if (m_fd >= 0)
            ::close(m_fd);
        ::unlink(m_path.constData());
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    bool isListening() const { return m_listening; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_listening = false;
};

// SESSION_MANAGER naming a session manager that is gone (a stale address kept by a terminal), an
// address that refuses, and a socket that accepts and never answers: the start is not held up (the
// tray icon shows as it does without one), the log says the application runs without session
// management, and it works and ends as usual. Prints how long each start took to its icon.
TEST_P(SessionEndProcess, ASessionManagerThatIsGoneOrSilentHoldsUpNoStart) {
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QString addressOf = QStringLiteral("local/%1:%2").arg(QString::fromLocal8Bit(host));
    const QString silentPath = home.filePath(QStringLiteral("silent.socket"));
    const QString refusingPath = home.filePath(QStringLiteral("refusing.socket"));
    SilentSocket silent(silentPath);
    ASSERT_TRUE(silent.isListening());
    writeTestFile(refusingPath, ""); // no socket: a connection to it is refused
    struct Case {
        const char* name;
        QString address;
    };
    const Case cases[] = {
        {"no session manager", QString()},
        {"a session manager that never answers", addressOf.arg(silentPath)},
        {"a session manager that is gone", addressOf.arg(home.filePath(QStringLiteral("gone.socket")))},
        {"an address that refuses", addressOf.arg(refusingPath)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env;
        if (!c.address.isEmpty())
            env.insert(QStringLiteral("SESSION_MANAGER"), c.address);
        const QString unavailable =
            QStringLiteral("Session manager unavailable; running without session management");
        const int before = int(logText(home).count(unavailable));
        QElapsedTimer started;
        started.start();
        ASSERT_TRUE(launch(env)) << logText(home).toStdString();
        ASSERT_TRUE(waitServing(
            app, [] { return !trayIconRect().isEmpty(); }, 30000))
            << "no tray icon\n"
            << logText(home).right(3000).toStdString();
        std::printf("[ %s ] tray icon %lld ms after the start\n", c.name,
                    static_cast<long long>(started.elapsed()));
        if (!c.address.isEmpty()) {
            ASSERT_TRUE(waitLog(unavailable, before + 1, 30000)) << logText(home).right(3000).toStdString();
        }
        ASSERT_TRUE(openChangedEditor());
        signalRunning(app, SIGTERM);
        ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
        QDir(home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/Drafts"))).removeRecursively();
    }
}

// Drafts given back stay on disk while their edits live only in the editors: a kill then (no
// quit, no signal handler) loses nothing, and the next start gives them back again, every value
// there (the movie still muted in the audio choice). A Save settles the picture's draft.
TEST_P(SessionEndProcess, ADraftGivenBackOutlivesAKillUntilItsEditorSaves) {
    plantAnnotationDraft();
    plantVideoDraft();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "first start" : "after a kill");
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(waitLog(QStringLiteral("Annotation draft given back"), start))
            << logText(home).right(3000).toStdString();
        ASSERT_TRUE(
            waitLog(QStringLiteral("Video draft given back {fileName=clip.mp4, unsaved=true}"), start))
            << logText(home).right(3000).toStdString();
        EXPECT_FALSE(awaitOnlyVisibleWindow(QStringLiteral("shot.png"), 15000).isEmpty());
        EXPECT_TRUE(waitServing(
            app,
            [&] {
                return accessibleOnScreen(app.processId(), QStringLiteral("Audio"), QStringLiteral("Mute"))
                    .has_value();
            },
            15000))
            << "the movie's audio choice is not Mute";
        EXPECT_EQ(entriesOf(draftsRoot(home)).size(), 1);
        EXPECT_EQ(entriesOf(videoDraftsRoot(home)).size(), 1);
        EXPECT_EQ(hashOf(picture), pictureHash);
        // One message for both, once the first is read: no two toasts on one spot.
        EXPECT_TRUE(logText(home).contains(QStringLiteral("Drafts reported {givenBack=2, setAside=0}")));
        if (start == 1) {
            app.kill();
            ASSERT_TRUE(app.waitForFinished(10000));
        }
    }
    const QString editor = awaitOnlyVisibleWindow(QStringLiteral("shot.png"));
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    // Undo takes the draft's rectangle back out, Redo brings it back.
    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitLog(QStringLiteral("Undo {stackDepth=1}"))) << logText(home).right(3000).toStdString();
    key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(waitLog(QStringLiteral("Redo {stackDepth=1}"))) << logText(home).right(3000).toStdString();
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitServing(
        app, [&] { return hashOf(picture) != pictureHash && !hashOf(picture).isEmpty(); }, 15000))
        << "Save wrote nothing: the rectangle did not come back\n"
        << logText(home).right(3000).toStdString();
    EXPECT_TRUE(waitServing(
        app, [&] { return entriesOf(draftsRoot(home)).isEmpty(); }, 10000))
        << "the picture's draft stayed after its editor saved";
    EXPECT_EQ(entriesOf(videoDraftsRoot(home)).size(), 1) << "the unsaved movie's draft went";
    signalRunning(app, SIGTERM);
    ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
    EXPECT_EQ(entriesOf(videoDraftsRoot(home)).size(), 1);
}

// A FIFO in place of a draft's file or of a capture's sidecar file, and a link in place of a
// drafts folder: the start completes and shows the good draft's editor, the FIFO drafts go aside
// whole, nothing the links point to is touched (a damaged draft that cannot go through the link
// goes into a folder of its own beside it), and the picture with the sidecar opens.
TEST_P(SessionEndProcess, SpecialFilesAndLinksInTheDraftFoldersStopNoStart) {
    const auto fifo = [](const QString& path) {
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).path());
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
    writeTestFile(elsewhere + QStringLiteral("/precious.json"), "{\"mine\": true}");
    const auto untouched = [&] {
        return entriesOf(elsewhere) == QStringList{QStringLiteral("precious.json")} &&
               readTestFile(elsewhere + QStringLiteral("/precious.json")) == "{\"mine\": true}";
    };
    {
        SCOPED_TRACE("FIFOs");
        const QString other = writePng(QStringLiteral("other.png"), QSize(200, 100), Qt::darkGreen);
        AnnotationSessionData session;
        session.originalImageData = readTestFile(other);
        ASSERT_TRUE(AnnotationDraftStore(draftsRoot(home)).keep(session, QUrl::fromLocalFile(other)));
        const QString otherDraft =
            draftsRoot(home) + u'/' + AnnotationSessionStore::pathHash(QUrl::fromLocalFile(other));
        ASSERT_TRUE(fifo(otherDraft + QStringLiteral("/original.bin")));
        ASSERT_TRUE(fifo(draftsRoot(home) + QStringLiteral("/0123abcd/manifest.json")));
        ASSERT_TRUE(
            fifo(videoDraftsRoot(home) + QStringLiteral("/") + QString(64, u'a') + QStringLiteral(".json")));
        plantAnnotationDraft();
        // The capture's own sidecar, read when the picture opens.
        const QString sidecarPicture = writePng(QStringLiteral("capture.png"), QSize(300, 200), Qt::darkBlue);
        const QString sidecar =
            home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/AnnotationSessions/")) +
            AnnotationSessionStore::pathHash(QUrl::fromLocalFile(sidecarPicture));
        ASSERT_TRUE(fifo(sidecar + QStringLiteral("/manifest.json")));

        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(waitLog(QStringLiteral("Annotation draft given back")))
            << logText(home).right(3000).toStdString();
        EXPECT_FALSE(awaitOnlyVisibleWindow(QStringLiteral("shot.png"), 15000).isEmpty());
        const QString log = logText(home);
        EXPECT_EQ(log.count(QStringLiteral("Annotation draft set aside")), 2)
            << log.right(3000).toStdString();
        EXPECT_EQ(log.count(QStringLiteral("Video draft set aside")), 1) << log.right(3000).toStdString();
        EXPECT_EQ(entriesOf(setAsideRoot(home)).size(), 3);
        EXPECT_TRUE(log.contains(QStringLiteral("Drafts reported {givenBack=1, setAside=3}")));
        ASSERT_TRUE(send(home, sidecarPicture));
        EXPECT_FALSE(awaitOnlyVisibleWindow(QStringLiteral("capture.png"), 15000).isEmpty())
            << logText(home).right(3000).toStdString();
        signalRunning(app, SIGTERM);
        ASSERT_TRUE(endsCleanly(QStringLiteral("SIGTERM")));
    }
    {
        SCOPED_TRACE("links");
        ASSERT_TRUE(QDir(videoDraftsRoot(home)).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere, videoDraftsRoot(home)));
        ASSERT_TRUE(QDir(setAsideRoot(home)).removeRecursively());
        const QString elsewhereToo = home.filePath(QStringLiteral("elsewhere too"));
        QDir().mkpath(elsewhereToo);
        ASSERT_TRUE(QFile::link(elsewhereToo, setAsideRoot(home)));
        writeTestFile(draftsRoot(home) + QStringLiteral("/0123abcd/manifest.json"),
                      "{\"schemaVersion\": 1, \"sou");
        const qsizetype before = logText(home).size();
        ASSERT_TRUE(launch()) << logText(home).toStdString();
        ASSERT_TRUE(waitLog(QStringLiteral("Annotation draft given back"), 2))
            << logText(home).right(3000).toStdString();
        EXPECT_FALSE(awaitOnlyVisibleWindow(QStringLiteral("shot.png"), 15000).isEmpty());
        const QString log = logText(home).mid(before);
        EXPECT_TRUE(log.contains(QStringLiteral("Video drafts folder refused")))
            << log.right(3000).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Annotation draft set aside")))
            << log.right(3000).toStdString();
        EXPECT_TRUE(untouched());
        EXPECT_TRUE(entriesOf(elsewhereToo).isEmpty()) << "set aside through the link";
        // Into a folder of its own beside the link: the next start does not meet it again.
        EXPECT_FALSE(QFile::exists(draftsRoot(home) + QStringLiteral("/0123abcd/manifest.json")))
            << "the damaged draft stays where it was";
        const QStringList beside = entriesOf(QFileInfo(setAsideRoot(home)).path())
                                       .filter(QRegularExpression(QStringLiteral("^Set aside \\d")));
        ASSERT_EQ(beside.size(), 1)
            << entriesOf(QFileInfo(setAsideRoot(home)).path()).join(", ").toStdString();
        EXPECT_EQ(entriesOf(QFileInfo(setAsideRoot(home)).path() + u'/' + beside[0]).size(), 1);
        EXPECT_EQ(app.state(), QProcess::Running);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, SessionEndProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "withCompositor" : "bare"; });

// What a session manager runs to start us again: "-session ID" starts the application, and
// beside a running instance it asks that instance for nothing.
TEST(SessionRestart, TheSessionArgumentStartsTheApplicationOrLeavesTheRunningOneAlone) {
    TempHome home;
    QProcess first;
    first.setProcessEnvironment(environmentFor(home, true));
    startApplication(first,
                     {QStringLiteral("-session"), QStringLiteral("10d4c3b2a1000123456789_1700000000_1")});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        first, [&] { return logText(home).contains(QStringLiteral("App launch sequence started")); }, 30000))
        << first.readAllStandardError().toStdString() << logText(home).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    const qsizetype before = logText(home).size();
    QProcess again;
    again.setProcessEnvironment(environmentFor(home, true));
    startApplication(again,
                     {QStringLiteral("-session"), QStringLiteral("10d4c3b2a1000123456789_1700000001_2")});
    ASSERT_TRUE(again.waitForFinished(20000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    EXPECT_FALSE(logText(home).mid(before).contains(QStringLiteral("Preferences window requested")));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

// A session id of no form a session manager writes: one of 2,000 characters (libSM's buffers) and
// one that is not UTF-8 before a picture (it was once left out as a file name, and the picture
// became the id). The application starts without the id, registers with the session manager as a
// new client, says so in the log, and opens the picture.
TEST(SessionRestart, ASessionIdOfNoKnownFormStartsTheApplicationWithoutIt) {
    struct Case {
        const char* name;
        QByteArray id;
        bool picture;
    };
    const Case cases[] = {
        {"2,000 characters", QByteArray(2000, '1'), false},
        {"not UTF-8, a picture after it", QByteArray("10ab\xff\xfe", 6), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        TestSessionManager sm;
        ASSERT_FALSE(sm.address().isEmpty()) << "the test's session manager does not listen";
        QImage image(QSize(200, 120), QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString picture = home.filePath(QStringLiteral("shot.png"));
        ASSERT_TRUE(image.save(picture));
        QProcessEnvironment env = environmentFor(home, true);
        env.insert(QStringLiteral("SESSION_MANAGER"), sm.address());
        QProcess app;
        app.setProcessEnvironment(env);
        // The id as the bytes it is: QProcess would make UTF-8 of it.
        app.setProgram(QStringLiteral("/bin/sh"));
        QString escaped;
        for (const char byte : c.id)
            escaped += QStringLiteral("\\0%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
        app.setArguments({QStringLiteral("-c"),
                          QStringLiteral("exec \"$0\" -session \"$(printf '%b' \"$1\")\" \"$2\""),
                          executable(), escaped, c.picture ? picture : QStringLiteral("--")});
        app.start();
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return sm.state().registered; }, 30000))
            << app.readAllStandardError().right(3000).toStdString() << logText(home).toStdString();
        const QString log = logText(home);
        EXPECT_TRUE(log.contains(QStringLiteral("Ignored a session id of no form a session manager writes")))
            << log.right(3000).toStdString();
        if (c.picture) {
            EXPECT_TRUE(waitWhileRunning(
                app, [&] { return logText(home).contains(QStringLiteral("Annotate window opened for URL")); },
                30000))
                << logText(home).right(3000).toStdString();
            EXPECT_FALSE(app.readAllStandardError().contains("not valid UTF-8"));
        }
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(10000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().right(3000).toStdString();
    }
}

} // namespace
