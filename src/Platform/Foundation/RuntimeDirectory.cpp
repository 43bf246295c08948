#include "RuntimeDirectory.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace RuntimeDirectory {

std::string cleanAbsolutePath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean;
    for (const std::string_view part : parts)
        (clean += '/') += part;
    return clean.empty() ? std::string("/") : clean;
}

std::optional<std::string> path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return cleanAbsolutePath(runtime);
    // Like Qt's temporary folder: $TMPDIR or /tmp, with its links resolved.
    const char* tmp = std::getenv("TMPDIR");
    char resolved[PATH_MAX];
    if (!::realpath(tmp && *tmp ? tmp : "/tmp", resolved))
        return std::nullopt;
    // The name is predictable, so another local user may have made it first: use it only when it is
    // our own private directory (lstat, so a symbolic link to one does not count either).
    std::string dir = std::string(resolved) + "/zurivedizoduvu-runtime-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return dir;
}

} // namespace RuntimeDirectory
