#pragma once

#include <QString>
#include <expected>

// The desktop's file manager and trash.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Shows the item selected in a file-manager window; opens its folder where no file manager
    // takes the request. False when neither could be asked.
    virtual bool revealItem(const QString& path) = 0;
    // Moves the item to the freedesktop trash, from which it can be restored.
    virtual std::expected<void, QString> moveToTrash(const QString& path) = 0;

    // The file manager the application installed; until then one that reaches none.
    static FileManager& shared();
    static void setShared(FileManager* fileManager);
};
