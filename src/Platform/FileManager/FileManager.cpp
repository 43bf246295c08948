#include "FileManager.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoFileManager final : public FileManager {
public:
    bool revealItem(const QString&) override { return false; }
    std::expected<void, QString> moveToTrash(const QString&) override {
        return std::unexpected(QStringLiteral("No file manager is available"));
    }
};

} // namespace

FileManager& FileManager::shared() {
    return InstalledFacility<FileManager>::getOr<NoFileManager>();
}

void FileManager::setShared(FileManager* fileManager) {
    InstalledFacility<FileManager>::install(fileManager);
}
