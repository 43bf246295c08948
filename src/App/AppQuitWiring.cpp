#include "AppQuitWiring.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Managers/AnnotateWindowController.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorSaveFlow.h"
#include "Features/VideoEditor/Managers/VideoEditorWindow.h"
#include "Features/VideoEditor/Managers/VideoEditorWindowController.h"
#include "Platform/WindowSystem/QuestionStacking.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Capture/CaptureHiddenWindows.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "VideoEditorWiring.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace AppQuitWiring {

namespace {

// A question, a save panel or a progress sheet is up somewhere: the close road is still running.
bool aDialogIsShowing() {
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible())
            return true;
    return false;
}

// One editor window asked to close through its own road (the unsaved-changes question, a save,
// the stop-export question). Settled once it has closed, or once nothing is left showing or
// running and its changes are saved (Save as Copy keeps the window open on its original): the
// quit goes on. Not settled once it stays open unsaved: the person chose Cancel, or left the save
// unfinished.
struct EditorClose {
    QPointer<QObject> controller; // goes with the window once it has closed
    QPointer<QWidget> window;
    std::function<void()> requestClose;
    std::function<bool()> busy;
    std::function<bool()> unsaved;
};

// Shown, or hidden by a capture that still runs: a closed window is not asked.
bool isOpen(const QPointer<QWidget>& window) {
    return window && (window->isVisible() || CaptureHiddenWindows::holds(window));
}

void closeInTurn(const std::shared_ptr<QList<EditorClose>>& editors, const AppTermination::Answer& answer) {
    while (!editors->isEmpty() && !isOpen(editors->first().window))
        editors->removeFirst();
    if (editors->isEmpty()) {
        answer(true);
        return;
    }
    const EditorClose editor = editors->takeFirst();
    // The capture keeps its hold while the question is open: should the capture end meanwhile, the
    // window is simply shown already.
    const bool shownBack = !editor.window->isVisible();
    if (shownBack) {
        logInfo(DiagnosticLogCategory::ui, QStringLiteral("Editor hidden for capture shown back to ask"));
        WindowSystem::showActivated(editor.window);
    } else {
        editor.window->raise();
        editor.window->activateWindow();
        WindowSystem::requestActivation(editor.window);
    }
    editor.requestClose();
    // The road settles on its own time (a save panel, an export): looked at until it has.
    auto* watch = new QTimer(qApp);
    auto settledLooks = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, qApp, [=] {
        // Closed, not merely hidden: a capture under way may hide the window again.
        if (!editor.controller || !editor.window ||
            (!editor.window->isVisible() && !CaptureHiddenWindows::holds(editor.window))) {
            watch->deleteLater();
            // Closed: the capture's end must not show it again.
            CaptureHiddenWindows::release(editor.window);
            closeInTurn(editors, answer);
            return;
        }
        // Three looks in a row, so that the moment between one sheet and the next is no answer.
        *settledLooks = aDialogIsShowing() || (editor.busy && editor.busy()) ? 0 : *settledLooks + 1;
        if (*settledLooks >= 3) {
            watch->deleteLater();
            // Kept open while the capture still runs: out of its picture again.
            if (shownBack && CaptureHiddenWindows::holds(editor.window))
                editor.window->hide();
            if (editor.unsaved && !editor.unsaved()) {
                logInfo(DiagnosticLogCategory::ui,
                        QStringLiteral("Editor saved and kept open; the quit goes on"));
                closeInTurn(editors, answer);
                return;
            }
            answer(false);
        }
    });
    watch->start(200);
}

void appendAnnotationEditors(QList<EditorClose>& editors) {
    for (AnnotateWindowController* c : AnnotateManager::shared().controllers()) {
        if (!c->window() || !c->state().document().hasUnsavedChanges())
            continue;
        QPointer<AnnotateWindowController> controller(c);
        editors.append(
            {c, c->window(),
             [controller] {
                 if (controller)
                     controller->windowShouldClose();
             },
             [controller] { return controller && controller->isCloudUploading(); },
             [controller] { return controller && controller->state().document().hasUnsavedChanges(); }});
    }
}

void appendVideoEditors(QList<EditorClose>& editors) {
    if (!VideoEditorWiring::hasOpenWindows())
        return;
    for (VideoEditorWindowController* c : VideoEditorWiring::manager().controllers()) {
        const bool busy = c->saveFlow() && c->saveFlow()->isBusy();
        if (!c->window() || !c->state() || !(busy || c->state()->hasUnsavedChanges()))
            continue;
        QPointer<VideoEditorWindowController> controller(c);
        editors.append({c, c->window(),
                        [controller] {
                            if (controller)
                                controller->handleCancel();
                        },
                        [controller] {
                            return controller && controller->saveFlow() && controller->saveFlow()->isBusy();
                        },
                        [controller] {
                            return controller && controller->state() &&
                                   controller->state()->hasUnsavedChanges();
                        }});
    }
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
    auto editors = std::make_shared<QList<EditorClose>>();
    appendAnnotationEditors(*editors);
    appendVideoEditors(*editors);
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
