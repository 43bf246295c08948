#include "Services/Annotation/ArrowStyle.h"

#include "Shared/Localization/Texts/AnnotateUI.h"

QString toRaw(ArrowStyle value) {
    switch (value) {
    case ArrowStyle::straight:
        return QStringLiteral("straight");
    case ArrowStyle::curvedRight:
        return QStringLiteral("curvedRight");
    case ArrowStyle::curvedLeft:
        return QStringLiteral("curvedLeft");
    }
    return {};
}

QString displayName(ArrowStyle value) {
    switch (value) {
    case ArrowStyle::straight:
        return L10n::AnnotateUI::straight();
    case ArrowStyle::curvedRight:
        return L10n::AnnotateUI::curvedRight();
    case ArrowStyle::curvedLeft:
        return L10n::AnnotateUI::curvedLeft();
    }
    return {};
}

QString icon(ArrowStyle value) {
    switch (value) {
    case ArrowStyle::straight:
        return QStringLiteral("arrow.up.right");
    case ArrowStyle::curvedRight:
        return QStringLiteral("arrowshape.turn.up.right");
    case ArrowStyle::curvedLeft:
        return QStringLiteral("arrowshape.turn.up.left");
    }
    return {};
}

bool supportsBendDirection(ArrowStyle value) {
    return value != ArrowStyle::straight;
}

template <> std::optional<ArrowStyle> fromRaw<ArrowStyle>(QStringView raw) {
    for (ArrowStyle s : EnumCases<ArrowStyle>::all)
        if (toRaw(s) == raw)
            return s;
    if (raw == u"curve" || raw == u"elbow")
        return ArrowStyle::curvedRight;
    return std::nullopt;
}
