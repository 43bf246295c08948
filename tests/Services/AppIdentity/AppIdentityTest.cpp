/*
 * Checks how facts about the running app become a health record, and which errors count as a
 * denied permission. The static `evaluate` turns facts and an optional signature verdict into an
 * ordered list of issues; `AppIdentityManager` does so for a live object, where the verdict
 * arrives through the event loop and a changed record emits `healthChanged`. The fake facts start
 * out healthy, so each test spoils just what it is about. The permission tests stand apart and
 * need no manager.
 */
#include "Services/AppIdentity/AppBundleIdentity.h"
#include "Services/AppIdentity/AppIdentityManager.h"
#include "Services/AppIdentity/PermissionDenied.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

using Issue = AppIdentityIssue;

struct FakeFacts : AppIdentityFacts {
    QString path = QStringLiteral("/usr/bin/zurivedizoduvu");
    std::optional<QString> identifier = QStringLiteral("com.zelk.screenshot");
    bool quarantined = false;
    bool signatureValid = true;

    // Built from `path` on each call, so a test can change the path after construction and compare
    // against the same URL.
    QUrl bundleURL() const override { return QUrl::fromLocalFile(path); }
    std::optional<QString> bundleIdentifier() const override { return identifier; }
    bool isQuarantined(const QUrl&) const override { return quarantined; }
    bool hasValidBundleSignature(const QUrl&) const override { return signatureValid; }
    QString homeDirectory() const override { return QStringLiteral("/home/ada"); }
};

TEST(AppIdentityTest, LocationAndQuarantineRules) {
    struct Case {
        const char* path;
        bool quarantined;
        bool flagged;
    };
    // Location and quarantine are reported together or not at all: a quarantined file under /usr
    // or ~/.local/bin passes, and so does an unquarantined one in Downloads. "/usrOld" shares its
    // first letters with "/usr" but is another directory, so a bare string prefix would not do.
    const Case cases[] = {
        {"/usr/local/bin/zurivedizoduvu", true, false},
        {"/home/ada/.local/bin/zurivedizoduvu", true, false},
        {"/home/ada/Downloads/zurivedizoduvu", true, true},
        {"/usrOld/bin/zurivedizoduvu", true, true},
        {"/home/ada/Downloads/zurivedizoduvu", false, false},
    };
    for (const Case& c : cases) {
        FakeFacts facts;
        facts.path = QString::fromLatin1(c.path);
        facts.quarantined = c.quarantined;
        // No verdict on the signature is passed, and a missing verdict raises no issue.
        const AppIdentityHealth health = AppIdentityManager::evaluate(facts, std::nullopt);
        if (c.flagged)
            EXPECT_EQ(health.issues,
                      (QList<Issue>{Issue::outsideApplications(facts.bundleURL()), Issue::quarantined()}))
                << c.path;
        else
            EXPECT_TRUE(health.isHealthy()) << c.path;
    }
}

TEST(AppIdentityTest, EveryIssueInOrderWithTexts) {
    FakeFacts facts;
    facts.path = QStringLiteral("/tmp/x/../build/zurivedizoduvu");
    // Differs from the expected ID in one capital letter only, which is enough for a mismatch.
    facts.identifier = QStringLiteral("com.zelk.Screenshot");
    facts.quarantined = true;
    // The verdict comes from this argument: the fake still says that its signature is valid, yet
    // the signature issue is reported.
    const AppIdentityHealth health = AppIdentityManager::evaluate(facts, false);
    // The ".." is resolved before the path is stored, and the issue's text further down shows the
    // resolved path too.
    EXPECT_EQ(health.bundleURL.path(), "/tmp/build/zurivedizoduvu");
    ASSERT_EQ(health.issues.size(), 4);
    EXPECT_TRUE(health.issues[0].is<Issue::UnexpectedBundleIdentifier>());
    EXPECT_TRUE(health.issues[1].is<Issue::OutsideApplications>());
    EXPECT_TRUE(health.issues[2].is<Issue::Quarantined>());
    EXPECT_TRUE(health.issues[3].is<Issue::InvalidBundleSignature>());
    EXPECT_EQ(health.issues[0].description(),
              "Expected bundle ID com.zelk.screenshot, found com.zelk.Screenshot.");
    EXPECT_EQ(Issue::unexpectedBundleIdentifier(std::nullopt).description(),
              "Expected bundle ID com.zelk.screenshot, found missing.");
    EXPECT_TRUE(health.issues[1].description().endsWith("Current path: /tmp/build/zurivedizoduvu"));
    EXPECT_EQ(health.summary(), QStringList({health.issues[0].description(), health.issues[1].description(),
                                             health.issues[2].description(), health.issues[3].description()})
                                    .join(' '));
    // A record without issues gets a sentence of its own instead of an empty join.
    EXPECT_EQ(AppIdentityHealth{}.summary(), "App identity is healthy.");
    EXPECT_FALSE(AppBundleIdentity::matches(std::nullopt, false));
    EXPECT_TRUE(AppBundleIdentity::matches(QStringLiteral("com.zelk.screenshot"), false));
}

