#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "Services/Cloud/CloudUploadHistoryStore.h"
#include "Services/History/DatabaseManager.h"
#include "TestS3Storage.h"
#include "support/LocalHTTPServer.h"
#include "support/PeerSkip.h"
#include "support/TestMonitors.h"
#include "support/ViewRendering.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

// An ordinary window of the test that counts the Escape presses it receives.
class KeyCountingWindow : public QWidget {
public:
    int escapes = 0;
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(40, 90, 200)); }
};

QByteArray pngOf(QColor color) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CloudUploadHistoryProcess : public EditorProcess {
protected:
    const QString endpoint = qEnvironmentVariable("ZR_TEST_S3_ENDPOINT");
    LocalHTTPServer images;
    QStringList served;

    void SetUp() override {
        EditorProcess::SetUp();
        images.setHandler([this](const LocalHTTPServer::Request& r) {
            served << QString::fromUtf8(r.target);
            const QByteArray body =
                pngOf(r.target.contains("gamma") ? QColor(40, 160, 90) : QColor(220, 90, 40));
            return LocalHTTPServer::Response{200, body, {{"Content-Type", "image/png"}}};
        });
    }

    CloudUploadRecord record(const QString& name, const QUrl& link, const QString& key, int ageSeconds,
                             std::optional<QString> contentType) {
        CloudUploadRecord r;
        r.id = QUuid::createUuid();
        r.fileName = name;
        r.publicURL = link;
        r.key = key;
        r.fileSize = 4096 + ageSeconds;
        r.uploadedAt = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
        r.providerType = CloudProviderType::awsS3;
        r.expireTime = CloudExpireTime::day7;
        r.contentType = std::move(contentType);
        return r;
    }

    // The table the application reads, written before it starts.
    bool seed(const QList<CloudUploadRecord>& records) {
        auto opened = DatabaseManager::open(
            home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db")));
        if (!opened)
            return false;
        const std::shared_ptr<DatabasePool> pool = (*opened)->dbPool();
        CloudUploadHistoryStore store(
            [pool]() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
                return pool;
            });
        for (const CloudUploadRecord& r : records)
            store.add(r);
        return waitUntil([&] { return store.records().size() == records.size(); }, 5000);
    }

    std::optional<QString> panelWindow() {
        for (const QString& id : visibleWindows(QStringLiteral("Cloud Upload History")))
            if (isViewable(id))
                return id;
        return std::nullopt;
    }
    bool toggle() { return send(home, QStringLiteral("zurivedizoduvu://cloud-uploads")); }
    // Waits while serving the images the cards ask for.
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
        return waitServing(app, done, timeoutMs);
    }
    std::optional<QRect> control(const QString& name) {
        std::optional<QRect> found;
        waitFor(
            [&] {
                const QList<QRect> rects = accessibleExtents(app.processId(), name);
                if (!rects.isEmpty())
                    found = rects.first();
                return found.has_value();
            },
            5000);
        return found;
    }
    bool shows(const QString& name) { return !accessibleExtents(app.processId(), name).isEmpty(); }
    void hover(QPoint p) {
        xdotool({"mousemove", QString::number(p.x() + 30), QString::number(p.y() + 30)});
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    }
    QString opened() { return QString::fromUtf8(readTestFile(home.filePath(QStringLiteral("opened.txt")))); }
};

} // namespace

