#include "Features/Annotate/Services/AnnotateSensitiveDataDetector.h"

#include <gtest/gtest.h>

namespace {

using K = AnnotateSensitiveDataKind;
using D = AnnotateSensitiveDataDetector;

struct Expected {
    K kind;
    QString covered;
    float confidence;
};

std::string describe(const QString& text, const QList<AnnotateSensitiveTextMatch>& matches) {
    std::string out;
    for (const auto& m : matches)
        out += toRaw(m.kind).toStdString() + "[" + text.mid(m.location, m.length).toStdString() + "] ";
    return out;
}

} // namespace

TEST(AnnotateSensitiveDataDetector, TrueAndFalseCasesPerKind) {
    struct Case {
        QString text;
        QList<Expected> expected;
    };
    const QString visa = QStringLiteral("4111 1111 1111 1111");
    const QString fullWidth = QStringLiteral("４１１１ １１１１ １１１１ １１１１");
    const QString arabicIndic = QStringLiteral("٤١١١١١١١١١١١١١١١");
    const Case cases[] = {
        {"", {}},
        {"Card: " + visa, {{K::creditCard, visa, 0.98f}}},
        // The pattern's last separator may be a space before a word boundary.
        {visa + " ok", {{K::creditCard, visa + " ", 0.98f}}},
        // A wrong check digit still counts when grouped by single spaces or hyphens.
        {"4111 1111 1111 1112", {{K::creditCard, "4111 1111 1111 1112", 0.98f}}},
        {"4111-1111-1111-1112", {{K::creditCard, "4111-1111-1111-1112", 0.98f}}},
        {"4111111111111112", {}},
        {"4111111111111111", {{K::creditCard, "4111111111111111", 0.98f}}},
        {"0000000000000", {}},
        {"0000000000000000000", {}},
        {"411111111111", {}},
        {"41111111111111111113", {}},
        // Luhn passes, but 99 is no issuer prefix.
        {"9999999999999995", {}},
        // ICU's \d and Unicode numeric values: full-width and Arabic-Indic digits are card digits.
        {fullWidth, {{K::creditCard, fullWidth, 0.98f}}},
        {arabicIndic, {{K::creditCard, arabicIndic, 0.98f}}},
        // The link detector's 0.93 is replaced by the pattern's 0.94 over the same address.
        {"write to bob.smith@example.com today", {{K::email, "bob.smith@example.com", 0.94f}}},
        {"BOB@EXAMPLE.ORG", {{K::email, "BOB@EXAMPLE.ORG", 0.94f}}},
        {"see https://example.com/docs?a=1.", {{K::url, "https://example.com/docs?a=1", 0.88f}}},
        // A link holding "@" that no address pattern covers.
        {"https://example.com/@someone", {{K::email, "https://example.com/@someone", 0.93f}}},
        {"password: hunter22", {{K::credential, "hunter22", 0.96f}}},
        {"API_KEY = \"abc123def\"", {{K::credential, "abc123def", 0.96f}}},
        {"password=abc12", {}}, // five characters are too few for a value
        {"authorization: bearer abcdefghij1234", {{K::accessToken, "abcdefghij1234", 0.97f}}},
        {"Authorization: Bearer short", {}},
        {"key AKIAABCDEFGHIJKLMNOP used", {{K::accessToken, "AKIAABCDEFGHIJKLMNOP", 0.98f}}},
        {"ghp_abcdefghijklmnopqrstuvwxyz0123",
         {{K::accessToken, "ghp_abcdefghijklmnopqrstuvwxyz0123", 0.98f}}},
        {"xoxb-1234567890-abcdef", {{K::accessToken, "xoxb-1234567890-abcdef", 0.98f}}},
        {"sk_live_abcdefghijklmnop1234", {{K::accessToken, "sk_live_abcdefghijklmnop1234", 0.98f}}},
        {"eyJhbGciOiJI.eyJzdWIiOiIx.SflKxwRJSMeK",
         {{K::accessToken, "eyJhbGciOiJI.eyJzdWIiOiIx.SflKxwRJSMeK", 0.98f}}},
        // The value is a credential first, then the longer, surer AI key pattern takes its place.
        {"api_key=sk-abcdefghijklmnopqrstuvwx", {{K::accessToken, "sk-abcdefghijklmnopqrstuvwx", 0.98f}}},
        {"Call +1 415-555-0134 now", {{K::phoneNumber, "+1 415-555-0134", 0.82f}}},
        {"Tel. (030) 1234 5678", {{K::phoneNumber, "(030) 1234 5678", 0.82f}}},
        {"+442071838750", {{K::phoneNumber, "+442071838750", 0.82f}}},
        {"on 2024-01-15 at 10.0.0.12 from 192.168.10.20, build 1.2.3", {}},
        // One-digit and long groups, national trunk prefixes, and form rows.
        {"Phone: +49 30 12345678", {{K::phoneNumber, "+49 30 12345678", 0.82f}}},
        {"Telefon 030 12345678", {{K::phoneNumber, "030 12345678", 0.82f}}},
        {"Tél. +33 1 42 68 53 00", {{K::phoneNumber, "+33 1 42 68 53 00", 0.82f}}},
        {"Tel:+81-3-1234-5678", {{K::phoneNumber, "+81-3-1234-5678", 0.82f}}},
        {"Mobile 01.42.68.53.00", {{K::phoneNumber, "01.42.68.53.00", 0.82f}}},
        {"Office 415.555.0134", {{K::phoneNumber, "415.555.0134", 0.82f}}},
        // Date-times, screen modes and grouped amounts are no numbers.
        {"2024-01-15 10:22:31", {}},
        {"Saved 15.01.2024 10:22", {}},
        {"1920 1080 60", {}},
        {"Total 12 345 678", {}},
        {"1 000 000 rows", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto matches = D().detect(c.text);
        ASSERT_EQ(matches.size(), c.expected.size()) << describe(c.text, matches);
        for (qsizetype i = 0; i < matches.size(); ++i) {
            EXPECT_EQ(matches[i].kind, c.expected[i].kind);
            EXPECT_EQ(c.text.mid(matches[i].location, matches[i].length), c.expected[i].covered);
            EXPECT_EQ(matches[i].confidence, c.expected[i].confidence);
        }
    }
}

TEST(AnnotateSensitiveDataDetector, SeveralHitsComeBackInTextOrder) {
    const QString text = QStringLiteral("secret=abcdefgh1 mail a@b.co card 5555 5555 5555 4444");
    const auto matches = D().detect(text);
    ASSERT_EQ(matches.size(), 3) << describe(text, matches);
    EXPECT_EQ(matches[0].kind, K::credential);
    EXPECT_EQ(matches[1].kind, K::email);
    EXPECT_EQ(matches[2].kind, K::creditCard);
    EXPECT_TRUE(std::is_sorted(matches.begin(), matches.end(),
                               [](const auto& a, const auto& b) { return a.location < b.location; }));
}

TEST(AnnotateSensitiveDataDetector, OverlapRule) {
    QList<AnnotateSensitiveTextMatch> list;
    D::appendUnique({K::url, 0, 10, 0.9f}, list);
    D::appendUnique({K::email, 10, 5, 0.5f}, list); // only touches: appended
    D::appendUnique({K::credential, 2, 12, 0.9f},
                    list); // equal confidence, longer: replaces the first in place
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (AnnotateSensitiveTextMatch{K::credential, 2, 12, 0.9f}));
    D::appendUnique({K::url, 3, 4, 0.9f}, list);          // shorter and no surer: dropped
    D::appendUnique({K::accessToken, 3, 4, 0.95f}, list); // surer: replaces
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (AnnotateSensitiveTextMatch{K::accessToken, 3, 4, 0.95f}));
}

