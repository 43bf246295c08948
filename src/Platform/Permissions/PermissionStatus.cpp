/*
 * Works out what this machine allows at the moment of each call, keeping no result between calls.
 * Microphone and accessibility answers come from their platform services, the folder answer from
 * the file system. Settings pages are found by searching the path for known tools, and opening a
 * page runs the command that search returns.
 */
#include "PermissionStatus.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Foundation/InstalledFacility.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/statvfs.h>
#include <unistd.h>

ZR_INSTALLED_FACILITY(PermissionStatus, LinuxPermissionStatus, shared, setShared)

PermissionStatus::Microphone LinuxPermissionStatus::microphone() {
    AudioCapture& audio = AudioCapture::shared();
    // Asked before the devices, so that an empty list without a server is not reported as a
    // missing microphone.
    if (audio.serverProblem())
        return Microphone::noSoundServer;
    return audio.inputDevices().empty() ? Microphone::noMicrophone : Microphone::granted;
}

bool LinuxPermissionStatus::accessibility() {
    return Accessibility::shared().isTrusted();
}

PermissionStatus::SaveFolder LinuxPermissionStatus::saveFolder(const QString& path) {
    if (path.isEmpty())
        return SaveFolder::cannotCreate;
    // A read-only file system refuses even root, which the permission bits do not.
    const auto writable = [](const QString& folder) {
        const QByteArray name = QFile::encodeName(folder);
        struct statvfs fs {};
        // Making an entry in a folder takes both write and search permission. If `statvfs` itself
        // fails, the answer of `access` stands alone.
        return ::access(name.constData(), W_OK | X_OK) == 0 &&
               !(::statvfs(name.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY));
    };
    const QFileInfo info(path);
    // Something that exists, be it a plain file or a locked folder, gives notWritable;
    // cannotCreate is left for an empty path or one still to be made.
    if (info.exists())
        return info.isDir() && writable(path) ? SaveFolder::granted : SaveFolder::notWritable;
    // Not made yet: the first save makes it inside the nearest entry that exists, which must be a
    // folder (a file in the way stops it).
    QString ancestor = QFileInfo(QDir::cleanPath(info.absoluteFilePath())).path();
    // For /data/a/b with only /data present, the search starts at /data/a and stops at /data. The
    // root ends the loop in any case.
    while (!QFileInfo::exists(ancestor) && ancestor != QStringLiteral("/"))
        ancestor = QFileInfo(ancestor).path();
    return QFileInfo(ancestor).isDir() && writable(ancestor) ? SaveFolder::granted : SaveFolder::cannotCreate;
}

std::optional<QStringList> LinuxPermissionStatus::settingsCommand(Page page) {
    struct Tool {
        const char* program;
        const char* argument;
    };
    std::vector<Tool> tools;
    switch (page) {
    case Page::screenRecording:
        tools = {{"gnome-control-center", "privacy"}};
        break;
    case Page::microphone:
        tools = {{"gnome-control-center", "sound"},
                 {"systemsettings", "kcm_pulseaudio"},
                 {"systemsettings5", "kcm_pulseaudio"}};
        break;
    case Page::accessibility:
        tools = {{"gnome-control-center", "universal-access"},
                 {"systemsettings", "kcm_access"},
                 {"systemsettings5", "kcm_access"}};
        break;
    }
    // The first installed tool wins, whichever desktop is running. Every entry needs an argument
    // here, since it is added without a null check.
    for (const Tool& tool : tools) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool.program));
        if (!path.isEmpty())
            return QStringList{path, QString::fromLatin1(tool.argument)};
    }
    return std::nullopt;
}

bool LinuxPermissionStatus::openSettings(Page page) {
    const auto command = settingsCommand(page);
    // Without a command the left side is false and nothing is dereferenced; otherwise the first
    // element is the program and the rest its arguments.
    return command && QProcess::startDetached(command->first(), command->mid(1));
}
