/*
 * Builds the card's context menu from the configured action order and opens it through the
 * presenter. Entries are plain data whose closures lead back to performAction(), so choosing one
 * takes the same path as a click on an overlay button. A right click and a Control-click both go
 * through showContextMenu(), whose null result means that no menu opened.
 */
#include "QuickAccessCardView.h"

// The card's context menu.

#include "Features/QuickAccess/Models/QuickAccessAnimations.h"
#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "QuickAccessCardShadowView.h"
#include "QuickAccessDragMonitorView.h"
#include "QuickAccessIconButton.h"
#include "QuickAccessImageBlur.h"
#include "QuickAccessProgressView.h"
#include "QuickAccessTextButton.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Models/QuickAccessCloudUploading.h"
#include "Shared/Models/SpringMotion.h"

#include <QContextMenuEvent>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>

QList<QuickAccessContextMenuEntry> QuickAccessCardView::quickAccessContextMenuEntries() const {
    QList<QuickAccessContextMenuEntry> entries;
    const auto* actions = environment().actions;
    if (!canPerformCardActions() || !actions)
        return entries;
    bool separated = false;
    // The menu outlives this call, so the entries hold a guarded pointer that turns null if the
    // card is destroyed before one is chosen. The cast is needed because this method is const and
    // performAction() is run on the card later.
    QPointer<QuickAccessCardView> self(const_cast<QuickAccessCardView*>(this));
    for (QuickAccessActionKind action : actions->orderedActions(false)) {
        // Unavailable actions are left out altogether, whereas available but disabled ones stay in
        // the list greyed out.
        if (!isActionAvailable(action, QuickAccessActionSurface::contextMenu))
            continue;
        // One separator at most, ahead of the first destructive entry, and none when that entry
        // opens the list. Later entries keep the configured order, whatever their group.
        if (QuickAccessActionKinds::isContextMenuDestructiveGroup(action) && !separated) {
            separated = true;
            if (!entries.isEmpty())
                entries << QuickAccessContextMenuEntry::separator();
        }
        entries << QuickAccessContextMenuEntry{QuickAccessContextMenuEntry::Kind::action, actionTitle(action),
                                               actionIcon(action), isActionEnabled(action), [self, action] {
                                                   if (self)
                                                       self->performAction(action);
                                               }};
    }
    return entries;
}

QMenu* QuickAccessCardView::showContextMenu(QPointF globalPointer) {
    return QuickAccessContextMenuPresenter::showMenu(quickAccessContextMenuEntries(), globalPointer, this);
}

// ---- Gestures -------------------------------------------------------------------------------

bool QuickAccessCardView::openMenuOnControlClick(const QMouseEvent& press) {
    // A Control-click is the context click of one-button pointers, also over the card's buttons.
    return press.button() == Qt::LeftButton && (press.modifiers() & Qt::ControlModifier) &&
           showContextMenu(press.globalPosition());
}

// An ignored event is passed on to the parent widget by Qt.
void QuickAccessCardView::contextMenuEvent(QContextMenuEvent* event) {
    if (showContextMenu(event->globalPos()))
        event->accept();
    else
        event->ignore(); // nothing to offer: the click goes on
}
