// The command users run. A capture request sent to a running instance is the common case, so it is
// handed over first, with nothing but the C++ runtime loaded; every other launch, and one that no
// instance takes, becomes the application, which parses the arguments in full.
#include "CommandLineOptions.h"
#include "LaunchSocket.h"
#include "QuickRequest.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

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
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (const std::optional<int> status = CommandLineOptions::answer(arguments))
        return *status;
    if (const std::optional<std::string> body = QuickRequest::encode(arguments)) {
        if (const std::optional<int> status = LaunchSocket::exitStatusAfter(
                LaunchSocket::send(LaunchSocket::defaultPath(), *body, LaunchSocket::answerTimeoutMs)))
            return *status;
    }
    return startApplication(argv);
}
