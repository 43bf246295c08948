/*
 * Gives each dash style its stored text, its localized name and two patterns: a fixed one for the
 * icon and one that grows with the stroke width.
 */
#include "Services/Annotation/LineDashStyle.h"
#include <algorithm>

#include "Shared/Localization/Texts/AnnotateUI.h"

QString toRaw(LineDashStyle value) {
    switch (value) {
    case LineDashStyle::solid:
        return QStringLiteral("solid");
    case LineDashStyle::dashed:
        return QStringLiteral("dashed");
    case LineDashStyle::dotted:
        return QStringLiteral("dotted");
    }
    return {};
}

QString displayName(LineDashStyle value) {
    switch (value) {
    case LineDashStyle::solid:
        return L10n::AnnotateUI::lineStyleSolid();
    case LineDashStyle::dashed:
        return L10n::AnnotateUI::lineStyleDashed();
    case LineDashStyle::dotted:
        return L10n::AnnotateUI::lineStyleDotted();
    }
    return {};
}

QList<double> iconDash(LineDashStyle value) {
    switch (value) {
    case LineDashStyle::solid:
        return {};
    case LineDashStyle::dashed:
        return {4, 2.5};
    case LineDashStyle::dotted:
        return {0.1, 3};
    }
    return {};
}

// At width 4, dashed gives 12 and 8 and dotted 0 and 8; at width 0.5, w is 1 and dashed gives 3
// and 2. The lengths are already multiplied by the width, while a QPen dash pattern counts in pen
// widths.
QList<double> dashLengths(LineDashStyle value, double strokeWidth) {
    const double w = std::max(strokeWidth, 1.0);
    switch (value) {
    case LineDashStyle::solid:
        return {};
    case LineDashStyle::dashed:
        return {3 * w, 2 * w};
    case LineDashStyle::dotted:
        return {0, 2 * w};
    }
    return {};
}
