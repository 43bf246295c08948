// The command users run. A capture request sent to a running instance is the common case, so it is
// handed over first, before any settings, log, window system or GUI library is touched; only when
// no instance takes it does this process become the application.
#include "LaunchForwarding.h"

#include <QDir>
#include <QStringList>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Beside the launcher in the build tree; in libexec when installed.
std::string applicationPath() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    std::string dir(self);
    dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
    for (const std::string& candidate :
         {dir + "/zurivedizoduvu-app", dir + "/" ZR_APP_FROM_BINDIR "/zurivedizoduvu-app"})
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return {};
}

int startApplication(char** argv) {
    const std::string path = applicationPath();
    if (path.empty()) {
        std::fprintf(stderr, "zurivedizoduvu: the application (zurivedizoduvu-app) is not installed beside "
                             "this launcher\n");
        return 127;
    }
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "zurivedizoduvu: could not start %s: %s\n", path.c_str(), std::strerror(errno));
    return 127;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    // Options are the application's own business (the access probe among them); so is anything the
    // request would leave out, which the application logs.
    bool onlyRequests = true;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        if (arguments.last().startsWith(QLatin1Char('-')) &&
            !arguments.last().startsWith(LaunchRequest::dockActionOption))
            onlyRequests = false;
    }
    if (onlyRequests) {
        const auto parsed = LaunchRequest::parseArguments(arguments, QDir::currentPath());
        if (parsed.ignored.isEmpty()) {
            // A busy instance answers when its event loop comes round: give it time, since a
            // request it took must not be sent again by the application started in its place.
            constexpr int answerTimeoutMs = 10000;
            switch (LaunchForwarding::send(LaunchForwarding::defaultSocketPath(), parsed.request,
                                           answerTimeoutMs)) {
            case LaunchForwarding::Delivery::delivered:
                return 0;
            case LaunchForwarding::Delivery::unanswered:
                std::fprintf(stderr, "zurivedizoduvu: the running instance took the request but did not "
                                     "answer; it may still carry it out\n");
                return 1;
            case LaunchForwarding::Delivery::notSent:
                break;
            }
        }
    }
    return startApplication(argv);
}
