/*
 * Starts the application at login by writing, reading and removing one desktop entry file.
 * Registration resolves the launcher, turns it into an Exec value with execValue() and writes the
 * whole entry; status() reads the file back, undoes that quoting and compares the program with the
 * launcher. No state is kept besides the two optional overrides, so the file alone decides the
 * answer. execValue() and unquotedExec() have to change together, or an entry just written would
 * no longer be recognised.
 */
#include "XdgAutostartLoginItem.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#ifndef ZR_LAUNCHER_FROM_APPDIR
// Relative to the application's own folder; a build with another layout can define its own value.
#define ZR_LAUNCHER_FROM_APPDIR "../bin"
#endif

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartDirectory, QString launcher)
    : m_directory(std::move(autostartDirectory)), m_launcher(std::move(launcher)) {}

// Unset folders follow the environment at each call, so the shared entry moves with $HOME in tests.
QString XdgAutostartLoginItem::directory() const {
    return m_directory.isEmpty() ? QDir(AppPaths::configHome()).filePath(QStringLiteral("autostart"))
                                 : m_directory;
}

QString XdgAutostartLoginItem::launcher() const {
    return m_launcher.isEmpty() ? launcherPath() : m_launcher;
}

QString XdgAutostartLoginItem::entryPath() const {
    return QDir(directory()).filePath(entryName);
}

QString XdgAutostartLoginItem::launcherPath() {
    // The file path is known only once an application object exists. Without one the bare command
    // name is returned, which the session looks up on PATH.
    QString app = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (app.isEmpty())
        return QStringLiteral("zurivedizoduvu");
    const QDir dir = QFileInfo(app).absoluteDir();
    // The neighbour is tried first. With the default folder, an application in /opt/x/libexec
    // looks there and then in /opt/x/bin.
    for (const QString& candidate :
         {dir.filePath(QStringLiteral("zurivedizoduvu")),
          QDir::cleanPath(dir.filePath(QStringLiteral(ZR_LAUNCHER_FROM_APPDIR "/zurivedizoduvu")))}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return app;
}

QString XdgAutostartLoginItem::execValue(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const auto plain = [](QChar c) { return !reserved.contains(c) && !c.isSpace() && c.unicode() >= 0x20; };
    // A percent sign starts a field code in Exec, so a path containing one cannot be passed
    // through as it is.
    if (std::ranges::all_of(path, plain) && !path.contains(u'%'))
        return path;
    // Inside quotes ", `, $ and \ take a backslash; the key-file layer doubles every backslash and
    // writes line breaks and tabs as escapes, so the entry stays one line.
    QString quoted;
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    // This has to follow the quoting loop and precede the line-break and tab escapes, whose own
    // backslashes must stay single. One backslash in the path becomes two in the loop and four
    // here; /a/$x ends up as "/a/\\$x".
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'\n', QStringLiteral("\\n"));
    quoted.replace(u'\r', QStringLiteral("\\r"));
    quoted.replace(u'\t', QStringLiteral("\\t"));
    return u'"' + quoted + u'"';
}

QByteArray XdgAutostartLoginItem::entryText(const QString& launcher) {
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Zelk Rovozizoro\n"
                                  "Comment=Start Zelk Rovozizoro when you log in\n"
                                  "Icon=zurivedizoduvu\n");
    text += QStringLiteral("Exec=") + execValue(launcher) + u'\n';
    text += QStringLiteral("Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

namespace {

// The key-file layer's escapes undone: \\, \s, \n, \t and \r.
QString keyFileUnescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept; an unknown escape below
        // keeps both of its characters.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u's':
            out += u' ';
            break;
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += u'\\';
            out += value[i];
            break;
        }
    }
    return out;
}

// The Exec value unquoted back into a path (the inverse of execValue), or nothing.
QString unquotedExec(const QString& value) {
    // Without quotes the program ends at the first space, and what follows is arguments.
    if (!value.startsWith(u'"'))
        return keyFileUnescaped(value.section(u' ', 0, 0));
    // The layers come off in the reverse order of writing: key-file escapes first, then the
    // quoting. "/a/\\$x" becomes "/a/\$x" and then /a/$x.
    const QString unescaped = keyFileUnescaped(value);
    QString path;
    for (qsizetype i = 1; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // The closing quote ends the program, so arguments after it are ignored. A value whose
        // quote never closes falls out of the loop and gives an empty path.
        if (c == u'"')
            return path.replace(QStringLiteral("%%"), QStringLiteral("%"));
        if (c == u'\\' && i + 1 < unescaped.size())
            path += unescaped[++i];
        else
            path += c;
    }
    return {};
}

} // namespace

// Only keys in the [Desktop Entry] group count, and a repeated key takes its last value. Other
// groups, such as actions with an Exec of their own, are skipped.
XdgAutostartLoginItem::Entry XdgAutostartLoginItem::readEntry(const QByteArray& text) {
    bool inEntry = false;
    Entry entry;
    QString exec;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Cut at the first equals sign, so a path may contain more of them.
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("Hidden"))
            entry.hidden = value == QStringLiteral("true");
        else if (key == QStringLiteral("Exec"))
            exec = value;
    }
    entry.program = unquotedExec(exec);
    return entry;
}

// A missing, unreadable or hidden entry is notRegistered. An entry that exists but has no program,
// or runs a different one, is notFound.
LoginItemService::Status XdgAutostartLoginItem::status() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    const Entry entry = readEntry(file.read(64 * 1024));
    if (entry.hidden)
        return Status::notRegistered;
    if (entry.program.isEmpty())
        return Status::notFound;
    const QString ours = launcher();
    const QString canonical = QFileInfo(entry.program).canonicalFilePath();
    // Canonical paths let a symlink to the launcher count as ours. They are empty for a file that
    // does not exist, so without the emptiness test two missing files would compare equal.
    const bool runsUs =
        entry.program == ours || (!canonical.isEmpty() && canonical == QFileInfo(ours).canonicalFilePath());
    return runsUs ? Status::enabled : Status::notFound;
}

// Replaces the entire entry, so registering again also clears Hidden=true and an outdated launcher
// path.
std::expected<void, QString> XdgAutostartLoginItem::registerApp() {
    if (!QDir().mkpath(directory()))
        return std::unexpected(QStringLiteral("Could not create %1").arg(directory()));
    const auto written = FileOperations::writeAtomically(entryPath(), entryText(launcher()));
    if (!written)
        return std::unexpected(written.error().message);
    return {};
}

// Removes the entry whatever program it names; having none is already success.
std::expected<void, QString> XdgAutostartLoginItem::unregisterApp() {
    QFile file(entryPath());
    if (!file.exists())
        return {};
    if (!file.remove())
        return std::unexpected(file.errorString());
    return {};
}
