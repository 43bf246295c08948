/*
 * Runs the backup, restore and sync actions of AdvancedSettingsView against a scripted backend,
 * with the file panels, questions and notices replaced by lambdas on the fixture. A test sets the
 * backend's answers and the user's choices, calls an action on the pane, then compares what the
 * backend recorded with the notices that arrived. The lambdas answer on the same call stack, so
 * results are checked on the next line without waiting. Two tests need no pane: they check the
 * static functions that turn import results and sync statuses into text, style and badge.
 */
#include "Features/Preferences/Components/AdvancedSettingsView.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/LogMatching.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Kind = ConfigurationBackupBackend::SyncStatus::Kind;
using Severity = ZelkConfigurationIssueSeverity;

// Warnings go in before errors, and errors are numbered from 1. resultWith(0, 1, 2) therefore
// lists "w", "general.key_1 is wrong" and "general.key_2 is wrong", and a summary quoting the
// first issue instead of the first error would show "w".
ZelkConfigurationImportResult resultWith(qint64 applied, int warnings, int errors) {
    ZelkConfigurationImportResult r{applied, {}};
    for (int i = 0; i < warnings; ++i)
        r.issues << ZelkConfigurationIssue::make(Severity::warning, "w");
    for (int i = 0; i < errors; ++i)
        r.issues << ZelkConfigurationIssue::make(Severity::error,
                                                 QString("general.key_%1 is wrong").arg(i + 1));
    return r;
}

// The configuration service as the section sees it, recording what it is asked.
class FakeBackend : public ConfigurationBackupBackend {
public:
    // Nothing signals a change of this flag, so a test that flips it while a pane is open calls
    // refreshConfigAccessState() afterwards.
    bool needsAccess = false;
    // The import test offers play_sounds = true and an export_location against this text: one key
    // differs, the other is new, and the question names both.
    QString current = "[general]\nplay_sounds = false\n";
    // Returned for whatever text is validated. The contents of a backup file do not decide the
    // verdict, so a test sets both to match.
    ZelkConfigurationImportResult validation;
    Result<ZelkConfigurationImportResult> importAnswer = ZelkConfigurationImportResult{};
    Result<ZelkConfigurationImportResult> restoreAnswer = ZelkConfigurationImportResult{};
    // A default Result<void> holds success, so exports work until a test assigns std::unexpected.
    Result<void> exportAnswer;
    // A queue: each syncNow() takes one answer, and an empty queue gives a default result. A test
    // step that needs a conflict has to refill it first.
    QList<Result<ZelkConfigurationSyncResult>> syncAnswers;
    Result<QUrl> confirmedAnswer = QUrl::fromLocalFile("/cfg/config.toml");
    // Assigning this is silent. The pane learns of it when the test emits syncStatusChanged().
    SyncStatus status;

    // Calls are recorded before the answer is returned, so a refused import or export is listed
    // too.
    QList<QUrl> imported, exported, remembered;
    int restores = 0;
    QList<SyncReason> syncs;
    // Both arguments are kept so that a test can see whether the signature from the conflict comes
    // back unchanged.
    QList<std::pair<std::optional<QUrl>, std::optional<QString>>> confirmedSyncs;

    bool needsUserSelectedConfigAccess() override { return needsAccess; }
    QUrl suggestedConfigDirectoryURL() override { return QUrl::fromLocalFile("/cfg"); }
    // This is a success that holds no outcome, which differs from an error.
    Result<std::optional<GrantOutcome>> grantSuggestedConfigAccess() override { return std::nullopt; }
    QString currentSettingsTOML() override { return current; }
    ZelkConfigurationImportResult validateTOML(const QString&) override { return validation; }
    Result<ZelkConfigurationImportResult> importBackupReplacingManagedConfig(const QUrl& source) override {
        imported << source;
        return importAnswer;
    }
    Result<void> exportTo(const QUrl& destination) override {
        exported << destination;
        return exportAnswer;
    }
    void rememberConfigFileAccess(const QUrl& file) override { remembered << file; }
    Result<ZelkConfigurationImportResult> restoreDefaultsReplacingManagedConfig() override {
        ++restores;
        return restoreAnswer;
    }
    SyncStatus syncStatus() const override { return status; }
    Result<ZelkConfigurationSyncResult> syncNow(SyncReason reason) override {
        syncs << reason;
        // The empty check comes first because takeFirst() needs a non-empty list.
        return syncAnswers.isEmpty() ? Result<ZelkConfigurationSyncResult>(ZelkConfigurationSyncResult{})
                                     : syncAnswers.takeFirst();
    }
    Result<QUrl> syncCurrentSettingsAfterConfirmation(const std::optional<QUrl>& file,
                                                      const std::optional<QString>& signature) override {
        confirmedSyncs.append({file, signature});
        return confirmedAnswer;
    }
};

