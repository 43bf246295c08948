#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"
#include "TestS3Storage.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Cloud/LifecycleXMLParser.h"
#include "support/PeerSkip.h"
#include "support/ViewRendering.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The test session's home, where the S3 test server keeps its buckets; read before a test's own
// temporary home takes its place.

// A bucket that keeps a lifecycle configuration, because the S3 test server answers 501 to
// "?lifecycle": the bucket exists (HEAD), and the configuration is read, written and deleted.
// Signatures go unchecked here; the other tests check them against the real server.
class LifecycleStub : public QObject {
public:
    explicit LifecycleStub(QByteArray configuration) : m_configuration(std::move(configuration)) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList requests; // "METHOD /path?query", in order

private:
    void serve(QTcpSocket* socket) {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype headerEnd = pending.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = pending.left(headerEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (pending.size() < headerEnd + 4 + length)
            return;
        const QList<QByteArray> request = lines.first().trimmed().split(' ');
        const QByteArray body = pending.mid(headerEnd + 4, length);
        m_pending.remove(socket);
        const QString method = QString::fromLatin1(request.value(0));
        const QString target = QString::fromLatin1(request.value(1));
        requests << method + u' ' + target;
        QByteArray status = "200 OK", answer;
        if (target.contains(QLatin1String("lifecycle"))) {
            if (method == QLatin1String("GET")) {
                if (m_configuration.isEmpty())
                    status = "404 Not Found";
                answer = m_configuration;
            } else if (method == QLatin1String("PUT")) {
                m_configuration = body;
            } else if (method == QLatin1String("DELETE")) {
                m_configuration.clear();
                status = "204 No Content";
            }
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(answer.size()) +
                      "\r\nConnection: close\r\n\r\n" +
                      (method == QLatin1String("HEAD") ? QByteArray() : answer));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_configuration;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// The Cloud pane driven as a person would, against the signature-checking S3 test server and the
// private keyring of the test session.
class CloudSettingsProcess : public SettingsProcessFixture {
protected:
    QString endpoint = qEnvironmentVariable("ZR_TEST_S3_ENDPOINT");
    QString accessKey = qEnvironmentVariable("ZR_TEST_S3_ACCESS_KEY");
    QString secretKey = qEnvironmentVariable("ZR_TEST_S3_SECRET_KEY");

    void SetUp() override {
        SettingsProcessFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (endpoint.isEmpty())
            ZR_SKIP_WITHOUT_PEER("needs the S3 test server of scripts/test");
        UserDefaults defaults(home.filePath(".config/com.zelk.screenshot/defaults.json"));
        defaults.set("floatingScreenshot.enabled", true);
        defaults.set("migration.quorDefaults.v1", true);
        defaults.set("afterCaptureActions",
                     QByteArray(R"({"save":{"screenshot":true},"showQuickAccess":{"screenshot":true}})"));
        defaults.set("floatingScreenshot.autoDismissDelay", 30.0);
        defaults.synchronize();
    }

    QRect awaitControl(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID, int timeoutMs = 10000) {
        return awaitAccessible(app, name, role, timeoutMs);
    }
    QRect settingsWindow() { return windowGeometry("^Cloud — Zelk Rovozizoro$"); }
    // The control scrolled into the pane's view, as a person brings it there.
    QRect scrolledIntoView(const QString& name, AtspiRole role) {
        if (awaitControl(name, role).isEmpty())
            return {};
        return ::scrolledIntoView(app.processId(),
                                  [&] { return accessibleExtents(app.processId(), name, role).value(0); });
    }
    // Clicks a control; one of the pane is scrolled into the window first. The caller waits for
    // what the click does.
    void click(const QString& name, AtspiRole role, bool inPane = true) {
        const QRect at = inPane ? scrolledIntoView(name, role) : awaitControl(name, role);
        ASSERT_FALSE(at.isEmpty()) << name.toStdString() << "\n" << logText(home).right(1500).toStdString();
        xdotool({"mousemove", "--sync", QString::number(at.center().x()), QString::number(at.center().y())});
        xdotool({"click", "1"});
    }
    // Replaces what the field named `name` holds with `text`, typed once the field has the
    // keyboard (keys sent before it has go to the field before it); each key waited for until the
    // field shows what it did. A password field's text is not read.
    void type(const QString& name, AtspiRole role, const QString& text) {
        click(name, role);
        ASSERT_TRUE(waitServing(
            app, [&] { return accessibleHasFocus(app.processId(), name, role); }, 10000))
            << name.toStdString() << " does not take the keyboard";
        const auto holds = [&](const QString& wanted) {
            return role == ATSPI_ROLE_PASSWORD_TEXT ||
                   waitServing(
                       app, [&] { return accessibleText(app.processId(), name, role) == wanted; }, 10000);
        };
        xdotool({"key", "ctrl+a", "BackSpace"});
        ASSERT_TRUE(holds(QString())) << name.toStdString() << " is not emptied";
        if (!text.isEmpty())
            xdotool({"type", "--delay", "5", text});
        ASSERT_TRUE(holds(text))
            << name.toStdString() << " holds "
            << accessibleText(app.processId(), name, role).value_or("nothing").toStdString() << ", not "
            << text.toStdString();
    }
    void openOwnStorage() {
        ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
        ASSERT_TRUE(send(home, "zurivedizoduvu://settings/cloud"));
        click("Your own storage", ATSPI_ROLE_RADIO_BUTTON);
        ASSERT_FALSE(awaitControl("Access Key ID", ATSPI_ROLE_TEXT).isEmpty());
    }
    void fill(const QString& secret) {
        type("Access Key ID", ATSPI_ROLE_TEXT, accessKey);
        type("Secret Access Key", ATSPI_ROLE_PASSWORD_TEXT, secret);
        type("Bucket Name", ATSPI_ROLE_TEXT, "zr-test");
        type("Region", ATSPI_ROLE_TEXT, "us-east-1");
        type("Endpoint", ATSPI_ROLE_TEXT, endpoint);
    }
    // Save & Test, passing the proceed-without-password question.
    void saveAndTest() {
        click("Save & Test", ATSPI_ROLE_PUSH_BUTTON);
        click("Skip", ATSPI_ROLE_PUSH_BUTTON, false);
    }
    bool configured() {
        UserDefaults defaults(home.filePath(".config/com.zelk.screenshot/defaults.json"));
        return defaults.boolValue("cloud.configured");
    }
    // Files of the home that hold `text`: secrets belong in the keyring only.
    QStringList filesHolding(const QString& text) {
        QStringList found;
        for (const QString& file : filesUnder(home.path()))
            if (readTestFile(file).contains(text.toUtf8()))
                found << file;
        return found;
    }
    QStringList bucketObjects() {
        QStringList found;
        QDirIterator it(QDir(testS3Folder()).filePath("zr-test"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
};

// Save & Test with the server's keys: the check passes, the masked summary follows, and a capture
// uploaded from its card lands in the bucket under the upload prefix.
TEST_P(CloudSettingsProcess, SaveAndTestThenUploadFromTheCard) {
    openOwnStorage();
    fill(secretKey);
    saveAndTest();
    // The check's success line shows for a second before the summary replaces it, too short for a
    // walk of the accessibility tree on a loaded machine: the log says the check passed.
    EXPECT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Cloud configuration saved"); }, 20000))
        << logText(home).right(2000).toStdString();
    EXPECT_FALSE(awaitControl("Bucket: zr-test", ATSPI_ROLE_INVALID, 10000).isEmpty())
        << logText(home).right(2000).toStdString();
    // The bucket's figures are cards of the status section; the pane as it then looks is kept.
    EXPECT_FALSE(awaitControl("Objects", ATSPI_ROLE_LABEL, 10000).isEmpty());
    if (const QRect window = settingsWindow(); !window.isEmpty())
        ViewRendering::saveArtifact(
            QGuiApplication::primaryScreen()
                ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                .toImage(),
            GetParam() ? "cloud-summary-composited" : "cloud-summary");
    EXPECT_TRUE(configured());
    EXPECT_TRUE(awaitControl("Access Key ID", ATSPI_ROLE_TEXT, 500).isEmpty()) << "the form gave way";
    EXPECT_EQ(filesHolding(secretKey), QStringList());

    const QStringList before = bucketObjects();
    xdotool({"mousemove", "--sync", "300", "300"});
    ASSERT_TRUE(send(home, "zurivedizoduvu://capture/fullscreen"));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Quick access screenshot added"); }, 10000))
        << logText(home).right(2000).toStdString();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect panel(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
    const QPoint card(panel.center().x(), panel.bottom() - 12 - 56);
    // Hovered once the card has slid in; its shortcuts hold their keys while it is hovered.
    ASSERT_TRUE(waitServing(
        app, [&] { return quickAccessAtRest(logText(home)); }, 10000))
        << logText(home).right(2000).toStdString();
    xdotool({"mousemove", "--sync", QString::number(card.x()), QString::number(card.y())});
    ASSERT_TRUE(waitServing(
        app, [&] { return quickAccessHoverArmed(logText(home)); }, 10000))
        << logText(home).right(2000).toStdString();
    // The card's button when the card offers it to assistive tools, else its shortcut under the pointer.
    const QRect button = awaitControl("Upload to Cloud", ATSPI_ROLE_PUSH_BUTTON, 2000);
    if (!button.isEmpty())
        click("Upload to Cloud", ATSPI_ROLE_PUSH_BUTTON, false);
    else
        xdotool({"key", "ctrl+u"});
    QStringList added;
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            added.clear();
            for (const QString& file : bucketObjects())
                if (!before.contains(file) && file.contains("/zurivedizoduvu/"))
                    added << file;
            return !added.isEmpty();
        },
        20000))
        << logText(home).right(2000).toStdString();
}

// With a protection password set, Edit asks for it; typed into the sheet and confirmed with
// Return, the keyboard alone opens the credential form.
TEST_P(CloudSettingsProcess, ReturnInThePasswordGateOpensTheForm) {
    openOwnStorage();
    fill(secretKey);
    type("Password", ATSPI_ROLE_PASSWORD_TEXT, "gate-pass-42");
    type("Confirm Password", ATSPI_ROLE_PASSWORD_TEXT, "gate-pass-42");
    click("Save & Test", ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Cloud configuration saved"); }, 20000))
        << logText(home).right(2000).toStdString();
    ASSERT_FALSE(awaitControl("Bucket: zr-test", ATSPI_ROLE_INVALID, 10000).isEmpty());
    ASSERT_TRUE(awaitControl("Access Key ID", ATSPI_ROLE_TEXT, 500).isEmpty()) << "the form gave way";

    click("Edit", ATSPI_ROLE_PUSH_BUTTON);
    QString gate;
    ASSERT_TRUE(waitServing(
        app,
        [&] {
            gate = run("xdotool", {"search", "--onlyvisible", "--name", "^Password Required$"})
                       .section(u'\n', 0, 0);
            return !gate.isEmpty();
        },
        10000))
        << logText(home).right(2000).toStdString();
    ASSERT_TRUE(activateAndAwaitFocus(gate));
    // The sheet's window has the keyboard before its field does: keys sent between go nowhere.
    ASSERT_TRUE(waitServing(
        app,
        [&] { return accessibleHasFocus(app.processId(), "Protection Password", ATSPI_ROLE_PASSWORD_TEXT); },
        10000));
    xdotool({"type", "--delay", "5", "gate-pass-42"});
    xdotool({"key", "Return"});
    EXPECT_FALSE(awaitControl("Access Key ID", ATSPI_ROLE_TEXT, 20000).isEmpty())
        << "the right password and Return open the form\n"
        << logText(home).right(2000).toStdString();
    EXPECT_TRUE(run("xdotool", {"search", "--onlyvisible", "--name", "^Password Required$"}).isEmpty());
    EXPECT_EQ(filesHolding("gate-pass-42"), QStringList());
}

// A wrong secret: the server's refusal shows and nothing is stored.
TEST_P(CloudSettingsProcess, AWrongSecretShowsTheErrorAndStoresNothing) {
    openOwnStorage();
    fill("not-the-secret");
    saveAndTest();
    const QString saved = "Connection verified successfully!";
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Cloud credential validation failed"); }, 20000));
    EXPECT_TRUE(awaitControl(saved, ATSPI_ROLE_INVALID, 1000).isEmpty());
    EXPECT_FALSE(awaitControl("Save & Test", ATSPI_ROLE_PUSH_BUTTON).isEmpty()) << "the form stays";
    EXPECT_FALSE(configured());
    EXPECT_FALSE(logText(home).contains("Cloud configuration saved"));
    EXPECT_EQ(filesHolding("not-the-secret"), QStringList());
}

// Permanent files: the rule an earlier setup put on the bucket goes, so it deletes nothing more.
TEST_P(CloudSettingsProcess, PermanentRemovesOurLifecycleRule) {
    LifecycleStub bucket(LifecycleXMLParser::document({LifecycleXMLParser::ownRule(7)}));
    endpoint = bucket.endpoint();
    openOwnStorage();
    fill(secretKey);
    // A picker is named by its value: the form starts at 7 days. Its keys reach the list once it
    // has opened.
    click("7 days", ATSPI_ROLE_COMBO_BOX);
    ASSERT_TRUE(waitServing(
        app, [&] { return !shownListItems(app.processId(), QStringLiteral("7 days")).isEmpty(); }, 10000))
        << "the list does not open";
    xdotool({"key", "End"});
    ASSERT_TRUE(waitServing(
        app, [&] { return shownListItemIsCurrent(app.processId(), QStringLiteral("Permanent")); }, 10000))
        << "End does not reach Permanent";
    xdotool({"key", "Return"});
    saveAndTest();
    // The check's success line shows for a second before the summary replaces it, too short for a
    // walk of the accessibility tree on a loaded machine: the log says the check passed.
    EXPECT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Cloud configuration saved"); }, 20000))
        << logText(home).right(2000).toStdString();
    EXPECT_TRUE(waitServing(
        app, [&] { return bucket.requests.contains("DELETE /zr-test?lifecycle"); }, 10000))
        << bucket.requests.join(" | ").toStdString();
    for (const QString& request : bucket.requests)
        EXPECT_FALSE(request.startsWith("PUT")) << request.toStdString();
    EXPECT_TRUE(configured());
}

INSTANTIATE_TEST_SUITE_P(Compositing, CloudSettingsProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
