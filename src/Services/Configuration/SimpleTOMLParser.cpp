#include "SimpleTOMLParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Every line-break character ends a line; CR LF together is one break, so line numbers match
// what an editor shows for a file saved with Windows line ends.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i]))
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

// The in-string and escaped flags of a walk along a line: a comment, the equals sign of an
// assignment and the comma between array elements count only outside double-quoted strings.
struct QuoteState {
    bool inString = false;
    bool escaped = false;

    // Takes the next character; true when it stands outside a string and is no quote.
    bool outside(QChar c) {
        if (escaped) {
            escaped = false;
            return false;
        }
        if (c == QLatin1Char('\\') && inString) {
            escaped = true;
            return false;
        }
        if (c == QLatin1Char('"')) {
            inString = !inString;
            return false;
        }
        return !inString;
    }
};

qsizetype findOutsideString(const QString& text, QChar stop);

// Opening minus closing brackets outside strings, and the deepest point reached, taken piece by
// piece: an array left open over many lines is scanned once, not once per added line.
struct BracketScan {
    QuoteState quotes;
    int depth = 0;
    int deepest = 0;

    void take(QStringView text) {
        for (const QChar c : text) {
            if (!quotes.outside(c))
                continue;
            if (c == QLatin1Char('[')) {
                deepest = std::max(deepest, ++depth);
            } else if (c == QLatin1Char(']')) {
                --depth;
            }
        }
    }
};

QString withoutComment(const QString& line) {
    const qsizetype comment = findOutsideString(line, QLatin1Char('#'));
    return (comment >= 0 ? line.left(comment) : line).trimmed();
}

qsizetype findOutsideString(const QString& text, QChar stop) {
    QuoteState quotes;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (quotes.outside(text[i]) && text[i] == stop)
            return i;
    return -1;
}

std::expected<QStringList, SimpleTOMLError> parseKeyPath(const QString& text) {
    QStringList path;
    for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const QString key = piece.trimmed();
        if (key.isEmpty())
            return std::unexpected(SimpleTOMLError::invalidKey(text));
        if (key.startsWith(QLatin1Char('"')) && key.endsWith(QLatin1Char('"')))
            path.append(key.size() >= 2 ? key.mid(1, key.size() - 2) : QString());
        else
            path.append(key);
    }
    if (path.isEmpty())
        return std::unexpected(SimpleTOMLError::invalidKey(text));
    return path;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// \uXXXX of a Unicode scalar value starting at `index` (the backslash), or -1.
int unicodeEscape(QStringView text, qsizetype index) {
    if (index + 5 >= text.size())
        return -1;
    if (text[index + 1] != QLatin1Char('u'))
        return -1;
    int code = 0;
    for (qsizetype i = index + 2; i < index + 6; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    if (code >= 0xD800 && code <= 0xDFFF)
        return -1;
    return code;
}

// \" \\ \n \t, and \uXXXX, which the writer uses for every other control character; any other
// backslash stays as written.
QString unescape(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            result.append(c);
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('"') || next == QLatin1Char('\\')) {
            result.append(next);
            ++i;
        } else if (next == QLatin1Char('n')) {
            result.append(QLatin1Char('\n'));
            ++i;
        } else if (next == QLatin1Char('t')) {
            result.append(QLatin1Char('\t'));
            ++i;
        } else if (const int code = unicodeEscape(text, i); code >= 0) {
            result.append(QChar(static_cast<char16_t>(code)));
            i += 5;
        } else {
            result.append(c);
        }
    }
    return result;
}

// Views into the inner text: nothing is copied on the way down a nested array.
QList<QStringView> splitArrayElements(QStringView inner) {
    QList<QStringView> elements;
    QuoteState quotes;
    int depth = 0;
    qsizetype start = 0;
    auto finish = [&](qsizetype end) {
        const QStringView element = inner.sliced(start, end - start).trimmed();
        if (!element.isEmpty())
            elements.append(element);
        start = end + 1;
    };
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (!quotes.outside(c))
            continue;
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            finish(i);
    }
    finish(inner.size());
    return elements;
}

