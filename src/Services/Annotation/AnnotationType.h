#pragma once

#include "Services/Annotation/AnnotationToolType.h"
#include "Services/Annotation/ArrowGeometry.h"
#include "Services/Annotation/BlurType.h"
#include "Services/Annotation/HighlightShape.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <variant>

// The kind of an annotation with its geometry payload. The alternatives are in case order; that
// index is the kind wherever one is switched on. Payloads are implicitly shared Qt containers, so
// copying a document before every gesture stays cheap.
class AnnotationType {
public:
    enum class Kind {
        path,
        arrow,
        line,
        text,
        highlight,
        highlightShape,
        blur,
        blurStroke,
        counter,
        watermark,
        embeddedImage,
        rectangle,
        filledRectangle,
        oval,
        spotlight,
    };

    // Freehand pencil stroke.
    struct Path {
        QList<QPointF> points;
    };
    struct Arrow {
        ArrowGeometry geometry;
    };
    struct Line {
        QPointF start;
        QPointF end;
    };
    struct Text {
        QString text;
    };
    // Freehand highlighter stroke.
    struct Highlight {
        QList<QPointF> points;
    };
    struct HighlightShapeFill {
        HighlightShape shape;
    };
    struct Blur {
        BlurType type;
    };
    // The effect brushed along the points with the fixed mosaic brush width.
    struct BlurStroke {
        BlurType type;
        QList<QPointF> points;
    };
    struct Counter {
        qint64 value;
    };
    struct Watermark {
        QString text;
    };
    // Names the image asset the editor keeps beside the annotations.
    struct EmbeddedImage {
        QUuid assetId;
    };
    struct Rectangle {};
    struct FilledRectangle {};
    struct Oval {};
    struct Spotlight {};

    using Payload =
        std::variant<Path, Arrow, Line, Text, Highlight, HighlightShapeFill, Blur, BlurStroke, Counter,
                     Watermark, EmbeddedImage, Rectangle, FilledRectangle, Oval, Spotlight>;

    template <typename T>
    requires std::is_constructible_v<Payload, T> AnnotationType(T payload) : m_payload(std::move(payload)) {}

    Kind kind() const { return static_cast<Kind>(m_payload.index()); }
    const Payload& payload() const { return m_payload; }
    Payload& payload() { return m_payload; }
    template <typename T> const T* as() const { return std::get_if<T>(&m_payload); }
    template <typename T> T* as() { return std::get_if<T>(&m_payload); }

    // The tool that makes this kind; no kind maps to crop, mockup or tag.
    AnnotationToolType toolType() const;
    // Every kind but embeddedImage.
    bool supportsPropertyEditing() const;
    bool supportsQuickPropertiesBar() const;
    bool supportsQuickStrokeColor() const;
    bool supportsQuickStrokeWidth() const;
    bool supportsQuickFillColor() const;
    // Lines, rectangles, ovals, spotlights, and classic arrows only.
    bool supportsQuickLineStyle() const;

    // Same kind and equal payloads, coordinates compared exactly.
    bool operator==(const AnnotationType& other) const;

private:
    Payload m_payload;
};

// The stored raw text of a kind: its case name.
QString toRaw(AnnotationType::Kind kind);
template <> struct EnumCases<AnnotationType::Kind> {
    using K = AnnotationType::Kind;
    static constexpr std::array all{
        K::path,       K::arrow,   K::line,      K::text,          K::highlight, K::highlightShape,  K::blur,
        K::blurStroke, K::counter, K::watermark, K::embeddedImage, K::rectangle, K::filledRectangle, K::oval,
        K::spotlight};
};
