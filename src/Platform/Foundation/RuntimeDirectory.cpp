/*
 * Derives the runtime folder and the display's file-name part from the environment with plain
 * POSIX calls. path takes an absolute XDG_RUNTIME_DIR at once; otherwise cacheHome names a base,
 * makeFolders creates the tree under it and an lstat check decides whether it is returned. Nothing
 * is cached, so each call reads the environment again.
 */
#include "RuntimeDirectory.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace RuntimeDirectory {

std::string cleanAbsolutePath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // For the last part find gives npos, which min cuts to the size; start then becomes size + 1
    // and ends the loop.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            // At the root there is nothing to take back, so "/../a" gives "/a".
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

namespace {

// Makes each missing folder of an absolute path with mode 0700.
bool makeFolders(const std::string& path) {
    // Starts past the leading slash: "/a/b" makes "/a", then npos makes substr take the whole path
    // and the loop ends.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::string cacheHome() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative value counts as unset, here and for HOME.
    if (cache && cache[0] == '/')
        return cleanAbsolutePath(cache);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return cleanAbsolutePath(home) + "/.cache";
    // Without a usable HOME the password database names the home folder.
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return cleanAbsolutePath(entry->pw_dir) + "/.cache";
    return {};
}

} // namespace

std::optional<std::string> path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return cleanAbsolutePath(runtime);
    const std::string cache = cacheHome();
    if (cache.empty())
        return std::nullopt;
    const std::string dir = cache + "/zurivedizoduvu/runtime";
    if (!makeFolders(dir))
        return std::nullopt;
    // Used only when it is our own private directory (lstat, so a symbolic link to one does not
    // count either).
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return dir;
}

std::string displayTag() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return {};
    std::string_view name(display);
    const size_t colon = name.rfind(':');
    std::string host(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon));
    std::string_view number = colon == std::string_view::npos ? name : name.substr(colon + 1);
    number = number.substr(0, number.find('.')); // ":0.1" is the display of ":0"
    std::string tag = host.empty() ? std::string(number) : host + "-" + std::string(number);
    // A slash must not survive in a file name: "/tmp/x:0" becomes "_tmp_x-0".
    for (char& c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    return tag;
}

} // namespace RuntimeDirectory
