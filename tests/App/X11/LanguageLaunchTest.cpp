#include "AccessibleControls.h"
#include "CatalogueTexts.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "support/PeerSkip.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

#include <atspi/atspi.h>

namespace {

// Accessible names drop a mnemonic's ampersand.
QString withoutMnemonic(QString text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out.append(text[i]);
    }
    return out;
}

// Waits until `shown` holds every one of `texts`; the missing ones otherwise.
QStringList waitForTexts(const std::function<QSet<QString>()>& shown, const QStringList& texts,
                         int timeoutMs) {
    QStringList missing = texts;
    waitUntil(
        [&] {
            const QSet<QString> names = shown();
            missing.clear();
            for (const QString& text : texts)
                if (!names.contains(text))
                    missing << text;
            return missing.isEmpty();
        },
        timeoutMs);
    return missing;
}

// The panel's side of the tray protocol: the application registers its status item here, so that
// the test can click it as a panel would.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
public:
    static inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    QStringList senders;

    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const { return senders; }

    bool publish() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                      QDBusConnection::ExportAllSignals) &&
               bus.registerService(service);
    }
    ~FakeStatusNotifierWatcher() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(service);
        bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString&, const QDBusMessage& message) {
        senders << message.service();
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();
};

class LanguageLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
        ASSERT_LE(atspi_init(), 1);
    }
};

// The texts of `keys` as `language` shows them, and as English would; fails on a missing text.
void textsOf(const QString& language, const QStringList& keys, QStringList& texts, QStringList& english) {
    for (const QString& key : keys) {
        const QString text = withoutMnemonic(expectedText(language, key));
        ASSERT_FALSE(text.isEmpty()) << "no " << language.toStdString() << " text for " << key.toStdString();
        ASSERT_NE(text, englishText(key)) << key.toStdString();
        texts << text;
        english << withoutMnemonic(englishText(key));
    }
}

// The stored choice decides the language of the next process: its tray menu and its cheat sheet
// speak it, and none of their English texts shows.
TEST_F(LanguageLaunchTest, AStoredLanguageChoiceStartsTheApplicationInThatLanguage) {
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(FakeStatusNotifierWatcher::service))
        GTEST_SKIP() << "a tray host already runs on this session bus";
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.publish());
    // Listening before the application starts: it sends only the events somebody listens to.
    ShownPopupMenus popups;
    ASSERT_TRUE(popups.isRegistered());
    const QStringList cheatSheetKeys{"shortcut-overlay.title", "shortcut-overlay.subtitle",
                                     "shortcut-overlay.customize-in-settings", "common.close"};
    const QStringList trayKeys{"action.open-history", "menu.record-screen", "menu.preferences",
                               "menu.quit-zurivedizoduvu"};
    for (const QString& language : {QStringLiteral("ja"), QStringLiteral("de")}) {
        SCOPED_TRACE(language.toStdString());
        QStringList cheatSheetTexts, trayTexts, englishTexts;
        textsOf(language, cheatSheetKeys, cheatSheetTexts, englishTexts);
        textsOf(language, trayKeys, trayTexts, englishTexts);
        watcher.senders.clear();
        popups.forget();

        TempHome home;
        UserDefaults stored(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        stored.set(AppLanguageManager::overrideKey, QVariantList{language});
        stored.synchronize();
        QProcessEnvironment env = environmentFor(home, true);
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8")); // the system names no language
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(executable(), {});
        ASSERT_TRUE(app.waitForStarted());
        // The event loop runs while waiting: the application asks the watcher over D-Bus.
        ASSERT_TRUE(waitUntil(
            [&] {
                return app.state() != QProcess::Running ||
                       logText(home).contains(QStringLiteral("Status bar item initialized"));
            },
            30000));
        ASSERT_EQ(app.state(), QProcess::Running) << logText(home).toStdString();

        QProcess request;
        request.setProcessEnvironment(env);
        request.start(executable(), {QStringLiteral("zurivedizoduvu://show/shortcuts")});
        ASSERT_TRUE(request.waitForFinished(10000));
        const qint64 pid = app.processId();
        EXPECT_EQ(waitForTexts([&] { return accessibleNames(pid); }, cheatSheetTexts, 20000)
                      .join(u'|')
                      .toStdString(),
                  "");

        // A click on the tray icon, as the panel forwards it, opens the menu.
        ASSERT_TRUE(waitUntil([&] { return !watcher.senders.isEmpty(); }, 20000))
            << "no status item registered";
        QDBusMessage click = QDBusMessage::createMethodCall(
            watcher.senders.last(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        click << 20 << 20;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(click, QDBus::Block, 10000);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
        // Read from the menu alone: the cheat sheet names some of the same actions.
        const auto menuNames = [&] {
            QSet<QString> names;
            popups.collect(pid, names);
            return names;
        };
        EXPECT_EQ(waitForTexts(menuNames, trayTexts, 20000).join(u'|').toStdString(), "");

        const QSet<QString> all = accessibleNames(pid) + menuNames();
        for (const QString& english : englishTexts)
            EXPECT_FALSE(all.contains(english)) << english.toStdString();

        app.terminate();
        EXPECT_TRUE(app.waitForFinished(10000));
    }
}

} // namespace

#include "LanguageLaunchTest.moc"
