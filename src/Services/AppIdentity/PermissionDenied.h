#pragma once

#include "Platform/Foundation/FileOperations.h"

#include <QString>
#include <system_error>

struct DiagnosticError;

// Whether an error is the file system refusing access. Only the outermost domain and code count,
// never an underlying error: the file domain's 257 (read) or 513 (write), and the POSIX domain's
// EACCES (13) or EPERM (1).
bool isPermissionDenied(const QString& domain, qint64 code);
bool isPermissionDenied(const DiagnosticError& error);
bool isPermissionDenied(const FileOperationError& error);
bool isPermissionDenied(const std::error_code& error);
