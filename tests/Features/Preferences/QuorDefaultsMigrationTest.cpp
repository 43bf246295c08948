/*
 * Checks a one-time clean-up of stored preferences: a stored value equal to its legacy default is
 * removed, a different one stays, and a marker keeps later runs from doing anything. The table
 * stores one value per case in its own temporary defaults file, and the separate tests cover an
 * empty store, a second run and several removals together. Once a value is removed, the registered
 * default shows through, so the defaults are registered before run() is called.
 */
#include "Features/Preferences/QuorDefaultsMigration.h"
#include "Features/Preferences/QuorPreferenceDefaults.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Builds the bytes a store would hold for the legacy matrix, one object of switches per action. A
// non-empty extraAction adds one more row, which is enough to make the matrix differ from the
// legacy one.
QByteArray legacyMatrixJson(const QString& extraAction = {}) {
    QVariantMap m;
    for (auto it = QuorDefaultsMigration::legacyAfterCaptureActions().begin();
         it != QuorDefaultsMigration::legacyAfterCaptureActions().end(); ++it) {
        QVariantMap row;
        for (auto c = it->begin(); c != it->end(); ++c)
            row.insert(c.key(), c.value());
        m.insert(it.key(), row);
    }
    if (!extraAction.isEmpty())
        m.insert(extraAction, QVariantMap{{QStringLiteral("screenshot"), true}});
    return QJsonDocument::fromVariant(m).toJson(QJsonDocument::Compact);
}

// Stored lists are variant lists, so each string is wrapped; this gives the same shape as the case
// that holds a number instead of text.
QVariantList texts(const QStringList& l) {
    QVariantList out;
    for (const QString& s : l)
        out << s;
    return out;
}

struct Case {
    const char* name;
    const char* key;
    QVariant stored;
    // Serves as two expectations: what run() returns, and whether the key is gone afterwards.
    bool removed;
};

class MigrationCases : public ::testing::TestWithParam<Case> {};

TEST_P(MigrationCases, RemovesOnlyLegacyValues) {
    const Case c = GetParam();
    TempHome home;
    UserDefaults d(home.filePath(QStringLiteral("d.json")));
    QuorPreferenceDefaults::registerIn(d);
    d.set(QString::fromLatin1(c.key), c.stored);
    EXPECT_EQ(QuorDefaultsMigration::run(d), c.removed) << c.name;
    EXPECT_EQ(!d.hasStoredValue(QString::fromLatin1(c.key)), c.removed) << c.name;
    // The marker is set even when nothing was removed, otherwise a value chosen later could still
    // be taken for a legacy one.
    EXPECT_TRUE(d.boolValue(QuorDefaultsMigration::markerKey));
}

QStringList shuffledOrder() {
    QStringList l = QuorDefaultsMigration::legacyMenuBarItemOrder();
    // The same entries in another order, which must count as a user's change. The swap needs at
    // least two entries in the legacy list.
    l.swapItemsAt(0, 1);
    return l;
}

