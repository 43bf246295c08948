#pragma once

#include "OCRRequest.h"
#include "OCRTextLine.h"

#include <QList>

// Puts the loose lines of one recognition pass in reading order, groups them into paragraphs by
// their vertical gaps and joins the paragraphs whose lines are fragments of running text. Boxes are
// normalised, origin at the lower-left, y upwards.
namespace OCRTextLayout {

using Paragraph = QList<OCRTextLine>;

QList<OCRTextLine> sortLinesForReadingOrder(const QList<OCRTextLine>& lines);
QList<Paragraph> groupParagraphs(const QList<OCRTextLine>& lines);
bool isSingleVisualRow(const Paragraph& lines);
bool shouldReflowParagraph(const Paragraph& lines, const OCRRequest& request);
QString reflowedParagraphText(const Paragraph& lines, const OCRRequest& request);
// The text of a result from lines already in reading order.
QString formatText(const QList<OCRTextLine>& lines, const OCRRequest& request);

} // namespace OCRTextLayout
