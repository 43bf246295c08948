#include "Features/Capture/ViewModelFixture.h"
#include "Platform/Accessibility/AtspiModuleAccessibility.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Services/Capture/AXAccessibilitySnapshotProvider.h"
#include "Services/Capture/SmartElementQueryService.h"
#include "support/PeerSkip.h"
#include "support/TestMonitors.h"
#include "support/TestWindowProcess.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QCursor>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

std::optional<CaptureDisplay> named(const std::vector<CaptureDisplay>& displays, const QString& name) {
    for (const CaptureDisplay& d : displays)
        if (d.name == name)
            return d;
    return std::nullopt;
}

// Where Qt puts a root pixel in its points: the pointer's position once it is there.
QPoint pointOfPixel(QPoint pixel) {
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(pixel.x()), QString::number(pixel.y())});
    return QCursor::pos();
}

bool near(const QRectF& a, const QRectF& b) {
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 &&
           std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

} // namespace

TEST(ScaledDisplaysX11, TheDisplayUnderThePointerIsTheOneCaptured) {
    ASSERT_EQ(qgetenv("QT_SCALE_FACTOR"), "2");
    const TestMonitors split;
    ASSERT_TRUE(split.isSet());
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 2; }));

    // Another application's pattern across both monitors, so that a grab tells where it is from.
    TestWindowProcess::Options options;
    options.windowClass = QStringLiteral("Straddle");
    options.title = QStringLiteral("Straddle window");
    options.geometry = QRect(450, 50, 300, 200); // Qt's points: twice that in pixels
    options.pattern = 6;
    TestWindowProcess straddle(options);
    ASSERT_TRUE(straddle.waitUntilShown());

    X11ScreenCaptureBackend backend;
    ViewModelFixture f([](ScreenCaptureViewModel::Dependencies& d) { d.pointerLocation = {}; }, &backend);
    const auto b = named(backend.displays(), QStringLiteral("ZR-B"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->scaleFactor, 2);
    EXPECT_EQ(b->frame.size(), QSize(320, 240)); // in Qt's points, as QCursor::pos() reports

    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("1500"), QStringLiteral("300")});
    ASSERT_TRUE(waitUntil([&] { return b->frame.contains(QCursor::pos()); }))
        << QCursor::pos().x() << "," << QCursor::pos().y();
    EXPECT_EQ(f.viewModel->activeDisplayID(), b->displayID);

    QCoro::waitFor(f.viewModel->runFullscreenCapture());
    ASSERT_TRUE(f.viewModel->lastCaptureResult() && f.viewModel->lastCaptureResult()->isSuccess());
    const QImage saved =
        QImage(f.viewModel->lastCaptureResult()->url().toLocalFile()).convertToFormat(QImage::Format_RGB32);
    const auto pixels = backend.grabRoot(QRect(1280, 0, 640, 480));
    ASSERT_TRUE(pixels);
    EXPECT_EQ(saved.size(), QSize(640, 480)); // every pixel of the monitor, not a point-sized copy
    EXPECT_EQ(saved, pixels->convertToFormat(QImage::Format_RGB32));
}

// Another application that is not scaled reports its button in root pixels on the accessibility
// bus; we ask at the pointer's position in our points and publish the frame in our points.
TEST(ScaledDisplaysX11, TheElementQueryAsksInPixelsAndPublishesInPoints) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    const TestMonitors split;
    ASSERT_TRUE(split.isSet());
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::screens().size() == 2; }));

    TestWindowProcess::Options options;
    options.instance = QStringLiteral("scaledbuttons");
    options.windowClass = QStringLiteral("ScaledButtons");
    options.title = QStringLiteral("Scaled buttons");
    options.geometry = QRect(1350, 60, 400, 300); // on ZR-B, in the pixels of an unscaled application
    options.pattern = 3;
    options.button = QStringLiteral("Capture me");
    options.accessibility = true;
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCALE_FACTOR");
    TestWindowProcess app(options);
    qputenv("QT_SCALE_FACTOR", scale);
    ASSERT_TRUE(app.waitUntilShown());
    const QRect button = *app.button();
    ASSERT_GT(button.x(), 1280) << "the button is on the scaled second monitor";

    const QPoint topLeft = pointOfPixel(button.topLeft());
    const QPoint bottomRight = pointOfPixel(button.topLeft() + QPoint(button.width(), button.height()));
    const QRectF inPoints(topLeft, bottomRight);
    ASSERT_TRUE(near(QRectF(QPointF(), inPoints.size() * 2), QRectF(QPointF(), QSizeF(button.size()))))
        << "Qt halves the pixels";

    // A query may still run on the service's threads after the test: it reads nothing of the test's.
    static AtspiModuleAccessibility& accessibility = *new AtspiModuleAccessibility;
    const std::vector<CaptureDisplay> list = X11ScreenCaptureBackend().displays();
    auto displays = [list] { return list; };
    SmartElementQueryService service(
        std::make_shared<AXAccessibilitySnapshotProvider>(accessibility, displays),
        [] { return accessibility.isTrusted(); }, 25, displays);
    const QRect primary = list.front().frame;
    const QRectF expected(inPoints.x() - primary.x(),
                          primary.bottom() + 1 - (inPoints.y() + inPoints.height()), inPoints.width(),
                          inPoints.height());
    std::optional<QRectF> published;
    QObject::connect(&service, &SmartElementQueryService::elementDetected,
                     [&](std::optional<QRectF> rect) { published = rect; });
    ASSERT_TRUE(waitUntil(
        [&] {
            service.updateLocation(inPoints.center() - QPointF(primary.topLeft()), app.pid());
            return published && near(*published, expected);
        },
        10000))
        << "published " << (published ? published->x() : -1) << "," << (published ? published->y() : -1)
        << " " << (published ? published->width() : -1) << "x" << (published ? published->height() : -1);
}
