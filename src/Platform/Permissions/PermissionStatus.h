#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the capture features can use on this desktop. Nothing here asks the user for anything:
// the answers are read as they stand, and granting happens in the desktop's own settings.
class PermissionStatus {
public:
    enum class Microphone { granted, noSoundServer, noMicrophone };
    enum class SaveFolder { granted, notWritable, cannotCreate };
    enum class Page { screenRecording, microphone, accessibility };

    virtual ~PermissionStatus() = default;

    // The sound server answers and has a source that is not a monitor of an output.
    virtual Microphone microphone() = 0;
    // The accessibility bus answers and reports itself enabled.
    virtual bool accessibility() = 0;
    // The folder exists (or its nearest existing parent lets it be made) and can be written.
    virtual SaveFolder saveFolder(const QString& path) = 0;
    // The command that opens the desktop's settings page for `page`; none where no page is known.
    virtual std::optional<QStringList> settingsCommand(Page page) = 0;
    // Starts that command; false where there is none or it did not start.
    virtual bool openSettings(Page page) = 0;

    static PermissionStatus& shared();
    static void setShared(PermissionStatus* status);
};

// The answers of this machine: PulseAudio, the AT-SPI bus and the file system.
class LinuxPermissionStatus final : public PermissionStatus {
public:
    Microphone microphone() override;
    bool accessibility() override;
    SaveFolder saveFolder(const QString& path) override;
    std::optional<QStringList> settingsCommand(Page page) override;
    bool openSettings(Page page) override;
};
