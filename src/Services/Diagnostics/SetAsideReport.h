#pragma once

#include "Platform/Foundation/SetAside.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

// A kept file of `what` ("Annotation draft") that cannot be used, moved aside as SetAside::move
// does and logged: "<what> set aside" with its reason and new place, or "<what> could not be set
// aside" (it stays, and its outcome has no folder).
SetAside::Outcome setAsideAndLog(const QString& path, const QString& folder, const QString& prefix,
                                 SetAside::Outcome::Reason reason, const QString& documentFileName,
                                 DiagnosticLogCategory category, const QString& what);
