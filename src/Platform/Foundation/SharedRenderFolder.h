#pragma once

#include <QString>
#include <optional>

// The private folder for renders that leave an editor (a shared file, one opened in another
// application, a combined image being uploaded): mode 0700 under the runtime folder (else the
// cache folder), one per display, its files 0600. Nothing in it outlives the instance: it is swept
// at launch and at quit.
namespace SharedRenderFolder {

// Made when missing; none when it cannot be made, or is not this user's private directory.
std::optional<QString> path();
// A new, reserved 0600 file in the folder, named `prefix` + a UUID + `suffix`.
std::optional<QString> reserveFile(const QString& prefix, const QString& suffix);
// A new 0700 subfolder, for a render that must keep a given file name.
std::optional<QString> makeSubfolder(const QString& prefix);
// Makes a written render readable by this user alone.
void restrictToOwner(const QString& filePath);
// Removes everything in the folder.
void sweep();

} // namespace SharedRenderFolder
