#include "Services/Notifications/SystemNotificationService.h"
#include "Services/Notifications/OCRNotificationContent.h"
#include "support/FakeNotificationServer.h"
#include "support/LogMatching.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace {

TEST(SystemNotificationServiceTest, AuthorisedWhileTheServiceAnswers) {
    RecordingLogger logger;
    FakeNotificationServer server;
    SystemNotificationService service(&server);
    EXPECT_EQ(QCoro::waitFor(service.authorizationStatus()), SystemNotificationAuthorization::authorized);
    EXPECT_TRUE(QCoro::waitFor(service.requestAuthorization()));
    EXPECT_EQ(logger.entries(QStringLiteral("System notification authorization resolved"))[0].context->value(
                  QStringLiteral("granted")),
              QStringLiteral("true"));
    server.available = false;
    EXPECT_EQ(QCoro::waitFor(service.authorizationStatus()), SystemNotificationAuthorization::unavailable);
    EXPECT_FALSE(QCoro::waitFor(service.requestAuthorization()));
}

TEST(SystemNotificationServiceTest, PostsTitleAndBody) {
    RecordingLogger logger;
    FakeNotificationServer server;
    SystemNotificationService service(&server);
    EXPECT_TRUE(QCoro::waitFor(service.post(QStringLiteral("Done"), QString())));
    ASSERT_EQ(server.delivered.size(), 1u);
    EXPECT_EQ(server.delivered[0].title, QStringLiteral("Done"));
    EXPECT_TRUE(server.delivered[0].body.isEmpty());
    EXPECT_TRUE(logger.entries().empty());

    server.failDelivery = true;
    EXPECT_FALSE(QCoro::waitFor(service.post(QStringLiteral("t"), QStringLiteral("b"))));
    EXPECT_TRUE(containsEntryStartingWith(logger, QStringLiteral("System notification delivery failed")));
}

TEST(SystemNotificationServiceTest, WithoutAServicePostingIsSkippedQuietly) {
    RecordingLogger logger;
    SystemNotificationService none(nullptr);
    EXPECT_EQ(QCoro::waitFor(none.authorizationStatus()), SystemNotificationAuthorization::unavailable);
    EXPECT_FALSE(QCoro::waitFor(none.requestAuthorization()));
    EXPECT_FALSE(QCoro::waitFor(none.post(QStringLiteral("t"), QStringLiteral("b"))));
    const auto skipped =
        logger.entries(QStringLiteral("System notification skipped: no notification service"));
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].level, DiagnosticLogLevel::debug);
}

TEST(OCRNotificationContentTest, TextsByOutcome) {
    using O = OCRCaptureOutcome;
    using namespace OCRNotificationContent;
    EXPECT_EQ(title(O{O::TextCopied{QStringLiteral("a  b")}}), QStringLiteral("Text has been copied"));
    EXPECT_EQ(body(O{O::TextCopied{QStringLiteral("a  b")}}), QStringLiteral("a b"));
    EXPECT_EQ(title(O{O::Failed{QStringLiteral("boom")}}), QStringLiteral("OCR Failed"));
    EXPECT_EQ(body(O{O::Failed{QStringLiteral("boom")}}),
              QStringLiteral("Zelk Rovozizoro could not recognize text from the selected area."));
    EXPECT_EQ(title(O{O::NoText{true}}), QStringLiteral("No Text Detected"));
    EXPECT_EQ(body(O{O::NoText{true}}),
              QStringLiteral("QR code detected, but Zelk Rovozizoro can only copy text-based QR content."));
    EXPECT_EQ(body(O{O::NoText{false}}),
              QStringLiteral("Zelk Rovozizoro could not find readable text in the selected area."));
}

TEST(OCRNotificationContentTest, PreviewIsOneShortenedLine) {
    using OCRNotificationContent::preview;
    EXPECT_EQ(preview(QStringLiteral("  one\n\ntwo\tthree   "), 100), QStringLiteral("one two three"));
    const QString letters(300, QLatin1Char('x'));
    EXPECT_EQ(preview(letters, 200), QString(200, QLatin1Char('x')) + QChar(0x2026));
    // The 200th character is a space: it goes before the ellipsis.
    EXPECT_EQ(preview(QString(199, QLatin1Char('a')) + QStringLiteral(" bbbb"), 200),
              QString(199, QLatin1Char('a')) + QChar(0x2026));
    EXPECT_EQ(preview(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(preview(QStringLiteral("abc"), -3), QString());
    EXPECT_EQ(preview(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    // User-perceived characters: a flag and an accented letter count one each.
    const QString flags = QStringLiteral("🇩🇪🇫🇷e\u0301x");
    EXPECT_EQ(preview(flags, 3), QStringLiteral("🇩🇪🇫🇷e\u0301") + QChar(0x2026));
}

} // namespace
