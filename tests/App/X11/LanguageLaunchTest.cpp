#include "AccessibleControls.h"
#include "CatalogueTexts.h"
#include "EditorProcessSupport.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "support/PeerSkip.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

#include <atspi/atspi.h>

namespace {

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
        startApplication(app, {});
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
        startApplication(request, {QStringLiteral("zurivedizoduvu://show/shortcuts")});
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

// The settings window whose title begins with `title`, once it shows.
QString awaitSettingsWindowTitled(const QString& title) {
    QString id;
    waitUntil(
        [&] {
            id = run(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--name",
                      "^" + QRegularExpression::escape(title) + " — Zelk Rovozizoro$"})
                     .section(u'\n', 0, 0);
            return !id.isEmpty();
        },
        20000);
    return id;
}

// A launch with `url`, handed to the instance running in `env`'s home.
bool sendRequest(const QProcessEnvironment& env, const QString& url) {
    QProcess p;
    p.setProcessEnvironment(env);
    startApplication(p, {url});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

QProcessEnvironment languageTestEnvironment(const TempHome& home) {
    QProcessEnvironment env = environmentFor(home, true);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// In the instance `pid`, which speaks `current`: the General pane's language picker takes the
// language `typed` (its own name), and its confirmation asks for the relaunch.
::testing::AssertionResult chooseLanguage(const QProcessEnvironment& env, qint64 pid, const QString& current,
                                          const char* typed) {
    if (!sendRequest(env, QStringLiteral("zurivedizoduvu://settings/general")))
        return ::testing::AssertionFailure() << "the settings request was not taken";
    if (awaitSettingsWindowTitled(shownText(current, "preferences.tab.general")).isEmpty())
        return ::testing::AssertionFailure() << "no General pane";
    const QString title = shownText(current, "preferences-general.language-title");
    const QRect picker = pickerBeside(pid, title);
    if (picker.isEmpty())
        return ::testing::AssertionFailure() << "no picker beside " << title.toStdString();
    // The keys go to the list once it has opened under the pointer: a window more of ours shows.
    const auto windows = [&] {
        return visibleWindowsOfPid(static_cast<unsigned long>(pid))
            .value_or(std::vector<unsigned long>{})
            .size();
    };
    const size_t before = windows();
    clickAt(picker.center());
    if (!waitUntil([&] { return windows() > before; }, 5000))
        return ::testing::AssertionFailure() << "the language list did not open";
    xdotool({"type", "--delay", "20", QString::fromUtf8(typed)});
    xdotool({"key", "Return"});
    const QString relaunch = shownText(current, "preferences-general.language-relaunch-confirmation-action");
    if (!waitUntil([&] { return pressButton(pid, relaunch); }, 10000))
        return ::testing::AssertionFailure() << "no confirmation";
    return ::testing::AssertionSuccess();
}

// The process that took over from `pid` in `home`, once `pid` has gone and it has launched; 0
// when none did.
qint64 awaitRelaunched(const TempHome& home, qint64 pid) {
    if (!waitUntil([&] { return !isRunning(pid); }, 20000))
        return 0;
    qint64 next = 0;
    waitUntil(
        [&] {
            next = newestSessionPid(home);
            return next != pid && isRunning(next) &&
                   logSinceLast(logText(home), QStringLiteral("=== SESSION START "))
                       .contains(QStringLiteral("App launch sequence started"));
        },
        30000);
    return next != pid && isRunning(next) ? next : 0;
}

// The language picker of the General pane takes the new language, its confirmation relaunches:
// the process ends through the one road out (the settings window open) and the next starts from
// the same executable, under the same name, in the chosen language, its settings window back on
// the pane left. Three times in a row, with the settings window at another pane before each.
TEST_F(LanguageLaunchTest, TheLanguageSwitchRelaunchesIntoTheChosenLanguage) {
    TempHome home;
    const QProcessEnvironment env = languageTestEnvironment(home);
    QProcess first;
    first.setProcessEnvironment(env);
    startApplication(first, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        first, [&] { return logText(home).contains(QStringLiteral("App launch sequence started")); }, 30000));
    qint64 pid = first.processId();
    auto stopLast = qScopeGuard([&] {
        if (isRunning(pid))
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    });
    struct Step {
        const char* pane;  // where the settings window was before
        const char* typed; // the language's own name, typed into the picker
        const char* language;
    };
    QString current = QStringLiteral("en");
    for (const Step& step : {Step{"capture", "Deutsch", "de"}, Step{"advanced", "Español", "es"},
                             Step{"about", "English", "en"}}) {
        SCOPED_TRACE(step.language);
        ASSERT_TRUE(sendRequest(env, QStringLiteral("zurivedizoduvu://settings/") + step.pane));
        ASSERT_TRUE(chooseLanguage(env, pid, current, step.typed)) << logText(home).right(2000).toStdString();

        // The old process goes; a new one comes, from the same file under the same name.
        const qint64 next = awaitRelaunched(home, pid);
        ASSERT_NE(next, 0) << logText(home).right(3000).toStdString();
        EXPECT_TRUE(logText(home).contains(QStringLiteral("App termination requested {by=relaunch}")));
        pid = next;
        EXPECT_EQ(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName(),
                  "zurivedizoduvu-app");
        // The kernel keeps 15 characters of the name: "zurivedizoduvu-".
        EXPECT_TRUE(QString::fromUtf8(readTestFile(QStringLiteral("/proc/%1/comm").arg(pid)))
                        .startsWith(QStringLiteral("zurivedizoduvu-")));
        EXPECT_EQ(readTestFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').value(0),
                  executable().toLocal8Bit());

        // The settings window comes back by itself, on the pane it was left at.
        current = QString::fromLatin1(step.language);
        const QString relaunched = awaitSettingsWindowTitled(shownText(current, "preferences.tab.general"));
        ASSERT_FALSE(relaunched.isEmpty()) << logText(home).right(2000).toStdString();
        EXPECT_EQ(run(QStringLiteral("xprop"), {"-id", relaunched, "WM_CLASS"}),
                  QStringLiteral("WM_CLASS(STRING) = \"zurivedizoduvu\", \"zurivedizoduvu\""));
    }
}

// The application as a package puts it: its program and its modules in a folder of the test's
// own, so that the test can replace or remove the program while it runs.
struct InstalledCopy {
    QString root;
    QString program() const { return root + QStringLiteral("/src/App/zurivedizoduvu-app"); }

    static bool copy(const QString& from, const QString& to) {
        QDir().mkpath(QFileInfo(to).path());
        return QFile::copy(from, to) &&
               QFile::setPermissions(to, QFile::permissions(from) | QFileDevice::ExeOwner);
    }
    bool install() {
        const QString build = qEnvironmentVariable("ZR_BINARY_DIR");
        if (!copy(QDir(build).filePath(QStringLiteral("src/App/zurivedizoduvu-app")), program()))
            return false;
        // The modules at their places in the tree, where the program looks beside itself.
        QDirIterator modules(build, {QStringLiteral("zurivedizoduvu-*.so")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (modules.hasNext()) {
            const QString module = modules.next();
            if (!copy(module, root + QLatin1Char('/') + QDir(build).relativeFilePath(module)))
                return false;
        }
        return true;
    }
    // What a package upgrade does: the new file written beside the old, then renamed over it.
    bool upgrade() const {
        const QString fresh = program() + QStringLiteral(".new");
        return copy(QDir(qEnvironmentVariable("ZR_BINARY_DIR"))
                        .filePath(QStringLiteral("src/App/zurivedizoduvu-app")),
                    fresh) &&
               ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(program()).constData()) == 0;
    }
};

// The program file replaced while the application runs (a package upgrade renames a new file over
// it) or removed: the relaunch starts the file now at the path the program was started from, in
// the chosen language and back on the pane left; with no file there it says so and stays.
TEST_F(LanguageLaunchTest, TheRelaunchStartsTheProgramAtItsPathAfterAnUpgrade) {
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "program replaced by rename" : "program removed");
        TempHome home;
        InstalledCopy installed{home.filePath(QStringLiteral("opt"))};
        ASSERT_TRUE(installed.install());
        const QProcessEnvironment env = languageTestEnvironment(home);
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(installed.program(), {});
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(waitWhileRunning(
            first, [&] { return logText(home).contains(QStringLiteral("App launch sequence started")); },
            30000));
        qint64 pid = first.processId();
        auto stopLast = qScopeGuard([&] {
            if (isRunning(pid))
                ::kill(static_cast<pid_t>(pid), SIGTERM);
        });
        if (replaced)
            ASSERT_TRUE(installed.upgrade());
        else
            ASSERT_TRUE(QFile::remove(installed.program()));
        ASSERT_TRUE(chooseLanguage(env, pid, QStringLiteral("en"), "Deutsch"))
            << logText(home).right(2000).toStdString();
        if (!replaced) {
            // Said, naming the file, and the application goes on as it was.
            const QString title = shownText("en", "preferences-general.language-relaunch-error-title");
            EXPECT_TRUE(waitUntil([&] { return !visibleWindows(title).isEmpty(); }, 20000))
                << logText(home).right(2000).toStdString();
            EXPECT_TRUE(waitUntil(
                [&] {
                    const QSet<QString> names = accessibleNames(pid);
                    return std::any_of(names.begin(), names.end(),
                                       [&](const QString& n) { return n.contains(installed.program()); });
                },
                10000));
            EXPECT_TRUE(isRunning(pid));
            EXPECT_FALSE(logText(home).contains(QStringLiteral("App termination requested {by=relaunch}")));
            continue;
        }
        const qint64 next = awaitRelaunched(home, pid);
        ASSERT_NE(next, 0) << logText(home).right(3000).toStdString();
        first.waitForFinished(5000);
        pid = next;
        EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)), installed.program());
        EXPECT_FALSE(awaitSettingsWindowTitled(shownText("de", "preferences.tab.general")).isEmpty())
            << logText(home).right(2000).toStdString();
    }
}

} // namespace

#include "LanguageLaunchTest.moc"
