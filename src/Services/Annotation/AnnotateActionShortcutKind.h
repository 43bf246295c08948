/*
 * Names the editor actions that can have a shortcut and gives them what settings and Qt containers
 * need: a list of cases, a raw text and a hash.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>
#include <array>

// The editor actions that carry a key-plus-modifier shortcut.
enum class AnnotateActionShortcutKind {
    copyAndClose,
    toggleSidebar,
    togglePin,
    cloudUpload,
    autoRedactSensitiveData
};

template <> struct EnumCases<AnnotateActionShortcutKind> {
    // Kept by hand: a new enumerator must be added here too, or code walking this list skips it.
    static constexpr std::array all{
        AnnotateActionShortcutKind::copyAndClose, AnnotateActionShortcutKind::toggleSidebar,
        AnnotateActionShortcutKind::togglePin, AnnotateActionShortcutKind::cloudUpload,
        AnnotateActionShortcutKind::autoRedactSensitiveData};
};

QString toRaw(AnnotateActionShortcutKind kind);

inline size_t qHash(AnnotateActionShortcutKind kind, size_t seed = 0) {
    return ::qHash(int(kind), seed);
}
