/*
 * Translates the toolbar's three text styles to raw text and to and from text presentations. Each
 * style survives the trip to a presentation and back, but the reverse loses detail: a callout
 * reads as fill, and fill gives label.
 */
#include "Features/Annotate/Models/AnnotateQuorTextStyle.h"

QString toRaw(AnnotateQuorTextStyle value) {
    switch (value) {
    case AnnotateQuorTextStyle::normal:
        return QStringLiteral("normal");
    case AnnotateQuorTextStyle::fill:
        return QStringLiteral("fill");
    case AnnotateQuorTextStyle::outline:
        return QStringLiteral("outline");
    }
    return {};
}

TextPresentation presentation(AnnotateQuorTextStyle value) {
    switch (value) {
    case AnnotateQuorTextStyle::normal:
        return TextPresentation::plain;
    case AnnotateQuorTextStyle::fill:
        return TextPresentation::label;
    case AnnotateQuorTextStyle::outline:
        return TextPresentation::outline;
    }
    return TextPresentation::plain;
}

AnnotateQuorTextStyle quorTextStyle(TextPresentation p) {
    switch (p) {
    case TextPresentation::plain:
        return AnnotateQuorTextStyle::normal;
    case TextPresentation::outline:
        return AnnotateQuorTextStyle::outline;
    // A presentation added later also lands here, as fill.
    default:
        return AnnotateQuorTextStyle::fill;
    }
}
