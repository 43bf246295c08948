#include "Services/Annotation/ArrowType.h"

#include "Shared/Localization/Texts/AnnotateUI.h"

QString toRaw(ArrowType value) {
    switch (value) {
    case ArrowType::classic:
        return QStringLiteral("classic");
    case ArrowType::tapered:
        return QStringLiteral("tapered");
    case ArrowType::outlined:
        return QStringLiteral("outlined");
    }
    return {};
}

QString displayName(ArrowType value) {
    switch (value) {
    case ArrowType::classic:
        return L10n::AnnotateUI::arrowTypeClassic();
    case ArrowType::tapered:
        return L10n::AnnotateUI::arrowTypeTapered();
    case ArrowType::outlined:
        return L10n::AnnotateUI::arrowTypeOutlined();
    }
    return {};
}

QString icon(ArrowType value) {
    switch (value) {
    case ArrowType::classic:
        return QStringLiteral("arrow.up.right");
    case ArrowType::tapered:
        return QStringLiteral("arrowshape.turn.up.right");
    case ArrowType::outlined:
        return QStringLiteral("arrowshape.turn.up.right.fill");
    }
    return {};
}
