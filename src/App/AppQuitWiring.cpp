#include "AppQuitWiring.h"

#include "Platform/WindowSystem/QuestionStacking.h"
#include "Platform/WindowSystem/WindowHiding.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/UnsavedEditors.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace AppQuitWiring {

namespace {

using Editor = UnsavedEditor;

// Shown, or hidden by a capture that still runs: a closed window is not asked.
bool isOpen(const Editor* editor) {
    const QPointer<QWidget> window = editor ? editor->window() : nullptr;
    return window && !editor->isClosed() && (window->isVisible() || WindowHiding::isHeld(window));
}

// Each editor asked to close through its own road (the unsaved-changes question, a save, the
// stop-export question), one at a time. It tells how that ended: closed, and the quit goes on;
// answered with the window kept open, and the quit goes on once nothing is left unsaved (Save as
// Copy keeps the window open on its original), else it stops there (Cancel, or a save left
// unfinished).
void closeInTurn(const std::shared_ptr<QList<QPointer<Editor>>>& editors,
                 const AppTermination::Answer& answer) {
    while (!editors->isEmpty() && !isOpen(editors->first()))
        editors->removeFirst();
    if (editors->isEmpty()) {
        answer(true);
        return;
    }
    Editor* editor = editors->takeFirst();
    QPointer<QWidget> window = editor->window();
    // Shown back, the window is let go of by the capture: should the capture end meanwhile, it is
    // left as it is then.
    const bool shownBack = !window->isVisible();
    if (shownBack) {
        logInfo(DiagnosticLogCategory::ui, QStringLiteral("Editor hidden for capture shown back to ask"));
        WindowSystem::showActivated(window);
    } else {
        window->raise();
        window->activateWindow();
        WindowSystem::requestActivation(window);
    }
    auto told = std::make_shared<QList<QMetaObject::Connection>>();
    // Heard once; the next editor is asked after the turn that told, outside its close road.
    const auto then = [told](std::function<void()> next) {
        for (const QMetaObject::Connection& c : *told)
            QObject::disconnect(c);
        told->clear();
        QMetaObject::invokeMethod(qApp, std::move(next), Qt::QueuedConnection);
    };
    const auto closed = [=] { then([=] { closeInTurn(editors, answer); }); };
    *told << QObject::connect(editor, &Editor::closed, qApp, closed)
          << QObject::connect(editor, &QObject::destroyed, qApp, closed)
          << QObject::connect(editor, &Editor::answered, qApp, [=, editor = QPointer<Editor>(editor)] {
                 const bool unsaved = editor && editor->isUnsaved();
                 then([=] {
                     // Kept open while the capture still runs: out of its picture again.
                     if (shownBack && window)
                         WindowHiding::holdAgain(window);
                     if (!unsaved) {
                         logInfo(DiagnosticLogCategory::ui,
                                 QStringLiteral("Editor saved and kept open; the quit goes on"));
                         closeInTurn(editors, answer);
                         return;
                     }
                     answer(false);
                 });
             });
    editor->requestClose();
}

} // namespace

void askEditorsWithUnsavedChanges(const AppTermination::Answer& answer) {
    // A second road asking while the first one's questions are open (a Quit during a logout's
    // question, or the other way round) waits for the same answers: a second question on the
    // same editor would answer it twice.
    static std::shared_ptr<QList<AppTermination::Answer>> waiting;
    if (waiting) {
        logInfo(DiagnosticLogCategory::ui,
                QStringLiteral("Editors already being asked; their questions raised"));
        waiting->append(answer);
        QuestionStacking::raiseOpenQuestions();
        return;
    }
    waiting = std::make_shared<QList<AppTermination::Answer>>(QList<AppTermination::Answer>{answer});
    auto editors = std::make_shared<QList<QPointer<Editor>>>();
    for (Editor* editor : UnsavedEditors::shared().toAsk())
        editors->append(editor);
    closeInTurn(editors, [](bool proceed) {
        const auto answers = std::exchange(waiting, nullptr);
        for (const AppTermination::Answer& a : *answers)
            a(proceed);
    });
}

void install() {
    AppTermination& termination = AppTermination::shared();
    termination.addQuestion(askEditorsWithUnsavedChanges);
    // A second Quit while a question waits brings that question to the front.
    QObject::connect(&termination, &AppTermination::askedAgain, qApp,
                     [] { QuestionStacking::raiseOpenQuestions(); });
}

} // namespace AppQuitWiring
