/*
 * Assembles the cheat sheet as an ordered list of sections, read afresh from the shortcut manager
 * and the owners on each call, with nothing cached here. Helpers in the unnamed namespace make
 * single rows or the rows of one section, and buildSections() puts them together in the order in
 * which they are returned. A shortcut that is switched off or unset keeps its row: isEnabled
 * carries the switch, while the display carries the key or the "none" text. Global shortcuts are
 * formatted in the system-wide domain, and keys that act inside the application's windows in the
 * application domain.
 */
#include "ShortcutOverlayContent.h"

#include "Platform/Keyboard/VirtualKey.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Localization/Texts/Actions.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"
#include "Shared/Localization/Texts/PreferencesShortcuts.h"
#include "Shared/Localization/Texts/ShortcutOverlay.h"
#include "ShortcutOwners.h"
#include "ShortcutValidationService.h"

namespace {

using namespace ShortcutOwner;
using K = GlobalShortcutKind;
using Item = ShortcutOverlayItem;

// An unset shortcut yields a text pill instead of an empty list of key caps, so the right side of
// the row is not blank. The caller must pass the domain in which the shortcut acts, because
// displayParts() formats the keys for it.
Item::ShortcutDisplay display(const std::optional<ShortcutConfig>& shortcut, ModifierDomain domain) {
    if (!shortcut)
        return Item::Text{L10n::Common::none()};
    return Item::Keycaps{shortcut->displayParts(domain)};
}

Item globalItem(GlobalShortcutKind kind, const char* icon, const KeyboardShortcutManager& manager) {
    Item item;
    // The prefix keeps these ids apart from the history, quick access and annotate rows, which
    // carry prefixes of their own.
    item.id = QStringLiteral("global-") + toRaw(kind);
    item.icon = QString::fromLatin1(icon);
    item.title = GlobalShortcutKinds::displayName(kind);
    // Being enabled and having a key are independent: a kind missing from the disabled set but
    // without a shortcut gives an enabled row that shows "none".
    item.isEnabled = !manager.disabledShortcuts().contains(kind);
    item.display = display(manager.shortcut(kind), ModifierDomain::systemWide);
    return item;
}

// The order of the returned list is the order of the rows. The area row is built first because its
// title and subtitle differ from what globalItem() fills in.
std::vector<Item> captureItems(const KeyboardShortcutManager& manager, const ShortcutOwners& owners) {
    Item area = globalItem(K::area, "rectangle.dashed", manager);
    area.title = L10n::Actions::captureArea();
    // The overlay key's display is worked out from the area shortcut as well, so the subtitle can
    // change when only the global area shortcut does.
    area.subtitle = L10n::ShortcutOverlay::applicationCapture(
        owners.effectiveOverlayDisplay(OverlayKey::applicationCapture, manager.shortcut(K::area)));
    return {globalItem(K::fullscreen, "rectangle.dashed.and.paperclip", manager),
            area,
            globalItem(K::repeatArea, "arrow.clockwise", manager),
            globalItem(K::areaAnnotate, "pencil.and.scribble", manager),
            globalItem(K::activeWindow, "macwindow", manager),
            globalItem(K::scrollingCapture, "arrow.up.and.down", manager),
            globalItem(K::objectCutout, "person.crop.rectangle", manager),
            globalItem(K::ocr, "text.viewfinder", manager),
            globalItem(K::smartElement, "dot.viewfinder", manager)};
}

std::vector<Item> recordingItems(const KeyboardShortcutManager& manager, const ShortcutOwners& owners) {
    Item recording = globalItem(K::recording, "record.circle", manager);
    recording.title = L10n::Actions::recordVideo();
    // Follows the same pattern as the area row: the application key is resolved against the
    // recording shortcut.
    recording.subtitle = L10n::ShortcutOverlay::applicationRecording(
        owners.effectiveOverlayDisplay(OverlayKey::applicationRecording, manager.shortcut(K::recording)));
    return {recording, globalItem(K::pauseResumeRecording, "pause.circle", manager),
            globalItem(K::togglePenRecording, "pencil.tip.crop.circle", manager),
            globalItem(K::restartRecording, "arrow.counterclockwise.circle", manager),
            globalItem(K::deleteRecording, "trash.circle", manager)};
}

std::vector<Item> historyItems(const KeyboardShortcutManager& manager, const ShortcutOwners& owners) {
    Item toggle;
    toggle.id = QStringLiteral("history-toggle-mode");
    toggle.icon = QStringLiteral("arrow.left.and.right");
    toggle.title = L10n::PreferencesHistory::toggleModeShortcutTitle();
    // The toggle needs both the floating history and its own switch. With the floating history
    // off, the row is disabled but still shows its key.
    toggle.isEnabled = owners.historyFloatingEnabled() && owners.historyToggleModeShortcutEnabled();
    toggle.display = display(owners.historyToggleModeShortcut(), ModifierDomain::systemWide);
    return {globalItem(K::history, "clock.arrow.circlepath", manager), toggle};
}

std::vector<Item> quickAccessItems(const ShortcutOwners& owners) {
    Item editLatest;
    editLatest.id = QStringLiteral("quick-access-edit-latest");
    editLatest.icon = QStringLiteral("pencil.tip.crop.circle");
    editLatest.title = L10n::PreferencesShortcuts::editLatestCapture();
    editLatest.isEnabled = owners.openEditorShortcutEnabled();
    editLatest.display = display(owners.openEditorShortcut(), ModifierDomain::systemWide);
    // The edit-latest row comes first, followed by one row per card action in the order of
    // allCardActions.
    std::vector<Item> items{editLatest};
    for (CardAction action : allCardActions) {
        Item item;
        item.id = QStringLiteral("quick-access-card-") + rawValue(action);
        item.icon = systemImage(action);
        item.title = settingsTitle(action);
        item.subtitle = L10n::PreferencesShortcuts::cardActionsHoverFootnote();
        // Three conditions must hold: the switch for card shortcuts as a whole, the action's own
        // switch, and the action being shown on the card. An action hidden from the card is thus
        // listed as disabled even if its shortcut is on.
        item.isEnabled = owners.cardShortcutsEnabled() && owners.isCardShortcutEnabled(action) &&
                         owners.isCardActionShown(action);
        // Card keys use the application domain, unlike the edit-latest shortcut above, which is
        // system-wide.
        item.display = display(owners.cardShortcut(action), ModifierDomain::application);
        items.push_back(item);
    }
    return items;
}

std::pair<QString, QString> annotateActionMetadata(EditorAction action) {
    // Indexed by the enumerator's numeric value, so the entries must stay in the order of
    // EditorAction and each action's value must lie in 0 to 4. Adding or reordering an action
    // means changing this table with it.
    static const char* icons[] = {"doc.on.doc", "rectangle.on.rectangle", "pin", "icloud.and.arrow.up",
                                  "shield.lefthalf.filled"};
    return {ShortcutValidationService::displayName(action), QString::fromLatin1(icons[int(action)])};
}

// Tools named here are labelled as working in screenshots and recordings; the rest fall to the
// default. Pencil gets the shared text and blur the screenshot-only one, as does a newly added
// tool until it is listed.
QString toolContextSubtitle(Tool tool) {
    switch (tool) {
    case Tool::selection:
    case Tool::rectangle:
    case Tool::oval:
    case Tool::arrow:
    case Tool::line:
    case Tool::pencil:
    case Tool::highlighter:
        return L10n::ShortcutOverlay::screenshotAndRecording();
    default:
        return L10n::ShortcutOverlay::screenshotOnly();
    }
}

// Makes a row for a fixed key. No setting is consulted, so isEnabled keeps its initial true and
// the subtitle stays empty.
Item referenceItem(const char* id, const char* icon, QString title, Item::ShortcutDisplay shown) {
    Item item;
    item.id = QString::fromLatin1(id);
    item.icon = QString::fromLatin1(icon);
    item.title = std::move(title);
    item.display = std::move(shown);
    return item;
}

} // namespace