TEST(AppIdentityTest, SignatureVerdictArrivesLaterAndNotifiesOnce) {
    // Shared with the manager, so that changes made here after construction reach its next
    // refresh.
    auto facts = std::make_shared<FakeFacts>();
    facts->signatureValid = false;
    AppIdentityManager manager(facts);
    EXPECT_TRUE(manager.health().isHealthy()) << "no verdict yet";
    // Connecting after the constructor still catches the signal, because the verdict is not
    // delivered until `wait` runs the event loop.
    QSignalSpy spy(&manager, &AppIdentityManager::healthChanged);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(manager.health().issues, QList<Issue>{Issue::invalidBundleSignature()});
    manager.refresh();
    EXPECT_EQ(spy.count(), 1) << "an unchanged record notifies nobody";

    facts->identifier.reset(); // re-read at every refresh
    manager.refresh();
    // The refresh publishes before it returns; no wait is needed between the call and this count.
    EXPECT_EQ(spy.count(), 2);
    // The identifier issue comes before the signature issue that was already there, in the order
    // `evaluate` uses.
    EXPECT_EQ(manager.health().issues.first(), Issue::unexpectedBundleIdentifier(std::nullopt));
}

TEST(AppIdentityTest, LinuxFactsAreHealthy) {
    AppIdentityManager manager(std::make_shared<LinuxAppIdentityFacts>());
    // Runs the event loop for a while, so that a late verdict has a chance to arrive before the
    // record is checked.
    QTest::qWait(50);
    EXPECT_TRUE(manager.health().isHealthy());
    EXPECT_EQ(manager.health().bundleURL.toLocalFile(), QCoreApplication::applicationFilePath());
}

TEST(PermissionDeniedTest, OnlyTheOutermostDomainAndCodeCount) {
    EXPECT_TRUE(isPermissionDenied(QStringLiteral("NSCocoaErrorDomain"), 257));
    EXPECT_TRUE(isPermissionDenied(QStringLiteral("NSCocoaErrorDomain"), 513));
    EXPECT_FALSE(isPermissionDenied(QStringLiteral("NSCocoaErrorDomain"), 4));
    EXPECT_TRUE(isPermissionDenied(QStringLiteral("NSPOSIXErrorDomain"), 1));
    EXPECT_TRUE(isPermissionDenied(QStringLiteral("NSPOSIXErrorDomain"), EACCES));
    // 13 is the value of EACCES on Linux, but a code counts only within its own domain: the same
    // number under the Cocoa domain or an unrelated one is no denial.
    EXPECT_FALSE(isPermissionDenied(QStringLiteral("NSCocoaErrorDomain"), 13));
    EXPECT_FALSE(isPermissionDenied(QStringLiteral("FileOperations"), 13));
    // Code 260 is not among the denied ones, and the text "EACCES" carried along with the error
    // does not change that.
    EXPECT_FALSE(
        isPermissionDenied(DiagnosticError(QStringLiteral("NSCocoaErrorDomain"), 260, "x", "EACCES")));
    EXPECT_TRUE(isPermissionDenied(DiagnosticError(QStringLiteral("NSPOSIXErrorDomain"), EPERM, "x")));
    EXPECT_TRUE(isPermissionDenied(FileOperations::errorFromErrno(EACCES)));
    EXPECT_FALSE(isPermissionDenied(FileOperations::errorFromErrno(ENOENT)));
    // Standard error codes are judged as well, here one from each of the two standard categories.
    EXPECT_TRUE(isPermissionDenied(std::error_code(EPERM, std::generic_category())));
    EXPECT_FALSE(isPermissionDenied(std::error_code(ENOENT, std::system_category())));
}

} // namespace
