/*
 * Builds the tray menu as a snapshot: titles, enabled states and shortcut texts are read from the
 * view model once, when `build` runs. `addItems` sets the order: recording controls while a
 * recording is active, the customised groups, the permission and feature rows, then settings and
 * quit. Rows are made by the general `addItem`, which the one taking a kind calls after looking up
 * its handler and gate. Shortcut texts pass through `setKeyEquivalent`, which rebuilds the visible
 * text from the item's "title" property, so that property has to be set first.
 */
#include "StatusMenuBuilder.h"

#include "DeepLinkTargets.h"
#include "MenuBarCustomizationStore.h"

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Menu.h"
#include "Shared/Localization/Texts/RecordingToolbar.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <algorithm>

namespace {

// "Super+Shift+A" for a system-wide shortcut, "Ctrl+Q" for one of our own windows.
QString keyEquivalentText(const QString& key, std::uint64_t mask, bool systemWide) {
    // No key means no shortcut, so modifiers alone are never shown.
    if (key.isEmpty())
        return {};
    QStringList parts =
        ShortcutConfig::modifierNames(ModifierMapping::bitsFromEventFlags(mask),
                                      systemWide ? ModifierDomain::systemWide : ModifierDomain::application);
    // A space would be invisible in the menu, so it is shown by its key's name.
    parts << (key == QLatin1String(" ") ? ShortcutConfig::keyCodeToDisplayString(VirtualKey::space)
                                        : key.toUpper());
    return parts.join(QLatin1Char('+'));
}

} // namespace

namespace {

// Qt fires a menu item's shortcut only for a menu reached from a menu bar of an active window, so
// a tray menu answers them itself: Ctrl+Q quits while it is open, as its item shows.
class StatusMenu final : public QMenu {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The whole combination is compared, modifiers included. Only settings and quit are given
        // a QAction shortcut here; the keys shown on other rows are text and do not match.
        // Anything else goes to QMenu, which handles the arrows, Return and Escape.
        const QKeySequence pressed(event->keyCombination());
        for (QAction* item : actions())
            if (item->isEnabled() && !item->shortcut().isEmpty() && item->shortcut() == pressed) {
                // The menu closes before the handler runs, so that the handler does not open its
                // window or dialog under a popup.
                close();
                item->trigger();
                return;
            }
        QMenu::keyPressEvent(event);
    }
};

} // namespace

std::unique_ptr<QMenu> StatusMenuBuilder::build(DeepLinkTargets* viewModel,
                                                const MenuBarCustomizationStore& store) {
    std::unique_ptr<QMenu> menu = std::make_unique<StatusMenu>();
    menu->setToolTipsVisible(false);
    if (!viewModel) {
        logWarning(DiagnosticLogCategory::ui,
                   QStringLiteral("Status bar menu requested before view model setup"));
        return menu;
    }
    // The builder lives for this one call. The actions are children of the menu, so they go when
    // the caller's pointer deletes it.
    StatusMenuBuilder(*viewModel, *menu).addItems(store);
    return menu;
}

