#pragma once

#include "Shared/Models/QuickAccessItem.h"

#include <QCoroTask>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

// What the after-capture pipeline hands to features built elsewhere: the quick-access stack, the
// annotation editor and its session sidecars, and the default canvas preset. Each is reached
// through its interface; until a feature exists, UnbuiltPostCaptureCollaborators answers for it.

class QuickAccessManaging {
public:
    virtual ~QuickAccessManaging() = default;
    // None when the stack's own setting is off.
    virtual QCoro::Task<std::optional<QuickAccessItem>> addScreenshot(QUrl url) = 0;
    virtual QCoro::Task<std::optional<QuickAccessItem>> addVideo(QUrl url) = 0;
    // Pins the file to the screen without a card; none when the file is missing.
    virtual QCoro::Task<std::optional<QuickAccessItem>> pinScreenshot(QUrl url) = 0;
    virtual void pinScreenshot(const QUuid& itemID) = 0;
};

// The editable state of one capture. The annotation editor defines it; the pipeline only passes
// it from the preset step to the sidecar store, the card and the editor.
class AnnotationSessionData;
using AnnotationSession = std::shared_ptr<const AnnotationSessionData>;

class AnnotateManaging {
public:
    virtual ~AnnotateManaging() = default;
    virtual void saveSessionData(const AnnotationSession& session, const QUuid& itemID) = 0;
    virtual void openAnnotation(const QuickAccessItem& item) = 0;
    virtual void openAnnotation(const QUrl& url, const AnnotationSession& session) = 0;
};

class AnnotationSessionStoring {
public:
    virtual ~AnnotationSessionStoring() = default;
    virtual bool shouldPersist(const QUrl& imageURL) = 0;
    virtual bool persist(const AnnotationSession& session, const QUrl& imageURL) = 0;
};

class ScreenshotPresetAutoApplying {
public:
    virtual ~ScreenshotPresetAutoApplying() = default;
    // Renders the default canvas preset into the file; a session only when the file was rewritten.
    virtual AnnotationSession applyDefaultPresetIfNeeded(const QUrl& url) = 0;
};

// Stands in for the features this build does not have. The stack and the editor refuse with a
// log line; no canvas preset can have been saved, so the preset step finds no default.
class UnbuiltPostCaptureCollaborators : public QuickAccessManaging,
                                        public AnnotateManaging,
                                        public AnnotationSessionStoring,
                                        public ScreenshotPresetAutoApplying {
public:
    static UnbuiltPostCaptureCollaborators& shared();

    QCoro::Task<std::optional<QuickAccessItem>> addScreenshot(QUrl url) override;
    QCoro::Task<std::optional<QuickAccessItem>> addVideo(QUrl url) override;
    QCoro::Task<std::optional<QuickAccessItem>> pinScreenshot(QUrl url) override;
    void pinScreenshot(const QUuid& itemID) override;
    void saveSessionData(const AnnotationSession& session, const QUuid& itemID) override;
    void openAnnotation(const QuickAccessItem& item) override;
    void openAnnotation(const QUrl& url, const AnnotationSession& session) override;
    bool shouldPersist(const QUrl& imageURL) override;
    bool persist(const AnnotationSession& session, const QUrl& imageURL) override;
    AnnotationSession applyDefaultPresetIfNeeded(const QUrl& url) override;

    // The line every refused request writes.
    static void logUnbuilt(const QString& feature);
};