// Three uploads whose images a local server serves and one whose stored link is file:///etc/passwd,
// on two monitors: the route opens the panel at the top of the monitor under the pointer and closes
// it again; the search keeps the PNGs; Copy Link reaches the clipboard; Delete asks, then removes the
// object from the S3 server and the card; Escape typed in another window closes the panel and still
// reaches that window; a double click opens a web link but never the file: one.
TEST_P(CloudUploadHistoryProcess, OpenSearchCopyDeleteAndClose) {
    if (endpoint.isEmpty())
        ZR_SKIP_WITHOUT_PEER("the S3 test server is not running (scripts/test starts it)");
    TestMonitors monitors;
    ASSERT_TRUE(monitors.isSet());
    const QString objectKey =
        QStringLiteral("uploads/%1/alpha.png").arg(QUuid::createUuid().toString(QUuid::Id128));
    ASSERT_TRUE(putTestObject(endpoint, objectKey, pngOf(Qt::red)));
    ASSERT_TRUE(storedObjects().contains(QStringLiteral("alpha.png")));
    ASSERT_TRUE(seed({
        record(QStringLiteral("alpha.png"), images.url(QStringLiteral("/alpha.png")), objectKey, 60,
               QStringLiteral("image/png")),
        record(QStringLiteral("beta.png"), images.url(QStringLiteral("/beta.png")), QStringLiteral("b"), 120,
               {}),
        record(QStringLiteral("gamma.jpg"), images.url(QStringLiteral("/gamma.jpg")), QStringLiteral("g"),
               180, {}),
        record(QStringLiteral("passwd"), QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("p"), 240,
               QStringLiteral("text/plain")),
    }));
    bool keyring = false;
    writeDefaults([&](UserDefaults& d) {
        keyring = configureTestS3(d, endpoint);
        d.set(QStringLiteral("cloud.uploads.floatingPosition"), QStringLiteral("top"));
    });
    ASSERT_TRUE(keyring) << "the test key pair is in the keyring";
    // Links go to the desktop's handler: a stand-in that notes what it was asked to open.
    const QString bin = home.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    {
        QFile handler(QDir(bin).filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(handler.open(QIODevice::WriteOnly));
        handler.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n")
                          .arg(home.filePath(QStringLiteral("opened.txt")))
                          .toUtf8());
        handler.setPermissions(handler.permissions() | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    qunsetenv("BROWSER");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        if (!browser.isEmpty())
            qputenv("BROWSER", browser);
    });
    ASSERT_TRUE(start()) << logText(home).toStdString();

    // On each monitor: under the pointer, centred across it, 20 px below its top; the second request
    // closes it.
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    for (QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        xdotool({"mousemove", QString::number(area.center().x()), QString::number(area.center().y())});
        ASSERT_TRUE(toggle());
        ASSERT_TRUE(waitFor([&] { return panelWindow().has_value(); })) << logText(home).toStdString();
        const QString id = *panelWindow();
        EXPECT_TRUE(waitFor([&] { return geometryOf(id).top() == area.top() + 20; }, 3000))
            << screen->name().toStdString() << " " << geometryOf(id).y();
        const QRect panel = geometryOf(id);
        EXPECT_EQ(panel.size(), QSize(1040, 680));
        EXPECT_EQ(panel.center().x(), area.center().x()) << screen->name().toStdString();
        ASSERT_TRUE(toggle());
        ASSERT_TRUE(waitFor([&] { return !panelWindow().has_value(); }));
    }

    const QRect primary = screens.first()->availableGeometry();
    xdotool({"mousemove", QString::number(primary.center().x()), QString::number(primary.center().y())});
    ASSERT_TRUE(toggle());
    ASSERT_TRUE(waitFor([&] { return panelWindow().has_value(); }));
    const QString id = *panelWindow();
    ASSERT_TRUE(
        waitFor([&] { return shows(QStringLiteral("gamma.jpg")) && shows(QStringLiteral("passwd")); }));
    EXPECT_TRUE(waitFor([&] { return served.size() >= 3; })) << served.join(u' ').toStdString();
    waitFor([] { return false; }, 400); // the previews paint
    const QRect panel = geometryOf(id);
    ViewRendering::saveArtifact(
        QGuiApplication::primaryScreen()
            ->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height())
            .toImage(),
        QStringLiteral("upload-history-on-screen-%1").arg(GetParam() ? "composited" : "plain"));
    EXPECT_FALSE(served.contains(QStringLiteral("/etc/passwd")));

    // The file: record says its link is unavailable; a double click on it opens nothing, one on a
    // web link opens that.
    const auto unavailable =
        accessibleOnScreen(app.processId(), QStringLiteral("passwd"), QStringLiteral("Link unavailable"));
    ASSERT_TRUE(unavailable);
    hover(unavailable->center() + QPoint(0, unavailable->height() / 3));
    xtestDoubleClick();
    const auto beta = control(QStringLiteral("beta.png"));
    ASSERT_TRUE(beta);
    hover(beta->center() + QPoint(0, beta->height() / 3));
    xtestDoubleClick();
    ASSERT_TRUE(waitFor([&] { return opened().contains(QStringLiteral("beta.png")); }, 8000))
        << opened().toStdString();
    EXPECT_FALSE(opened().contains(QStringLiteral("passwd")));
    xdotool({"windowactivate", "--sync", id});

    // Search: the two PNG cards stay.
    const auto search = control(QStringLiteral("Search"));
    ASSERT_TRUE(search);
    clickAt(search->center());
    xdotool({"type", "--delay", "40", "png"});
    ASSERT_TRUE(
        waitFor([&] { return !shows(QStringLiteral("gamma.jpg")) && !shows(QStringLiteral("passwd")); }));
    EXPECT_TRUE(shows(QStringLiteral("alpha.png")));
    EXPECT_TRUE(shows(QStringLiteral("beta.png")));

    // Copy Link, as another application reads the clipboard.
    const auto alpha = control(QStringLiteral("alpha.png"));
    ASSERT_TRUE(alpha);
    hover(alpha->center());
    const auto copy = control(QStringLiteral("Copy Link"));
    ASSERT_TRUE(copy);
    waitFor([] { return false; }, 300); // the hover has eased in
    ViewRendering::saveArtifact(
        QGuiApplication::primaryScreen()
            ->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height())
            .toImage(),
        QStringLiteral("upload-history-hovered-%1").arg(GetParam() ? "composited" : "plain"));
    clickAt(copy->center());
    EXPECT_TRUE(
        waitFor([&] { return clipboardText() == images.url(QStringLiteral("/alpha.png")).toString(); }, 5000))
        << clipboardText().toStdString();

    // Delete asks first; confirmed, the object leaves the bucket and the card the grid.
    hover(alpha->center());
    const auto remove = control(QStringLiteral("Delete"));
    ASSERT_TRUE(remove);
    clickAt(remove->center());
    ASSERT_TRUE(waitFor([&] {
        return !visibleWindows(QStringLiteral("Delete alpha.png from AWS S3?")).isEmpty();
    })) << logText(home).toStdString();
    EXPECT_TRUE(storedObjects().contains(QStringLiteral("alpha.png"))) << "nothing deleted before the answer";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return !storedObjects().contains(QStringLiteral("alpha.png")); }, 15000))
        << logText(home).toStdString();
    EXPECT_TRUE(waitFor([&] { return !shows(QStringLiteral("alpha.png")); }));
    EXPECT_TRUE(shows(QStringLiteral("beta.png")));

    // Escape in another application's window closes the panel, and that window still gets the key.
    KeyCountingWindow other;
    other.setWindowTitle(QStringLiteral("Other application"));
    other.setGeometry(primary.left() + 40, primary.bottom() - 240, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    xdotool({"windowactivate", "--sync", QString::number(other.winId())});
    ASSERT_TRUE(waitFor([&] { return other.isActiveWindow(); }, 5000));
    ASSERT_TRUE(panelWindow().has_value());
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !panelWindow().has_value(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return other.escapes == 1; }, 3000)) << "the key was not swallowed";
}