void StatusMenuBuilder::addItems(const MenuBarCustomizationStore& store) {
    // The duration in the stop row is the one at this moment; it does not advance while the menu
    // stays open.
    const RecordingStatus status = m_viewModel.recordingStatus();
    if (status.isActive()) {
        addItem(L10n::Menu::stopRecording(status.formattedDuration()), "stopRecordingAction",
                QStringLiteral("stop.fill"), true);
        const RecordingState state = m_viewModel.recordingStatus().state;
        // An active recording that is neither running nor paused still gets the row, with the
        // pause title, but disabled.
        const bool paused = state == RecordingState::paused;
        addItem(paused ? L10n::RecordingToolbar::resumeRecording() : L10n::RecordingToolbar::pauseRecording(),
                "togglePauseRecordingAction",
                paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"),
                state == RecordingState::recording || paused);
        m_menu.addSeparator();
    }
    for (MenuBarItemGroup group : allCases<MenuBarItemGroup>()) {
        const QList<MenuBarItemKind> kinds = store.orderedVisibleItems(group);
        for (MenuBarItemKind kind : kinds)
            addItem(kind);
        // A group with nothing visible adds no separator, so two never stand in a row for it.
        if (!kinds.isEmpty())
            m_menu.addSeparator();
    }
    // Without the permission the capture rows above stay visible but disabled; this row is what
    // the user can choose instead.
    if (!m_viewModel.hasScreenCapturePermission()) {
        addItem(L10n::Menu::grantPermission(), "grantPermissionAction", QStringLiteral("lock.shield"), true);
        m_menu.addSeparator();
    }
    // A campaign without a menu title reads the same English title in every language.
    if (const auto campaign = m_viewModel.pendingFeatureIntro())
        addItem(campaign->menuTitle.value_or(QStringLiteral("What's New")), "showPendingFeatureIntroAction",
                QStringLiteral("sparkles"), true);

    // Settings and quit act on our own windows: Ctrl+, and Ctrl+Q, also while the menu is open.
    QAction* settings =
        addItem(L10n::Menu::preferences(), "openPreferencesAction", QStringLiteral("gear"), true);
    // Two separate steps: this one writes "Ctrl+," into the row's text, and `setShortcut` gives
    // `StatusMenu::keyPressEvent` the key to match. Changing one without the other would show a
    // key that does not work.
    setKeyEquivalent(settings, QStringLiteral(","), EventFlags::command, false);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu.addSeparator();
    QAction* quit = addItem(L10n::Menu::quitZuriVedizoduvu(), "quitAction", QStringLiteral("power"), true);
    setKeyEquivalent(quit, QStringLiteral("q"), EventFlags::command, false);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

QAction* StatusMenuBuilder::addItem(const QString& title, const char* handler, const QString& symbol,
                                    bool enabled) {
    auto* item = new QAction(&m_menu);
    item->setObjectName(QString::fromLatin1(handler));
    // Must come before `setKeyEquivalent`, which reads it to make the text; otherwise the row
    // would be blank.
    item->setProperty("title", title);
    item->setProperty("symbolName", symbol);
    setKeyEquivalent(item, {}, 0, true);
    if (!symbol.isEmpty() && SymbolImage::isKnown(symbol)) {
        // The tint is fixed into the pixmap here, so a palette change shows once the menu is built
        // anew.
        const QColor tint = m_menu.palette().color(QPalette::WindowText);
        item->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(symbol, 16, tint, 2.0))));
    }
    item->setEnabled(enabled);
    m_menu.addAction(item);
    return item;
}

QAction* StatusMenuBuilder::addItem(MenuBarItemKind kind) {
    using K = MenuBarItemKind;
    // When a row can be chosen.
    enum class Gate { always, permission, permissionWhileIdle, permissionWithoutScrolling, cloud };
    // One menu row as data. A null `shortcut` gives either the overlay rule, for the two
    // application rows, or no shortcut at all, as for `combineImages`.
    struct Row {
        MenuBarItemKind kind;
        const char* handler;
        const char* shortcut; // global shortcut kind; nullptr for none or the overlay rule
        Gate gate;
    };
    static constexpr Row rows[] = {
        {K::captureArea, "captureAreaAction", "area", Gate::permission},
        {K::scrollingCapture, "captureScrollingAction", "scrollingCapture", Gate::permissionWithoutScrolling},
        {K::captureOCR, "captureOCRAction", "ocr", Gate::permission},
        {K::captureAreaAnnotate, "captureAreaAnnotateAction", "areaAnnotate", Gate::permission},
        {K::captureApplication, "captureApplicationAction", nullptr, Gate::permission},
        {K::captureFullscreen, "captureFullscreenAction", "fullscreen", Gate::permission},
        {K::captureActiveWindow, "captureActiveWindowAction", "activeWindow", Gate::permission},
        {K::captureSmartElement, "captureSmartElementAction", "smartElement", Gate::permission},
        {K::captureObjectCutout, "captureObjectCutoutAction", "objectCutout", Gate::permission},
        {K::recordScreen, "recordScreenAction", "recording", Gate::permissionWhileIdle},
        {K::recordApplication, "recordApplicationAction", nullptr, Gate::permissionWhileIdle},
        {K::openAnnotate, "openAnnotateAction", "annotate", Gate::always},
        {K::combineImages, "openCombineImagesAction", nullptr, Gate::always},
        {K::editVideo, "editVideoAction", "videoEditor", Gate::always},
        {K::cloudUploads, "openCloudUploadsAction", "cloudUploads", Gate::cloud},
        {K::openHistory, "openHistoryAction", "history", Gate::always},
        {K::shortcutList, "showShortcutListAction", "shortcutList", Gate::always},
    };
    const Row* row = std::ranges::find(rows, kind, &Row::kind);
    if (row == std::ranges::end(rows))
        return nullptr; // checkForUpdates belongs to no group

    // Gates disable a row and never hide it; hiding is decided by the store, through
    // `orderedVisibleItems`.
    const bool permission = m_viewModel.hasScreenCapturePermission();
    bool enabled = true;
    switch (row->gate) {
    case Gate::always:
        break;
    case Gate::permission:
        enabled = permission;
        break;
    case Gate::permissionWhileIdle:
        enabled = permission && m_viewModel.recordingStatus().state == RecordingState::idle;
        break;
    case Gate::permissionWithoutScrolling:
        enabled = permission && !m_viewModel.isScrollingCaptureActive();
        break;
    case Gate::cloud:
        enabled = m_viewModel.isCloudConfigured();
        break;
    }
    const QString title = MenuBarItemKinds::settingsTitle(kind);
    QAction* item = addItem(title, row->handler, MenuBarItemKinds::systemImage(kind), enabled);
    if (row->shortcut)
        applyConfiguredShortcut(item, QString::fromLatin1(row->shortcut));
    else if (kind == K::captureApplication)
        configureOverlayMenuItem(item, title, m_viewModel.applicationCaptureOverlayShortcut(false),
                                 QStringLiteral("area"));
    else if (kind == K::recordApplication)
        configureOverlayMenuItem(item, title, m_viewModel.applicationCaptureOverlayShortcut(true),
                                 QStringLiteral("recording"));
    return item;
}

