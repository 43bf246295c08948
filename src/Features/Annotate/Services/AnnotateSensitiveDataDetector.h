#pragma once

#include "Features/Annotate/Services/AnnotateSensitiveTextMatch.h"

#include <QList>
#include <QString>

// Finds e-mail addresses, phone numbers, links, payment-card numbers, credentials and access
// tokens in the text of one recognised line. A pure function of the text: safe on any thread,
// and it never logs or keeps what it matched. The patterns are ICU regular expressions, compiled
// once per process.
class AnnotateSensitiveDataDetector {
public:
    // Sorted by location, then by length.
    QList<AnnotateSensitiveTextMatch> detect(const QString& text) const;

    // Numeric predicates read Unicode numeric values (full-width and Arabic-Indic digits count;
    // "½" is numeric but has no whole-number value).
    static bool hasPlausiblePaymentCardPrefix(const QString& digits);
    static bool passesLuhn(const QString& digits);
    static bool isGroupedPaymentCardNumber(const QString& text);
    // The characters of the text with the Unicode numeric property, in order.
    static QString numericCharacters(const QString& text);

    static void appendUnique(const AnnotateSensitiveTextMatch& match,
                             QList<AnnotateSensitiveTextMatch>& matches);
    // The phone rule that stands in for the platform's data detector.
    static QList<AnnotateSensitiveTextMatch> phoneNumberMatches(const QString& text);
};
