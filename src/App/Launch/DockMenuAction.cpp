#include "App/Launch/DockMenuAction.h"

QString toRaw(DockMenuAction action) {
    for (const auto& [entry, name] : dockMenuActionNames)
        if (entry == action)
            return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return {};
}
