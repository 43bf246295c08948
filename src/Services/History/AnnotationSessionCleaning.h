#pragma once

#include <QSet>
#include <QString>

// What the retention sweep needs of the annotation sidecar store: sidecars live under
// "<application support>/AnnotationSessions/<sha256 of the image's standardized path>/".
class AnnotationSessionCleaning {
public:
    virtual ~AnnotationSessionCleaning() = default;

    // Removes every sidecar whose manifest cannot be read, whose source image (standardized) is not
    // in the set, or whose source image no longer exists.
    virtual void cleanup(const QSet<QString>& keepingScreenshotFilePaths) = 0;
};