// Most keys come with a value that matches and a near miss. The number 1 equals true but the text
// "true" does not, "mov" matches but "MOV" does not, and the matrix matches as bytes but not as
// text.
INSTANTIATE_TEST_SUITE_P(
    Table, MigrationCases,
    ::testing::Values(
        Case{"playSounds true", "playSounds", true, true},
        Case{"playSounds false stays", "playSounds", false, false},
        Case{"integer 1 equals true", "playSounds", qlonglong(1), true},
        Case{"text true is not a Boolean", "playSounds", QStringLiteral("true"), false},
        Case{"window detection off", "screenshot.autoDetectWindowUnderCursor", false, true},
        Case{"format mov", "recording.format", QStringLiteral("mov"), true},
        Case{"format MOV stays", "recording.format", QStringLiteral("MOV"), false},
        Case{"format mp4 stays", "recording.format", QStringLiteral("mp4"), false},
        Case{"legacy template", "screenshot.fileNameTemplate",
             QStringLiteral("ZuriVedizoduvu_{datetime}_{ms}"), true},
        Case{"changed template stays", "screenshot.fileNameTemplate",
             QStringLiteral("ZuriVedizoduvu_{datetime}"), false},
        Case{"legacy recording template", "recording.fileNameTemplate",
             QStringLiteral("ZuriVedizoduvu_Recording_{datetime}"), true},
        Case{"legacy matrix", "afterCaptureActions", legacyMatrixJson(), true},
        Case{"matrix with an extra action stays", "afterCaptureActions", legacyMatrixJson("upload"), false},
        Case{"matrix that is not JSON stays", "afterCaptureActions", QByteArray("{nope"), false},
        Case{"matrix as text is no data", "afterCaptureActions", QString::fromUtf8(legacyMatrixJson()),
             false},
        Case{"empty hidden items", "menuBar.hiddenItems", QVariantList{}, true},
        Case{"one hidden item stays", "menuBar.hiddenItems", texts({"captureOCR"}), false},
        Case{"hidden items with a number stay", "menuBar.hiddenItems", QVariantList{qlonglong(1)}, false},
        Case{"legacy order", "menuBar.itemOrder", texts(QuorDefaultsMigration::legacyMenuBarItemOrder()),
             true},
        Case{"reordered stays", "menuBar.itemOrder", texts(shuffledOrder()), false}),
    [](const auto& test) {
        // GoogleTest accepts no spaces in parameter names, so "format mov" becomes "format_mov".
        // Names must still differ after this replacement, or registration fails. The cast keeps
        // isalnum defined for negative char values.
        std::string n = test.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(QuorDefaultsMigration, FreshDomainAndSecondRun) {
    TempHome home;
    UserDefaults d(home.filePath(QStringLiteral("d.json")));
    QuorPreferenceDefaults::registerIn(d);
    EXPECT_FALSE(QuorDefaultsMigration::run(d));
    // Registered defaults do not count as stored, so the marker is the only key.
    EXPECT_EQ(d.storedKeys(), QStringList{QuorDefaultsMigration::markerKey});
    EXPECT_TRUE(d.boolValue(QStringLiteral("screenshot.autoDetectWindowUnderCursor")));
    EXPECT_FALSE(d.boolValue(QStringLiteral("playSounds")));

    // Marker set: legacy values are left alone from now on.
    d.set(QStringLiteral("playSounds"), true);
    EXPECT_FALSE(QuorDefaultsMigration::run(d));
    // The first run would have removed this value; with the marker set it is the user's own.
    EXPECT_TRUE(d.boolValue(QStringLiteral("playSounds")));
}

TEST(QuorDefaultsMigration, SeveralRemovalsReportOnceAndLeaveCurrentDefaults) {
    TempHome home;
    UserDefaults d(home.filePath(QStringLiteral("d.json")));
    QuorPreferenceDefaults::registerIn(d);
    d.set(QStringLiteral("playSounds"), true);
    d.set(QStringLiteral("screenshot.showMagnifierByDefault"), false);
    d.set(QStringLiteral("recording.format"), QStringLiteral("mov"));
    EXPECT_TRUE(QuorDefaultsMigration::run(d));
    // Takes no store, so the answer is not tied to d; it is read straight after the run it reports
    // on.
    EXPECT_TRUE(QuorDefaultsMigration::didMigrateThisLaunch());
    EXPECT_FALSE(d.boolValue(QStringLiteral("playSounds")));
    EXPECT_TRUE(d.boolValue(QStringLiteral("screenshot.showMagnifierByDefault")));
    // This key has no registered default to fall back on, unlike the two above, so nothing is left
    // to read.
    EXPECT_FALSE(d.object(QStringLiteral("recording.format")).isValid());
}

TEST(QuorPreferenceDefaults, NoRegisteredDefaultEqualsItsLegacyValue) {
    // Fails when a default is added or dropped, so that the comparison below is looked at again.
    EXPECT_EQ(QuorPreferenceDefaults::values().size(), 10);
    // If the two were equal, removing a stored legacy value would bring the same value straight
    // back. Legacy keys without a registered default are skipped.
    for (const auto& [key, legacy] : QuorDefaultsMigration::legacyDefaults()) {
        if (QuorPreferenceDefaults::values().contains(key)) {
            EXPECT_FALSE(QuorDefaultsMigration::isEqual(QuorPreferenceDefaults::values().value(key), legacy))
                << key.toStdString();
        }
    }
}

} // namespace
