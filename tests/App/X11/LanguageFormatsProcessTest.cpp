// The application started in German and in French shows its numbers in the language: a duration
// of the capture pane's Recording part carries the language's decimal separator, read as an
// assistive tool reads it.
#include "AccessibleControls.h"
#include "CatalogueTexts.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include "Shared/Localization/AppLanguageManager.h"

#include <gtest/gtest.h>

namespace {

class LanguageFormatsProcess : public SettingsProcessFixture {};

TEST_P(LanguageFormatsProcess, ADurationShowsTheDecimalSeparatorOfTheLanguage) {
    const struct {
        const char* language;
        const char* duration; // the ripple's default 0.7 s
    } cases[] = {{"de", "0,7"}, {"fr", "0,7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString language = QString::fromLatin1(c.language);
        {
            UserDefaults stored(defaultsPath);
            stored.set(AppLanguageManager::overrideKey, QVariantList{language});
            stored.synchronize();
        }
        launch(environmentFor(home, true));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://settings/capture")));
        // The Recording part of the pane, chosen with the pointer.
        const QString recording = expectedText(language, QStringLiteral("capture-kind.recording"));
        const QRect segment = awaitAccessible(app, recording);
        ASSERT_FALSE(segment.isEmpty()) << recording.toStdString() << "\n"
                                        << logText(home).right(1500).toStdString();
        ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(segment.center().x()),
                             QString::number(segment.center().y())}));
        ASSERT_TRUE(xdotool({"click", "1"}));
        const QString expected =
            expectedText(language, QStringLiteral("preferences-capture.animation-duration-description"))
                .replace(QStringLiteral("%@"), QString::fromLatin1(c.duration));
        ASSERT_TRUE(expected.contains(QString::fromLatin1(c.duration)));
        EXPECT_FALSE(awaitAccessible(app, expected, ATSPI_ROLE_LABEL).isEmpty())
            << expected.toStdString() << "\n"
            << logText(home).right(1500).toStdString();
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(10000));
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, LanguageFormatsProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
