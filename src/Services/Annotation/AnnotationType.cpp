/*
 * Maps an annotation's payload to the tool behind it, to the controls it offers and to its stored
 * name, and compares two annotations. Everything starts from kind(), which is the index of the
 * active variant alternative, so the order of Kind and of Payload must stay the same. Most
 * quick-bar queries turn the kind into a tool and ask the tool table; line style is decided here
 * by kind.
 */
#include "Services/Annotation/AnnotationType.h"

#include "Services/Annotation/CanvasGeometry.h"

using CanvasGeometry::same;

// Several kinds can share a tool: a freehand highlight and a highlight shape both give
// highlighter, and both blur forms give blur. An embedded image has no drawing tool and reports
// selection.
AnnotationToolType AnnotationType::toolType() const {
    using T = AnnotationToolType;
    switch (kind()) {
    case Kind::path:
        return T::pencil;
    case Kind::arrow:
        return T::arrow;
    case Kind::line:
        return T::line;
    case Kind::text:
        return T::text;
    case Kind::highlight:
    case Kind::highlightShape:
        return T::highlighter;
    case Kind::blur:
    case Kind::blurStroke:
        return T::blur;
    case Kind::counter:
        return T::counter;
    case Kind::watermark:
        return T::watermark;
    case Kind::embeddedImage:
        return T::selection;
    case Kind::rectangle:
        return T::rectangle;
    case Kind::filledRectangle:
        return T::filledRectangle;
    case Kind::oval:
        return T::oval;
    case Kind::spotlight:
        return T::spotlight;
    }
    return T::selection;
}

bool AnnotationType::supportsPropertyEditing() const {
    return kind() != Kind::embeddedImage;
}
// The leading :: picks the free function that takes a tool; without it the name would resolve to
// this member, which takes no argument. The colour, width and fill queries below build on this
// one, so a kind without a bar fails them all.
bool AnnotationType::supportsQuickPropertiesBar() const {
    return supportsPropertyEditing() && ::supportsQuickPropertiesBar(toolType());
}
bool AnnotationType::supportsQuickStrokeColor() const {
    return supportsQuickPropertiesBar() && ::supportsQuickStrokeColor(toolType());
}
bool AnnotationType::supportsQuickStrokeWidth() const {
    return supportsQuickPropertiesBar() && ::supportsQuickStrokeWidth(toolType());
}
bool AnnotationType::supportsQuickFillColor() const {
    return supportsQuickPropertiesBar() && ::supportsQuickFillColor(toolType());
}
// Differs from the tool table only for arrows, where the answer depends on the arrow type held in
// the geometry.
bool AnnotationType::supportsQuickLineStyle() const {
    switch (kind()) {
    case Kind::line:
    case Kind::rectangle:
    case Kind::filledRectangle:
    case Kind::oval:
    case Kind::spotlight:
        return true;
    case Kind::arrow:
        // The pointer cannot be null here, because kind() and as() read the same variant index.
        return as<Arrow>()->geometry.arrowType() == ArrowType::classic;
    default:
        return false;
    }
}

namespace {

// Visitor for a pair of payloads. std::visit needs a call that compiles for each combination of
// alternatives: two payloads of one kind pick their exact overload, empty ones the constrained
// template, and mixed kinds the catch-all.
struct PayloadEqual {
    bool operator()(const AnnotationType::Path& a, const AnnotationType::Path& b) const {
        return same(a.points, b.points);
    }
    bool operator()(const AnnotationType::Arrow& a, const AnnotationType::Arrow& b) const {
        return a.geometry == b.geometry;
    }
    bool operator()(const AnnotationType::Line& a, const AnnotationType::Line& b) const {
        return same(a.start, b.start) && same(a.end, b.end);
    }
    bool operator()(const AnnotationType::Text& a, const AnnotationType::Text& b) const {
        return a.text == b.text;
    }
    bool operator()(const AnnotationType::Highlight& a, const AnnotationType::Highlight& b) const {
        return same(a.points, b.points);
    }
    bool operator()(const AnnotationType::HighlightShapeFill& a,
                    const AnnotationType::HighlightShapeFill& b) const {
        return a.shape == b.shape;
    }
    bool operator()(const AnnotationType::Blur& a, const AnnotationType::Blur& b) const {
        return a.type == b.type;
    }
    bool operator()(const AnnotationType::BlurStroke& a, const AnnotationType::BlurStroke& b) const {
        return a.type == b.type && same(a.points, b.points);
    }
    bool operator()(const AnnotationType::Counter& a, const AnnotationType::Counter& b) const {
        return a.value == b.value;
    }
    bool operator()(const AnnotationType::Watermark& a, const AnnotationType::Watermark& b) const {
        return a.text == b.text;
    }
    bool operator()(const AnnotationType::EmbeddedImage& a, const AnnotationType::EmbeddedImage& b) const {
        return a.assetId == b.assetId;
    }
    // Payloads without fields are equal as soon as their kinds match, so two Rectangle values
    // always compare equal; their position and size are not part of this type.
    template <typename T>
    requires std::is_empty_v<T>
    bool operator()(const T&, const T&) const { return true; }
    // Also catches a payload type that has fields but no overload above, and such a value would
    // not even equal itself. Add an overload together with any new payload that carries data.
    template <typename A, typename B> bool operator()(const A&, const B&) const { return false; }
};

} // namespace

bool AnnotationType::operator==(const AnnotationType& other) const {
    return std::visit(PayloadEqual{}, m_payload, other.m_payload);
}

// These names are separate from the tool keys: a pencil stroke is "path" here but "pencil" as a
// tool. Renaming an enumerator leaves the text as it is, which keeps stored data readable.
QString toRaw(AnnotationType::Kind kind) {
    using K = AnnotationType::Kind;
    switch (kind) {
    case K::path:
        return QStringLiteral("path");
    case K::arrow:
        return QStringLiteral("arrow");
    case K::line:
        return QStringLiteral("line");
    case K::text:
        return QStringLiteral("text");
    case K::highlight:
        return QStringLiteral("highlight");
    case K::highlightShape:
        return QStringLiteral("highlightShape");
    case K::blur:
        return QStringLiteral("blur");
    case K::blurStroke:
        return QStringLiteral("blurStroke");
    case K::counter:
        return QStringLiteral("counter");
    case K::watermark:
        return QStringLiteral("watermark");
    case K::embeddedImage:
        return QStringLiteral("embeddedImage");
    case K::rectangle:
        return QStringLiteral("rectangle");
    case K::filledRectangle:
        return QStringLiteral("filledRectangle");
    case K::oval:
        return QStringLiteral("oval");
    case K::spotlight:
        return QStringLiteral("spotlight");
    }
    return {};
}
