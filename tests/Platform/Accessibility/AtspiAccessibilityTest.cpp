#include "Platform/Accessibility/AtspiAccessibility.h"
#include "support/PeerSkip.h"
#include "support/TestWindowProcess.h"

#include <gtest/gtest.h>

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

class AtspiAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    }
};

TEST_F(AtspiAccessibilityTest, FindsTheButtonOfAnotherApplicationAtAPointWithItsFrame) {
    TestWindowProcess::Options options;
    options.windowClass = QStringLiteral("ZrA11y");
    options.title = QStringLiteral("Accessible window");
    options.geometry = QRect(260, 180, 400, 300);
    options.button = QStringLiteral("Capture me");
    options.accessibility = true;
    TestWindowProcess window(options);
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

TEST_F(AtspiAccessibilityTest, AnApplicationThatIsNotRunningHasNoElements) {
    AtspiAccessibility a11y;
    const auto result = a11y.elementAtPosition(QPointF(300, 300), 999999);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AccessibilityError::noValue);
}

} // namespace
