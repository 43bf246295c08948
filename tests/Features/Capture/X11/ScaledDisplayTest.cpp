#include "Features/Capture/ViewModelFixture.h"
#include "Platform/ScreenCapture/X11ScreenCaptureBackend.h"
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
