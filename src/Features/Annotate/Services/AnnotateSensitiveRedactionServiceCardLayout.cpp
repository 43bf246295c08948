// The payment-card layout pass of the redaction service: what only the layout of several
// recognised lines reveals about a card.
#include "Features/Annotate/Services/AnnotateSensitiveRedactionService.h"

#include "Services/Annotation/CanvasGeometry.h"

#include <QRegularExpression>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace {

using Line = AnnotateSensitiveOCRLine;
using Region = AnnotateSensitiveRedactionRegion;
using Service = AnnotateSensitiveRedactionService;

double centerY(const QRectF& r) {
    return r.top() + r.height() / 2;
}

// A plain substring test, so a keyword is also found inside a longer word.
bool containsAny(const QString& words, std::initializer_list<const char*> keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](const char* keyword) { return words.contains(QLatin1String(keyword)); });
}

bool isNumeric(char32_t c) {
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

// Upper-cases the text and joins its runs of letters, numbers and marks with single spaces:
// "Valid-thru: 09/27" becomes "VALID THRU 09 27". The keyword and name tests rely on this form.
// Working on code points keeps surrogate pairs whole.
QString Service::normalizedWords(const QString& text) {
    QStringList words;
    QString current;
    for (uint c : text.toUpper().toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            current.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        words.append(current);
    return words.join(u' ');
}

QRectF Service::rowBounds(const QList<Line>& row) {
    QRectF bounds;
    // The union starts from the first line's box, not from the empty rectangle; an empty row
    // returns that empty rectangle.
    for (qsizetype i = 0; i < row.size(); ++i)
        bounds = i == 0 ? row[i].bounds.normalized() : CanvasGeometry::unionOf(bounds, row[i].bounds);
    return bounds.normalized();
}

QList<QList<Line>> Service::groupedRows(const QList<Line>& lines) {
    QList<Line> ordered = lines;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Line& a, const Line& b) {
        const double dy = centerY(a.bounds) - centerY(b.bounds);
        if (std::abs(dy) < 0.5)
            return a.bounds.left() < b.bounds.left();
        return dy < 0;
    });
    QList<QList<Line>> rows;
    for (const Line& line : ordered) {
        // A line joins the first row whose centre is within 0.85 of the taller height, so with
        // heights of 20 the centres may be 17 points apart. The row's bounds are measured again
        // for each line because they grow as lines join.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const QList<Line>& r) {
            const QRectF bounds = rowBounds(r);
            return std::abs(centerY(line.bounds) - centerY(bounds)) <=
                   0.85 * std::max(line.bounds.height(), bounds.height());
        });
        if (row == rows.end())
            rows.append({line});
        else
            row->append(line);
    }
    // Lines joined in vertical order, so each row is sorted by left edge before its pieces can be
    // read as one number.
    for (QList<Line>& row : rows)
        std::stable_sort(row.begin(), row.end(),
                         [](const Line& a, const Line& b) { return a.bounds.left() < b.bounds.left(); });
    return rows;
}

// Accepts four or more digits with nothing but spaces and hyphens between them: "4111 1111"
// passes, "123" and "4111x" do not. A year passes too; the test of the whole run decides whether
// it belongs to a card.
bool Service::isPaymentCardNumberFragment(const QString& text) {
    int digits = 0;
    for (uint c : text.trimmed().toUcs4()) {
        if (isNumeric(c))
            ++digits;
        else if (c != u' ' && c != u'-')
            return false;
    }
    return digits >= 4;
}

// Gathers neighbouring fragments of a row into a run and judges the run as a whole. Four boxes
// reading "4111", "1111", "1111" and "1111" become one number of 16 digits that passes Luhn,
// though no box holds enough digits alone.
QList<Region> Service::paymentCardNumberRegions(const QList<QList<Line>>& rows, const QSizeF& size) {
    QList<Region> regions;
    for (const QList<Line>& row : rows) {
        QList<Line> run;
        const auto flush = [&] {
            if (run.isEmpty())
                return;
            QStringList texts;
            for (const Line& line : run)
                texts.append(line.text);
            const QString joined = texts.join(u' ');
            const QString digits = AnnotateSensitiveDataDetector::numericCharacters(joined);
            // Counts code points, because a numeric character outside the basic plane takes two
            // UTF-16 units.
            const qsizetype count = digits.toUcs4().size();
            // Either test is enough: 13 to 19 digits with a valid Luhn sum, or a joined text that
            // the detector accepts as a grouped card number.
            const bool card =
                (count >= 13 && count <= 19 && AnnotateSensitiveDataDetector::passesLuhn(digits)) ||
                AnnotateSensitiveDataDetector::isGroupedPaymentCardNumber(joined);
            if (card) {
                const QRectF clipped = clampedRect(rowBounds(run), size);
                // Checked before the margins are added, since they would give an empty rectangle a
                // size.
                if (clipped.width() > 0 && clipped.height() > 0) {
                    // The weakest line sets the confidence, capped at 0.97: lines at 0.99 and 0.90
                    // give 0.90.
                    float confidence = 0.97f;
                    for (const Line& line : run)
                        confidence = std::min(confidence, line.confidence);
                    regions.append({AnnotateSensitiveDataKind::creditCard,
                                    paddedClampedRect(clipped, AnnotateSensitiveDataKind::creditCard, size),
                                    confidence});
                }
            }
            run.clear();
        };
        for (const Line& line : row) {
            if (isPaymentCardNumberFragment(line.text))
                run.append(line);
            else
                flush();
        }
        // A run that reaches the end of the row has no other line to close it. Without this call a
        // row made only of fragments would yield nothing.
        flush();
    }
    return regions;
}

