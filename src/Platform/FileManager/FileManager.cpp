/*
 * Supplies the file manager in force until another is installed: a reveal answers false and a
 * trash request an error, with no file touched.
 */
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

ZR_INSTALLED_FACILITY(FileManager, NoFileManager, shared, setShared)
