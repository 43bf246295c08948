#include "PermissionStatus.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Foundation/InstalledFacility.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

ZR_INSTALLED_FACILITY(PermissionStatus, LinuxPermissionStatus, shared, setShared)

PermissionStatus::Microphone LinuxPermissionStatus::microphone() {
    AudioCapture& audio = AudioCapture::shared();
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
    const auto writable = [](const QString& folder) {
        return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
    };
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir() && writable(path) ? SaveFolder::granted : SaveFolder::notWritable;
    // Not made yet: the first save makes it inside the nearest folder that exists.
    QDir parent = QFileInfo(QDir::cleanPath(info.absoluteFilePath())).dir();
    while (!parent.exists() && !parent.isRoot())
        parent.setPath(QFileInfo(parent.absolutePath()).path());
    return parent.exists() && writable(parent.absolutePath()) ? SaveFolder::granted
                                                              : SaveFolder::cannotCreate;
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
    for (const Tool& tool : tools) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool.program));
        if (!path.isEmpty())
            return QStringList{path, QString::fromLatin1(tool.argument)};
    }
    return std::nullopt;
}

bool LinuxPermissionStatus::openSettings(Page page) {
    const auto command = settingsCommand(page);
    return command && QProcess::startDetached(command->first(), command->mid(1));
}