// A tap on the panel's background, as a touchpad gives one, leaves it where it was, with or
// without jitter: the window manager's move begins only once the press becomes a drag, with the
// button still held. A slow drag then moves it by the pointer's way.
TEST_P(CloudUploadHistoryProcess, ATapOnTheBackgroundLeavesThePanelInPlace) {
    ASSERT_TRUE(seed({record(QStringLiteral("alpha.png"), images.url(QStringLiteral("/alpha.png")),
                             QStringLiteral("a"), 60, QStringLiteral("image/png"))}));
    writeDefaults();
    ASSERT_TRUE(start()) << logText(home).toStdString();
    ASSERT_TRUE(toggle());
    std::optional<QString> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = panelWindow()).has_value(); })) << logText(home).toStdString();
    // Once it has slid into place.
    const auto frame =
        settled([&] { return windowIdGeometry(*panel); }, [](const QRect& r) { return !r.isEmpty(); });
    ASSERT_TRUE(frame);
    for (const Tap tap : {Tap::still, Tap::flick})
        for (int n = 0; n < 3; ++n)
            EXPECT_TRUE(tapLeavesWindowInPlace(*panel, frame->topLeft() + QPoint(frame->width() / 2, 6), tap))
                << "tap " << n;
    EXPECT_TRUE(
        dragMovesWindowBy(*panel, frame->topLeft() + QPoint(frame->width() / 2, 6), QPoint(-100, 60)));
}

INSTANTIATE_TEST_SUITE_P(Compositing, CloudUploadHistoryProcess, ::testing::Bool());
