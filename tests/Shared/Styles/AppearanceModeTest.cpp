/*
 * Checks that appearance modes convert to and from their raw text exactly, list in a fixed order,
 * show the expected names and work as set elements.
 */
#include "Shared/Styles/AppearanceMode.h"
#include "Shared/Localization/Texts/Appearance.h"

#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

#include <QSet>

ZR_TESTS_IN_ENGLISH();

TEST(AppearanceMode, RawValuesAreExactAndRoundTrip) {
    EXPECT_EQ(fromRaw<AppearanceMode>(u"Light"), AppearanceMode::light);
    EXPECT_EQ(toRaw(AppearanceMode::dark), QStringLiteral("Dark"));
    // Wrong case, empty text and a leading space must all give no value, so the lookup may neither
    // fold case nor trim.
    for (const char16_t* raw : {u"light", u"dark", u"SYSTEM", u"", u" Light"})
        EXPECT_FALSE(fromRaw<AppearanceMode>(raw)) << QString::fromUtf16(raw).toStdString();
    for (AppearanceMode mode : allCases<AppearanceMode>())
        EXPECT_EQ(fromRaw<AppearanceMode>(toRaw(mode)), mode);
}

TEST(AppearanceMode, CasesListInPickerOrderWithTheirNames) {
    QStringList raws, names;
    for (AppearanceMode mode : allCases<AppearanceMode>()) {
        raws.append(toRaw(mode));
        names.append(displayName(mode));
    }
    EXPECT_EQ(raws, (QStringList{"System", "Light", "Dark"}));
    EXPECT_EQ(names, (QStringList{"System", "Light", "Dark"}));
    EXPECT_EQ(displayName(AppearanceMode::dark), L10n::Appearance::dark());
    // Light is given twice, so four entries collapse to three; that needs the hash and the
    // equality of the enum to agree.
    const QSet<AppearanceMode> set{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark,
                                   AppearanceMode::light};
    EXPECT_EQ(set.size(), 3);
}