// The key code 0 only fills the field; the stored modifier bits are what is converted.
std::uint64_t StatusMenuBuilder::menuFlags(std::uint32_t modifiers) {
    return ShortcutConfig{0, modifiers}.menuModifierFlags();
}

// Shows the user's shortcut for `kind`. If it is switched off, not set, or has no key that a menu
// can show, control falls through to the last line, which clears the text.
void StatusMenuBuilder::applyConfiguredShortcut(QAction* item, const QString& kind) {
    if (m_viewModel.isShortcutEnabled(kind))
        if (const auto shortcut = m_viewModel.shortcut(kind); shortcut && shortcut->keyEquivalent) {
            setKeyEquivalent(item, *shortcut->keyEquivalent, menuFlags(shortcut->modifiers), true);
            return;
        }
    setKeyEquivalent(item, {}, 0, true);
}

// Three cases: no overlay shortcut shows nothing; an independent one shows its own keys; otherwise
// the overlay is reached through the parent's shortcut, so the parent's keys are shown and the
// inline key joins the title. With base "Record App" and inline display "A", the title becomes
// "Record App A", followed by the parent's keys. If the parent is off or has no key, the plain
// title stands alone.
void StatusMenuBuilder::configureOverlayMenuItem(QAction* item, const QString& base,
                                                 const std::optional<OverlayMenuShortcut>& shortcut,
                                                 const QString& parentKind) {
    item->setProperty("title", base);
    if (!shortcut) {
        setKeyEquivalent(item, {}, 0, true);
        return;
    }
    if (shortcut->isIndependent) {
        const MenuShortcut& own = shortcut->independentShortcut;
        if (own.keyEquivalent)
            setKeyEquivalent(item, *own.keyEquivalent, menuFlags(own.modifiers), true);
        else
            setKeyEquivalent(item, {}, 0, true);
        return;
    }
    if (m_viewModel.isShortcutEnabled(parentKind))
        if (const auto parent = m_viewModel.shortcut(parentKind); parent && parent->keyEquivalent) {
            // The title changes before `setKeyEquivalent`, which copies it into the visible text.
            item->setProperty("title", base + QLatin1Char(' ') + shortcut->inlineDisplay);
            setKeyEquivalent(item, *parent->keyEquivalent, menuFlags(parent->modifiers), true);
            return;
        }
    setKeyEquivalent(item, {}, 0, true);
}

// Stores the key and mask as properties and writes the visible text. QMenu takes a single & as a
// mnemonic mark, so it is doubled, and draws what follows a tab in the shortcut column. Title
// "Save & quit" with key "q", the command flag and `systemWide` false gives "Save && quit", a tab
// and "Ctrl+Q". An empty key stores mask 0, so no modifiers are left from an earlier call.
void StatusMenuBuilder::setKeyEquivalent(QAction* item, const QString& key, std::uint64_t mask,
                                         bool systemWide) {
    item->setProperty("keyEquivalent", key);
    item->setProperty("keyEquivalentModifierMask", QVariant::fromValue<qulonglong>(key.isEmpty() ? 0 : mask));
    QString title = item->property("title").toString();
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QString shortcut = keyEquivalentText(key, mask, systemWide);
    item->setText(shortcut.isEmpty() ? title : title + QLatin1Char('\t') + shortcut);
}
