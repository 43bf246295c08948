#pragma once

#include "Services/Capture/PostCaptureCollaborators.h"
#include "Shared/Models/AfterCapture.h"
#include "Shared/Models/QuickAccessItem.h"

#include <QImage>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

// What the stack asks of the capture history.
class QuickAccessHistory {
public:
    virtual ~QuickAccessHistory() = default;
    virtual bool isHistoryEnabled() = 0;
    // None when the history could not be asked.
    virtual std::optional<bool> recordExists(const QString& filePath) = 0;
    virtual int updateFilePath(const QString& oldPath, const QString& newPath) = 0;
    virtual void removeByFilePath(const QString& filePath) = 0;
};

// What the stack puts on the clipboard, and whether the clipboard still refers to a file.
class QuickAccessClipboard {
public:
    virtual ~QuickAccessClipboard() = default;
    virtual void copyImage(const QUrl& fileURL) = 0;
    virtual void copyMediaFile(const QUrl& fileURL) = 0;
    virtual void copyText(const QString& text) = 0;
    virtual bool isReferencedByGeneralPasteboard(const QUrl& fileURL) = 0;
};

// The features the stack hands cards to that are built elsewhere: the pin windows, the
// annotation and video editors, and the annotation sidecars.
class QuickAccessCollaborators {
public:
    virtual ~QuickAccessCollaborators() = default;
    // Pin windows. `show` returns false when no window could be shown.
    virtual bool showPinWindow(const QuickAccessItem& item, std::function<void()> onUserClose) = 0;
    virtual void closePinWindow(const QUuid& itemID) = 0;
    virtual void closeAllPinWindows() = 0;
    virtual void updatePinWindow(const QuickAccessItem& item, const std::optional<QImage>& imageOverride) = 0;
    virtual void suspendPinWindowMouseMonitors() = 0;
    virtual void resumePinWindowMouseMonitors() = 0;
    // Editors.
    virtual void openAnnotation(const QuickAccessItem& item) = 0;
    virtual void openVideoEditor(const QuickAccessItem& item) = 0;
    virtual AnnotationSession sessionData(const QUuid& itemID) = 0;
    virtual void clearSessionData(const QUuid& itemID) = 0;
    // Sidecars.
    virtual void deleteSession(const QUrl& imageURL) = 0;
    virtual bool moveSession(const QUrl& from, const QUrl& to) = 0;
    virtual bool shouldPersist(const QUrl& imageURL) = 0;
    virtual bool persist(const AnnotationSession& session, const QUrl& imageURL) = 0;
    // Uploads.
    virtual void uploadToCloud(const QuickAccessItem& item) = 0;
};

// Stands in for what this build does not have: windows and editors refuse with the "not part of
// this build" line; sidecars are kept by `QuickAccessSessionSidecars`, not here.
class UnbuiltQuickAccessCollaborators : public QuickAccessCollaborators {
public:
    static UnbuiltQuickAccessCollaborators& shared();
    bool showPinWindow(const QuickAccessItem& item, std::function<void()> onUserClose) override;
    void closePinWindow(const QUuid&) override {}
    void closeAllPinWindows() override {}
    void updatePinWindow(const QuickAccessItem&, const std::optional<QImage>&) override {}
    void suspendPinWindowMouseMonitors() override {}
    void resumePinWindowMouseMonitors() override {}
    void openAnnotation(const QuickAccessItem& item) override;
    void openVideoEditor(const QuickAccessItem& item) override;
    AnnotationSession sessionData(const QUuid&) override { return nullptr; }
    void clearSessionData(const QUuid&) override {}
    void deleteSession(const QUrl&) override {}
    bool moveSession(const QUrl&, const QUrl&) override { return false; }
    bool shouldPersist(const QUrl&) override { return false; }
    bool persist(const AnnotationSession&, const QUrl&) override { return false; }
    void uploadToCloud(const QuickAccessItem& item) override;
};

// Hands every request to `others`; the collaborators that own one part override only that part.
class ForwardingQuickAccessCollaborators : public QuickAccessCollaborators {
public:
    explicit ForwardingQuickAccessCollaborators(QuickAccessCollaborators& others) : m_others(others) {}
    bool showPinWindow(const QuickAccessItem& item, std::function<void()> onUserClose) override {
        return m_others.showPinWindow(item, std::move(onUserClose));
    }
    void closePinWindow(const QUuid& id) override { m_others.closePinWindow(id); }
    void closeAllPinWindows() override { m_others.closeAllPinWindows(); }
    void updatePinWindow(const QuickAccessItem& item, const std::optional<QImage>& image) override {
        m_others.updatePinWindow(item, image);
    }
    void suspendPinWindowMouseMonitors() override { m_others.suspendPinWindowMouseMonitors(); }
    void resumePinWindowMouseMonitors() override { m_others.resumePinWindowMouseMonitors(); }
    void openAnnotation(const QuickAccessItem& item) override { m_others.openAnnotation(item); }
    void openVideoEditor(const QuickAccessItem& item) override { m_others.openVideoEditor(item); }
    AnnotationSession sessionData(const QUuid& id) override { return m_others.sessionData(id); }
    void clearSessionData(const QUuid& id) override { m_others.clearSessionData(id); }
    void deleteSession(const QUrl& url) override { m_others.deleteSession(url); }
    bool moveSession(const QUrl& from, const QUrl& to) override { return m_others.moveSession(from, to); }
    bool shouldPersist(const QUrl& url) override { return m_others.shouldPersist(url); }
    bool persist(const AnnotationSession& s, const QUrl& url) override { return m_others.persist(s, url); }
    void uploadToCloud(const QuickAccessItem& item) override { m_others.uploadToCloud(item); }

protected:
    QuickAccessCollaborators& m_others;
};
