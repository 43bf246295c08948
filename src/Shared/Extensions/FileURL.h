#pragma once

#include "Platform/Foundation/FileOperations.h"

#include <QString>
#include <QUrl>

// Path rules of file URLs, worked on local paths: standardizing removes "." and ".." segments
// and a trailing slash without touching the file system, so symbolic links stay as they are.
namespace FileURL {

QString standardizedPath(const QString& path);
QUrl standardized(const QUrl& url);
// The local path of a file URL, standardized; empty for a URL that is not a file URL.
QString localPath(const QUrl& url);
QUrl fromPath(const QString& path);

QString lastPathComponent(const QString& path);
// "photo.png" gives "png"; a leading dot or no dot gives "".
QString pathExtension(const QString& path);
QString deletingPathExtension(const QString& name);

// lstat: true for anything at the path, a dangling symbolic link included.
bool itemExists(const QString& path);
// A real folder: symbolic links to folders are not.
bool isRealDirectory(const QString& path);

// EACCES or EPERM: the file system refused access.
bool isPermissionDenied(int errnoValue);
bool isPermissionDenied(const FileOperationError& error);

} // namespace FileURL
