/*
 * Checks the text for byte counts in decimal and binary units, with the number written as the
 * given locale does, from a table of cases.
 */
#include "Shared/Extensions/ByteCountFormatter.h"

#include <gtest/gtest.h>

using ByteCountFormatter::Base;

TEST(ByteCountFormatter, FileStyleInBothBasesAndTheGivenLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates), german(QLocale::German, QLocale::Germany);
    // The number of decimals grows with the unit: 6,750,000 becomes 6,8 MB, but 1,234,567,890
    // becomes 1,23 GB. Rounding can reach the next unit: one byte below 1024 * 1024 is 1 MB.
    struct Case {
        qint64 bytes;
        Base base;
        QLocale locale;
        const char* text;
    } cases[] = {
        {0, Base::decimal, english, "0 bytes"},
        {-1, Base::decimal, english, "-1 byte"},
        {30'000'001, Base::decimal, english, "30 MB"},
        {6'750'000, Base::decimal, german, "6,8 MB"},
        {1'234'567'890, Base::decimal, german, "1,23 GB"},
        {5'000'000'000'000, Base::decimal, german, "5.000 GB"},
        {1023, Base::binary, QLocale::c(), "1023 bytes"},
        {1024 * 1024 - 1, Base::binary, QLocale::c(), "1 MB"},
        {1125899906842624 * 3, Base::binary, QLocale::c(), "3 PB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteCountFormatter::string(c.bytes, c.base, c.locale), QString::fromUtf8(c.text))
            << c.bytes;
}
