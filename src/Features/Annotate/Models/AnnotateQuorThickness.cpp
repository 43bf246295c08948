/*
 * Holds the measures behind the three steps and finds the step nearest to a given measure.
 * Strokes, tag text and dots read one table, so the sizes of a step are kept in one place.
 */
#include "Features/Annotate/Models/AnnotateQuorThickness.h"

#include <cmath>

QString toRaw(AnnotateQuorThickness value) {
    switch (value) {
    case AnnotateQuorThickness::small:
        return QStringLiteral("small");
    case AnnotateQuorThickness::medium:
        return QStringLiteral("medium");
    case AnnotateQuorThickness::large:
        return QStringLiteral("large");
    }
    return {};
}

namespace {

struct Step {
    double strokeWidth, tagFontSize, dotDiameter;
};

Step step(AnnotateQuorThickness value) {
    switch (value) {
    case AnnotateQuorThickness::small:
        return {3, 14, 4};
    case AnnotateQuorThickness::medium:
        return {5, 18, 7};
    case AnnotateQuorThickness::large:
        return {8, 24, 10};
    }
    return {};
}

// The strict comparison over cases in ascending order lets the smaller step win a tie: width 4 is
// 1 away from both 3 and 5 and gives small. Values beyond the table go to the end steps, so 100
// gives large.
template <typename Measure> AnnotateQuorThickness nearest(double value, Measure measure) {
    AnnotateQuorThickness best = AnnotateQuorThickness::small;
    for (AnnotateQuorThickness t : allCases<AnnotateQuorThickness>())
        if (std::abs(measure(t) - value) < std::abs(measure(best) - value))
            best = t;
    return best;
}

} // namespace

double strokeWidth(AnnotateQuorThickness value) {
    return step(value).strokeWidth;
}
double tagFontSize(AnnotateQuorThickness value) {
    return step(value).tagFontSize;
}
double dotDiameter(AnnotateQuorThickness value) {
    return step(value).dotDiameter;
}
AnnotateQuorThickness nearestThickness(double value) {
    return nearest(value, [](AnnotateQuorThickness t) { return strokeWidth(t); });
}
AnnotateQuorThickness nearestTagSize(double value) {
    return nearest(value, [](AnnotateQuorThickness t) { return tagFontSize(t); });
}