// "EXP" also matches inside longer words, but a label alone covers nothing: a region still needs a
// date-shaped value nearby.
bool Service::isExpirationLabel(const QString& text) {
    return containsAny(normalizedWords(text), {"VALID", "THRU", "EXP", "EXPIRES", "EXPIRY"});
}

// The whole trimmed text has to be the date: "09/27" and "09-2027" match, "9/27" and "09/27 123"
// do not. The first part may be any two digits.
bool Service::isPaymentCardExpirationValue(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:0[0-9]|1[0-2]|[0-9]{2})[/-](?:[0-9]{2}|[0-9]{4})$"));
    return pattern.match(text.trimmed()).hasMatch();
}

// The value may not start left of its label. Centres may differ by 2.4 times the taller height, 24
// points for heights of 10. The gap may reach 1.4 value widths but at least 64 points: 64 for a
// width of 40, 70 for 50. A value under its label has a negative gap and passes that last test.
bool Service::isNearbyExpirationLabel(const Line& label, const Line& value) {
    const QRectF l = label.bounds.normalized();
    const QRectF v = value.bounds.normalized();
    if (v.left() < l.left())
        return false;
    if (std::abs(centerY(v) - centerY(l)) > 2.4 * std::max(l.height(), v.height()))
        return false;
    return v.left() - l.right() <= std::max(1.4 * v.width(), 64.0);
}

QList<Region> Service::paymentCardExpirationRegions(const QList<Line>& lines, const QSizeF& size) {
    QList<Line> labels;
    for (const Line& line : lines)
        if (isExpirationLabel(line.text))
            labels.append(line);
    QList<Region> regions;
    if (labels.isEmpty())
        return regions;
    for (const Line& value : lines) {
        if (!isPaymentCardExpirationValue(value.text))
            continue;
        // One nearby label is enough, and a date without one is left uncovered.
        if (std::none_of(labels.begin(), labels.end(),
                         [&](const Line& label) { return isNearbyExpirationLabel(label, value); }))
            continue;
        const QRectF rect =
            paddedClampedRect(value.bounds, AnnotateSensitiveDataKind::paymentCardExpiration, size);
        if (rect.width() > 0 && rect.height() > 0)
            regions.append(
                {AnnotateSensitiveDataKind::paymentCardExpiration, rect, std::min(value.confidence, 0.94f)});
    }
    return regions;
}

bool Service::containsCardholderKeyword(const QString& text) {
    // Both spellings are needed because normalising turns "Card-holder" into two words.
    return containsAny(normalizedWords(text), {"CARDHOLDER", "CARD HOLDER"});
}

// Accepts two to four words of at least two letters each, none of them a stop word. "ALEX SAMPLE"
// passes; "A SAMPLE" fails on its short word and "VALID THRU" on the stop list.
bool Service::looksLikeCardholderName(const QString& text) {
    static const QStringList stopWords{"BANK", "VALID", "THRU", "MEMBER", "SINCE", "CARD", "NAME"};
    const QStringList words = normalizedWords(text).split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words.size() > 4)
        return false;
    for (const QString& word : words) {
        const QList<uint> points = word.toUcs4();
        if (points.size() < 2 || stopWords.contains(word))
            return false;
        if (!std::all_of(points.begin(), points.end(), [](uint c) { return u_isUAlphabetic(UChar32(c)); }))
            return false;
    }
    return true;
}

QList<Region> Service::paymentCardholderRegions(const QList<Line>& lines, const QList<Region>& cardRegions,
                                                const QSizeF& size) {
    QList<Region> regions;
    if (cardRegions.isEmpty())
        return regions;
    // Several card numbers count as one block with the lowest bottom and the leftmost edge. The
    // bounds already include the card margins, so a name's centre has to lie below the margin as
    // well.
    double cardBottom = cardRegions.front().bounds.bottom();
    double cardLeft = cardRegions.front().bounds.left();
    for (const Region& card : cardRegions) {
        cardBottom = std::max(cardBottom, card.bounds.bottom());
        cardLeft = std::min(cardLeft, card.bounds.left());
    }
    // The left edges may differ by 12% of the image width but at least 48 points: 120 for a width
    // of 1000, 48 for a width of 300.
    const double allowed = std::max(0.12 * size.width(), 48.0);
    for (const Line& line : lines) {
        const QRectF b = line.bounds.normalized();
        if (centerY(b) <= cardBottom || std::abs(b.left() - cardLeft) > allowed)
            continue;
        // A line with the keyword is covered even if it does not look like a name, so a label and
        // a name printed together are caught.
        if (!containsCardholderKeyword(line.text) && !looksLikeCardholderName(line.text))
            continue;
        const QRectF rect = paddedClampedRect(b, AnnotateSensitiveDataKind::paymentCardholderName, size);
        if (rect.width() > 0 && rect.height() > 0)
            regions.append(
                {AnnotateSensitiveDataKind::paymentCardholderName, rect, std::min(line.confidence, 0.92f)});
    }
    return regions;
}

QList<Region> Service::contextualRegions(const QList<Line>& lines, const QSizeF& size) {
    const QList<Region> cards = paymentCardNumberRegions(groupedRows(lines), size);
    // A card number is required first because the name test is loose: a two-word heading would
    // pass it in ordinary text.
    if (cards.isEmpty())
        return {};
    // Card numbers lead the list, so a later merge with an overlapping date or name keeps the card
    // kind.
    return cards + paymentCardExpirationRegions(lines, size) + paymentCardholderRegions(lines, cards, size);
}
