#include "PermissionDenied.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <cerrno>

bool isPermissionDenied(const QString& domain, qint64 code) {
    if (domain == QLatin1String("NSCocoaErrorDomain"))
        return code == 257 || code == 513;
    if (domain == QLatin1String("NSPOSIXErrorDomain"))
        return code == EACCES || code == EPERM;
    return false;
}

bool isPermissionDenied(const DiagnosticError& error) {
    return isPermissionDenied(error.domain, error.code);
}

// FileOperations maps EACCES and EPERM, and Qt's permission errors, to PermissionDenied.
bool isPermissionDenied(const FileOperationError& error) {
    return error.code == FileOperationError::Code::PermissionDenied;
}

bool isPermissionDenied(const std::error_code& error) {
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return false;
    return error.value() == EACCES || error.value() == EPERM;
}