namespace ShortcutOverlayContentBuilder {

std::vector<ShortcutOverlaySection> buildSections(const KeyboardShortcutManager& manager,
                                                  const ShortcutOwners& owners) {
    std::vector<ShortcutOverlaySection> sections;
    sections.push_back(
        {QStringLiteral("capture"), L10n::ShortcutOverlay::captureSection(), captureItems(manager, owners)});
    sections.push_back(
        {QStringLiteral("recording"), L10n::Onboarding::recordingSection(), recordingItems(manager, owners)});
    sections.push_back({QStringLiteral("tools"),
                        L10n::ShortcutOverlay::toolsSection(),
                        {globalItem(K::annotate, "pencil.and.scribble", manager),
                         globalItem(K::videoEditor, "film", manager),
                         globalItem(K::cloudUploads, "icloud.and.arrow.up", manager),
                         globalItem(K::shortcutList, "list.bullet.rectangle", manager)}});
    sections.push_back({QStringLiteral("history"), L10n::PreferencesShortcuts::historySection(),
                        historyItems(manager, owners)});
    sections.push_back({QStringLiteral("quick-access"), L10n::PreferencesShortcuts::quickAccessSection(),
                        quickAccessItems(owners)});

    // Starts with no items and is filled by the loop below. push_back() copies the section, so it
    // has to come after the loop: rows added later would not reach the result.
    ShortcutOverlaySection actions{
        QStringLiteral("annotate-actions"), L10n::ShortcutOverlay::annotateActions(), {}};
    for (EditorAction action : allEditorActions) {
        const auto [title, icon] = annotateActionMetadata(action);
        Item item;
        item.id = QStringLiteral("annotate-action-") + rawValue(action);
        item.icon = icon;
        item.title = title;
        item.subtitle = L10n::ShortcutOverlay::insideAnnotateEditor();
        item.isEnabled = owners.isEditorActionShortcutEnabled(action);
        item.display = display(owners.editorActionShortcut(action), ModifierDomain::application);
        actions.items.push_back(item);
    }
    sections.push_back(actions);

    ShortcutOverlaySection tools{
        QStringLiteral("annotate-tools"), L10n::ShortcutOverlay::annotateToolKeys(), {}};
    // The tools are written out by hand, which sets the row order and means that a new Tool
    // appears on the sheet only once it is added here.
    for (Tool tool : {Tool::crop, Tool::selection, Tool::rectangle, Tool::filledRectangle, Tool::oval,
                      Tool::arrow, Tool::line, Tool::text, Tool::highlighter, Tool::blur, Tool::spotlight,
                      Tool::counter, Tool::watermark, Tool::pencil}) {
        Item item;
        item.id = QStringLiteral("annotate-tool-") + rawValue(tool);
        // The local icon of the previous loop is out of scope here, so this name refers to the
        // function.
        item.icon = icon(tool);
        item.title = displayName(tool);
        item.subtitle = toolContextSubtitle(tool);
        item.isEnabled = owners.isToolKeyEnabled(tool);
        // A tool key is a plain key and not a ShortcutConfig, so display() cannot format it. It
        // becomes a single upper-case cap, "r" showing as "R"; the outer braces fill Keycaps and
        // the inner ones its list.
        if (const auto key = owners.toolKey(tool))
            item.display = Item::Keycaps{{key->toUpper()}};
        else
            item.display = Item::Text{L10n::Common::none()};
        tools.items.push_back(item);
    }
    sections.push_back(tools);

    // The editor's fixed keys act in its own window.
    using namespace ModifierBits;
    // Runs a fixed key code and its modifier bits through the same formatting as the configurable
    // shortcuts, so that both kinds of row look alike.
    auto keys = [](std::uint32_t keyCode, std::uint32_t modifiers) {
        return Item::Keycaps{ShortcutConfig{keyCode, modifiers}.displayParts(ModifierDomain::application)};
    };
    // These rows repeat keys fixed in the editor and must be kept in step with it by hand.
    // Modifier bits are combined with |: undo passes code 6 with command, redo the same code with
    // command | shift. Delete, cancel and confirm show one cap without modifiers, while the two
    // nudge rows use a text pill because they stand for four arrow keys at once.
    sections.push_back(
        {QStringLiteral("annotate-reference"),
         L10n::ShortcutOverlay::annotateReference(),
         {referenceItem("annotate-ref-save", "square.and.arrow.down", L10n::ShortcutOverlay::saveDone(),
                        keys(1, command)),
          referenceItem("annotate-ref-save-as", "square.and.arrow.down.on.square",
                        L10n::ShortcutOverlay::saveAs(), keys(1, command | shift)),
          referenceItem("annotate-ref-undo", "arrow.uturn.backward", L10n::ShortcutOverlay::undo(),
                        keys(6, command)),
          referenceItem("annotate-ref-redo", "arrow.uturn.forward", L10n::ShortcutOverlay::redo(),
                        keys(6, command | shift)),
          referenceItem("annotate-ref-delete", "trash", L10n::ShortcutOverlay::deleteAnnotation(),
                        Item::Keycaps{{ShortcutConfig::keyCodeToDisplayString(VirtualKey::deleteKey)}}),
          referenceItem("annotate-ref-cancel", "escape", L10n::ShortcutOverlay::cancelDeselect(),
                        Item::Keycaps{{ShortcutConfig::keyCodeToDisplayString(VirtualKey::escape)}}),
          referenceItem("annotate-ref-confirm-crop", "return", L10n::ShortcutOverlay::confirmCrop(),
                        Item::Keycaps{{ShortcutConfig::keyCodeToDisplayString(VirtualKey::returnKey)}}),
          referenceItem("annotate-ref-nudge", "arrow.up.arrow.down.arrow.left.arrow.right",
                        L10n::ShortcutOverlay::nudgeAnnotation(),
                        Item::Text{QStringLiteral("\u2190 \u2192 \u2191 \u2193")}),
          referenceItem(
              "annotate-ref-nudge-10", "arrow.up.arrow.down.arrow.left.arrow.right",
              L10n::ShortcutOverlay::nudgeTenPixels(),
              Item::Text{ShortcutConfig::modifierNames(shift, ModifierDomain::application).join(u' ') +
                         QStringLiteral(" \u2190 \u2192 \u2191 \u2193")})}});
    return sections;
}

} // namespace ShortcutOverlayContentBuilder
