/*
 * Follows a language choice from the picker to the stored override and, where needed, through a
 * confirmation to a relaunch. The row talks to an AppLanguageManager whose launcher and terminator
 * are replaced, so no process starts and the test program does not quit. A choice that leaves the
 * running language as it is gets stored at once; another one waits for the dialog, is stored, and
 * is then launched. The tests read the override back from the file, because that is where a new
 * process would find it.
 */
#include "Features/Preferences/Components/PreferencesLanguageSettingRow.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "support/EnglishTexts.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

// The expectations below compare titles, dialogs and buttons with English literals, although the
// manager is set up as running in German.
ZR_TESTS_IN_ENGLISH();

namespace {

// The picker lists the languages in this order after its system entry, so the expected entries and
// tags depend on it.
const QStringList shipped{"en", "ja", "ru", "de"};

// A process running in German (the stored override) on a system that prefers English.
class LanguageRowTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    std::unique_ptr<AppLanguageManager> manager;
    QStringList launches;
    std::optional<QString> launchFailure;
    int quits = 0;

    // The override is stored before the manager is created, so the manager starts out with German
    // as the chosen language.
    void SetUp() override {
        defaults.set(AppLanguageManager::overrideKey, QVariantList{"de"});
        defaults.synchronize();
        manager = std::make_unique<AppLanguageManager>(defaults, shipped, QStringList{"en-GB"});
        manager->setLauncher([this](const QString& program, const QString&,
                                    const QProcessEnvironment&) -> std::expected<qint64, QString> {
            // The attempt is recorded before the failure is returned, so a failed launch also
            // appears in launches.
            launches << program;
            if (launchFailure)
                return std::unexpected(*launchFailure);
            return 77;
        });
        // handOver performs the launch and returns an error text or nothing. An error goes to
        // onCancelled and the program stays; only a successful launch counts as a quit.
        manager->setTerminator([this](auto handOver, auto onCancelled) {
            if (const auto failure = handOver())
                onCancelled(*failure);
            else
                ++quits;
        });
    }

    QVariant stored() const {
        // Opens the file through a second UserDefaults, so a value held only in the memory of the
        // first one does not count as stored.
        return UserDefaults(defaults.filePath()).storedObject(AppLanguageManager::overrideKey);
    }

    // Picks the entry tagged `identifier` as a person would.
    static void pick(PreferencesLanguageSettingRow& row, const QString& identifier) {
        const int index = row.picker()->findData(identifier);
        // An ASSERT in a helper leaves only the helper, not the calling test, so the test goes on
        // after a failure here.
        ASSERT_GE(index, 0) << identifier.toStdString();
        row.picker()->setCurrentIndex(index);
        // Setting the index from code does not emit activated, and the signal has to be sent for
        // the row to treat this as a user's choice.
        Q_EMIT row.picker()->activated(index);
    }
    static void click(QMessageBox* box, const char* button) {
        ASSERT_TRUE(box);
        // Buttons are found by object name, so the tests do not depend on the label text.
        auto* b = box->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b) << button;
        b->click();
    }
};

} // namespace

TEST_F(LanguageRowTest, OffersTheSystemAndEachShippedLanguageInItsOwnName) {
    PreferencesLanguageSettingRow row(*manager);
    QStringList entries, tags;
    for (int i = 0; i < row.picker()->count(); ++i) {
        entries << row.picker()->itemText(i);
        tags << row.picker()->itemData(i).toString();
    }
    EXPECT_EQ(entries, (QStringList{"System Default", "English", "日本語", "Русский", "Deutsch"}));
    EXPECT_EQ(tags, (QStringList{"", "en", "ja", "ru", "de"}));
    // The initial selection comes from the stored override, not from the system's English.
    EXPECT_EQ(row.picker()->currentData().toString(), "de");
    EXPECT_EQ(row.row()->titleLabel()->text(), "App Language");
    EXPECT_EQ(row.row()->descriptionLabel()->text(), "Choose the language used across Zelk Rovozizoro");

    row.resize(520, row.sizeHint().height());
    row.show();
    // Saves a picture of the row for people to look at; nothing here compares its pixels.
    ViewRendering::saveArtifact(ViewRendering::grab(row), "preferences-language-row");
}

