/*
 * Gives tests of the quick access settings card a set of stores and two ways to drop a payload.
 * The fixture's drop() calls the card's static applyDrop directly on those stores, with no widget
 * or event involved, while dropOn() sends Qt drag events to a real widget, so the widget's own
 * handlers decide.
 */
#pragma once

#include "Features/Preferences/QuickAccess/QuickAccessSettingsPreviewCard.h"
#include "Features/QuickAccess/QuickAccessFixture.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <gtest/gtest.h>

using A = QuickAccessActionKind;
using S = QuickAccessActionSlot;
using D = QuickAccessSwipeDirection;
using Payload = QuickAccessActionDragPayload;
using Target = QuickAccessSettingsPreviewCard::Target;
using Kind = Target::Kind;

class PreviewTest : public ::testing::Test {
protected:
    QuickAccessFixture f;
    // Both references point into f, which must stay declared above them.
    QuickAccessActionConfigurationStore& actions = *f.actions;
    QuickAccessSwipeActionStore& swipes = *f.swipeActions;

    void drop(const Payload& payload, const Target& target) {
        QuickAccessSettingsPreviewCard::applyDrop(payload, target, actions, swipes);
    }
    static Target slot(S s) { return {Kind::slot, s}; }
    static Target swipe(D d) { return {Kind::swipe, {}, d}; }
};

// Sends a drag that enters `widget` at `at` and is released there; answers whether it was taken.
inline bool dropOn(QWidget& widget, QPointF at, const QMimeData& data) {
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&widget, &enter);
    if (!enter.isAccepted())
        return false;
    // A refused enter ends the drag above, so a release reaches only a widget that accepted it.
    QDropEvent release(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&widget, &release);
    return release.isAccepted();
}
