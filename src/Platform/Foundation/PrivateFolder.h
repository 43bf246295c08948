#pragma once

#include <QString>
#include <expected>
#include <optional>

// Folders that hold what only this user may read (renders, drafts of unsaved edits): real
// directories of this user, mode 0700. A symbolic link in their place is refused, never followed,
// so that nothing is written to or taken from the folder it points to.
namespace PrivateFolder {

// A real directory of this user that nobody else may enter.
bool isPrivate(const QString& path);
// Why `path` or its parent cannot serve as such a folder (a symbolic link, no folder, another
// user's); none when both are fine or not there yet.
std::optional<QString> refusal(const QString& path);
// Makes `path` with its missing parents; a folder of ours that others could enter is narrowed to
// 0700. Refused as `refusal` says.
std::expected<void, QString> make(const QString& path);

} // namespace PrivateFolder