// Equality covers all three fields, so comparing whole lists checks text, style, duration and
// order, and fails on an extra or missing notice. The seconds are compared exactly.
struct BackupNotice {
    QString message;
    AppToastStyle style;
    double seconds;
    bool operator==(const BackupNotice&) const = default;
};

// The home comes before the defaults because their path is built from it. Each test holds its pane
// in a local variable, which is destroyed before these members, and the pane's lambdas refer to
// them.
class BackupSectionTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    FakeBackend backend;
    // It is not passed to the pane in makePane(), yet the last test finds the pane's log entry
    // here.
    RecordingLogger logger;
    QList<BackupNotice> notices;
    // An empty optional stands for a panel the user cancelled.
    std::optional<QUrl> importFile, exportFile;
    QStringList questions;
    // One answer serves both the import and the restore question.
    bool agree = true;
    AdvancedSettingsView::SyncChoice syncChoice = AdvancedSettingsView::SyncChoice::cancel;
    int syncQuestions = 0;
    QList<QUrl> opened;

    // The lambdas capture the fixture and read its members when called, not when the pane is
    // built. A test can therefore change importFile, agree or syncChoice between two actions on
    // the same pane.
    std::unique_ptr<AdvancedSettingsView> makePane() {
        AdvancedSettingsView::Dependencies d;
        d.defaults = &defaults;
        d.logDirectory = home.filePath("logs");
        d.presentNotice = [this](const QString& m, AppToastStyle s, double t) { notices.append({m, s, t}); };
        d.configuration = &backend;
        d.chooseImportFile = [this](auto chosen) { chosen(importFile); };
        d.chooseExportFile = [this](const QUrl&, auto chosen) { chosen(exportFile); };
        // The text is stored before the answer is given, so an empty questions list proves the
        // user was never asked. A refusal also reaches the callback, as false.
        d.confirmImport = [this](const QString& changes, auto agreed) {
            questions << changes;
            agreed(agree);
        };
        d.confirmRestore = [this](auto confirmed) {
            questions << "restore";
            confirmed(agree);
        };
        d.askSyncConfirmation = [this](auto chosen) {
            ++syncQuestions;
            chosen(syncChoice);
        };
        // Records the URL instead of starting another program. It returns success, so an open that
        // gets this far ends in the "config.toml opened." notice.
        d.openFile = [this](const QUrl& f) -> ConfigurationBackupBackend::Result<void> {
            opened << f;
            return {};
        };
        return std::make_unique<AdvancedSettingsView>(std::move(d));
    }
    // The panel hands over just a URL while validateTOML() takes text, so the pane needs a real
    // file to read.
    QUrl backupFile(const QByteArray& text) {
        writeTestFile(home.filePath("backup.toml"), text);
        return QUrl::fromLocalFile(home.filePath("backup.toml"));
    }
};

