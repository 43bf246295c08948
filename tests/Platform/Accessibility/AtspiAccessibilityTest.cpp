#include "Platform/Accessibility/AtspiAccessibility.h"
#include "support/PeerSkip.h"
#include "support/TestWindowProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// Applications register on the accessibility bus a moment after their window shows.
std::shared_ptr<AccessibleElement> waitForElement(Accessibility& a11y, QPointF point,
                                                  std::optional<qint32> pid, const QString& role) {
    std::shared_ptr<AccessibleElement> found;
    waitUntil(
        [&] {
            auto element = a11y.elementAtPosition(point, pid);
            if (element && (*element)->describe().role == role)
                found = *element;
            return found != nullptr;
        },
        10000);
    return found;
}

// The helper processes this test process started (children of ours running the helper).
QList<pid_t> helperProcesses() {
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (after.size() < 2 || after[0] == "Z" || after[1].toInt() != getpid())
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid))
                .symLinkTarget()
                .endsWith(QStringLiteral("/zurivedizoduvu-accessibility")))
            found << pid;
    }
    return found;
}

// Another application's window of 400 × 300 with one button, on the accessibility bus.
TestWindowProcess::Options windowWithAButton() {
    TestWindowProcess::Options options;
    options.windowClass = QStringLiteral("ZrA11y");
    options.title = QStringLiteral("Accessible window");
    options.geometry = QRect(260, 180, 400, 300);
    options.button = QStringLiteral("Capture me");
    options.accessibility = true;
    return options;
}

class AtspiAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    }
};

TEST_F(AtspiAccessibilityTest, FindsTheButtonOfAnotherApplicationAtAPointWithItsFrame) {
    TestWindowProcess window(windowWithAButton());
    ASSERT_TRUE(window.waitUntilShown());
    ASSERT_TRUE(window.button());
    const QRect button = *window.button();

    AtspiAccessibility a11y;
    ASSERT_TRUE(a11y.isTrusted());

    const QPointF inside = QRectF(button).center();
    auto element = waitForElement(a11y, inside, window.pid(), QStringLiteral("push button"));
    ASSERT_TRUE(element);
    const auto description = element->describe();
    ASSERT_TRUE(description.position && description.size);
    EXPECT_EQ(QRectF(*description.position, *description.size), QRectF(button));
    ASSERT_TRUE(description.windowSize);
    EXPECT_EQ(*description.windowSize, QSizeF(400, 300));

    // Up through the window to the application, which has no window and no frame.
    auto windowElement = element->parent();
    ASSERT_TRUE(windowElement);
    const auto windowDescription = windowElement->describe();
    EXPECT_TRUE(windowDescription.role); // Qt names a plain top-level widget a "filler"
    EXPECT_EQ(windowDescription.size, QSizeF(400, 300));
    auto application = windowElement->parent();
    ASSERT_TRUE(application);
    const auto applicationDescription = application->describe();
    EXPECT_EQ(applicationDescription.role, QStringLiteral("application"));
    EXPECT_FALSE(applicationDescription.windowSize);

    // Searched in every application, the same button is found.
    auto anywhere = waitForElement(a11y, inside, std::nullopt, QStringLiteral("push button"));
    ASSERT_TRUE(anywhere);
    EXPECT_EQ(anywhere->describe(), description);

    // Beside the application's only window there is nothing of it.
    const auto outside = a11y.elementAtPosition(QPointF(20, 20), window.pid());
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), AccessibilityError::noValue);
}

// A helper that stops answering is ended within the bound, and the next request has a new one;
// so has the request after one that ended.
TEST_F(AtspiAccessibilityTest, AHelperThatStopsAnsweringIsEndedAndTheNextRequestAnswers) {
    TestWindowProcess window(windowWithAButton());
    ASSERT_TRUE(window.waitUntilShown());
    ASSERT_TRUE(window.button());
    const QPointF inside = QRectF(*window.button()).center();

    AtspiAccessibility a11y;
    ASSERT_TRUE(waitForElement(a11y, inside, window.pid(), QStringLiteral("push button")));
    const QList<pid_t> helpers = helperProcesses();
    ASSERT_EQ(helpers.size(), 1);
    ::kill(helpers.first(), SIGSTOP);

    QElapsedTimer asked;
    asked.start();
    const auto stuck = a11y.elementAtPosition(inside, window.pid());
    ASSERT_FALSE(stuck);
    EXPECT_EQ(stuck.error(), AccessibilityError::cannotComplete);
    EXPECT_LT(asked.elapsed(), 10000);
    EXPECT_TRUE(helperProcesses().isEmpty()) << "the stopped helper is ended and reaped";

    const auto again = a11y.elementAtPosition(inside, window.pid());
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->describe().role, QStringLiteral("push button"));

    // One that has ended (as it does when idle) is started again for the next request.
    const QList<pid_t> restarted = helperProcesses();
    ASSERT_EQ(restarted.size(), 1);
    ::kill(restarted.first(), SIGTERM);
    ASSERT_TRUE(waitUntil([] { return helperProcesses().isEmpty(); }, 10000));
    const auto afterEnd = a11y.elementAtPosition(inside, window.pid());
    ASSERT_TRUE(afterEnd);
    EXPECT_EQ((*afterEnd)->describe().role, QStringLiteral("push button"));
}

TEST_F(AtspiAccessibilityTest, AnApplicationThatIsNotRunningHasNoElements) {
    AtspiAccessibility a11y;
    const auto result = a11y.elementAtPosition(QPointF(300, 300), 999999);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AccessibilityError::noValue);
}

} // namespace
