/*
 * Compares swiftDescription with exact strings, first over a table of doubles and then under a
 * locale that writes a decimal comma.
 */
#include "Platform/Foundation/SwiftNumberFormat.h"

#include "support/PeerSkip.h"
#include <clocale>
#include <gtest/gtest.h>

namespace {

TEST(SwiftNumberFormat, PrintsLikeSwiftDescription) {
    // Plain notation ends on both sides: 0.0001 stays plain and 0.00001 turns into 1e-05, while
    // 2^53 is still plain and 1e16 is not.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {100.0, "100.0"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {-2.25, "-2.25"},
        {123456.789, "123456.789"},
        {1e16, "1e+16"},
        {9007199254740992.0, "9007199254740992.0"},
        {18014398509481984.0, "1.8014398509481984e+16"},
        {2e16, "2e+16"},
        {1e300, "1e+300"},
        {1e-300, "1e-300"},
        {5e-324, "5e-324"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(swiftDescription(value).toStdString(), text) << value;
}

TEST(SwiftNumberFormat, IgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, since the next setlocale call may overwrite the returned text.
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        ZR_SKIP_WITHOUT_PEER("no de_DE.UTF-8 locale on this machine (scripts/install-deps generates it)");
    // EXPECT, not ASSERT, so the process-wide locale is restored even on failure.
    EXPECT_EQ(swiftDescription(0.5), QStringLiteral("0.5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
