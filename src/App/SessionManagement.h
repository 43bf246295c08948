#pragma once

#include <QString>
#include <optional>

class QApplication;

// The application's part in the desktop's session management (XSMP through Qt's session manager):
// a logout asks the questions of Quit where the session manager lets us interact, keeps drafts of
// the editors where it does not, and ends by the one road out; the restart command names the
// launcher with the session's id.
namespace SessionManagement {

// What Qt is given of the launch: the program and, when a session manager restarted us, its
// "-session ID", so that Qt takes up the saved client again. Valid for the life of the process.
struct QtArguments {
    int* argc;
    char** argv;
};
QtArguments qtArguments(const char* program, const std::optional<QString>& sessionId);

void install(QApplication& app);

} // namespace SessionManagement
