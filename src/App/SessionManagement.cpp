#include "SessionManagement.h"

#include "AppQuitWiring.h"
#include "EditorDrafts.h"
#include "Platform/SessionManagement/XsmpSessionManagerClient.h"
#include "Services/Activation/AppTermination.h"
#include "Services/Activation/UnsavedEditors.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QApplication>
#include <QFileInfo>

#include <chrono>
#include <string>

namespace SessionManagement {

namespace {

// How long a session manager has to answer before the application runs without one: a live one
// answers within milliseconds; the start never waits for it.
constexpr std::chrono::milliseconds sessionManagerBound{5000};

// The session manager's connection, once install() has made it.
SessionManagerClient* g_client = nullptr;
// SESSION_MANAGER as the launch found it, held back from Qt.
QByteArray g_address;
// A save the manager asked for is under way (until saveDone).
bool g_saveUnderWay = false;

// The launcher with the session's id, as the session manager runs it at the next login.
void setRestartCommand() {
    QString program = QCoreApplication::arguments().value(0);
    if (program.contains(u'/'))
        program = QFileInfo(program).absoluteFilePath();
    g_client->setRestartCommand({program, QStringLiteral("-session"), g_client->clientId()});
}

void saveDone(bool success) {
    g_saveUnderWay = false;
    g_client->saveDone(success);
}

void answerSave(const SessionManagerClient::SaveRequest& request) {
    g_saveUnderWay = true;
    setRestartCommand();
    // Asked as a Quit asks: unsaved edits, and a video editor's export or upload, which a
    // logout would otherwise cut off unasked.
    if (UnsavedEditors::shared().toAsk().isEmpty()) {
        saveDone(true);
        return;
    }
    logInfo(
        DiagnosticLogCategory::lifecycle, QStringLiteral("Session manager asks to save"),
        LogContext{
            {QStringLiteral("shutdown"), request.shutdown ? QStringLiteral("true") : QStringLiteral("false")},
            {QStringLiteral("interaction"),
             request.interactionAllowed ? QStringLiteral("allowed") : QStringLiteral("not allowed")}});
    // Kept first, whatever follows: a session that goes on keeps only this, and one that ends
    // loses nothing should its manager or the process go before the questions are answered.
    EditorDrafts::keepUnsaved();
    // Only the end of the session asks: a checkpoint closes nothing.
    if (request.shutdown && request.interactionAllowed) {
        g_client->requestInteraction();
        return;
    }
    saveDone(true);
}

// The questions of Quit; the session manager waits for their answer. A manager gone meanwhile
// leaves the question open: the person still answers it.
void askForTheSession() {
    AppQuitWiring::askEditorsWithUnsavedChanges([](bool proceed) {
        if (!proceed) {
            logInfo(DiagnosticLogCategory::lifecycle,
                    QStringLiteral("Session logout cancelled in a question"));
            // The logout is cancelled, not the save: the drafts kept before asking are our state.
            g_client->interactionDone(true);
            saveDone(true);
            return;
        }
        g_client->interactionDone(false);
        // What an editor left unsaved without closing (a save left unfinished) is kept.
        EditorDrafts::keepUnsaved();
        saveDone(true);
    });
}

void runWithout(const QString& message, const QString& reason) {
    logWarning(DiagnosticLogCategory::lifecycle, message, LogContext{{QStringLiteral("reason"), reason}});
}

// A quit event (Qt's own session end, another program's request) would close our windows one by
// one (an editor's close asks its question again); it takes the one road out instead.
class QuitEventRoute final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Quit || watched != qApp)
            return false;
        if (!AppTermination::shared().isInProgress())
            AppTermination::shared().requestWithoutQuestions(QStringLiteral("quit event"));
        return true;
    }
};

} // namespace

QtArguments qtArguments(const char* program) {
    static std::string word;
    static char* pointers[2] = {nullptr, nullptr};
    static int count = 1;
    word = program ? program : "zurivedizoduvu";
    pointers[0] = word.data();
    return {&count, pointers};
}

void holdBackFromQt() {
    g_address = qgetenv("SESSION_MANAGER");
    qunsetenv("SESSION_MANAGER");
}

void install(QApplication& app, const std::optional<QString>& sessionId) {
    app.installEventFilter(new QuitEventRoute(&app));
    if (g_address.isEmpty())
        return;
    // What the application starts is given SESSION_MANAGER again.
    qputenv("SESSION_MANAGER", g_address);
    g_client = new XsmpSessionManagerClient(&app);
    QObject::connect(g_client, &SessionManagerClient::connected, &app, [] {
        logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("Session manager connected"),
                LogContext{{QStringLiteral("clientId"), g_client->clientId()}});
        setRestartCommand();
    });
    QObject::connect(g_client, &SessionManagerClient::unavailable, &app, [](const QString& reason) {
        runWithout(QStringLiteral("Session manager unavailable; running without session management"), reason);
    });
    QObject::connect(g_client, &SessionManagerClient::lost, &app, [](const QString& reason) {
        runWithout(QStringLiteral("Session manager connection lost; running without session management"),
                   reason);
        // The logout under way was to end the process: what it had to keep, it keeps.
        if (g_saveUnderWay && EditorDrafts::keepUnsaved() > 0)
            logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("Drafts kept for the lost session"));
        g_saveUnderWay = false;
    });
    QObject::connect(g_client, &SessionManagerClient::saveRequested, &app, answerSave);
    QObject::connect(g_client, &SessionManagerClient::interactionGranted, &app, askForTheSession);
    QObject::connect(g_client, &SessionManagerClient::dieRequested, &app, [] {
        if (!AppTermination::shared().isInProgress())
            AppTermination::shared().requestWithoutQuestions(QStringLiteral("session manager"));
    });
    // An older restart command carries Qt's "_KEY" after the client id.
    const QString previous = sessionId ? sessionId->section(u'_', 0, 0) : QString();
    g_client->connectTo(QString::fromLocal8Bit(g_address), previous, sessionManagerBound);
}

} // namespace SessionManagement
