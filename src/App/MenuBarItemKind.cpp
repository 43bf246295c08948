/*
 * Holds what is fixed about each menu command: its saved text, group, symbol and title. One table
 * has a row per kind, and the lookup functions each read one column of the row that the kind's
 * number selects. A command's details therefore stay together and are changed in one place.
 */
#include "MenuBarItemKind.h"

#include "Shared/Localization/Texts/Actions.h"
#include "Shared/Localization/Texts/Combine.h"
#include "Shared/Localization/Texts/Menu.h"
#include "Shared/Localization/Texts/PreferencesShortcuts.h"

#include <QHash>

QString toRaw(MenuBarItemGroup group) {
    switch (group) {
    case MenuBarItemGroup::capture:
        return QStringLiteral("capture");
    case MenuBarItemGroup::recording:
        return QStringLiteral("recording");
    case MenuBarItemGroup::tools:
        return QStringLiteral("tools");
    }
    return {};
}

namespace {

// title is a function, not a text, so the wording is fetched at each call instead of being fixed
// when the table is built.
struct KindRow {
    const char* raw;
    std::optional<MenuBarItemGroup> group;
    const char* systemImage;
    QString (*title)();
};

// The enumerator's number is the row index, so the rows must follow the enumeration's order
// without gaps, or commands get each other's texts. The table is static, so the returned reference
// stays valid.
const KindRow& row(MenuBarItemKind kind) {
    using G = MenuBarItemGroup;
    static const KindRow rows[] = {
        {"captureArea", G::capture, "scissors", L10n::Actions::captureArea},
        {"scrollingCapture", G::capture, "photo.badge.arrow.down", L10n::Actions::scrollingCapture},
        {"captureOCR", G::capture, "text.viewfinder", L10n::Actions::captureTextOCR},
        {"captureAreaAnnotate", G::capture, "pencil.and.scribble", L10n::Actions::captureAreaAnnotate},
        {"captureApplication", G::capture, "macwindow", L10n::PreferencesShortcuts::applicationCaptureTitle},
        {"captureFullscreen", G::capture, "rectangle.dashed", L10n::Actions::captureFullscreen},
        {"captureActiveWindow", G::capture, "macwindow.on.rectangle", L10n::Actions::captureActiveWindow},
        {"captureSmartElement", G::capture, "dot.viewfinder", L10n::Actions::captureSmartElement},
        {"captureObjectCutout", G::capture, "person.crop.rectangle", L10n::Actions::captureSubject},
        {"recordScreen", G::recording, "record.circle", L10n::Menu::recordScreen},
        {"recordApplication", G::recording, "square.on.square",
         L10n::PreferencesShortcuts::applicationRecordingTitle},
        {"openAnnotate", G::tools, "pencil.and.outline", L10n::Actions::openAnnotate},
        {"combineImages", G::tools, "rectangle.3.group", L10n::Combine::open},
        {"editVideo", G::tools, "film", L10n::Menu::editVideo},
        {"cloudUploads", G::tools, "icloud.and.arrow.up", L10n::Actions::cloudUploads},
        {"openHistory", G::tools, "clock.arrow.circlepath", L10n::Actions::openHistory},
        {"shortcutList", G::tools, "list.bullet.rectangle", L10n::Menu::keyboardShortcuts},
        {"checkForUpdates", std::nullopt, "arrow.triangle.2.circlepath", L10n::Menu::checkForUpdates},
    };
    return rows[static_cast<size_t>(kind)];
}

} // namespace

// MenuBarCustomizationStore saves these texts. After a rename the old text is unknown, and the
// command loses its stored place and its hidden mark.
QString toRaw(MenuBarItemKind kind) {
    return QString::fromLatin1(row(kind).raw);
}

// Lets a kind be a QSet element. The cast to int selects Qt's integer hash; passing the kind
// itself would call this function again.
size_t qHash(MenuBarItemKind kind, size_t seed) {
    return ::qHash(static_cast<int>(kind), seed);
}

namespace MenuBarItemKinds {

std::optional<MenuBarItemGroup> group(MenuBarItemKind kind) {
    return row(kind).group;
}
QString systemImage(MenuBarItemKind kind) {
    return QString::fromLatin1(row(kind).systemImage);
}
QString settingsTitle(MenuBarItemKind kind) {
    return row(kind).title();
}

} // namespace MenuBarItemKinds
