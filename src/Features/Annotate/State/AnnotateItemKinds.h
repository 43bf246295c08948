#pragma once

#include "Services/Annotation/AnnotationType.h"

#include <optional>

// Small readings of an annotation's kind that several parts of the editor state share.
namespace AnnotateItemKinds {

// The geometry of an arrow, else null.
inline const ArrowGeometry* arrowGeometryOf(const AnnotationType& type) {
    const auto* arrow = type.as<AnnotationType::Arrow>();
    return arrow ? &arrow->geometry : nullptr;
}

// A picture layer of a combine.
inline bool isEmbeddedImage(const AnnotationType& type) {
    return type.kind() == AnnotationType::Kind::embeddedImage;
}

// The effect of a blur area or a brushed blur, else nothing.
inline std::optional<BlurType> blurTypeOf(const AnnotationType& type) {
    if (const auto* blur = type.as<AnnotationType::Blur>())
        return blur->type;
    if (const auto* stroke = type.as<AnnotationType::BlurStroke>())
        return stroke->type;
    return std::nullopt;
}

} // namespace AnnotateItemKinds
