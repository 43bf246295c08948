/*
 * Checks the permissions pane at three levels: the static functions that turn an answer into badge
 * and text, the pane itself with faked answers, and the real Linux check of a save folder. Showing
 * the pane, activating its window or pressing refresh starts a round of checks, and the badges
 * change as the answers come in. The screen check is a coroutine, so a test can hold it open, look
 * at the pane in its waiting state, or delete the pane before the answer comes.
 */
#include "Features/Preferences/Components/PermissionsSettingsView.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Shared/Components/StatusBadge.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "support/FakePermissionStatus.h"
#include "support/TempHome.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Row = PermissionsSettingsView::Row;

// Stands for the screen-capture check: it finishes when the test says so.
class PendingCheck : public QObject {
    Q_OBJECT
public:
    // After emitting, this runs the event loop for 20 ms, so work queued by the resumed check is
    // done before the caller's next expectation.
    void finish() {
        Q_EMIT finished();
        QTest::qWait(20);
    }
Q_SIGNALS:
    void finished();
};

// The fixture's answers are read when a check runs, so a test can change them between two checks
// of the same pane. The pane keeps pointers into the fixture and must be gone before it.
class PermissionsTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    SandboxFileAccessManager fileAccess{defaults};
    FakePermissionStatus permissions;
    ScreenRecordingPermissionStatus screen = ScreenRecordingPermissionStatus::granted();
    QStringList issues;
    QStringList revealed;
    PendingCheck* pending = nullptr; // set: checks wait for it

    PermissionsSettingsView::Dependencies deps() {
        PermissionsSettingsView::Dependencies d;
        d.permissions = &permissions;
        d.fileAccess = &fileAccess;
        d.screenRecordingStatus = [this] { return screen; };
        // Without a pending check the coroutine ends without suspending, which is why most tests
        // can read the badges right after show(). With one, it waits for the signal.
        d.checkScreenRecording = [this]() -> QCoro::Task<void> {
            if (pending) {
                auto finished = qCoro(pending, &PendingCheck::finished);
                co_await finished;
            }
        };
        d.identityIssues = [this] { return issues; };
        d.revealFolder = [this](const QString& f) { revealed << f; };
        return d;
    }
    // Reads the label from the badge's configuration, that is, what the pane actually shows and
    // not what a mapping function would return.
    static QString status(PermissionsSettingsView& pane, Row row) {
        return pane.statusBadge(row)->configuration().label;
    }
};

