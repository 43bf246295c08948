/*
 * Swaps the environment so that HOME and the XDG variables lead into a temporary folder, then puts
 * it back. Constructor and destructor mirror each other through the saved values and one
 * process-wide list. Homes that overlap must end newest first, since each restores the values it
 * found.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
std::vector<const TempHome*>& liveHomes() {
    static std::vector<const TempHome*> homes;
    return homes;
}
} // namespace

const std::vector<const TempHome*>& TempHome::live() {
    return liveHomes();
}

TempHome::TempHome() {
    liveHomes().push_back(this);
    const std::pair<const char*, const char*> vars[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_CACHE_HOME", "/.cache"},
    };
    for (const auto& [name, sub] : vars) {
        // Taken before the overwrite; unset and empty both read as empty bytes, so the flag tells
        // them apart.
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        const QString value = m_dir.path() + QString::fromLatin1(sub);
        QDir().mkpath(value);
        qputenv(name, QFile::encodeName(value));
    }
}

TempHome::~TempHome() {
    // The folder and variables still stand here: m_dir is removed only after this body ends.
    if (beforeRemoval)
        beforeRemoval(*this);
    std::erase(liveHomes(), this);
    for (const Saved& s : m_saved) {
        if (s.wasSet)
            qputenv(s.name, s.value);
        else
            qunsetenv(s.name);
    }
}

void writeTestFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// A file that cannot be opened reads the same as an empty one.
QByteArray readTestFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray applicationLog(const TempHome& home) {
    const QDir logs(home.filePath(QStringLiteral(".local/state/ZuriVedizoduvu")));
    QByteArray text;
    for (const QString& file : logs.entryList({QStringLiteral("zelk_*.txt")}, QDir::Files, QDir::Name))
        text += readTestFile(logs.filePath(file));
    return text;
}
