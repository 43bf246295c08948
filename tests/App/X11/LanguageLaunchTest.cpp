#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "support/PeerSkip.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include <atspi/atspi.h>

namespace {

// key -> text of one table file ("key<TAB>text", the catalogue's escapes), or of the catalogue's
// English column.
QHash<QString, QString> readTable(const QString& path, bool catalogue) {
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        if (catalogue ? cells.size() != 7 : cells.size() != 2)
            continue;
        QString text = catalogue ? cells[5] : cells[1];
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        table.insert(catalogue ? cells[3] : cells[0], text);
    }
    return table;
}

// The text the application shows for `key` in `language`: the shipped table, else the test
// build's fixture for a language that does not ship yet. Read from the same files as the build,
// so the test follows the translators' wording.
QString expectedText(const QString& language, const QString& key) {
    const QDir source(qEnvironmentVariable("ZR_SOURCE_DIR"));
    for (const QString& file : {QStringLiteral("resources/localization/translations/%1.tsv").arg(language),
                                QStringLiteral("tests/fixtures/l10n/%1.tsv").arg(language)}) {
        const auto table = readTable(source.filePath(file), false);
        if (!table.isEmpty())
            return table.value(key);
    }
    return {};
}

QString englishText(const QString& key) {
    const QDir source(qEnvironmentVariable("ZR_SOURCE_DIR"));
    return readTable(source.filePath(QStringLiteral("resources/localization/catalogue.tsv")), true)
        .value(key);
}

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

// The names of `node` and of everything beneath it.
void collectNames(AtspiAccessible* node, int depth, QSet<QString>& names) {
    GError* error = nullptr;
    if (gchar* name = atspi_accessible_get_name(node, &error)) {
        if (*name)
            names.insert(QString::fromUtf8(name));
        g_free(name);
    }
    g_clear_error(&error);
    const int count = depth < 24 ? atspi_accessible_get_child_count(node, &error) : 0;
    g_clear_error(&error);
    for (int i = 0; i < count; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error)) {
            collectNames(child, depth + 1, names);
            g_object_unref(child);
        }
    g_clear_error(&error);
}

// Every accessible name that the application with `pid` shows in its windows, read through AT-SPI.
QSet<QString> accessibleNames(qint64 pid) {
    QSet<QString> names;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return names;
    const auto walk = [&](AtspiAccessible* node, int depth) { collectNames(node, depth, names); };
    GError* error = nullptr;
    const int apps = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int i = 0; i < apps; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!app)
            continue;
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        if (atspi_accessible_get_process_id(app, &error) == guint(pid))
            walk(app, 0);
        g_clear_error(&error);
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return names;
}

// Waits until the application shows every one of `texts`; the missing ones otherwise.
QStringList waitForTexts(qint64 pid, const QStringList& texts, int timeoutMs) {
    QStringList missing = texts;
    waitUntil(
        [&] {
            const QSet<QString> names = accessibleNames(pid);
            missing.clear();
            for (const QString& text : texts)
                if (!names.contains(text))
                    missing << text;
            return missing.isEmpty();
        },
        timeoutMs);
    return missing;
}

class LanguageLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
        ASSERT_LE(atspi_init(), 1);
    }
};

// The stored choice decides the language of the next process: its cheat sheet speaks it, and
// none of the English texts shows.
TEST_F(LanguageLaunchTest, AStoredLanguageChoiceStartsTheApplicationInThatLanguage) {
    const QStringList cheatSheetKeys{"shortcut-overlay.title", "shortcut-overlay.subtitle",
                                     "shortcut-overlay.customize-in-settings", "common.close"};
    for (const QString& language : {QStringLiteral("ja"), QStringLiteral("de")}) {
        SCOPED_TRACE(language.toStdString());
        QStringList cheatSheetTexts, englishTexts;
        for (const QString& key : cheatSheetKeys) {
            const QString text = withoutMnemonic(expectedText(language, key));
            ASSERT_FALSE(text.isEmpty())
                << "no " << language.toStdString() << " text for " << key.toStdString();
            ASSERT_NE(text, englishText(key)) << key.toStdString();
            cheatSheetTexts << text;
            englishTexts << withoutMnemonic(englishText(key));
        }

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
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return logText(home).contains(QStringLiteral("Status bar item initialized")); },
            30000))
            << logText(home).toStdString();

        QProcess request;
        request.setProcessEnvironment(env);
        request.start(executable(), {QStringLiteral("zurivedizoduvu://show/shortcuts")});
        ASSERT_TRUE(request.waitForFinished(10000));
        EXPECT_EQ(waitForTexts(app.processId(), cheatSheetTexts, 20000).join(u'|').toStdString(), "");

        const QSet<QString> all = accessibleNames(app.processId());
        for (const QString& english : englishTexts)
            EXPECT_FALSE(all.contains(english)) << english.toStdString();

        app.terminate();
        EXPECT_TRUE(app.waitForFinished(10000));
    }
}

} // namespace
