#pragma once

#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <optional>

// The property group the compact toolbar shows.
enum class AnnotateQuorPropertiesKind { shape, text, tag, mosaic, highlight, watermark };
std::optional<AnnotateQuorPropertiesKind> quorPropertiesKind(AnnotationToolType tool);
// A text with the tag presentation and an anchor is a tag.
std::optional<AnnotateQuorPropertiesKind> quorPropertiesKind(const AnnotationItem& item);
