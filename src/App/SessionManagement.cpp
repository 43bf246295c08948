#include "SessionManagement.h"

#include "AppQuitWiring.h"
#include "EditorDrafts.h"
#include "Features/Annotate/AnnotateManager.h"
#include "Features/Annotate/Managers/AnnotateWindowController.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorWindowController.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "VideoEditorWiring.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSessionManager>

#include <memory>
#include <string>
#include <vector>

namespace SessionManagement {

namespace {

bool anEditorHasUnsavedChanges() {
    for (AnnotateWindowController* c : AnnotateManager::shared().controllers())
        if (c->state().document().hasUnsavedChanges())
            return true;
    if (VideoEditorWiring::hasOpenWindows())
        for (VideoEditorWindowController* c : VideoEditorWiring::manager().controllers())
            if (c->state() && c->state()->hasUnsavedChanges())
                return true;
    return false;
}

// The launcher with the session's id; Qt's own command would name the application binary and
// add a "-name" nobody answers.
void setRestartCommand(QSessionManager& manager) {
    QString program = QCoreApplication::arguments().value(0);
    if (program.contains(u'/'))
        program = QFileInfo(program).absoluteFilePath();
    manager.setRestartCommand(
        {program, QStringLiteral("-session"), manager.sessionId() + u'_' + manager.sessionKey()});
}

// Whether the session's end asked anything of us: the quit that follows (the session manager's
// "die") is then the session's.
bool g_sessionSaved = false;

// The questions of Quit, answered before this returns: the session manager waits for our reply.
bool askEditorsNow() {
    struct Wait {
        QEventLoop loop;
        std::optional<bool> proceed;
    };
    auto wait = std::make_shared<Wait>();
    AppQuitWiring::askEditorsWithUnsavedChanges([weak = std::weak_ptr<Wait>(wait)](bool proceed) {
        if (const auto w = weak.lock()) {
            w->proceed = proceed;
            w->loop.quit();
        }
    });
    // A signal that ends the process meanwhile ends this loop too: nothing was cancelled then.
    if (!wait->proceed)
        wait->loop.exec();
    return wait->proceed.value_or(true);
}

void commitData(QSessionManager& manager) {
    g_sessionSaved = true;
    setRestartCommand(manager);
    if (!anEditorHasUnsavedChanges())
        return;
    const bool interacts = manager.allowsInteraction();
    logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("Session manager asks to save"),
            LogContext{{QStringLiteral("interaction"),
                        interacts ? QStringLiteral("allowed") : QStringLiteral("not allowed")}});
    if (interacts && !askEditorsNow()) {
        logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("Session logout cancelled in a question"));
        manager.cancel();
        return;
    }
    // Whatever is still unsaved (nobody could be asked, or an editor did not answer) is kept.
    EditorDrafts::keepUnsaved();
}

// The session manager's "die" reaches Qt as a quit event, which would close our windows one by
// one (an editor's close asks its question again); it takes the one road out instead.
class QuitEventRoute final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Quit || watched != qApp)
            return false;
        if (!AppTermination::shared().isInProgress())
            AppTermination::shared().requestWithoutQuestions(
                g_sessionSaved ? QStringLiteral("session manager") : QStringLiteral("quit event"));
        return true;
    }
};

} // namespace

QtArguments qtArguments(const char* program, const std::optional<QString>& sessionId) {
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    static int count = 0;
    words = {program ? program : "zurivedizoduvu"};
    if (sessionId && !sessionId->isEmpty())
        words.insert(words.end(), {"-session", sessionId->toStdString()});
    pointers.clear();
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    count = int(words.size());
    return {&count, pointers.data()};
}

void install(QApplication& app) {
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, commitData, Qt::DirectConnection);
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app, setRestartCommand, Qt::DirectConnection);
    app.installEventFilter(new QuitEventRoute(&app));
}

} // namespace SessionManagement
