#include "AppQuitWiring.h"

#include "Platform/WindowSystem/QuestionStacking.h"
#include "Platform/WindowSystem/WindowHiding.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/UnsavedEditors.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Menu.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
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

// What a quit waiting for an editor's export or upload shows, so that the wait is no silent one:
// its Cancel keeps the application running and the task going.
class TaskWaitPanel : public QDialog {
public:
    TaskWaitPanel(Editor::Task task, std::function<void()> cancel) : m_cancel(std::move(cancel)) {
        const bool upload = task == Editor::Task::upload;
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(upload ? L10n::Menu::quitWaitsForUploadTitle()
                              : L10n::Menu::quitWaitsForExportTitle());
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel(
            upload ? L10n::Menu::quitWaitsForUploadMessage() : L10n::Menu::quitWaitsForExportMessage(), this);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(L10n::Common::cancel(), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        // Wide enough for its title bar to show the title whole, in the bold face window managers
        // draw titles in, beside their buttons.
        QFont titleFont = font();
        titleFont.setBold(true);
        setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle() + QStringLiteral(" — ") +
                                                                  QGuiApplication::applicationDisplayName()) +
                        160);
    }
    // Gone without an answer: the wait is over.
    void dismiss() {
        m_cancel = {};
        close();
    }

protected:
    // Cancel, Escape or the window's close.
    void done(int result) override {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
        QDialog::done(result);
    }

private:
    std::function<void()> m_cancel;
};

QPointer<TaskWaitPanel>& taskWaitPanel() {
    static QPointer<TaskWaitPanel> panel;
    return panel;
}

// Every question open, and the wait for an export or upload, brought to the front.
void raiseQuestions() {
    QuestionStacking::raiseOpenQuestions();
    if (TaskWaitPanel* panel = taskWaitPanel())
        WindowSystem::showActivated(panel);
}

// The next editor to ask, in the registry's order, among those open now: one opened while an
// earlier one was asked (or waited for) is asked too. Each is asked once.
Editor* nextToAsk(const QList<QPointer<Editor>>& asked) {
    for (Editor* editor : UnsavedEditors::shared().toAsk())
        if (isOpen(editor) && !asked.contains(editor))
            return editor;
    return nullptr;
}

// Each editor asked to close through its own road (the unsaved-changes question, a save, the
// stop-export question), one at a time. It tells how that ended: closed, and the quit goes on;
// answered with the window kept open, and the quit goes on once nothing is left unsaved (Save as
// Copy keeps the window open on its original), else it stops there (Cancel, or a save left
// unfinished). An export the person let finish, or an upload that closes its editor, is waited
// for with a panel saying so.
void closeInTurn(const std::shared_ptr<QList<QPointer<Editor>>>& asked,
                 const AppTermination::Answer& answer) {
    Editor* editor = nextToAsk(*asked);
    if (!editor) {
        answer(true);
        return;
    }
    asked->append(editor);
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
        if (TaskWaitPanel* panel = taskWaitPanel()) {
            logInfo(DiagnosticLogCategory::lifecycle,
                    QStringLiteral("Quit no longer waits for an editor's task"));
            panel->dismiss();
        }
        QMetaObject::invokeMethod(qApp, std::move(next), Qt::QueuedConnection);
    };
    const auto closed = [=] { then([=] { closeInTurn(asked, answer); }); };
    *told << QObject::connect(editor, &Editor::closed, qApp, closed)
          << QObject::connect(editor, &QObject::destroyed, qApp, closed)
          << QObject::connect(editor, &Editor::answered, qApp,
                              [=, editor = QPointer<Editor>(editor)] {
                                  const bool unsaved = editor && editor->isUnsaved();
                                  then([=] {
                                      // Kept open while the capture still runs: out of its picture again.
                                      if (shownBack && window)
                                          WindowHiding::holdAgain(window);
                                      if (!unsaved) {
                                          logInfo(
                                              DiagnosticLogCategory::ui,
                                              QStringLiteral("Editor saved and kept open; the quit goes on"));
                                          closeInTurn(asked, answer);
                                          return;
                                      }
                                      answer(false);
                                  });
                              })
          << QObject::connect(editor, &Editor::waitsForTask, qApp, [=](Editor::Task task) {
                 if (taskWaitPanel())
                     return;
                 const LogContext what{{QStringLiteral("task"), task == Editor::Task::upload
                                                                    ? QStringLiteral("upload")
                                                                    : QStringLiteral("save")}};
                 logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("Quit waits for an editor's task"),
                         what);
                 auto* panel = new TaskWaitPanel(task, [=] {
                     logInfo(DiagnosticLogCategory::lifecycle,
                             QStringLiteral("Quit waiting for an editor's task cancelled"), what);
                     then([=] { answer(false); });
                 });
                 taskWaitPanel() = panel;
                 WindowSystem::setKeptAbove(panel, true);
                 WindowSystem::showActivated(panel);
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
        raiseQuestions();
        return;
    }
    waiting = std::make_shared<QList<AppTermination::Answer>>(QList<AppTermination::Answer>{answer});
    closeInTurn(std::make_shared<QList<QPointer<Editor>>>(), [](bool proceed) {
        const auto answers = std::exchange(waiting, nullptr);
        for (const AppTermination::Answer& a : *answers)
            a(proceed);
    });
}

void install() {
    AppTermination& termination = AppTermination::shared();
    termination.addQuestion(askEditorsWithUnsavedChanges);
    // A second Quit while a question waits brings that question to the front.
    QObject::connect(&termination, &AppTermination::askedAgain, qApp, raiseQuestions);
}

} // namespace AppQuitWiring
