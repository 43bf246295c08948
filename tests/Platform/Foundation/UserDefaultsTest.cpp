/*
 * Exercises UserDefaults, a key-value store that keeps the type of each value in a JSON file.
 * Tests that save do so with synchronize or a turn of the event loop, then open a second instance
 * on the same path, since the first could answer from memory. Others put a damaged file, a pipe or
 * no path at all in place first and check what the instance reports about loading and where the
 * old content went.
 */
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    TempHome home;
    // Built from home, so it must stay declared after it: members are initialised in declaration
    // order.
    QString path = home.filePath(QStringLiteral("defaults.json"));
};

TEST_F(UserDefaultsTest, EveryKindRoundTripsThroughTheFileWithItsType) {
    // The odd 123 ms shows whether the date keeps its milliseconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    const QVariantMap dict{{QStringLiteral("n"), qlonglong(7)}, {QStringLiteral("s"), QStringLiteral("x")}};
    const QVariantList list{true, qlonglong(2), 2.5, QStringLiteral("t")};
    {
        // The inner scope ends this instance before the second one opens the file.
        UserDefaults d(path);
        d.set(QStringLiteral("bool"), true);
        d.set(QStringLiteral("int"), 1);
        d.set(QStringLiteral("big"), qlonglong(9'007'199'254'740'993)); // beyond 2^53
        // JSON has one number type, so 1 and 1.0 come back as different kinds only if the file
        // records the kind. The text "1" and the Boolean true must stay apart from them too.
        d.set(QStringLiteral("double"), 1.0);
        d.set(QStringLiteral("string"), QStringLiteral("1"));
        // The explicit length is needed because the first byte is zero, where a C string would
        // end.
        d.set(QStringLiteral("data"), QByteArray("\x00\xff", 2));
        d.set(QStringLiteral("date"), when);
        d.set(QStringLiteral("array"), list);
        d.set(QStringLiteral("dict"), dict);
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults d(path);
    EXPECT_TRUE(d.loadError().isEmpty());
    // An int comes back as LongLong: integers have one stored kind, whatever width they were set
    // with.
    const std::pair<const char*, QMetaType::Type> kinds[] = {
        {"bool", QMetaType::Bool},      {"int", QMetaType::LongLong},       {"big", QMetaType::LongLong},
        {"double", QMetaType::Double},  {"string", QMetaType::QString},     {"data", QMetaType::QByteArray},
        {"date", QMetaType::QDateTime}, {"array", QMetaType::QVariantList}, {"dict", QMetaType::QVariantMap},
    };
    for (const auto& [key, type] : kinds)
        EXPECT_EQ(d.object(QString::fromLatin1(key)).typeId(), type) << key;
    // This is 2^53 + 1. Passing through a double anywhere would turn it into 9007199254740992.
    EXPECT_EQ(d.integer(QStringLiteral("big")), 9'007'199'254'740'993);
    EXPECT_EQ(d.data(QStringLiteral("data")), QByteArray("\x00\xff", 2));
    EXPECT_EQ(d.date(QStringLiteral("date")), when);
    EXPECT_EQ(d.array(QStringLiteral("array")), list);
    EXPECT_EQ(d.dictionary(QStringLiteral("dict")), dict);
}

TEST_F(UserDefaultsTest, NonFiniteDoublesStayDoublesAcrossLoadsAndSaves) {
    // JSON numbers cannot express infinity or NaN, so the file holds them as texts inside an
    // object that names the kind.
    writeTestFile(path,
                  R"({"values":{"up":{"double":"inf"},"down":{"double":"-inf"},"odd":{"double":"nan"}}})");
    {
        UserDefaults d(path);
        ASSERT_TRUE(d.loadError().isEmpty());
        d.set(QStringLiteral("touch"), true); // the next save writes the loaded values back
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults d(path);
    EXPECT_TRUE(d.loadError().isEmpty()) << d.loadError().toStdString();
    for (const char* key : {"up", "down", "odd"})
        EXPECT_EQ(d.object(QString::fromLatin1(key)).typeId(), QMetaType::Double) << key;
    EXPECT_EQ(d.optionalDouble(QStringLiteral("up")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(d.optionalDouble(QStringLiteral("down")), -std::numeric_limits<double>::infinity());
    // NaN is unequal even to itself, so an equality check would fail here.
    EXPECT_TRUE(std::isnan(d.doubleValue(QStringLiteral("odd"))));
}

// Lookup goes through two layers, stored before registered. A stored false therefore hides a
// registered true, and removing it uncovers the true again.
TEST_F(UserDefaultsTest, RegisteredValuesSitBeneathStoredOnesAndAreNeverWritten) {
    UserDefaults d(path);
    d.registerDefaults({{QStringLiteral("a"), true}});
    EXPECT_EQ(d.source(QStringLiteral("a")), UserDefaults::Source::Registered);
    EXPECT_EQ(d.source(QStringLiteral("b")), UserDefaults::Source::Absent);
    EXPECT_TRUE(d.boolValue(QStringLiteral("a")));
    d.set(QStringLiteral("a"), false);
    EXPECT_EQ(d.source(QStringLiteral("a")), UserDefaults::Source::Stored);
    EXPECT_FALSE(d.boolValue(QStringLiteral("a")));
    d.remove(QStringLiteral("a"));
    EXPECT_TRUE(d.boolValue(QStringLiteral("a")));
    // Gives the save one stored key, so the file can be checked to hold "c" and not the registered
    // "a".
    d.set(QStringLiteral("c"), 1);
    ASSERT_TRUE(d.synchronize());
    UserDefaults reread(path);
    // This instance registers nothing, so "a" could only come from the file.
    EXPECT_EQ(reread.source(QStringLiteral("a")), UserDefaults::Source::Absent);
    EXPECT_EQ(reread.storedKeys(), QStringList{QStringLiteral("c")});
}

TEST_F(UserDefaultsTest, StrictReadersTellNumbersFromTexts) {
    UserDefaults d(path);
    d.set(QStringLiteral("one"), 1);
    d.set(QStringLiteral("text"), QStringLiteral("true"));
    d.set(QStringLiteral("half"), 2.5);
    EXPECT_EQ(d.optionalBool(QStringLiteral("one")), true);          // a stored integer 1 is true
    EXPECT_EQ(d.optionalBool(QStringLiteral("text")), std::nullopt); // a text never is a Boolean
    EXPECT_TRUE(d.boolValue(QStringLiteral("text")));                // the lenient reader takes "true"
    EXPECT_EQ(d.optionalInteger(QStringLiteral("half")), std::nullopt);
    // The lenient reader drops the fraction of 2.5, where the strict one above answers nothing.
    EXPECT_EQ(d.integer(QStringLiteral("half")), 2);
    EXPECT_EQ(d.optionalString(QStringLiteral("one")), std::nullopt);
    EXPECT_EQ(d.string(QStringLiteral("one")), QStringLiteral("1"));
}

// Five calls give three signals: the first set, the change from 1 to true, and the first remove.
// Setting an equal value or removing an absent key stays silent.
TEST_F(UserDefaultsTest, ChangeSignalNamesTheKeyOnlyWhenTheValueChanges) {
    UserDefaults d(path);
    QSignalSpy spy(&d, &UserDefaults::valueChanged);
    d.set(QStringLiteral("k"), 1);
    d.set(QStringLiteral("k"), 1);
    d.set(QStringLiteral("k"), true); // another kind is another value
    d.remove(QStringLiteral("k"));
    d.remove(QStringLiteral("k"));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("k"));
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideAndNothingIsLost) {
    // Not JSON, not an object, or no object of values: nothing in it is taken, all of it is kept.
    for (const QByteArray& bytes : {QByteArray("{ this is not json"), QByteArray("[1]"), QByteArray("{}"),
                                    QByteArray(R"({"version":1,"values":[true]})")}) {
        SCOPED_TRACE(bytes.toStdString());
        // Clears the previous round's files. The pattern also matches the copies set aside, which
        // would otherwise break the count of one below.
        for (const QString& old : QDir(home.path()).entryList({QStringLiteral("defaults.json*")}))
            QFile::remove(home.filePath(old));
        writeTestFile(path, bytes);
        UserDefaults d(path);
        EXPECT_FALSE(d.loadError().isEmpty());
        EXPECT_TRUE(d.storedKeys().isEmpty());
        // No count means the file as a whole was refused; a number, as in the last part of this
        // test, means single values were dropped.
        EXPECT_EQ(d.loadDroppedValueCount(), std::nullopt) << "every setting was reset";
        const QStringList aside = QDir(home.path()).entryList({QStringLiteral("defaults.json.unreadable-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readTestFile(home.filePath(aside.first())), bytes);
        EXPECT_EQ(d.loadKeptCopy(), home.filePath(aside.first()));
    }

    // One value that cannot be read: the others stay, and the count says how many were reset.
    writeTestFile(path, R"({"version":1,"values":{"kept":true,"lost":{"int":"x"},"also":"text"}})");
    UserDefaults d(path);
    // Only "lost" goes, because its int holds the text "x". The file still loads, and the two
    // other keys stay.
    EXPECT_EQ(d.loadDroppedValueCount(), 1);
    EXPECT_EQ(d.storedKeys().size(), 2);
    EXPECT_TRUE(d.boolValue(QStringLiteral("kept")));
}

// A named pipe in the file's place is refused at once (never waited on) and set aside like any
// unreadable file.
TEST_F(UserDefaultsTest, AFifoInPlaceOfTheFileIsSetAsideNotWaitedOn) {
    // mkfifo does not create missing parent folders.
    QDir().mkpath(QFileInfo(path).path());
    // A plain blocking open of a pipe for reading waits until a writer appears, so a load that did
    // this would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    UserDefaults d(path);
    EXPECT_TRUE(d.loadError().startsWith(QStringLiteral("cannot read: a named pipe")))
        << d.loadError().toStdString();
    EXPECT_TRUE(d.storedKeys().isEmpty());
    EXPECT_TRUE(
        QFileInfo(d.loadKeptCopy()).fileName().startsWith(QStringLiteral("defaults.json.unreadable-")));
    // The pipe itself was moved away, which leaves the path free.
    EXPECT_FALSE(QFileInfo::exists(path));
}

// An empty path is a domain in memory: values hold, and nothing is written anywhere.
TEST_F(UserDefaultsTest, AnEmptyPathKeepsTheDomainInMemory) {
    // A relative file name would resolve against the working directory, so a stray write would
    // most likely show up there.
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        // Braces are needed: with parentheses this line would declare a function. The scope ends
        // the instance before the folder is listed again, so a write on destruction would show
        // too.
        UserDefaults d{QString()};
        d.set(QStringLiteral("k"), 3);
        EXPECT_EQ(d.integer(QStringLiteral("k")), 3);
        EXPECT_TRUE(d.synchronize());
        EXPECT_TRUE(d.loadError().isEmpty());
    }
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(UserDefaultsTest, WritesCoalesceAndLandOnTheNextEventLoopTurn) {
    UserDefaults d(path);
    d.set(QStringLiteral("a"), 1);
    d.set(QStringLiteral("b"), 2);
    // Neither set writes by itself; the file appears once the event loop has run.
    EXPECT_FALSE(QFile::exists(path));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(path));
    // Read through a fresh instance, so the value comes from the file.
    EXPECT_EQ(UserDefaults(path).integer(QStringLiteral("b")), 2);
}

} // namespace
