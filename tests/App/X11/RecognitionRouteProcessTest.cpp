#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestCompositor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// A white screen with `draw` on it, above every window, for the running instance to capture.
class ContentWindow : public QWidget {
public:
    explicit ContentWindow(std::function<void(QPainter&)> draw) : m_draw(std::move(draw)) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        m_draw(p);
    }

private:
    std::function<void(QPainter&)> m_draw;
};

void prepareHome(const TempHome& home, const QString& exportFolder) {
    UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    defaults.set(QStringLiteral("exportLocation"), exportFolder);
    defaults.synchronize();
}

// Shows `window` over the whole screen, starts the instance, sends `route` and drags from `from`
// to `to` once the flow has opened its overlay.
::testing::AssertionResult runRoute(QWidget& window, QProcess& app, const TempHome& home,
                                    const QString& route, const QString& startedLine, QPoint from,
                                    QPoint to) {
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return ::testing::AssertionFailure() << "content window not shown";
    awaitOnScreen(window);
    if (!startAndAwaitLaunch(app, home))
        return ::testing::AssertionFailure() << logText(home).toStdString();
    if (!send(home, route))
        return ::testing::AssertionFailure() << "route not sent";
    if (!waitServing(
            app, [&] { return logText(home).contains(startedLine); }, 10000))
        return ::testing::AssertionFailure() << logText(home).toStdString();
    // The flow's selection overlay takes the pointer.
    if (!waitServing(
            app,
            [&] {
                const QString log = logText(home);
                return logSinceLast(log, startedLine)
                           .contains(QStringLiteral("Area selection session started")) &&
                       selectionOverlayReady(log);
            },
            15000))
        return ::testing::AssertionFailure() << "no selection overlay\n" << logText(home).toStdString();
    drag(from, to);
    return ::testing::AssertionSuccess();
}

} // namespace

// The running instance takes capture/text: the area dragged over words and a QR code ends on the
// clipboard as the words, then the QR section with the code's address, and the address is offered.
TEST(RecognitionRouteProcess, TextCaptureCopiesTheWordsAndTheQRPayloadAndOffersTheLink) {
    TempHome home;
    prepareHome(home, home.filePath(QStringLiteral("Captures")));
    const QString qrFile = home.filePath(QStringLiteral("qr.png"));
    {
        QProcess qr;
        qr.start(QStringLiteral("qrencode"), {"-s", "6", "-m", "2", "-o", qrFile, "https://example.com/qr"});
        ASSERT_TRUE(qr.waitForFinished(5000) && qr.exitCode() == 0);
    }
    const QImage code(qrFile);
    ASSERT_FALSE(code.isNull());
    ContentWindow window([&](QPainter& p) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(36);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(60, 100), QStringLiteral("INVOICE NUMBER 4721"));
        p.drawImage(QPoint(60, 140), code);
    });
    QProcess app;
    ASSERT_TRUE(runRoute(window, app, home, QStringLiteral("zurivedizoduvu://capture/text"),
                         QStringLiteral("OCR capture flow started"), QPoint(40, 50),
                         QPoint(60 + 560, 140 + code.height() + 20)));
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("OCR text copied to clipboard"); }, 30000))
        << logText(home).toStdString();
    const QString text = clipboardText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("INVOICE NUMBER 4721"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nQR Codes:\nhttps://example.com/qr"))) << text.toStdString();
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("OCR link prompt shown {linkCount=1"); }, 5000))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains("payloadTypes=web-url-https"));

    // The prompt moves where its grab handle is dragged: no window manager moves it for us.
    const auto prompt = [&]() -> std::optional<QRect> {
        for (unsigned long id :
             visibleWindowsOfPid(quint64(app.processId())).value_or(std::vector<unsigned long>{}))
            if (const auto r = x11WindowRect(id); r && r->width == 380)
                return QRect(r->x, r->y, r->width, r->height);
        return std::nullopt;
    };
    std::optional<QRect> shown;
    ASSERT_TRUE(waitServing(
        app, [&] { return (shown = prompt()).has_value(); }, 5000));
    const QPoint handle = shown->topLeft() + QPoint(shown->width() / 2, 10);
    const QPoint by(-200, -150);
    drag(handle, handle + by);
    std::optional<QRect> moved;
    EXPECT_TRUE(waitServing(
        app, [&] { return (moved = prompt()) == shown->translated(by); }, 5000))
        << "the prompt is at " << (moved ? moved->x() : -1) << "," << (moved ? moved->y() : -1) << ", not "
        << shown->translated(by).x() << "," << shown->translated(by).y();

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}

