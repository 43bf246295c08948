/*
 * Checks that a table of on/off cells, one per after-capture action and capture type, survives the
 * trip through UserDefaults as JSON bytes. A manager reads the stored value while it is
 * constructed, so a test seeds the store first and builds the manager afterwards. Later changes go
 * through setAction, which writes the table back, and the tests then look at the stored JSON and
 * at the recorded log lines as well as at the manager's answers.
 */
#include "Features/Preferences/PreferencesManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using A = AfterCaptureAction;
using T = CaptureType;

// The member order matters: defaults takes its file path from home, so home must be constructed
// first. GoogleTest builds a new fixture for each test, so no stored value passes from one test to
// the next.
class PreferencesManagerTest : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger log;
    UserDefaults defaults{home.filePath("d.json")};

    // Bytes that do not parse as a JSON object come back as an empty object, not as an error, so
    // callers check the size or a key.
    QJsonObject storedMatrix() const {
        return QJsonDocument::fromJson(defaults.data(PreferencesManager::afterCaptureActionsKey)).object();
    }
};

TEST_F(PreferencesManagerTest, FreshInstallReadsDefaultsAndFirstChangeWritesAllCells) {
    PreferencesManager m(defaults);
    for (A a : allCases<A>())
        for (T t : allCases<T>())
            EXPECT_EQ(m.isActionEnabled(a, t), a == A::save);
    // Reading must not store the defaults; the key stays absent until something is set.
    EXPECT_FALSE(defaults.object(PreferencesManager::afterCaptureActionsKey).isValid());
    m.setAction(A::copyFile, T::screenshot, true);
    const QJsonObject stored = storedMatrix();
    // One changed cell stores four actions, including the save cells that were never touched.
    ASSERT_EQ(stored.size(), 4);
    EXPECT_TRUE(stored["copyFile"].toObject()["screenshot"].toBool());
    EXPECT_TRUE(stored["save"].toObject()["recording"].toBool());
    EXPECT_EQ(defaults.object(PreferencesManager::afterCaptureActionsKey).typeId(), QMetaType::QByteArray);
}

TEST_F(PreferencesManagerTest, SparseStoredMatrixFallsBackPerCell) {
    defaults.set(PreferencesManager::afterCaptureActionsKey,
                 QByteArray(R"({"copyFile":{"recording":true}})"));
    PreferencesManager m(defaults);
    EXPECT_TRUE(m.isActionEnabled(A::copyFile, T::recording));
    EXPECT_FALSE(m.isActionEnabled(A::copyFile, T::screenshot));
    EXPECT_TRUE(m.isActionEnabled(A::save, T::screenshot));
    // The logged count covers the actions found in the stored JSON, here copyFile alone, not the
    // four of the full table.
    EXPECT_EQ(log.entries("After-capture actions loaded").at(0).context->value("actionCount"),
              QStringLiteral("1"));
}

TEST_F(PreferencesManagerTest, UnknownNamesAreWarnedAboutAndDroppedAtTheNextSave) {
    defaults.set(PreferencesManager::afterCaptureActionsKey,
                 QByteArray(R"({"upload":{"screenshot":true},"save":{"gif":false,"screenshot":false}})"));
    PreferencesManager m(defaults);
    EXPECT_EQ(log.entries("Unknown after-capture action ignored").size(), 1u);
    EXPECT_EQ(log.entries("Unknown after-capture capture type ignored").size(), 1u);
    EXPECT_FALSE(m.isActionEnabled(A::save, T::screenshot));
    // This cell is on by default already; the call is here to make the manager write its table,
    // which holds only names it knows.
    m.setAction(A::save, T::recording, true);
    EXPECT_FALSE(storedMatrix().contains("upload"));
    EXPECT_FALSE(storedMatrix()["save"].toObject().contains("gif"));
}

TEST_F(PreferencesManagerTest, UndecodableValuesUseDefaultsAndStayStored) {
    struct Case {
        const char* name;
        QVariant stored;
        bool errorLine;
    };
    const Case cases[] = {
        {"number instead of Boolean", QByteArray(R"({"save":{"screenshot":1}})"), true},
        {"not JSON", QByteArray("{oops"), true},
        {"text value is no data", QStringLiteral(R"({"save":{"screenshot":false}})"), false},
        {"empty object", QByteArray("{}"), false},
    };
    for (const Case& c : cases) {
        // The recorder keeps lines from earlier cases, so without this the error count would add
        // up over the loop.
        log.clear();
        defaults.set(PreferencesManager::afterCaptureActionsKey, c.stored);
        PreferencesManager m(defaults);
        EXPECT_TRUE(m.isActionEnabled(A::save, T::screenshot)) << c.name;
        const auto errors = log.entriesWithPrefix("Failed to decode after-capture actions; using defaults");
        EXPECT_EQ(errors.size(), c.errorLine ? 1u : 0u) << c.name;
        // EXPECT_EQ does not stop the test, so the emptiness check keeps errors[0] from reading
        // past an empty list.
        if (c.errorLine && !errors.empty()) {
            // The size logged is that of the raw stored bytes, for example 5 for "{oops".
            EXPECT_EQ(errors[0].context->value("dataBytes"), QString::number(c.stored.toByteArray().size()));
        }
        EXPECT_EQ(defaults.object(PreferencesManager::afterCaptureActionsKey), c.stored) << c.name;
    }
}

TEST_F(PreferencesManagerTest, SettingTheSameValueStillLogsAndWrites) {
    PreferencesManager m(defaults);
    m.setAction(A::save, T::screenshot, true);
    // Something else replaced the stored value: setting the same cell again writes the matrix anew.
    defaults.set(PreferencesManager::afterCaptureActionsKey, QByteArray("{}"));
    // The manager writes from its own memory and does not read the store again, so the "{}" put
    // there does not wipe its cells.
    m.setAction(A::save, T::screenshot, true);
    EXPECT_EQ(storedMatrix().size(), 4);
    EXPECT_TRUE(storedMatrix()["save"].toObject()["screenshot"].toBool());
    EXPECT_EQ(log.entries("After-capture action changed").size(), 2u);
    EXPECT_EQ(*log.entries("After-capture action changed")[0].context,
              (LogContext{{"action", "save"}, {"captureType", "screenshot"}, {"enabled", "true"}}));
}

TEST(AfterCaptureNames, DisplayNamesAndRawValues) {
    EXPECT_EQ(displayName(A::showQuickAccess), "Show Quick Access Overlay");
    EXPECT_EQ(displayName(A::openAnnotate), "Open Annotate Editor");
    EXPECT_EQ(displayName(T::screenshot), "Rovozizoro");
    EXPECT_EQ(fromRaw<A>(u"copyFile"), A::copyFile);
    // Raw names are matched with case, so a capital first letter finds nothing.
    EXPECT_EQ(fromRaw<A>(u"CopyFile"), std::nullopt);
}

} // namespace
