/*
 * Orders recognized lines and turns them into plain text. formatText splits the lines into
 * paragraphs with groupParagraphs, asks shouldReflowParagraph whether the line breaks of each are
 * accidental, and either joins the lines through reflowedParagraphText or keeps one per row. It
 * does not sort: sortLinesForReadingOrder has to run before it, because grouping compares only
 * neighbouring lines. Distances are judged relative to line heights, widths as fractions of the
 * image.
 */
#include "OCRTextLayout.h"

#include "OCRTextHeuristics.h"

#include <algorithm>

namespace OCRTextLayout {

namespace {

using namespace OCRTextHeuristics;

double midY(const QRectF& box) {
    return (box.top() + box.bottom()) / 2;
}
// QRectF's top is its smallest y: in these y-up boxes that is the bottom edge.
double minY(const QRectF& box) {
    return box.top();
}
double maxY(const QRectF& box) {
    return box.bottom();
}

double averageHeight(const QList<OCRTextLine>& lines) {
    double sum = 0;
    for (const auto& line : lines)
        sum += line.boundingBox.height();
    return lines.isEmpty() ? 0 : sum / double(lines.size());
}

// Above 17 meaningful characters a third must be CJK, below that at least six. At 18 the third is
// also six, so the two rules meet without a jump.
bool isCJKDominant(const QString& text) {
    const int meaningful = meaningfulCharacterCount(text);
    const int cjk = cjkCharacterCount(text);
    return meaningful > 17 ? cjk >= meaningful / 3 : cjk >= 6;
}

QString joinedTexts(const Paragraph& lines) {
    QString joined;
    for (const auto& line : lines)
        joined += line.text;
    return joined;
}

// A CJK language in the request decides by itself; otherwise the text of the paragraph does.
bool usesCJKRules(const Paragraph& lines, const OCRRequest& request) {
    const auto language = normalizedLanguage(request);
    return (language && isCJKLanguage(*language)) || isCJKDominant(joinedTexts(lines));
}

} // namespace

QList<OCRTextLine> sortLinesForReadingOrder(const QList<OCRTextLine>& lines) {
    QList<OCRTextLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [](const OCRTextLine& a, const OCRTextLine& b) {
        const QRectF& x = a.boundingBox;
        const QRectF& y = b.boundingBox;
        // Centres closer than 0.6 of the taller box count as one row, ordered left to right. For
        // boxes 0.05 high the limit is 0.03: centres at 0.50 and 0.48 share a row, 0.50 and 0.45
        // do not.
        if (std::abs(midY(x) - midY(y)) > 0.6 * std::max(x.height(), y.height()))
            return maxY(x) > maxY(y);
        return x.left() < y.left();
    });
    return sorted;
}

QList<Paragraph> groupParagraphs(const QList<OCRTextLine>& lines) {
    QList<Paragraph> paragraphs;
    if (lines.isEmpty())
        return paragraphs;
    const double average = averageHeight(lines);
    Paragraph current{lines.front()};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const OCRTextLine& line = lines[i];
        const OCRTextLine& previous = current.back();
        // Negative when the boxes overlap vertically, as for two pieces of one row, which
        // therefore stay together.
        const double gap = minY(previous.boundingBox) - maxY(line.boundingBox);
        // The taller neighbour can raise the limit. With an average height of 0.04, two lines of
        // 0.04 split beyond 0.03, but a heading of 0.08 keeps the next line up to a gap of 0.0544.
        const double threshold = std::max(
            average * 0.75, std::max(previous.boundingBox.height(), line.boundingBox.height()) * 0.68);
        if (gap > threshold) {
            paragraphs.append(current);
            current = {line};
        } else {
            current.append(line);
        }
    }
    // The loop stores a paragraph only when the next one begins, so the last is added here.
    paragraphs.append(current);
    return paragraphs;
}

bool isSingleVisualRow(const Paragraph& lines) {
    if (lines.size() < 2)
        return false;
    double top = maxY(lines.front().boundingBox);
    double bottom = minY(lines.front().boundingBox);
    for (const auto& line : lines) {
        top = std::max(top, maxY(line.boundingBox));
        bottom = std::min(bottom, minY(line.boundingBox));
    }
    const double average = averageHeight(lines);
    // Two boxes 0.04 high may span 0.058 in all: shifted by 0.01 they are one row, by 0.02 they
    // are two. Boxes without height never form a row.
    return average > 0 && top - bottom <= average * 1.45;
}

bool shouldReflowParagraph(const Paragraph& lines, const OCRRequest& request) {
    const qsizetype count = lines.size();
    if (count < 2)
        return false;
    if (isSingleVisualRow(lines))
        return true;
    double widthSum = 0;
    int longestLine = 0;
    for (const auto& line : lines) {
        widthSum += line.boundingBox.width();
        longestLine = std::max(longestLine, meaningfulCharacterCount(line.text));
    }
    const double averageWidth = widthSum / double(count);
    // Two narrow CJK lines keep their break, as short labels would; three or more are joined
    // whatever their width.
    if (usesCJKRules(lines, request))
        return averageWidth >= 0.24 || count != 2;
    // For other scripts, wide lines, one line of at least 28 meaningful characters or at least
    // four lines mark running text. Two or three short, narrow lines stay apart.
    if (averageWidth >= 0.36)
        return true;
    if (longestLine > 27)
        return true;
    return count > 3;
}

QString reflowedParagraphText(const Paragraph& lines, const OCRRequest& request) {
    static const QString leadingInlinePunctuation = QStringLiteral(",.;:!?)]}%");
    const QString separator = usesCJKRules(lines, request) ? QString() : QStringLiteral(" ");
    QString text;
    for (const auto& line : lines) {
        const QString piece = line.text.trimmed();
        // Skipping blank pieces keeps a separator from being added twice.
        if (piece.isEmpty())
            continue;
        if (text.isEmpty()) {
            text = piece;
        } else if (separator.isEmpty()) { // NOLINT(bugprone-branch-clone): a hyphen's join goes first
            // Nothing goes between CJK lines, and a hyphen at a line's end stays.
            text += piece;
        } else if (text.endsWith(u'-')) {
            // "recog-" followed by "nition" gives "recognition".
            text.chop(1);
            text += piece;
        } else if (leadingInlinePunctuation.contains(piece.front())) {
            text += piece;
        } else {
            text += separator + piece;
        }
    }
    return text;
}

QString formatText(const QList<OCRTextLine>& lines, const OCRRequest& request) {
    QStringList texts;
    for (const Paragraph& paragraph : groupParagraphs(lines)) {
        QString text;
        if (shouldReflowParagraph(paragraph, request)) {
            text = reflowedParagraphText(paragraph, request);
        } else {
            QStringList parts;
            for (const auto& line : paragraph)
                parts.append(line.text.trimmed());
            text = parts.join(u'\n');
        }
        text = text.trimmed();
        // A blank paragraph is left out, so that the join does not produce extra empty lines.
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace OCRTextLayout
