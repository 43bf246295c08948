/*
 * These tests feed capture outcomes to an OCRResultNotifier and record what it posts as a
 * notification and what it shows as a toast. The stored setting decides whether a post is tried,
 * and the fake poster's answer decides whether a toast has to follow. Posting is a coroutine, so
 * results are compared only after the event loop has had a turn.
 */
#include "Features/Capture/OCRResultNotifier.h"
#include "Services/Media/OCR/OCRSettings.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OCR.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The defaulted comparison lets whole vectors of toasts be compared in one check.
struct Shown {
    QString message;
    AppToastStyle style;
    bool operator==(const Shown&) const = default;
};

// Member order matters: defaults needs the path from dir, and notifier, built last, holds
// callbacks into the members above it and is destroyed before them.
struct NotifierRig {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("d.json")};
    bool delivered = true;
    QStringList posted;
    std::vector<Shown> toasts;
    OCRResultNotifier notifier{
        OCRResultNotifier::Dependencies{&defaults,
                                        [this](QString title, QString body) -> QCoro::Task<bool> {
                                            // Recorded before the answer is given, so a refused
                                            // post is still listed in posted.
                                            posted << title + " / " + body;
                                            co_return delivered;
                                        },
                                        [this](const QString& m, AppToastStyle s) {
                                            toasts.push_back({m, s});
                                        }}};
};

} // namespace

TEST(OCRResultNotifier, OnlyAStoredTrueTurnsNotificationsOn) {
    NotifierRig r;
    EXPECT_FALSE(OCRResultNotifier::isEnabled(r.defaults));
    // The text "true" and the number 1 would both convert to true in a QVariant, so these two
    // checks show that the stored type counts, not just the value.
    r.defaults.set(OCRSettings::successNotificationEnabled.name(), QStringLiteral("true"));
    EXPECT_FALSE(OCRResultNotifier::isEnabled(r.defaults));
    r.defaults.set(OCRSettings::successNotificationEnabled.name(), 1);
    EXPECT_FALSE(OCRResultNotifier::isEnabled(r.defaults));
    r.defaults.set(OCRSettings::successNotificationEnabled.name(), true);
    EXPECT_TRUE(OCRResultNotifier::isEnabled(r.defaults));
}

TEST(OCRResultNotifier, EachOutcomeTakesItsRoute) {
    const QString longText = QString(250, u'x');
    struct Case {
        const char* name;
        OCRCaptureOutcome outcome;
        std::optional<bool> notifications; // none: off; else on, delivered or refused
        QStringList posted;
        std::vector<Shown> toasts;
    };
    // The preview is cut to 200 characters and an ellipsis is added: 250 x's become 200 x's and
    // U+2026. The short "abc" further down is posted unchanged.
    const QString copiedPost =
        L10n::OCR::notificationCopiedTitle() + " / " + QString(200, u'x') + QChar(0x2026);
    const Case cases[] = {
        {"off: copied says nothing", {OCRCaptureOutcome::TextCopied{longText}}, std::nullopt, {}, {}},
        {"off: failure shows its description",
         {OCRCaptureOutcome::Failed{"disk full"}},
         std::nullopt,
         {},
         {{"disk full", AppToastStyle::error}}},
        {"off: no text",
         {OCRCaptureOutcome::NoText{false}},
         std::nullopt,
         {},
         {{L10n::OCR::noTextFound(), AppToastStyle::warning}}},
        {"off: QR only",
         {OCRCaptureOutcome::NoText{true}},
         std::nullopt,
         {},
         {{L10n::OCR::qrTextOnlyUnsupported(), AppToastStyle::warning}}},
        {"on: copied posts the preview", {OCRCaptureOutcome::TextCopied{longText}}, true, {copiedPost}, {}},
        {"on: failure posts the fixed body",
         {OCRCaptureOutcome::Failed{"disk full"}},
         true,
         {L10n::OCR::notificationFailedTitle() + " / " + L10n::OCR::notificationFailedBody()},
         {}},
        {"on: QR only posts the warning under the no-text title",
         {OCRCaptureOutcome::NoText{true}},
         true,
         {L10n::OCR::notificationNoTextTitle() + " / " + L10n::OCR::qrTextOnlyUnsupported()},
         {}},
        {"refused: copied is confirmed by a toast",
         {OCRCaptureOutcome::TextCopied{"abc"}},
         false,
         {L10n::OCR::notificationCopiedTitle() + " / abc"},
         {{L10n::Common::copiedToClipboard(), AppToastStyle::success}}},
        {"refused: failure falls back to its toast",
         {OCRCaptureOutcome::Failed{"disk full"}},
         false,
         {L10n::OCR::notificationFailedTitle() + " / " + L10n::OCR::notificationFailedBody()},
         {{"disk full", AppToastStyle::error}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotifierRig r;
        // Tests whether a value is present, not whether it is true: the refused cases hold false
        // and must still turn the setting on. With nullopt nothing is stored, which counts as off.
        if (c.notifications) {
            r.defaults.set(OCRSettings::successNotificationEnabled.name(), true);
            r.delivered = *c.notifications;
        }
        r.notifier.report(c.outcome);
        // Where nothing is expected, the wait below is satisfied at once, so this turn of the
        // event loop gives an unwanted post or toast its chance to appear.
        QCoreApplication::processEvents();
        // The result is not checked here, because after a timeout the comparisons below print the
        // lists that differ.
        waitUntil([&] { return r.posted.size() == c.posted.size() && r.toasts.size() == c.toasts.size(); },
                  1000);
        EXPECT_EQ(r.posted, c.posted);
        EXPECT_EQ(r.toasts, c.toasts);
    }
}
