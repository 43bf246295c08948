/*
 * Maps each shortcut kind to its stored name, settings key, initial combination and displayed
 * title, and sorts kinds into groups. The raw name is the base of what is persisted: defaultsKey()
 * extends it, and KeyboardShortcutManager stores it in its disabled and cleared lists. The
 * functions keep no state. A new kind needs a case in the three switches and an entry in
 * EnumCases.
 */
#include "GlobalShortcutKind.h"

#include "Shared/Localization/Texts/Actions.h"

#include <QHashFunctions>

// These strings are stored in the user's settings, so renaming one would orphan the saved binding
// and drop the kind from the saved disabled and cleared lists. The switch has no default, which
// lets a compiler warn about a kind that was left out.
QString toRaw(GlobalShortcutKind kind) {
    using K = GlobalShortcutKind;
    switch (kind) {
    case K::fullscreen:
        return QStringLiteral("fullscreen");
    case K::area:
        return QStringLiteral("area");
    case K::repeatArea:
        return QStringLiteral("repeatArea");
    case K::areaAnnotate:
        return QStringLiteral("areaAnnotate");
    case K::activeWindow:
        return QStringLiteral("activeWindow");
    case K::scrollingCapture:
        return QStringLiteral("scrollingCapture");
    case K::recording:
        return QStringLiteral("recording");
    case K::pauseResumeRecording:
        return QStringLiteral("pauseResumeRecording");
    case K::togglePenRecording:
        return QStringLiteral("togglePenRecording");
    case K::restartRecording:
        return QStringLiteral("restartRecording");
    case K::deleteRecording:
        return QStringLiteral("deleteRecording");
    case K::annotate:
        return QStringLiteral("annotate");
    case K::videoEditor:
        return QStringLiteral("videoEditor");
    case K::cloudUploads:
        return QStringLiteral("cloudUploads");
    case K::shortcutList:
        return QStringLiteral("shortcutList");
    case K::ocr:
        return QStringLiteral("ocr");
    case K::smartElement:
        return QStringLiteral("smartElement");
    case K::objectCutout:
        return QStringLiteral("objectCutout");
    case K::history:
        return QStringLiteral("history");
    }
    // Reached just by a value outside the enumeration; the empty string then stands for no name.
    return {};
}

// Lets the kind be an element of QSet, as the manager's disabled and cleared sets need. The cast
// to int selects Qt's own overload, and the leading :: names the global one.
size_t qHash(GlobalShortcutKind kind, size_t seed) {
    return ::qHash(int(kind), seed);
}

namespace GlobalShortcutKinds {

// Built from the raw name, so area is stored under "areaShortcut".
QString defaultsKey(GlobalShortcutKind kind) {
    return toRaw(kind) + QStringLiteral("Shortcut");
}

// KeyboardShortcutManager fills its table with these values before it loads the stored ones. They
// are not necessarily what the user ends up with: its load step may afterwards mark a kind as
// cleared.
ShortcutConfig initialShortcut(GlobalShortcutKind kind) {
    using K = GlobalShortcutKind;
    switch (kind) {
    case K::fullscreen:
        return ShortcutConfig::defaultFullscreen;
    case K::area:
        return ShortcutConfig::defaultArea;
    case K::repeatArea:
        return ShortcutConfig::defaultRepeatArea;
    case K::areaAnnotate:
        return ShortcutConfig::defaultAreaAnnotate;
    case K::activeWindow:
        return ShortcutConfig::defaultActiveWindowCapture;
    case K::scrollingCapture:
        return ShortcutConfig::defaultScrollingCapture;
    case K::recording:
        return ShortcutConfig::defaultRecording;
    case K::pauseResumeRecording:
        return ShortcutConfig::defaultPauseResumeRecording;
    case K::togglePenRecording:
    case K::restartRecording:
    case K::deleteRecording:
        // These kinds start without a combination. Zero modifiers also keep the manager from
        // registering them if they are not marked as cleared.
        return ShortcutConfig{0, 0};
    case K::annotate:
        return ShortcutConfig::defaultAnnotate;
    case K::videoEditor:
        return ShortcutConfig::defaultVideoEditor;
    case K::cloudUploads:
        return ShortcutConfig::defaultCloudUploads;
    case K::shortcutList:
        return ShortcutConfig::defaultShortcutList;
    case K::ocr:
        return ShortcutConfig::defaultOCR;
    case K::smartElement:
        return ShortcutConfig::defaultSmartElement;
    case K::objectCutout:
        return ShortcutConfig::defaultObjectCutout;
    case K::history:
        return ShortcutConfig::defaultHistory;
    }
    return {};
}

bool isSystemConflictRelevant(GlobalShortcutKind kind) {
    using K = GlobalShortcutKind;
    return kind == K::fullscreen || kind == K::area || kind == K::repeatArea || kind == K::recording;
}

// The manager registers these kinds just while a recording session is active, and removes their
// stored binding when they are cleared. A kind added here also has to be added to the manager's
// seeding list and to legacySeededShortcut(), which name the four kinds themselves.
bool isRecordingSessionKind(GlobalShortcutKind kind) {
    using K = GlobalShortcutKind;
    return kind == K::pauseResumeRecording || kind == K::togglePenRecording || kind == K::restartRecording ||
           kind == K::deleteRecording;
}

} // namespace GlobalShortcutKinds

// The title is fetched from the localization at each call and not kept here. It is for display;
// settings and logs use toRaw(), which does not depend on the language.
QString GlobalShortcutKinds::displayName(GlobalShortcutKind kind) {
    using K = GlobalShortcutKind;
    switch (kind) {
    case K::fullscreen:
        return L10n::Actions::captureFullscreen();
    case K::area:
        return L10n::Actions::captureArea();
    case K::repeatArea:
        return L10n::Actions::captureRepeatArea();
    case K::areaAnnotate:
        return L10n::Actions::captureAreaAnnotate();
    case K::activeWindow:
        return L10n::Actions::captureActiveWindow();
    case K::scrollingCapture:
        return L10n::Actions::scrollingCapture();
    case K::recording:
        return L10n::Actions::recordVideo();
    case K::pauseResumeRecording:
        return L10n::Actions::pauseResumeRecording();
    case K::togglePenRecording:
        return L10n::Actions::togglePenRecording();
    case K::restartRecording:
        return L10n::Actions::restartRecording();
    case K::deleteRecording:
        return L10n::Actions::deleteRecording();
    case K::annotate:
        return L10n::Actions::openAnnotate();
    case K::videoEditor:
        return L10n::Actions::openVideoEditor();
    case K::cloudUploads:
        return L10n::Actions::cloudUploads();
    case K::shortcutList:
        return L10n::Actions::showShortcutList();
    case K::ocr:
        return L10n::Actions::captureTextOCR();
    case K::smartElement:
        return L10n::Actions::captureSmartElement();
    case K::objectCutout:
        return L10n::Actions::captureSubject();
    case K::history:
        return L10n::Actions::openHistory();
    }
    return {};
}