// An optional sign and ASCII digits that fit 64 bits.
std::optional<qint64> parseInteger(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    // from_chars takes a minus sign itself, which keeps -2^63 in range; it refuses a plus sign.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// For a number too large or too small for a double: whether it overflows (rather than
// underflows), judged by the position of its first significant digit and its exponent.
bool overflows(std::string_view body, bool hex) {
    const auto markAt = body.find_first_of(hex ? "pP" : "eE");
    std::string_view mantissa = body.substr(0, markAt);
    long long exponent = 0;
    if (markAt != std::string_view::npos) {
        std::string_view e = body.substr(markAt + 1);
        const bool negative = !e.empty() && e.front() == '-';
        if (!e.empty() && (e.front() == '-' || e.front() == '+'))
            e.remove_prefix(1);
        for (char c : e)
            exponent = std::min(exponent * 10 + (c - '0'), 1LL << 40);
        if (negative)
            exponent = -exponent;
    }
    const auto point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    const long long digitWeight = hex ? 4 : 1; // a hex digit is four binary places
    const auto firstWhole = whole.find_first_not_of('0');
    long long magnitude;
    if (firstWhole != std::string_view::npos) {
        magnitude = static_cast<long long>(whole.size() - firstWhole) * digitWeight;
    } else {
        const auto firstFraction = fraction.find_first_not_of('0');
        if (firstFraction == std::string_view::npos)
            return false;
        magnitude = -static_cast<long long>(firstFraction) * digitWeight;
    }
    return magnitude + exponent > 0;
}

// The C library's text-to-double syntax, read without the process locale: decimal with an
// optional fraction and exponent, hexadecimal (0x1p4), inf, infinity and nan in any case.
std::optional<double> parseDouble(const std::string& text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty() || body.front() == '+' || body.front() == '-')
        return std::nullopt;
    const bool hex = body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    if (hex) {
        body.remove_prefix(2);
        // Digits or a point must follow: "0xinf" is no number.
        if (body.empty() || (body.front() != '.' && hexDigit(QLatin1Char(body.front())) < 0))
            return std::nullopt;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value,
                                           hex ? std::chars_format::hex : std::chars_format::general);
    if (ptr != body.data() + body.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        value = overflows(body, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

// Arrays recurse once per level; the caller has checked the depth.
std::expected<SimpleTOMLValue, SimpleTOMLError> parseValue(QStringView text, int line) {
    if (text.startsWith(QLatin1Char('"'))) {
        if (!text.endsWith(QLatin1Char('"')))
            return std::unexpected(SimpleTOMLError::invalidValue(line, text.toString()));
        return SimpleTOMLValue::string(
            unescape(text.size() >= 2 ? text.sliced(1, text.size() - 2) : QStringView()));
    }
    if (text == QLatin1String("true"))
        return SimpleTOMLValue::bool_(true);
    if (text == QLatin1String("false"))
        return SimpleTOMLValue::bool_(false);
    if (text.startsWith(QLatin1Char('['))) {
        if (!text.endsWith(QLatin1Char(']')) || text.size() < 2)
            return std::unexpected(SimpleTOMLError::invalidValue(line, text.toString()));
        const QList<QStringView> parts = splitArrayElements(text.sliced(1, text.size() - 2));
        SimpleTOMLValue::Array elements;
        elements.reserve(parts.size());
        for (const QStringView element : parts) {
            auto value = parseValue(element, line);
            if (!value)
                return std::unexpected(value.error());
            elements.append(std::move(*value));
        }
        return SimpleTOMLValue::array(std::move(elements));
    }
    // Numbers are ASCII; anything else cannot be one.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii && !text.isEmpty()) {
        const std::string latin = text.toLatin1().toStdString();
        if (const auto integer = parseInteger(latin))
            return SimpleTOMLValue::integer(*integer);
        if (const auto number = parseDouble(latin))
            return SimpleTOMLValue::double_(*number);
    }
    return std::unexpected(SimpleTOMLError::invalidValue(line, text.toString()));
}

} // namespace

std::expected<SimpleTOMLDocument, SimpleTOMLError> SimpleTOMLParser::parse(const QString& text) {
    SimpleTOMLDocument document;
    QStringList currentTable;
    const QStringList lines = splitLines(text);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index + 1);
        const QString& raw = lines[index];
        const QString line = withoutComment(raw);
        if (line.isEmpty())
            continue;

        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 2 || line.startsWith(QLatin1String("[[")))
                return std::unexpected(SimpleTOMLError::invalidLine(lineNumber, raw));
            auto path = parseKeyPath(line.mid(1, line.size() - 2).trimmed());
            if (!path)
                return std::unexpected(path.error());
            if (path->size() > maximumDepth)
                return std::unexpected(SimpleTOMLError::nestedTooDeep(lineNumber, raw, maximumDepth));
            if (auto made = document.ensureTable(*path); !made)
                return std::unexpected(made.error());
            currentTable = *path;
            continue;
        }

        const qsizetype equals = findOutsideString(line, QLatin1Char('='));
        if (equals < 0)
            return std::unexpected(SimpleTOMLError::invalidLine(lineNumber, raw));
        auto key = parseKeyPath(line.left(equals).trimmed());
        if (!key)
            return std::unexpected(key.error());
        if (currentTable.size() + key->size() > maximumDepth)
            return std::unexpected(SimpleTOMLError::nestedTooDeep(lineNumber, raw, maximumDepth));
        QString valueText = line.mid(equals + 1).trimmed();
        // An array may go on over the next lines, as other TOML writers put one element a line.
        if (valueText.startsWith(QLatin1Char('['))) {
            BracketScan brackets;
            brackets.take(valueText);
            while (brackets.depth > 0 && brackets.deepest <= maximumDepth && index + 1 < lines.size()) {
                const QString next = withoutComment(lines[++index]);
                brackets.take(u" ");
                brackets.take(next);
                valueText += QLatin1Char(' ') + next;
            }
            if (brackets.deepest > maximumDepth)
                return std::unexpected(SimpleTOMLError::nestedTooDeep(lineNumber, raw, maximumDepth));
        }
        auto value = parseValue(valueText, lineNumber);
        if (!value)
            return std::unexpected(value.error());
        if (auto stored = document.set(*value, currentTable + *key); !stored)
            return std::unexpected(stored.error());
    }
    return document;
}