TEST_F(LanguageRowTest, AChoiceThatKeepsTheRunningLanguageIsStoredAtOnce) {
    // On a German system, following the system keeps the German the process runs in.
    manager = std::make_unique<AppLanguageManager>(defaults, shipped, QStringList{"de-AT"});
    manager->setLauncher([this](const QString& p, const QString&,
                                const QProcessEnvironment&) -> std::expected<qint64, QString> {
        launches << p;
        return 1;
    });
    // The row takes the manager by reference, so it is built only after the manager has been
    // replaced.
    PreferencesLanguageSettingRow row(*manager);
    pick(row, "");
    // The system's de-AT matches the shipped "de", which is also the running language, so there is
    // nothing to relaunch for and no dialog appears.
    EXPECT_FALSE(row.confirmation());
    EXPECT_EQ(manager->selectedLanguageIdentifier(), "");
    EXPECT_FALSE(stored().isValid()) << "following the system removes the override";
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_EQ(row.picker()->currentData().toString(), "");
}

TEST_F(LanguageRowTest, AnotherLanguageIsConfirmedThenStoredAndRelaunched) {
    PreferencesLanguageSettingRow row(*manager);
    pick(row, "ja");
    ASSERT_TRUE(row.confirmation());
    EXPECT_EQ(row.confirmation()->text(), "Relaunch Zelk Rovozizoro?");
    EXPECT_EQ(row.confirmation()->informativeText(),
              "Zelk Rovozizoro needs to quit and reopen to apply this language change everywhere.");
    EXPECT_EQ(row.pendingLanguageIdentifier(), std::optional<QString>("ja"));
    EXPECT_EQ(stored(), QVariant(QVariantList{"de"})) << "nothing is stored before the confirmation";
    // pick() moved the picker to "ja"; the row has moved it back and keeps the choice only as the
    // pending identifier.
    EXPECT_EQ(row.picker()->currentData().toString(), "de") << "the picker shows the stored choice";

    // Cancel: nothing changes, and the same choice asks again.
    click(row.confirmation(), "cancel");
    // Cancelling has to clear the pending choice, so that the second pick of "ja" opens a dialog
    // again.
    EXPECT_FALSE(row.pendingLanguageIdentifier());
    EXPECT_EQ(stored(), QVariant(QVariantList{"de"}));
    EXPECT_TRUE(launches.isEmpty());

    pick(row, "ja");
    click(row.confirmation(), "relaunch");
    // Checked before waiting for the quit: the choice has to be in the file by the time a new
    // process starts and reads it.
    EXPECT_EQ(stored(), QVariant(QVariantList{"ja"}));
    EXPECT_TRUE(row.isRelaunching());
    EXPECT_FALSE(row.picker()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_EQ(launches, QStringList{AppLanguageManager::executablePath()});

    // While the relaunch is under way further choices are ignored.
    pick(row, "ru");
    EXPECT_FALSE(row.pendingLanguageIdentifier());
    EXPECT_EQ(stored(), QVariant(QVariantList{"ja"}));
}

TEST_F(LanguageRowTest, AFailedRelaunchIsShownAndLeavesTheChoiceStoredAndTheRowUsable) {
    // The text travels from the launcher through handOver to onCancelled and ends up as the
    // informative text of the error box.
    launchFailure = QStringLiteral("Permission denied");
    PreferencesLanguageSettingRow row(*manager);
    pick(row, "ru");
    click(row.confirmation(), "relaunch");
    ASSERT_TRUE(waitUntil([&] { return row.relaunchError() != nullptr; }));
    EXPECT_EQ(row.relaunchError()->text(), "Could Not Relaunch Zelk Rovozizoro");
    EXPECT_EQ(row.relaunchError()->informativeText(), "Permission denied");
    // The count is asserted first because front() on an empty list is not allowed.
    ASSERT_EQ(row.relaunchError()->buttons().size(), 1);
    EXPECT_EQ(row.relaunchError()->buttons().front()->text(), "OK");
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(row.isRelaunching());
    EXPECT_TRUE(row.picker()->isEnabled());
    // The failure does not undo the choice: "ru" stays stored and selected, and would apply at the
    // next start.
    EXPECT_EQ(stored(), QVariant(QVariantList{"ru"}));
    EXPECT_EQ(row.picker()->currentData().toString(), "ru");
    // The description differs from the usual one because the stored language is now not the one
    // the process runs in.
    EXPECT_EQ(row.row()->descriptionLabel()->text(), "Language changes apply after relaunch");
}
