#include "Services/Configuration/SimpleTOMLParser.h"
#include "TomlTestSupport.h"

#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <variant>

using namespace toml_test;

namespace {

using Expected = std::variant<SimpleTOMLDocument, SimpleTOMLError>;

struct ParseCase {
    const char* name;
    QString text;
    Expected expected;
};

SimpleTOMLError lineError(int line, const char* text) {
    return SimpleTOMLError::invalidLine(line, QString::fromUtf8(text));
}
SimpleTOMLError keyError(const char* text) {
    return SimpleTOMLError::invalidKey(QString::fromUtf8(text));
}
SimpleTOMLError valueError(int line, const char* text) {
    return SimpleTOMLError::invalidValue(line, QString::fromUtf8(text));
}
const double inf = std::numeric_limits<double>::infinity();

const ParseCase parseCases[] = {
    // Comments, blank lines and "#" inside strings
    {"empty text", u(""), doc({})},
    {"only comments and blanks", u("# one\n\n   \n\t# two  \n"), doc({})},
    {"hash inside a string", u("a = \"x # y\" # tail"), doc({{{"a"}, S("x # y")}})},
    {"hash after escaped quotes", u("a = \"say \\\"#\\\" now\" # c"), doc({{{"a"}, S("say \"#\" now")}})},
    {"escaped backslash closes the string", u("a = \"dir\\\\\" # c"), doc({{{"a"}, S("dir\\")}})},
    {"comment after a header", u("[t] # section\nk = 1"), doc({{{"t", "k"}, I(1)}})},

    // Dotted and quoted keys
    {"dotted keys under a header", u("a.b.c = 1\n[x]\ny.z = true"),
     doc({{{"a", "b", "c"}, I(1)}, {{"x", "y", "z"}, B(true)}})},
    {"quoted key", u("\"quoted key\" = 1"), doc({{{"quoted key"}, I(1)}})},
    {"quoted key is still split at its dot", u("\"a.b\" = 2"), doc({{{"\"a", "b\""}, I(2)}})},
    {"blanks around dots, doubled and outer dots", u("a . b = 3\nc..d = 4\n.e. = 5"),
     doc({{{"a", "b"}, I(3)}, {{"c", "d"}, I(4)}, {{"e"}, I(5)}})},
    {"equals sign inside a quoted key", u("\"x=y\" = 5"), doc({{{"x=y"}, I(5)}})},
    {"bare key with blanks", u("two words = 1"), doc({{{"two words"}, I(1)}})},
    {"quoted header path", u("[ \"sec\" . sub ]\nk = 1"), doc({{{"sec", "sub", "k"}, I(1)}})},

    // Arrays
    {"nested array and comma in a string", u("a = [1, [2, 3], \"x,y\"]"),
     doc({{{"a"}, A({I(1), A({I(2), I(3)}), S("x,y")})}})},
    {"doubled and trailing commas", u("a = [1,,2,]"), doc({{{"a"}, A({I(1), I(2)})}})},
    {"empty and blank brackets", u("a = []\nb = [  ]"), doc({{{"a"}, A({})}, {{"b"}, A({})}})},
    {"brackets and quotes inside strings", u("a = [\"]\", \"[\", \"\\\"\"]"),
     doc({{{"a"}, A({S("]"), S("["), S("\"")})}})},
    {"mixed kinds", u("a = [true, 1.5, \"s\"]"), doc({{{"a"}, A({B(true), D(1.5), S("s")})}})},
    {"array over several lines, as other writers put it", u("a = [\n  \"x\", # first\r\n  \"#y\",\n]\nb = 1"),
     doc({{{"a"}, A({S("x"), S("#y")})}, {{"b"}, I(1)}})},
    {"array continued on the next line", u("a = [\n1]"), doc({{{"a"}, A({I(1)})}})},

    // Integers
    {"signed and padded integers", u("a = +42\nb = -0\nc = 007"),
     doc({{{"a"}, I(42)}, {{"b"}, I(0)}, {{"c"}, I(7)}})},
    {"64-bit limits", u("max = 9223372036854775807\nmin = -9223372036854775808"),
     doc({{{"max"}, I(std::numeric_limits<qint64>::max())},
          {{"min"}, I(std::numeric_limits<qint64>::min())}})},
    {"20-digit integers become doubles", u("a = 12345678901234567890\nb = -9223372036854775809"),
     doc({{{"a"}, D(12345678901234567890.0)}, {{"b"}, D(-9223372036854775809.0)}})},

    // Doubles, hexadecimal ones included
    {"hexadecimal integer and float", u("a = 0x10\nb = 0x1p4\nc = -0x1.8p1\nd = 0X.8P1\ne = +0x1p-1074"),
     doc({{{"a"}, D(16)},
          {{"b"}, D(16)},
          {{"c"}, D(-3)},
          {{"d"}, D(1)},
          {{"e"}, D(std::numeric_limits<double>::denorm_min())}})},
    {"decimal forms", u("a = 1e5\nb = .5\nc = 5.\nd = +1.5\ne = -0.0\nf = 2.5E-3"),
     doc({{{"a"}, D(1e5)},
          {{"b"}, D(0.5)},
          {{"c"}, D(5)},
          {{"d"}, D(1.5)},
          {{"e"}, D(-0.0)},
          {{"f"}, D(0.0025)}})},
    {"infinities in any case", u("a = inf\nb = -Infinity\nc = +INF"),
     doc({{{"a"}, D(inf)}, {{"b"}, D(-inf)}, {{"c"}, D(inf)}})},
    {"out of range saturates", u("a = 1e400\nb = -1e400\nc = 1e-400\nd = 0x1p2000\ne = 0.000001e-320"),
     doc({{{"a"}, D(inf)}, {{"b"}, D(-inf)}, {{"c"}, D(0)}, {{"d"}, D(inf)}, {{"e"}, D(0)}})},

    // Strings and booleans
    {"escapes", u("a = \"x\\ty\\nz\"\nb = \"\\r\\q\"\nc = \"end\\\"\nd = \"\""),
     doc({{{"a"}, S("x\ty\nz")}, {{"b"}, S("\\r\\q")}, {{"c"}, S("end\\")}, {{"d"}, S("")}})},
    {"unicode escapes", u("a = \"\\u00E9\\u000D\"\nb = \"\\uD800\\u12\""),
     doc({{{"a"}, S("\u00e9\r")}, {{"b"}, S("\\uD800\\u12")}})},
    {"a lone quote is an empty string", u("a = \""), doc({{{"a"}, S("")}})},
    {"booleans", u("a = true\nb = false"), doc({{{"a"}, B(true)}, {{"b"}, B(false)}})},

    // Duplicate keys and tables
    {"a repeated key keeps the last value", u("a = 1\na = 2"), doc({{{"a"}, I(2)}})},
    {"a plain value replaces a table", u("a.b = 1\na = 2"), doc({{{"a"}, I(2)}})},
    {"a dotted key replaces a plain value", u("a = 1\na.b = 2"), doc({{{"a", "b"}, I(2)}})},
    {"a repeated header merges", u("[t]\nx = 1\n[u]\n[t]\ny = 2"),
     doc({{{"t", "x"}, I(1)}, {{"t", "y"}, I(2)}, {{"u"}, V::table({})}})},

    // Line breaks
    {"CR LF line ends", u("a = 1\r\nb = 2\r\n"), doc({{{"a"}, I(1)}, {{"b"}, I(2)}})},
    {"every line-break character", u("a = 1\vb = 2\fc = 3\u0085d = 4\u2028e = 5\u2029f = 6\rg = 7"),
     doc({{{"a"}, I(1)},
          {{"b"}, I(2)},
          {{"c"}, I(3)},
          {{"d"}, I(4)},
          {{"e"}, I(5)},
          {{"f"}, I(6)},
          {{"g"}, I(7)}})},

    // Errors: headers and lines
    {"double-bracket header", u("[[a]]"), lineError(1, "[[a]]")},
    {"header with trailing text, as read", u("x = 1\n  [t] junk # c"), lineError(2, "  [t] junk # c")},
    {"unclosed header", u("[a"), lineError(1, "[a")},
    {"empty header", u("[]"), keyError("")},
    {"header of dots only", u("[ . ]"), keyError(".")},
    {"name without an equals sign", u("name"), lineError(1, "name")},
    {"line starting with an equals sign", u("= 1"), keyError("")},
    {"blank piece between dots", u("a. .b = 1"), keyError("a. .b")},
    {"header over a plain value", u("a = 1\n[a]"), keyError("a")},
    {"header below a plain value", u("x.a = 1\n[x.a.b]"), keyError("a.b")},

    // Errors: values
    {"single quotes", u("a = 'x'"), valueError(1, "'x'")},
    {"unclosed string", u("a = \"open"), valueError(1, "\"open")},
    {"underscore in a number", u("a = 1_000"), valueError(1, "1_000")},
    {"bad array element", u("a = [1, bad]"), valueError(1, "bad")},
    {"bad nested array", u("a = [[1, 2]"), valueError(1, "[1, 2")},
    {"unclosed array", u("a = [1, 2"), valueError(1, "[1, 2")},
    {"array left open to the end", u("a = [\n1,\nb = 2"), valueError(1, "[ 1, b = 2")},
    {"missing value", u("a = "), valueError(1, "")},
    {"capitalised boolean", u("a = True"), valueError(1, "True")},
    {"inline table", u("a = {b = 1}"), valueError(1, "{b = 1}")},
    {"date", u("d = 1979-05-27"), valueError(1, "1979-05-27")},
    {"bare string", u("a = hello"), valueError(1, "hello")},
    {"broken numbers", u("a = 1e"), valueError(1, "1e")},
    {"doubled sign", u("a = --1"), valueError(1, "--1")},
    {"sign and blank", u("a = + 1"), valueError(1, "+ 1")},
    {"prefix only", u("a = 0x"), valueError(1, "0x")},
    {"hexadecimal infinity", u("a = 0xinf"), valueError(1, "0xinf")},
    {"non-ASCII digits", u("a = \u0661"), valueError(1, "\u0661")},

    // Errors: line numbers
    {"CR LF counts as one break", u("a = 1\r\nb = 2\r\nc = ?\r\n"), valueError(3, "?")},
    {"lone CR is a break", u("a = 1\rb = ?"), valueError(2, "?")},
    {"CR then CR LF", u("a = 1\r\r\nb = ?"), valueError(3, "?")},
    {"Unicode line breaks", u("a = 1\u2028\u2029b = ?"), valueError(3, "?")},
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesTheDocumentOrTheError) {
    const ParseCase& c = GetParam();
    const auto parsed = SimpleTOMLParser::parse(c.text);
    if (const auto* expected = std::get_if<SimpleTOMLDocument>(&c.expected)) {
        ASSERT_TRUE(parsed.has_value()) << parsed.error().description().toStdString();
        EXPECT_EQ(*parsed, *expected);
    } else {
        ASSERT_FALSE(parsed.has_value()) << ::testing::PrintToString(*parsed);
        EXPECT_EQ(parsed.error(), std::get<SimpleTOMLError>(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseTable, ::testing::ValuesIn(parseCases), [](const auto& test) {
    std::string name;
    for (char c : std::string(test.param.name))
        name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
});

TEST(SimpleTOMLParser, ReadsNaNInItsForms) {
    const auto parsed = SimpleTOMLParser::parse(u("a = nan\nb = -NaN\nc = nan(123)\nd = [nan]"));
    ASSERT_TRUE(parsed.has_value());
    for (const char* key : {"a", "b", "c"}) {
        const auto value = parsed->value(QString::fromLatin1(key));
        ASSERT_TRUE(value && value->kind() == V::Kind::double_) << key;
        EXPECT_TRUE(std::isnan(*value->doubleValue())) << key;
    }
    EXPECT_NE(parsed->value(u("d")), parsed->value(u("d"))) << "NaN is unequal to itself, inside arrays too";
}

TEST(SimpleTOMLError, DescribesItselfForTheUser) {
    EXPECT_EQ(lineError(4, "[[x]]").description(), u("Invalid TOML at line 4: [[x]]"));
    EXPECT_EQ(keyError("a.b").description(), u("Invalid TOML key: a.b"));
    EXPECT_EQ(valueError(12, "1_000").description(), u("Invalid TOML value at line 12: 1_000"));
}

TEST(SimpleTOMLDocument, LooksUpPaths) {
    const SimpleTOMLDocument document = doc({{{"a", "b"}, I(1)}, {{"s"}, S("text")}});
    EXPECT_EQ(document.value(QStringList{}), V::table(document.root));
    EXPECT_EQ(document.value(u("a"), u("b")), I(1));
    EXPECT_EQ(document.value(QStringList{u("a")}), V::table({{u("b"), I(1)}}));
    EXPECT_EQ(document.value(u("a"), u("missing")), std::nullopt);
    EXPECT_EQ(document.value(u("missing"), u("b")), std::nullopt);
    EXPECT_EQ(document.value(u("s"), u("b")), std::nullopt) << "a string on the way is no table";
}

TEST(SimpleTOMLDocument, SetAndEnsureTableFailures) {
    SimpleTOMLDocument document = doc({{{"x", "a"}, I(1)}});
    EXPECT_EQ(document.set(I(2), {}).error(), keyError("Empty TOML key"));

    const SimpleTOMLDocument before = document;
    EXPECT_EQ(document.ensureTable({u("x"), u("a"), u("b")}).error(), keyError("a.b"));
    EXPECT_EQ(document, before) << "a failed ensureTable leaves no tables behind";
    EXPECT_TRUE(document.ensureTable({u("y"), u("z")}).has_value());
    EXPECT_EQ(document.value(u("y"), u("z")), V::table({}));
    EXPECT_TRUE(document.ensureTable({}).has_value());

    ASSERT_TRUE(document.set(I(3), {u("x"), u("a"), u("c")}).has_value());
    EXPECT_EQ(document.value(u("x"), u("a"), u("c")), I(3))
        << "a plain value on the way gives way to a table";
}

TEST(SimpleTOMLValue, Accessors) {
    const double two63 = 9223372036854775808.0;
    const std::pair<V, std::optional<qint64>> ints[] = {
        {I(5), 5},
        {D(3.0), 3},
        {D(-0.0), 0},
        {D(-two63), std::numeric_limits<qint64>::min()},
        {D(2.5), {}},
        {D(1e19), {}},
        {D(two63), {}},
        {D(inf), {}},
        {D(std::nan("")), {}},
        {S("3"), {}},
        {B(true), {}},
    };
    for (const auto& [value, expected] : ints)
        EXPECT_EQ(value.intValue(), expected) << describe(value).toStdString();

    EXPECT_EQ(I(2).doubleValue(), 2.0);
    EXPECT_EQ(D(0.5).doubleValue(), 0.5);
    EXPECT_EQ(S("2").doubleValue(), std::nullopt);
    EXPECT_EQ(S("x").stringValue(), u("x"));
    EXPECT_EQ(I(1).stringValue(), std::nullopt);
    EXPECT_EQ(B(false).boolValue(), false);
    EXPECT_EQ(I(0).boolValue(), std::nullopt);

    EXPECT_EQ(A({}).stringArrayValue(), QStringList());
    EXPECT_EQ(A({S("a"), S("b")}).stringArrayValue(), (QStringList{u("a"), u("b")}));
    EXPECT_EQ(A({S("a"), I(1)}).stringArrayValue(), std::nullopt);
    EXPECT_EQ(S("a").stringArrayValue(), std::nullopt);

    EXPECT_NE(I(1), D(1.0)) << "values of different kinds are unequal";
    EXPECT_NE(D(std::nan("")), D(std::nan("")));
    EXPECT_EQ(A({I(1), A({S("x")})}), A({I(1), A({S("x")})}));
    EXPECT_NE(A({I(1), I(2)}), A({I(2), I(1)}));
}

} // namespace
