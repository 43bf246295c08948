#include "Services/Configuration/ZelkConfigurationAccessGranting.h"
#include "ConfigurationServiceFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct GrantFixture : ConfigurationServiceFixture {

    QString folder() const { return home.filePath(QStringLiteral(".config/zelk-screenshot")); }
    // Builds a picker that answers immediately with the given path. It captures this to store the
    // panel, so it must not outlive the fixture.
    ZelkConfigurationFolderPicker choosing(const QString& path) {
        return [this, path](const ZelkConfigurationFolderPanel& panel,
                            std::function<void(std::optional<QUrl>)> chosen) {
            shown = panel;
            chosen(QUrl::fromLocalFile(path));
        };
    }
    // The grant as the picker answered it; unset while it has not.
    std::optional<ZelkConfigurationGrantAnswer> grant(const ZelkConfigurationFolderPicker& picker) {
        // The callback writes to this local, so a picker passed here has to answer before the call
        // returns.
        std::optional<ZelkConfigurationGrantAnswer> answer;
        ZelkConfigurationAccessGranting::grantSuggestedConfigAccess(
            service, [&answer](const ZelkConfigurationGrantAnswer& a) { answer = a; }, {}, {}, {}, picker);
        return answer;
    }
    // Stays unset until a picker made by choosing() is called.
    std::optional<ZelkConfigurationFolderPanel> shown;
};

} // namespace

TEST_F(GrantFixture, ChoicesMapToTheConfigurationFolder) {
    QDir().mkpath(folder());
    QDir().mkpath(home.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(folder(), home.filePath(QStringLiteral("link-to-config"))));
    // The home folder and .config are accepted as parents and still map to the configuration
    // folder itself. The rejected .config-old starts with the same text as .config, so comparing
    // paths as plain prefixes would wrongly accept it; a folder below the target is refused too.
    struct Case {
        const char* chosen;
        bool accepted;
    } cases[] = {
        {"", true},                        // the home folder
        {".config", true},                 // the folder holding it
        {".config/zelk-screenshot", true}, // the folder itself
        {"link-to-config", true},          // a link that resolves to it
        {"elsewhere", false},              // anything else
        {".config/zelk-screenshot/sub", false},
        {".config-old", false},
    };
    for (const Case& c : cases) {
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(home.filePath(QString::fromUtf8(c.chosen))));
        const auto mapped = ZelkConfigurationAccessGranting::configDirectory(service, url);
        // Assert rather than expect, because the branch below reads either the value or the error
        // and needs the right one to be present.
        ASSERT_EQ(mapped.has_value(), c.accepted) << c.chosen;
        if (mapped)
            EXPECT_TRUE(service.isSuggestedConfigDirectory(*mapped)) << c.chosen;
        else
            EXPECT_EQ(
                mapped.error().localizedDescription(),
                QStringLiteral("Choose %1 to keep Zelk Rovozizoro config in the default dotfiles location.")
                    .arg(folder()))
                << c.chosen;
    }
}

// Nothing exists in the home folder beforehand. Home is what gets chosen, yet the stored bookmark
// and the file both belong to the configuration folder. The status is skippedUnchanged because the
// file just created is not imported back.
TEST_F(GrantFixture, GrantCreatesTheFileAndSkipsItsOwnImport) {
    const auto answer = grant(choosing(home.path()));
    ASSERT_TRUE(answer);
    const auto& granted = *answer;
    ASSERT_TRUE(granted && *granted);
    EXPECT_EQ((*granted)->configURL.toLocalFile(), folder() + QStringLiteral("/config.toml"));
    EXPECT_EQ((*granted)->autoImportResult.status, ZelkConfigurationAutoImportStatus::skippedUnchanged);
    EXPECT_EQ(defaults.string(ZelkConfigurationService::directoryBookmarkKey), folder());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, QStringLiteral("Grant Config Folder Access"));
    EXPECT_EQ(shown->prompt, QStringLiteral("Grant Access"));
    EXPECT_TRUE(shown->message.contains(folder()));
    EXPECT_EQ(shown->directoryURL.toLocalFile(), folder()); // made before the panel opens
}

// Three grants run on the same defaults: a cancel, a refused folder and an accepted one. The first
// two must leave the bookmark unset, so that the last starts from an ungranted state.
TEST_F(GrantFixture, GrantImportsAFileTheUserWroteAndCancelChangesNothing) {
    writeTestFile(folder() + QStringLiteral("/config.toml"), "[general]\nplay_sounds = true\n");
    const auto cancelled =
        grant([](const ZelkConfigurationFolderPanel&, std::function<void(std::optional<QUrl>)> chosen) {
            chosen(std::nullopt);
        });
    // Cancelling is a success with no grant inside, not an error.
    ASSERT_TRUE(cancelled && *cancelled);
    EXPECT_FALSE(**cancelled);
    EXPECT_FALSE(defaults.storedObject(ZelkConfigurationService::directoryBookmarkKey).isValid());

    // An unrelated folder gives an error, so the outer result is the one that tests false.
    const auto refused = grant(choosing(home.filePath(QStringLiteral("Desktop"))));
    ASSERT_TRUE(refused);
    ASSERT_FALSE(*refused);
    EXPECT_FALSE(defaults.storedObject(ZelkConfigurationService::directoryBookmarkKey).isValid());

    const auto answer = grant(choosing(folder()));
    ASSERT_TRUE(answer);
    const auto& granted = *answer;
    ASSERT_TRUE(granted && *granted);
    // An existing file is imported during the grant, whereas a newly created one is skipped.
    EXPECT_EQ((*granted)->autoImportResult.status, ZelkConfigurationAutoImportStatus::applied);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("playSounds")));
    // The bytes are the ones the test wrote: granting doesn't replace a file that is already
    // there.
    EXPECT_EQ(readTestFile(folder() + QStringLiteral("/config.toml")), "[general]\nplay_sounds = true\n");
}

// With no picker passed, the grant opens the Qt folder dialog, and this test reads its texts and
// then closes it.
TEST_F(GrantFixture, QtFolderDialogShowsThePanelTexts) {
    QDir().mkpath(folder());
    std::optional<QString> title, accept, message;
    // Queued before the grant starts, because the dialog may hold up the code after it. The lambda
    // runs once events are processed and then waits until the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        waitUntil([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; });
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // If no dialog appeared, the three texts stay empty and the comparisons at the end fail.
        if (!dialog)
            return;
        title = dialog->windowTitle();
        accept = dialog->labelText(QFileDialog::Accept);
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Grant access for")))
                message = label->text();
        // Rejecting counts as a cancel, hence the success without a grant expected below.
        dialog->reject();
    });
    std::optional<ZelkConfigurationGrantAnswer> result;
    ZelkConfigurationAccessGranting::grantSuggestedConfigAccess(
        service, [&result](const ZelkConfigurationGrantAnswer& a) { result = a; });
    // The answer may arrive during the call or later from the event loop; waiting covers both.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_FALSE(**result);
    EXPECT_EQ(title, QStringLiteral("Grant Config Folder Access"));
    EXPECT_EQ(accept, QStringLiteral("Grant Access"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->contains(folder()));
}