// Errors win over warnings, and warnings over the success text. The third case has one warning and
// two errors: it counts the 2 errors, quotes the first one and takes the error style.
TEST(BackupNoticeTest, SummariesAndStylesOfImportResults) {
    struct Case {
        const char* name;
        ZelkConfigurationImportResult result;
        QString summary;
        AppToastStyle style;
    } cases[] = {
        {"clean", resultWith(5, 0, 0), "Backup imported and config.toml replaced.", AppToastStyle::success},
        {"warnings", resultWith(12, 1, 0), "Imported 12 config setting(s) with 1 warning(s).",
         AppToastStyle::warning},
        {"errors, the first named", resultWith(0, 1, 2),
         "Config import failed with 2 error(s).\ngeneral.key_1 is wrong", AppToastStyle::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The success text is passed in for each case, but only the clean result gives it back.
        EXPECT_EQ(AdvancedSettingsView::noticeSummary(c.result, "Backup imported and config.toml replaced."),
                  c.summary);
        EXPECT_EQ(AdvancedSettingsView::noticeStyle(c.result.issues), c.style);
    }
    // A grant whose automatic import could not read the file reports that as one error.
    ConfigurationBackupBackend::GrantOutcome failed{true, std::nullopt, QString("unreadable")};
    // An assertion stops the test here, since first() on the next line needs a non-empty list.
    ASSERT_EQ(AdvancedSettingsView::issues(failed).size(), 1);
    EXPECT_EQ(AdvancedSettingsView::issues(failed).first().message, "unreadable");
    EXPECT_TRUE(AdvancedSettingsView::issues(ConfigurationBackupBackend::GrantOutcome{}).isEmpty());
}

// Nine rows cover the eight kinds, because failed appears twice: once with its own message, and
// once with blank text that falls back to "Could not open config.toml." A status that is idle,
// synced or up to date shows the same "Synced" badge and differs in its description.
TEST(BackupNoticeTest, TheEightSyncStatuses) {
    const QDateTime at(QDate(2026, 12, 16), QTime(14, 5));
    // Taken from the pane's own formatter, so the expected sentences hold whatever time format it
    // uses.
    const QString time = AdvancedSettingsView::configSyncTimeText(at);
    struct Case {
        ConfigurationBackupBackend::SyncStatus status;
        QString description, badge;
        // In these rows a badge has either a symbol or a spinner, not both. Syncing is the one
        // with the spinner.
        std::optional<QString> symbol;
        bool spinner;
    } cases[] = {
        {{Kind::upToDate, at, {}},
         QString("config.toml already matches current settings. Last checked at %1.").arg(time),
         "Synced",
         "checkmark.circle.fill",
         false},
        {{Kind::synced, at, {}},
         QString("config.toml updated from current settings at %1.").arg(time),
         "Synced",
         "checkmark.circle.fill",
         false},
        {{Kind::conflict, {}, {}},
         "config.toml has external changes.",
         "Review Needed",
         "exclamationmark.triangle.fill",
         false},
        {{Kind::failed, {}, "Disk full"}, "Disk full", "Failed", "xmark.octagon.fill", false},
        {{Kind::failed, {}, " \n"}, "Could not open config.toml.", "Failed", "xmark.octagon.fill", false},
        {{Kind::idle, {}, {}},
         "Current settings will sync to config.toml automatically.",
         "Synced",
         "checkmark.circle.fill",
         false},
        {{Kind::scheduled, {}, {}},
         "Sync queued. Zelk Rovozizoro will update config.toml shortly.",
         "Queued",
         "clock.fill",
         false},
        {{Kind::syncing, {}, {}}, "Writing current settings to config.toml.", "Syncing", std::nullopt, true},
        {{Kind::needsPermission, {}, {}},
         "Grant config folder access first.",
         "Access Needed",
         "lock.fill",
         false},
    };
    for (const Case& c : cases) {
        // Some rows share a badge label, so a failure in one of those is told apart by the
        // description that is printed.
        SCOPED_TRACE(c.badge.toStdString());
        EXPECT_EQ(AdvancedSettingsView::configSyncStatusDescription(c.status), c.description);
        const StatusBadge::Configuration badge = AdvancedSettingsView::configSyncBadgeConfiguration(c.status);
        EXPECT_EQ(badge.label, c.badge);
        EXPECT_EQ(badge.systemImage, c.symbol);
        EXPECT_EQ(badge.showsProgress, c.spinner);
    }
}

// The signal carries no status, so the pane has to ask the backend again each time. The button is
// off while a sync runs and comes back for a conflict, because the user must still be able to act
// on it.
TEST_F(BackupSectionTest, StatusRowFollowsTheCoordinatorAndSyncNowWaitsWhileSyncing) {
    auto pane = makePane();
    EXPECT_EQ(pane->syncStatusRow()->descriptionLabel()->text(),
              "Current settings will sync to config.toml automatically.");
    // The status is set before the signal. The other way round, the pane would read the old value.
    backend.status = {Kind::syncing, {}, {}};
    Q_EMIT backend.syncStatusChanged();
    EXPECT_EQ(pane->syncBadge()->configuration().label, "Syncing");
    EXPECT_FALSE(pane->syncNowButton()->isEnabled());
    backend.status = {Kind::conflict, {}, {}};
    Q_EMIT backend.syncStatusChanged();
    EXPECT_EQ(pane->syncBadge()->configuration().label, "Review Needed");
    EXPECT_TRUE(pane->syncNowButton()->isEnabled());
}

// A refusal's own words without a space (a token, a long path) wrap inside the word: the pane
// keeps its width, and the whole reason shows under its row.
TEST_F(BackupSectionTest, ALongRefusalWithoutSpacesWrapsInsideThePane) {
    auto pane = makePane();
    // The baseline, taken while the row still shows its short usual text. A label that counted the
    // long word as its minimum width would push the hint above it.
    const int usual = pane->minimumSizeHint().width();
    // Not one place where a line may break between words (no space, hyphen or slash).
    const QString reason = "EACCES" + QString("x7Gq2Lm9Pz").repeated(30);
    backend.status = {Kind::failed, {}, reason};
    Q_EMIT backend.syncStatusChanged();
    EXPECT_LE(pane->minimumSizeHint().width(), usual);
    // The label has its real size only after the pane has been shown and the layout events have
    // run. The geometry checks below depend on that.
    pane->resize(640, 900);
    pane->show();
    QCoreApplication::processEvents();
    QLabel* label = pane->syncStatusRow()->descriptionLabel();
    // The text must equal the reason exactly, so the lines have to come from the layout and not
    // from break characters added to the message.
    ASSERT_EQ(label->text(), reason);
    // The label's right edge, converted to the pane's coordinates, must not pass the pane's own
    // edge.
    EXPECT_LE(label->mapTo(pane.get(), QPoint(label->width(), 0)).x(), pane->width());
    // heightForWidth() is the height the wrapped text needs at this width. A smaller label would
    // cut off the last lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height()) << "the reason takes several lines";
    // The picture is for looking at. No expectation depends on it.
    ViewRendering::saveArtifact(ViewRendering::grab(*pane), "advanced-long-refusal");
}

// The order is validation, question, import. Errors stop the action before the question, and a
// refusal stops it before the import, so in both cases the backend's import is never called.
TEST_F(BackupSectionTest, ABackupWithErrorsChangesNothingAndAGoodOneSaysWhatItChangesFirst) {
    auto pane = makePane();
    importFile = backupFile("[general]\nplay_sounds = 3\nexport_location = 4\n");
    backend.validation = resultWith(0, 0, 2);
    pane->importConfig();
    EXPECT_TRUE(backend.imported.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(notices, (QList<BackupNotice>{{"Config import failed with 2 error(s).\ngeneral.key_1 is wrong",
                                             AppToastStyle::error, 4.0}}));

    notices.clear();
    importFile = backupFile("[general]\nplay_sounds = true\nexport_location = \"/srv/shots\"\n");
    backend.validation = {};
    agree = false;
    pane->importConfig();
    // The size is asserted because first() is used right after.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains("• general.export_location"));
    EXPECT_TRUE(questions.first().contains("• general.play_sounds"));
    // Besides being listed as a key, a new export location gets a sentence of its own that names
    // the folder.
    EXPECT_TRUE(questions.first().contains("Captures will be saved in /srv/shots."));
    EXPECT_TRUE(backend.imported.isEmpty()) << "declined, yet imported";
    // Declining is the user's own choice and is not reported.
    EXPECT_TRUE(notices.isEmpty());

    agree = true;
    pane->importConfig();
    // Same file and same validation as before. Only the answer changed, which shows that the
    // refusal alone held the import back.
    EXPECT_EQ(backend.imported, QList<QUrl>{*importFile});
    EXPECT_EQ(notices, (QList<BackupNotice>{
                           {"Backup imported and config.toml replaced.", AppToastStyle::success, 2.4}}));

    // Cancelling the panel does nothing.
    importFile.reset();
    pane->importConfig();
    // The list keeps the earlier import, so a size of 1 means the cancelled panel added nothing.
    EXPECT_EQ(backend.imported.size(), 1);
}

// The notices are compared once at the end as a single sequence of four. The declined restore must
// leave no entry between them.
TEST_F(BackupSectionTest, ExportAndRestoreReportTheirOutcomes) {
    auto pane = makePane();
    exportFile = QUrl::fromLocalFile("/cfg/config.toml");
    pane->exportConfig();
    // A file is remembered only after its export succeeded. The refused export below leaves the
    // count at 1.
    EXPECT_EQ(backend.remembered, QList<QUrl>{*exportFile});
    backend.exportAnswer = std::unexpected(QString("Permission denied"));
    pane->exportConfig();
    EXPECT_EQ(backend.remembered.size(), 1);

    agree = false;
    pane->requestRestoreDefaults();
    EXPECT_EQ(backend.restores, 0);
    agree = true;
    pane->requestRestoreDefaults();
    EXPECT_EQ(backend.restores, 1);
    // A refusal with no words of its own shows a fixed text for the action instead.
    backend.restoreAnswer = std::unexpected(QString());
    pane->requestRestoreDefaults();

    EXPECT_EQ(notices, (QList<BackupNotice>{{"Config backup exported.", AppToastStyle::success, 2.4},
                                            {"Permission denied", AppToastStyle::error, 4.0},
                                            {"Defaults restored.", AppToastStyle::success, 2.4},
                                            {"Could not restore defaults.", AppToastStyle::error, 4.0}}));
}

// The actions are also called directly, since a disabled button does not protect the methods
// behind it. Import and sync together give a single notice here, and neither reaches the backend.
TEST_F(BackupSectionTest, WithoutFolderAccessEveryActionWaitsForTheGrant) {
    backend.needsAccess = true;
    auto pane = makePane();
    // isVisible() is true only when the parents are shown too, so the pane must be shown before
    // the warning row is checked.
    pane->show();
    EXPECT_TRUE(pane->accessWarningRow()->isVisible());
    for (QPushButton* button : pane->backupButtons()) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        EXPECT_EQ(button->toolTip(), "Grant config folder access first.");
    }
    // The backend still reports its default status. Missing access overrides it in the pane.
    EXPECT_EQ(pane->effectiveConfigSyncStatus().kind, Kind::needsPermission);
    importFile = backupFile("[general]\n");
    pane->importConfig();
    pane->syncConfigNow();
    EXPECT_TRUE(backend.imported.isEmpty());
    EXPECT_TRUE(backend.syncs.isEmpty());
    EXPECT_EQ(notices,
              (QList<BackupNotice>{{"Grant config folder access first.", AppToastStyle::warning, 4.0}}));

    backend.needsAccess = false;
    // The pane is not told that access was granted, so it has to be asked to look again.
    pane->refreshConfigAccessState();
    EXPECT_FALSE(pane->accessWarningRow()->isVisible());
    EXPECT_TRUE(pane->backupButtons().first()->isEnabled());
}

// Cancel, Open Existing and Sync & Open after config.toml was edited by hand.
TEST_F(BackupSectionTest, HandEditedConfigAsksBeforeOpening) {
    const QUrl file = QUrl::fromLocalFile("/cfg/config.toml");
    // The signature identifies the file state the user was asked about, and has to come back with
    // the confirmed sync.
    const ZelkConfigurationSyncResult conflict{ZelkConfigurationSyncStatus::needsConfirmation, file,
                                               QString("sig-1"), std::nullopt};
    auto pane = makePane();

    backend.syncAnswers = {conflict};
    syncChoice = AdvancedSettingsView::SyncChoice::cancel;
    pane->openConfigFile();
    EXPECT_EQ(syncQuestions, 1);
    EXPECT_TRUE(opened.isEmpty());
    // The URL waiting for an answer must be cleared after a cancel, just as after the failed sync
    // at the end.
    EXPECT_FALSE(pane->pendingConfigSyncURL());

    backend.syncAnswers = {conflict};
    syncChoice = AdvancedSettingsView::SyncChoice::openExisting;
    pane->openConfigFile();
    EXPECT_EQ(opened, QList<QUrl>{file});
    EXPECT_TRUE(backend.confirmedSyncs.isEmpty()) << "Open Existing wrote the file";

    backend.syncAnswers = {conflict};
    syncChoice = AdvancedSettingsView::SyncChoice::syncAndOpen;
    // The manual sync asks the same question as opening does, and differs in the reason it gives
    // the backend. After Sync & Open it opens the file as well, which brings the count to 2.
    pane->syncConfigNow();
    ASSERT_EQ(backend.confirmedSyncs.size(), 1);
    EXPECT_EQ(backend.confirmedSyncs.first().second, "sig-1");
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(backend.syncs, (QList<ConfigurationBackupBackend::SyncReason>{
                                 ConfigurationBackupBackend::SyncReason::openConfig,
                                 ConfigurationBackupBackend::SyncReason::openConfig,
                                 ConfigurationBackupBackend::SyncReason::manual}));

    // The file changed again while the question was open: nothing opens, the log says why.
    backend.syncAnswers = {conflict};
    // syncChoice is still syncAndOpen from the step before, so this run reaches the confirmed sync
    // and is refused there.
    backend.confirmedAnswer = std::unexpected(QString("config.toml changed. Review it and try again."));
    pane->openConfigFile();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(containsEntryStartingWith(logger, "Confirmed config.toml sync failed"));
    EXPECT_FALSE(pane->pendingConfigSyncURL());
    // One notice comes from Open Existing and one from Sync & Open. The cancelled and the refused
    // run add none.
    EXPECT_EQ(notices.count({"config.toml opened.", AppToastStyle::success, 2.4}), 2);
}

} // namespace
