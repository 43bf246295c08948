#pragma once

#include <QString>
#include <optional>

class QApplication;

// The application's part in the desktop's session management (XSMP, our own client rather than
// Qt's, which connects inside QApplication's constructor with no bound): every save the manager
// asks for keeps drafts of the unsaved editors; a checkpoint (the session goes on) does only that,
// while a logout then asks the questions of Quit where the manager lets us interact, and ends by
// the one road out. The restart command names the launcher with the session's id. A manager that
// never answers or goes away leaves the application running without session management.
namespace SessionManagement {

// What Qt is given of the launch: the program alone. Valid for the life of the process.
struct QtArguments {
    int* argc;
    char** argv;
};
QtArguments qtArguments(const char* program);

// Takes SESSION_MANAGER out of the environment until `install`, so that Qt's own session
// management does not connect while the application object is made.
void holdBackFromQt();
// Connects, off the start path and within a bound, as the client `sessionId` (a restart by the
// session manager) or a new one.
void install(QApplication& app, const std::optional<QString>& sessionId);

} // namespace SessionManagement
