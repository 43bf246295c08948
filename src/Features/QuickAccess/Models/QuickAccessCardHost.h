#pragma once

#include "QuickAccessActionKind.h"
#include "QuickAccessAnimationStyle.h"
#include "QuickAccessCardEnvironment.h"
#include "QuickAccessCardShortcutTrigger.h"
#include "QuickAccessPosition.h"
#include "Shared/Models/QuickAccessItem.h"

#include <QList>
#include <QObject>

// What the stack view and its cards read from and report to the stack: the items, the settings
// that shape the column, hover, and the actions a card performs.
class QuickAccessCardHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~QuickAccessCardHost() override = default;

    virtual const QList<QuickAccessItem>& items() const = 0;
    virtual bool hideCardWhenWindowOpen() const = 0;
    virtual double overlayScale() const = 0;
    virtual QuickAccessAnimationStyle animationStyle() const = 0;
    virtual QuickAccessPosition position() const = 0;
    virtual bool pauseCountdownOnHover() const = 0;

    virtual void setHoveredItem(const QUuid& id, bool hovering) = 0;
    virtual void pauseCountdown(const QUuid& id) = 0;
    virtual void resumeCountdown(const QUuid& id) = 0;

    // The stack's operations behind a card's own actions.
    virtual void copyToClipboard(const QUuid& id) = 0;
    virtual void saveItem(const QUuid& id) = 0;
    virtual void openInFinder(const QUuid& id) = 0;
    virtual void removeItem(const QUuid& id) = 0;
    virtual void deleteItem(const QUuid& id) = 0;
    virtual void dismissCard(const QUuid& id) = 0;
    virtual void togglePin(const QUuid& id) = 0;
    virtual void openAnnotation(const QuickAccessItem& item) = 0;
    virtual void openVideoEditor(const QuickAccessItem& item) = 0;
    virtual void setCloudURL(const QUuid& id, const QUrl& url, const QString& key) = 0;
    virtual void copyText(const QString& text) = 0;
    virtual void pauseCountdownForActivity(const QUuid& id) = 0;
    virtual void resumeCountdownForActivity(const QUuid& id) = 0;
    virtual bool isTempFile(const QUrl& url) const = 0;
    virtual bool dragDropEnabled() const = 0;
    virtual bool twoFingerSwipeToDismissEnabled() const = 0;
    virtual double swipeSensitivity() const = 0;
    virtual const QuickAccessCardEnvironment& cardEnvironment() const = 0;

Q_SIGNALS:
    void itemsChanged();
    // Scale, corner, style or the hide-while-open switch changed.
    void layoutSettingsChanged();
    // A hovered card's shortcut: the card whose item has `itemID` performs the action.
    void cardShortcutTrigger(const QuickAccessCardShortcutTrigger& trigger);
};