// The link prompt is rounded and see-through at its corners under a compositor; once the compositor
// stops it fills them, never showing black there, and rounds them again once one starts.
TEST(RecognitionRouteProcess, TheLinkPromptFollowsTheCompositor) {
    std::optional<TestCompositor> compositor(std::in_place);
    ASSERT_TRUE(compositor->isRunning()) << "xcompmgr did not start";
    TempHome home;
    prepareHome(home, home.filePath(QStringLiteral("Captures")));
    ContentWindow window([](QPainter& p) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(36);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(60, 100), QStringLiteral("https://example.com/docs"));
    });
    QProcess app;
    ASSERT_TRUE(runRoute(window, app, home, QStringLiteral("zurivedizoduvu://capture/text"),
                         QStringLiteral("OCR capture flow started"), QPoint(40, 50), QPoint(620, 130)));
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("OCR link prompt shown {linkCount=1"); }, 30000))
        << logText(home).toStdString();
    std::optional<QRect> prompt;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            for (unsigned long id :
                 visibleWindowsOfPid(quint64(app.processId())).value_or(std::vector<unsigned long>{}))
                if (const auto r = x11WindowRect(id); r && r->width == 380)
                    prompt = QRect(r->x, r->y, r->width, r->height);
            return prompt.has_value();
        },
        5000));
    // The outermost pixel of its top-left corner, outside the rounded card.
    const QRect corner(prompt->topLeft(), QSize(2, 2));
    const auto cornerIs = [&](const std::function<bool(QRgb)>& wanted) {
        QRgb seen = 0;
        const bool reached = waitServing(
            app,
            [&] {
                seen = screenArea(corner).convertToFormat(QImage::Format_RGB32).pixel(0, 0);
                return wanted(seen);
            },
            10000);
        if (!reached)
            ADD_FAILURE() << "the corner shows #" << QString::number(seen & 0xffffff, 16).toStdString();
        return reached;
    };
    const auto beneath = [](QRgb p) { return (p & 0xffffff) == 0xffffff; };
    EXPECT_TRUE(cornerIs(beneath)) << "composited";
    compositor.reset();
    EXPECT_TRUE(cornerIs([](QRgb p) { return qGray(p) > 128 && (p & 0xffffff) != 0xffffff; })) << "bare";
    compositor.emplace();
    ASSERT_TRUE(compositor->isRunning()) << "xcompmgr did not start";
    EXPECT_TRUE(cornerIs(beneath)) << "composited again";
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}

// capture/object-cutout over a dark disc on a plain background writes a PNG whose background is
// transparent and whose subject is opaque.
TEST(RecognitionRouteProcess, ObjectCutoutWritesAPNGWithTheBackgroundTransparent) {
    TempHome home;
    const QString exportFolder = home.filePath(QStringLiteral("Captures"));
    prepareHome(home, exportFolder);
    const QRect disc(200, 150, 160, 160);
    ContentWindow window([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 60, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(disc);
    });
    QProcess app;
    ASSERT_TRUE(runRoute(window, app, home, QStringLiteral("zurivedizoduvu://capture/object-cutout"),
                         QStringLiteral("Object cutout flow started"), disc.topLeft() - QPoint(60, 60),
                         disc.bottomRight() + QPoint(60, 60)));
    const auto pngs = [&] { return QDir(exportFolder).entryList({QStringLiteral("*.png")}, QDir::Files); };
    // The name is reserved (an empty file) before the image is written under it.
    QImage saved;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            if (pngs().size() == 1)
                saved = QImage(QDir(exportFolder).filePath(pngs().first()));
            return !saved.isNull();
        },
        30000))
        << logText(home).toStdString();
    EXPECT_EQ(pngs().size(), 1);
    EXPECT_TRUE(saved.hasAlphaChannel());
    const QImage straight = saved.convertToFormat(QImage::Format_ARGB32);
    // Whether cropped to the disc or not, the corners are background and the middle is the disc.
    EXPECT_EQ(straight.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(straight.pixelColor(straight.width() - 1, straight.height() - 1).alpha(), 0);
    EXPECT_EQ(straight.pixelColor(straight.width() / 2, straight.height() / 2).alpha(), 255);

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}
