#pragma once

#include "ZelkConfigurationSyncError.h"

#include <QString>

// Why a file operation of the configuration service failed.
struct ZelkConfigurationFileError {
    enum class Kind {
        fileSystem,                   // creating the folder, reading or writing failed
        notText,                      // the file is not valid UTF-8
        tooLarge,                     // over maximumFileSize
        fileChangedSinceConfirmation, // the confirmed overwrite met another edit
    };
    Kind kind = Kind::fileSystem;
    QString path;
    QString systemMessage; // the system's text for fileSystem

    static ZelkConfigurationFileError fileSystem(QString path, QString message) {
        return {Kind::fileSystem, std::move(path), std::move(message)};
    }
    static ZelkConfigurationFileError of(Kind kind, QString path) { return {kind, std::move(path), {}}; }

    QString localizedDescription() const;

    friend bool operator==(const ZelkConfigurationFileError&, const ZelkConfigurationFileError&) = default;
};
