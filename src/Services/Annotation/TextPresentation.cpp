/*
 * Maps each text presentation to its raw text, icon name and help text, and tells which ones are
 * drawn with a bubble. The functions are independent of each other and hold no state, so a new
 * presentation needs an entry in each of the three switches and a decision in usesBubble().
 */
#include "Services/Annotation/TextPresentation.h"

QString toRaw(TextPresentation value) {
    switch (value) {
    case TextPresentation::plain:
        return QStringLiteral("plain");
    case TextPresentation::outline:
        return QStringLiteral("outline");
    case TextPresentation::label:
        return QStringLiteral("label");
    case TextPresentation::callout:
        return QStringLiteral("callout");
    case TextPresentation::tag:
        return QStringLiteral("tag");
    }
    // Reached only by a value outside the enumerators; the result is then a null string. The
    // switch has no default, so compilers can warn about a missing case.
    return {};
}

QString icon(TextPresentation value) {
    switch (value) {
    case TextPresentation::plain:
        return QStringLiteral("textformat");
    case TextPresentation::outline:
        return QStringLiteral("textformat.characters");
    case TextPresentation::label:
        return QStringLiteral("rectangle.fill");
    case TextPresentation::callout:
        return QStringLiteral("text.bubble.fill");
    case TextPresentation::tag:
        return QStringLiteral("tag.fill");
    }
    return {};
}

QString helpText(TextPresentation value) {
    switch (value) {
    case TextPresentation::plain:
        return QStringLiteral("Transparent text");
    case TextPresentation::outline:
        return QStringLiteral("Outlined text");
    case TextPresentation::label:
        return QStringLiteral("Text label");
    case TextPresentation::callout:
        return QStringLiteral("Callout label");
    case TextPresentation::tag:
        return QStringLiteral("Tag label");
    }
    return {};
}

// Plain and outline give false, and so would a new presentation until it is added here, without
// any compiler warning.
bool usesBubble(TextPresentation value) {
    return value == TextPresentation::label || value == TextPresentation::callout ||
           value == TextPresentation::tag;
}
