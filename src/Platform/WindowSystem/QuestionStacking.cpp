#include "QuestionStacking.h"

#include "WindowSystem.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>

namespace {

struct OpenQuestion {
    QPointer<QDialog> dialog;
    QPointer<QWidget> owner; // the top-level window it belongs to; null for one of its own
    bool ownerWasAbove = false;
};

QList<OpenQuestion>& openQuestions() {
    static QList<OpenQuestion> questions;
    return questions;
}

bool isQuestion(const QObject* object) {
    const auto* dialog = qobject_cast<const QDialog*>(object);
    return dialog && dialog->isWindow() && dialog->windowModality() != Qt::NonModal;
}

QWidget* ownerOf(const QDialog* dialog) {
    QWidget* parent = dialog->parentWidget();
    return parent ? parent->window() : nullptr;
}

bool ownerHoldsAnother(const QWidget* owner, const QDialog* except) {
    for (const OpenQuestion& q : openQuestions())
        if (q.owner == owner && q.dialog && q.dialog != except)
            return true;
    return false;
}

void forgetGone() {
    openQuestions().removeIf([](const OpenQuestion& q) { return !q.dialog || !q.dialog->isVisible(); });
}

void opened(QDialog* dialog) {
    for (const OpenQuestion& q : openQuestions())
        if (q.dialog == dialog)
            return;
    QWidget* owner = ownerOf(dialog);
    // The window's own level, as it was before its first open question.
    bool ownerWasAbove = owner && WindowSystem::isKeptAbove(owner);
    for (const OpenQuestion& q : openQuestions())
        if (owner && q.owner == owner)
            ownerWasAbove = q.ownerWasAbove;
    openQuestions().append({dialog, owner, ownerWasAbove});
    // The question maps into the level it is given here (its show event comes before the map), on
    // top of that level, its window raised with it.
    WindowSystem::setKeptAbove(dialog, true);
    if (owner && owner->isVisible()) {
        WindowSystem::setKeptAbove(owner, true);
        owner->raise();
    }
}

void closed(QDialog* dialog) {
    QPointer<QWidget> owner;
    bool ownerWasAbove = false;
    for (const OpenQuestion& q : openQuestions())
        if (q.dialog == dialog) {
            owner = q.owner;
            ownerWasAbove = q.ownerWasAbove;
        }
    openQuestions().removeIf([dialog](const OpenQuestion& q) { return q.dialog == dialog || !q.dialog; });
    if (owner && !ownerHoldsAnother(owner, dialog) && !ownerWasAbove)
        WindowSystem::setKeptAbove(owner, false);
}

} // namespace

void QuestionStacking::install() {
    static QuestionStacking* stacking = nullptr;
    if (stacking || !qApp)
        return;
    stacking = new QuestionStacking;
    stacking->setParent(qApp);
    qApp->installEventFilter(stacking);
}

bool QuestionStacking::holdsQuestion(const QWidget* window) {
    return window && ownerHoldsAnother(window, nullptr);
}

void QuestionStacking::raiseOpenQuestions() {
    forgetGone();
    for (const OpenQuestion& q : openQuestions()) {
        if (q.owner && q.owner->isVisible())
            q.owner->raise();
        q.dialog->raise();
        q.dialog->activateWindow();
        WindowSystem::requestActivation(q.dialog);
    }
}

bool QuestionStacking::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && isQuestion(watched)) {
        auto* dialog = static_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show)
            opened(dialog);
        else
            closed(dialog);
    }
    return QObject::eventFilter(watched, event);
}