TEST(AnnotateSensitiveDataDetector, NumericPredicates) {
    EXPECT_EQ(D::numericCharacters(QStringLiteral("a½3 ٤")), QStringLiteral("½3٤"));
    // "½" is numeric, but has no whole-number value.
    EXPECT_FALSE(D::passesLuhn(QStringLiteral("½")));
    EXPECT_FALSE(D::passesLuhn(QStringLiteral("411111111111111½")));
    EXPECT_TRUE(D::passesLuhn(QStringLiteral("79927398713")));
    EXPECT_FALSE(D::passesLuhn(QStringLiteral("79927398710")));
    EXPECT_FALSE(D::passesLuhn(QStringLiteral("0000")));
    EXPECT_FALSE(D::passesLuhn({}));
    EXPECT_TRUE(D::passesLuhn(QStringLiteral("７９９２７３９８７１３")));

    struct Prefix {
        const char* digits;
        bool plausible;
    };
    const Prefix prefixes[] = {{"41", true},   {"51", true},   {"56", false},   {"34", true},   {"37", true},
                               {"2221", true}, {"2720", true}, {"2721", false}, {"6011", true}, {"65", true},
                               {"644", true},  {"643", false}, {"35", true},    {"30", true},   {"36", true},
                               {"38", true},   {"39", true},   {"62", true},    {"99", false}};
    for (const Prefix& p : prefixes)
        EXPECT_EQ(D::hasPlausiblePaymentCardPrefix(QString::fromLatin1(p.digits) + "0000"), p.plausible)
            << p.digits;
    EXPECT_FALSE(D::hasPlausiblePaymentCardPrefix(QStringLiteral("4")));
    EXPECT_TRUE(D::hasPlausiblePaymentCardPrefix(QStringLiteral("４１")));

    EXPECT_TRUE(D::isGroupedPaymentCardNumber(QStringLiteral("  4111 1111 1111 1112\n")));
    EXPECT_TRUE(D::isGroupedPaymentCardNumber(QStringLiteral("4111-1111-1111")));
    EXPECT_FALSE(D::isGroupedPaymentCardNumber(QStringLiteral("4111  1111 1111 1112")));
    EXPECT_FALSE(D::isGroupedPaymentCardNumber(QStringLiteral("9111 1111 1111 1112")));
    EXPECT_FALSE(D::isGroupedPaymentCardNumber(QStringLiteral("4111 1111")));
}
