#pragma once

#include "FileManager.h"

// org.freedesktop.FileManager1.ShowItems on the session bus, with the folder opened through the
// desktop's URL handler as the fallback; the trash through GIO.
class FreedesktopFileManager : public FileManager {
public:
    bool revealItem(const QString& path) override;
    std::expected<void, QString> moveToTrash(const QString& path) override;
};
