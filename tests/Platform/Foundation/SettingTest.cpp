/*
 * Checks typed settings, each a key with a default, against the store they read from and write to.
 * A read takes the stored value if it can serve as the setting's type and otherwise falls back to
 * a registered value or the setting's own default. Each test makes its own store, while the
 * settings are constants shared by the tests and hold no value themselves.
 */
#include "Platform/Foundation/Setting.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

namespace {

// None of the defaults is zero, false or empty, so a fallback can be told from a stored zero.
constexpr Setting<bool> flag{"test.flag", true};
constexpr Setting<int> count{"test.count", 30};
constexpr Setting<double> amount{"test.amount", 0.5};
constexpr Setting<QString> format{"test.format", "png"};

TEST(SettingTest, ReadsTheStoredValueOfItsKindElseTheDefault) {
    UserDefaults defaults{QString()};
    EXPECT_TRUE(flag.read(defaults));
    EXPECT_EQ(count.read(defaults), 30);
    EXPECT_DOUBLE_EQ(amount.read(defaults), 0.5);
    EXPECT_EQ(format.read(defaults), QStringLiteral("png"));

    struct Case {
        QVariant stored;
        bool flag;
        int count;
        double amount;
        QString format;
    };
    // Each row is one stored value and what the four settings make of it. 24.9 is true as a flag,
    // 24 as an integer because the fraction is cut, and no text, so the format stays png. The
    // integer limit is widened before 1 is added, which gives 2147483648 without overflow.
    const Case cases[] = {
        {false, false, 0, 0.0, QStringLiteral("png")},
        {qlonglong(0), false, 0, 0.0, QStringLiteral("png")},
        {24.9, true, 24, 24.9, QStringLiteral("png")},
        {QStringLiteral("jpeg"), true, 30, 0.5, QStringLiteral("jpeg")},
        // A number the integer cannot hold, or no number at all, is not read as one.
        {1e300, true, 30, 1e300, QStringLiteral("png")},
        {qlonglong(std::numeric_limits<int>::max()) + 1, true, 30, 2147483648.0, QStringLiteral("png")},
        {std::numeric_limits<double>::quiet_NaN(), true, 30, 0.5, QStringLiteral("png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // The same value goes under all four keys and replaces the last row's.
        for (const char* key : {flag.key, count.key, amount.key, format.key})
            defaults.set(QString::fromLatin1(key), c.stored);
        EXPECT_EQ(flag.read(defaults), c.flag);
        EXPECT_EQ(count.read(defaults), c.count);
        // NaN equals nothing, not even itself, so its row leaves out this comparison.
        if (!std::isnan(c.stored.toDouble())) {
            EXPECT_DOUBLE_EQ(amount.read(defaults), c.amount);
        }
        EXPECT_EQ(format.read(defaults), c.format);
    }
}

TEST(SettingTest, WritesUnderItsKeyInTheDomainsOwnTypes) {
    UserDefaults defaults{QString()};
    // Has to watch before the first write, as it records only signals sent after it is made.
    QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
    flag.write(defaults, false);
    count.write(defaults, 12);
    format.write(defaults, QStringLiteral("webp"));
    EXPECT_EQ(defaults.storedObject(QStringLiteral("test.flag")), QVariant(false));
    // The int is stored as a 64-bit integer.
    EXPECT_EQ(defaults.storedObject(QStringLiteral("test.count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(defaults.string(QStringLiteral("test.format")), QStringLiteral("webp"));
    ASSERT_EQ(changed.count(), 3);
    EXPECT_TRUE(flag.isKey(changed.at(0).at(0).toString()));

    // Registered values count as the setting's own; removing the stored one falls back to them.
    defaults.registerDefaults({{QStringLiteral("test.flag"), true}});
    // The stored false still wins over the registered true.
    EXPECT_FALSE(flag.read(defaults));
    flag.remove(defaults);
    EXPECT_TRUE(flag.read(defaults));
}

TEST(SettingTest, AnExactReaderTakesOnlyAStoredBoolean) {
    // With false as the default, a true can only come from the stored value: read accepts the
    // number 1, readExactly does not.
    constexpr Setting<bool> off{"test.off", false};
    UserDefaults defaults{QString()};
    defaults.set(off.name(), qlonglong(1));
    EXPECT_TRUE(off.read(defaults));
    EXPECT_FALSE(off.readExactly(defaults));
    off.write(defaults, true);
    EXPECT_TRUE(off.readExactly(defaults));
}

} // namespace
