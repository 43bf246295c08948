/*
 * Tests how the light or dark preference is read from the desktop portal over D-Bus, and how the
 * palette decides when the portal gives none. One private bus daemon serves the whole fixture; a
 * test puts a fake portal on it and builds a reader on a second connection. The reader does its
 * first read while it is constructed, so the portal's value and the palette must be set before
 * that. Later changes arrive as signals, which the tests await with a QSignalSpy. Connection names
 * are shared across the process, so each portal and reader takes a name of its own.
 */
#include "Platform/Appearance/PortalSystemAppearance.h"

#include "support/FakeSystemAppearance.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <utility>

namespace {

// Text at 235 on a window at 40: text lighter than its window is what counts as dark.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 40));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    return p;
}

QPalette lightPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(239, 239, 239));
    p.setColor(QPalette::WindowText, QColor(0, 0, 0));
    return p;
}

// A bus of our own, so that the tests neither need nor disturb a desktop session.
class PrivateBus {
public:
    // Starts the daemon and waits for its address. If either wait fails the address stays empty,
    // which SetUp() turns into a failed test.
    PrivateBus() {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        // The socket is created in the temporary directory, and the policy lets any client own any
        // name, which the fake portal needs to claim the portal's service name.
        f.write(QStringLiteral(
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                    "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                    .arg(m_dir.path())
                    .toUtf8());
        // Closing flushes the configuration to disk before the daemon reads it.
        f.close();
        // Without forking, the daemon stays the direct child of this QProcess, so terminate()
        // reaches it. It prints its address to standard output, where readLine() picks it up.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }
    QString address() const { return m_address; }

private:
    // Declared before the daemon so that it is destroyed after it: the daemon's configuration and
    // socket are in here.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// The portal's Settings interface. It lives on a thread of its own, as the real portal lives in a
// process of its own, so that the reader's blocking first read gets its answer.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Selects the reply of Read(): the number in `value`, a string where a number belongs, or a
    // D-Bus error.
    enum class Answer { number, text, notFound };
    // Atomic, because the test thread writes these while Read() runs on the portal's thread.
    std::atomic<uint> value{0};
    std::atomic<Answer> answer{Answer::number};

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme") || answer == Answer::notFound) {
            // An error reply takes the place of the normal one, so the empty value returned below
            // is not sent.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("no such setting"));
            return {};
        }
        const QVariant inner =
            answer == Answer::text ? QVariant(QStringLiteral("dark")) : QVariant(uint(value));
        // The number is wrapped in two variants, one here and one by the return type. The reader
        // has to unwrap both, as the doubly wrapped case of the value table does.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(inner)));
    }
};

// Puts a FakePortalSettings on the bus under the portal's path and service name for as long as
// this object lives. Tests change its answers through `settings` and send signals with announce().
class FakePortal {
public:
    FakePortal(const QString& address, uint value, const QString& name)
        : m_name(name), m_connection(QDBusConnection::connectToBus(address, name)) {
        // The value is in place before the service name is claimed, so a reader woken by the name
        // finds the right answer.
        settings->value = value;
        settings->moveToThread(&m_thread);
        m_thread.start();
        // The object is registered before the name, so that whoever sees the name appear can
        // already call Read().
        m_connection.registerObject(QLatin1String(PortalSystemAppearance::kPath), settings,
                                    QDBusConnection::ExportAllSlots);
        m_connection.registerService(QLatin1String(PortalSystemAppearance::kService));
    }
    // The name goes first, which tells readers that the portal has left. The thread must have
    // finished before `settings` is deleted, since a call could still be running on it.
    ~FakePortal() {
        m_connection.unregisterService(QLatin1String(PortalSystemAppearance::kService));
        m_connection.unregisterObject(QLatin1String(PortalSystemAppearance::kPath));
        m_thread.quit();
        m_thread.wait();
        delete settings;
        QDBusConnection::disconnectFromBus(m_name);
    }

    // The portal announcing a changed setting.
    void announce(const QString& key, const QVariant& value) { sendChange(m_connection, key, value); }

    // Takes the connection as a parameter so that a client that is not the portal can send exactly
    // the same message; only the sender then differs.
    static void sendChange(QDBusConnection& from, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(PortalSystemAppearance::kPath),
                                                         QLatin1String(PortalSystemAppearance::kInterface),
                                                         QStringLiteral("SettingChanged"));
        // The value goes out wrapped in one variant, unlike the two in the reply of Read().
        signal << QStringLiteral("org.freedesktop.appearance") << key
               << QVariant::fromValue(QDBusVariant(value));
        from.send(signal);
    }

    // Has no parent, because an object with one cannot be moved to another thread; the destructor
    // deletes it.
    FakePortalSettings* settings = new FakePortalSettings;

private:
    QString m_name;
    QDBusConnection m_connection;
    QThread m_thread;
};

class PortalSystemAppearanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_bus = new PrivateBus; }
    static void TearDownTestSuite() {
        delete s_bus;
        s_bus = nullptr;
    }
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a bus.
        ASSERT_FALSE(s_bus->address().isEmpty()) << "dbus-daemon did not start";
        QGuiApplication::setPalette(lightPalette());
    }
    // Runs after the test body, so readers local to the body are gone before their connections are
    // closed.
    void TearDown() override {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        // A default-constructed palette takes back the one the test set, so nothing carries over
        // to the next test.
        QGuiApplication::setPalette(QPalette());
    }
    // Opens a connection to the private bus and notes its name for TearDown(). A name that is
    // already open would give back the existing connection, so tests pass distinct ones.
    QDBusConnection connection(const QString& name) {
        m_connections << name;
        return QDBusConnection::connectToBus(s_bus->address(), name);
    }
    QString address() const { return s_bus->address(); }

    static PrivateBus* s_bus;
    QStringList m_connections;
};

PrivateBus* PortalSystemAppearanceTest::s_bus = nullptr;

} // namespace

TEST(ColorSchemeFromPortalValue, ReadsOnlyTheNumbersOfThePortal) {
    const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    struct Case {
        QVariant value;
        std::optional<ColorScheme> expected;
    };
    // The type counts, not just the value: the string "1", true and 1.0 could all be converted to
    // 1, yet they give no scheme, while a signed 1 is accepted. Numbers other than 1 and 2 give
    // none either.
    const Case cases[] = {
        {QVariant(uint(1)), ColorScheme::dark},
        {QVariant(uint(2)), ColorScheme::light},
        {QVariant(uint(0)), std::nullopt}, // no preference
        {QVariant(uint(3)), std::nullopt},
        {QVariant(int(1)), ColorScheme::dark},
        {wrapped(QVariant(uint(1))), ColorScheme::dark},
        {wrapped(wrapped(QVariant(uint(2)))), ColorScheme::light}, // what Read() answers
        {QVariant(QStringLiteral("1")), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(1.0), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        // An invalid QVariant has a null type name, which must not be streamed into the trace.
        SCOPED_TRACE(c.value.typeName() ? c.value.typeName() : "invalid");
        EXPECT_EQ(colorSchemeFromPortalValue(c.value), c.expected);
    }
}

TEST(ColorSchemeFromPalette, DarkWhenTheTextIsLighterThanTheWindow) {
    EXPECT_EQ(colorSchemeFromPalette(darkPalette()), ColorScheme::dark);
    EXPECT_EQ(colorSchemeFromPalette(lightPalette()), ColorScheme::light);
}

TEST_F(PortalSystemAppearanceTest, ARunningPortalAnswersBeforeTheReaderIsBuilt) {
    FakePortal portal(address(), 1, QStringLiteral("portal-a"));
    PortalSystemAppearance reader(connection(QStringLiteral("reader-a")));
    // No event loop has run yet, so the answer was fetched during construction. SetUp() left a
    // light palette, so dark can only come from the portal.
    EXPECT_EQ(reader.colorScheme(), ColorScheme::dark);

    // The portal's light preference wins over a dark palette.
    portal.settings->value = 2;
    QGuiApplication::setPalette(darkPalette());
    PortalSystemAppearance second(connection(QStringLiteral("reader-a2")));
    EXPECT_EQ(second.colorScheme(), ColorScheme::light);
}

TEST_F(PortalSystemAppearanceTest, FollowsThePortalsChangesButNoOtherSender) {
    FakePortal portal(address(), 2, QStringLiteral("portal-b"));
    PortalSystemAppearance reader(connection(QStringLiteral("reader-b")));
    ASSERT_EQ(reader.colorScheme(), ColorScheme::light);
    // The spy is created after the first read, so it counts later changes only.
    QSignalSpy changes(&reader, &SystemAppearance::colorSchemeChanged);

    // Another client on the bus sends the same signal: ignored.
    QDBusConnection intruder = connection(QStringLiteral("intruder-b"));
    FakePortal::sendChange(intruder, QStringLiteral("color-scheme"), uint(1));
    // Another key of the namespace: ignored.
    portal.announce(QStringLiteral("accent-color"), uint(1));
    // Gives both signals time to arrive; without the wait the checks below would pass before
    // anything could have been delivered.
    QTest::qWait(200);
    EXPECT_EQ(reader.colorScheme(), ColorScheme::light);
    EXPECT_EQ(changes.count(), 0);

    portal.announce(QStringLiteral("color-scheme"), uint(1));
    ASSERT_TRUE(changes.wait(3000));
    EXPECT_EQ(reader.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(changes.takeFirst().at(0).value<ColorScheme>(), ColorScheme::dark);

    // "No preference" hands the decision back to the palette.
    QGuiApplication::setPalette(lightPalette());
    // The palette is already light while the portal's last word was dark, so dropping the
    // preference must change the scheme and emit the signal waited for.
    portal.announce(QStringLiteral("color-scheme"), uint(0));
    ASSERT_TRUE(changes.wait(3000));
    EXPECT_EQ(reader.colorScheme(), ColorScheme::light);
    // Empty, which shows that light came from the palette and not from a portal value of 2.
    EXPECT_FALSE(reader.portalPreference().has_value());
}

// An application that follows the dark scheme with a dark palette of its own: back to no
// preference, the desktop's palette decides again, not the application's.
TEST_F(PortalSystemAppearanceTest, NoPreferenceGoesBackToTheDesktopsPaletteNotTheApplications) {
    FakePortal portal(address(), 1, QStringLiteral("portal-f"));
    // The second argument supplies the desktop's own scheme, so the dark palette set below must
    // not influence the result.
    PortalSystemAppearance reader(connection(QStringLiteral("reader-f")), [] { return ColorScheme::light; });
    ASSERT_EQ(reader.colorScheme(), ColorScheme::dark);
    QGuiApplication::setPalette(darkPalette());
    QSignalSpy changes(&reader, &SystemAppearance::colorSchemeChanged);
    // The order matters: starting from dark, each value flips the scheme (light, dark, light), so
    // each step emits a change. With 0 directly followed by 2 the scheme would stay light and the
    // wait would time out.
    for (const auto& [value, scheme] :
         {std::pair{0u, ColorScheme::light}, {1u, ColorScheme::dark}, {2u, ColorScheme::light}}) {
        SCOPED_TRACE(value);
        portal.announce(QStringLiteral("color-scheme"), value);
        ASSERT_TRUE(changes.wait(3000));
        EXPECT_EQ(reader.colorScheme(), scheme);
    }
}

TEST_F(PortalSystemAppearanceTest, WithoutAPortalThePaletteDecidesAndIsFollowed) {
    QGuiApplication::setPalette(darkPalette());
    PortalSystemAppearance reader(connection(QStringLiteral("reader-c")));
    EXPECT_EQ(reader.colorScheme(), ColorScheme::dark);

    QSignalSpy changes(&reader, &SystemAppearance::colorSchemeChanged);
    QGuiApplication::setPalette(lightPalette());
    // One pass of the event loop lets a queued palette notification arrive. The count of one below
    // also shows that a single palette change is not announced twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.colorScheme(), ColorScheme::light);
    EXPECT_EQ(changes.count(), 1);

    // A reader without any bus at all still answers.
    PortalSystemAppearance offline(QDBusConnection(QStringLiteral("not-connected")));
    // No connection of that name was ever opened, so the reader holds a disconnected handle and
    // takes light from the palette set above.
    EXPECT_EQ(offline.colorScheme(), ColorScheme::light);
}

TEST_F(PortalSystemAppearanceTest, APortalThatStartsLaterIsReadWhenItAppears) {
    PortalSystemAppearance reader(connection(QStringLiteral("reader-d")));
    ASSERT_EQ(reader.colorScheme(), ColorScheme::light);
    QSignalSpy changes(&reader, &SystemAppearance::colorSchemeChanged);
    {
        // Lives only for this block. Its destructor gives up the service name, and the reader has
        // to notice that and signal again.
        FakePortal portal(address(), 1, QStringLiteral("portal-d"));
        ASSERT_TRUE(changes.wait(3000));
        EXPECT_EQ(reader.colorScheme(), ColorScheme::dark);
    }
    // The portal went away: back to the palette.
    ASSERT_TRUE(changes.wait(3000));
    EXPECT_EQ(reader.colorScheme(), ColorScheme::light);
}

TEST_F(PortalSystemAppearanceTest, AnUnreadableAnswerFallsBackToThePalette) {
    QGuiApplication::setPalette(darkPalette());
    for (auto answer : {FakePortalSettings::Answer::text, FakePortalSettings::Answer::notFound}) {
        // The portal holds 2, light, while the palette is dark. A reader that took the number
        // regardless would report light, so dark proves the fallback.
        FakePortal portal(address(), 2, QStringLiteral("portal-e%1").arg(int(answer)));
        // Must be set before the reader is built, because the first read happens in its
        // constructor.
        portal.settings->answer = answer;
        PortalSystemAppearance reader(connection(QStringLiteral("reader-e%1").arg(int(answer))));
        EXPECT_EQ(reader.colorScheme(), ColorScheme::dark);
        EXPECT_FALSE(reader.portalPreference().has_value());
    }
}

TEST(FakeSystemAppearance, SignalsOnlyRealChanges) {
    FakeSystemAppearance fake;
    QSignalSpy changes(&fake, &SystemAppearance::colorSchemeChanged);
    // Two calls but one signal: the fake starts out light, so this one changes nothing.
    fake.setColorScheme(ColorScheme::light);
    fake.setColorScheme(ColorScheme::dark);
    EXPECT_EQ(fake.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(changes.count(), 1);
}

#include "PortalSystemAppearanceTest.moc"