TEST_F(PermissionsTest, StatusMappingCoversEveryAnswer) {
    using M = PermissionStatus::Microphone;
    EXPECT_EQ(PermissionsSettingsView::microphoneState(M::granted).status, "Granted");
    // A missing sound server and a missing microphone are separate answers, so the description can
    // name the actual cause.
    const auto noServer = PermissionsSettingsView::microphoneState(M::noSoundServer);
    EXPECT_EQ(noServer.status, "Not Granted");
    EXPECT_EQ(noServer.symbol, "xmark.circle.fill");
    EXPECT_TRUE(noServer.description.contains("PulseAudio")) << noServer.description.toStdString();
    // Two sentences, not run together.
    EXPECT_EQ(noServer.description,
              "Optional for voice recording\nThe sound server (PulseAudio) is not running.");
    EXPECT_TRUE(
        PermissionsSettingsView::microphoneState(M::noMicrophone).description.contains("No microphone"));

    const auto granted =
        PermissionsSettingsView::screenRecordingState(ScreenRecordingPermissionStatus::granted());
    // A readable display is available, not granted: X11 has no such permission.
    EXPECT_EQ(granted.status, "Available");
    EXPECT_EQ(granted.description, "Required for screenshots and recordings");
    EXPECT_EQ(
        PermissionsSettingsView::screenRecordingState(ScreenRecordingPermissionStatus::notGranted()).status,
        "Unavailable");
    // The reason passed in becomes the description as it is, and the symbol is a warning triangle
    // instead of the cross used for a missing sound server.
    const auto wayland = PermissionsSettingsView::screenRecordingState(
        ScreenRecordingPermissionStatus::grantedButUnavailableDueToAppIdentity("Needs an X11 session."));
    EXPECT_EQ(wayland.status, "Unavailable");
    EXPECT_EQ(wayland.symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(wayland.description, "Needs an X11 session.");
}

TEST_F(PermissionsTest, ShowingThePaneChecksEveryRow) {
    permissions.microphoneAnswer = PermissionStatus::Microphone::noSoundServer;
    permissions.accessibilityAnswer = false;
    PermissionsSettingsView pane(deps());
    EXPECT_EQ(status(pane, Row::microphone), "Not Granted"); // nothing checked before it shows
    pane.show();
    // No waiting is needed here: show() starts the checks, and with no pending check they finish
    // within the call.
    EXPECT_EQ(status(pane, Row::screenRecording), "Available");
    EXPECT_EQ(status(pane, Row::saveFolder), "Granted");
    EXPECT_EQ(status(pane, Row::microphone), "Not Granted");
    EXPECT_TRUE(pane.row(Row::microphone)->descriptionLabel()->text().contains("PulseAudio"));
    EXPECT_EQ(status(pane, Row::accessibility), "Unavailable");
    EXPECT_EQ(pane.row(Row::accessibility)->descriptionLabel()->text(),
              "Optional for capturing screen elements");
    // The folder checked is the export folder, stored by the first check.
    ASSERT_EQ(permissions.foldersChecked.size(), 1);
    EXPECT_EQ(permissions.foldersChecked.first(), fileAccess.exportLocationPath());
    // isVisibleTo asks whether the block would be visible within the pane, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(pane.identityBlock()->isVisibleTo(&pane));

    permissions.microphoneAnswer = PermissionStatus::Microphone::granted;
    // The new microphone answer reaches the badge through another round of checks, started here by
    // the button.
    pane.refreshButton()->click();
    EXPECT_EQ(status(pane, Row::microphone), "Granted");
}

TEST_F(PermissionsTest, IdentityIssuesBlockScreenCaptureAndAreListed) {
    // No reason is given here, so the row has to fall back to its own localised text, unlike the
    // Wayland case above, which supplies one.
    screen = ScreenRecordingPermissionStatus::grantedButUnavailableDueToAppIdentity({});
    issues = {"First issue.", "Second issue."};
    PermissionsSettingsView pane(deps());
    pane.show();
    EXPECT_EQ(status(pane, Row::screenRecording), "Unavailable");
    EXPECT_TRUE(pane.row(Row::screenRecording)->descriptionLabel()->text() ==
                L10n::Onboarding::screenRecordingIdentityBlocked());
    ASSERT_TRUE(pane.identityBlock()->isVisibleTo(&pane));
    const QList<QLabel*> labels = pane.identityBlock()->findChildren<QLabel*>();
    // The block holds two labels, and the second one lists the issues, one bullet per line. The
    // size is asserted first because labels[1] would otherwise be out of range.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[1]->text(), "• First issue.\n• Second issue.");
}

TEST_F(PermissionsTest, RefreshWaitsForTheScreenCheckAndSurvivesAClosedPane) {
    PendingCheck check;
    pending = &check;
    // Created on the heap so that the test can delete it in the middle of a check.
    auto* pane = new PermissionsSettingsView(deps());
    pane->show();
    QTest::qWait(50); // the window's activation checks once more
    EXPECT_TRUE(pane->isChecking());
    EXPECT_FALSE(pane->refreshButton()->isEnabled());
    // Changed while the check is still open: the "Unavailable" badge below shows that the status
    // is read after the wait, not when the check began.
    screen = ScreenRecordingPermissionStatus::notGranted();
    check.finish();
    EXPECT_FALSE(pane->isChecking());
    EXPECT_TRUE(pane->refreshButton()->isEnabled());
    EXPECT_EQ(status(*pane, Row::screenRecording), "Unavailable");

    // Starts another check that is still waiting when the pane is deleted, so the signal below
    // resumes work whose pane no longer exists.
    pane->refreshButton()->click();
    delete pane;
    check.finish(); // the late result finds no pane and touches nothing
}

TEST_F(PermissionsTest, OpenSettingsFollowsTheKnownPages) {
    // Only the microphone gets a known settings page, so only its button may appear among the
    // three compared here.
    permissions.pages[PermissionStatus::Page::microphone] = {"gnome-control-center", "sound"};
    PermissionsSettingsView pane(deps());
    EXPECT_FALSE(pane.openSettingsButton(Row::accessibility)->isVisibleTo(&pane));
    EXPECT_FALSE(pane.openSettingsButton(Row::screenRecording)->isVisibleTo(&pane));
    ASSERT_TRUE(pane.openSettingsButton(Row::microphone)->isVisibleTo(&pane));
    pane.openSettingsButton(Row::microphone)->click();
    EXPECT_EQ(permissions.opened, QList<PermissionStatus::Page>{PermissionStatus::Page::microphone});
    // The save folder has no settings page; its button goes to the revealFolder callback with the
    // export folder instead.
    pane.openSettingsButton(Row::saveFolder)->click();
    EXPECT_EQ(revealed, QStringList{fileAccess.exportLocationPath()});
}

// Uses the real class against real files in a temporary home, with no fakes between the answer and
// the file system.
TEST(LinuxPermissionStatusTest, SaveFolderIsARealWriteCheck) {
    TempHome home;
    LinuxPermissionStatus status;
    using F = PermissionStatus::SaveFolder;
    const QString existing = home.filePath("Captures");
    ASSERT_TRUE(QDir().mkpath(existing));
    EXPECT_EQ(status.saveFolder(existing), F::granted);
    // Neither folder in this path exists, yet the answer is granted because they could be created
    // under the writable home.
    EXPECT_EQ(status.saveFolder(home.filePath("Later/Deeper")), F::granted);
    QFile plain(home.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A regular file at the path itself is reported as not writable, but a path below that file
    // cannot be created, since a file has no children.
    EXPECT_EQ(status.saveFolder(home.filePath("plain")), F::notWritable);
    EXPECT_EQ(status.saveFolder(home.filePath("plain/Captures")), F::cannotCreate);
    EXPECT_EQ(status.saveFolder(QString()), F::cannotCreate);
    // The rest depends on permission bits, which do not stop root, so those checks would fail
    // there.
    if (::geteuid() == 0)
        return; // root writes anywhere
    // The owner may still list and enter the folder but not add entries, so the folder itself is
    // not writable and a folder inside it cannot be created.
    QFile::setPermissions(existing, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(status.saveFolder(existing), F::notWritable);
    EXPECT_EQ(status.saveFolder(existing + "/Inner"), F::cannotCreate);
    QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

#include "PermissionsSettingsViewTest.moc"
