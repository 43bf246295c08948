#pragma once

#include "Services/Capture/PostCaptureCollaborators.h"
#include "Services/FileAccess/SandboxFileAccessing.h"
#include "Shared/Models/AfterCapture.h"

#include <QMap>
#include <QStringList>

// An after-capture matrix of explicit cells; a missing cell reads as the stored matrix does
// (save on, everything else off).
struct MatrixPreferences : PreferencesProviding {
    QMap<std::pair<AfterCaptureAction, CaptureType>, bool> cells;
    bool isActionEnabled(AfterCaptureAction action, CaptureType type) const override {
        return cells.value({action, type}, action == AfterCaptureAction::save);
    }
    void setAction(AfterCaptureAction action, CaptureType type, bool enabled) override {
        cells[{action, type}] = enabled;
    }
};

struct FakeExportFolder : SandboxFileAccessing {
    QUrl url;
    int accesses = 0;
    QUrl resolvedExportDirectoryURL() override { return url; }
    ScopedAccess beginAccessingURL(const QUrl& u) override {
        ++accesses;
        return ScopedAccess{u, u, false};
    }
};

// The quick-access stack, the editor, the sidecar store and the preset step, recording each call
// as text ("addScreenshot a.png", "openAnnotation url a.png session").
struct RecordingCollaborators : QuickAccessManaging,
                                AnnotateManaging,
                                AnnotationSessionStoring,
                                ScreenshotPresetAutoApplying {
    QStringList calls;
    bool stackEnabled = true;   // off: the stack's own setting hands back no card
    bool presetApplies = false; // the preset step rewrites the file and hands back a session
    bool persistsSessions = true;
    int sessionTag = 0; // the session is an opaque handle: its address tells it apart

    AnnotationSession session() const {
        return AnnotationSession(reinterpret_cast<const AnnotationSessionData*>(&sessionTag),
                                 [](const AnnotationSessionData*) {});
    }
    static QString name(const QUrl& url) { return url.fileName(); }
    static QuickAccessItem newItem() {
        QuickAccessItem item;
        item.id = QUuid::createUuid();
        return item;
    }
    std::optional<QuickAccessItem> card(const QString& what) {
        calls << what;
        if (!stackEnabled)
            return std::nullopt;
        return newItem();
    }

    QCoro::Task<std::optional<QuickAccessItem>> addScreenshot(QUrl url) override {
        co_return card("addScreenshot " + name(url));
    }
    QCoro::Task<std::optional<QuickAccessItem>> addVideo(QUrl url) override {
        co_return card("addVideo " + name(url));
    }
    QCoro::Task<std::optional<QuickAccessItem>> pinScreenshot(QUrl url) override {
        calls << "pin url " + name(url);
        co_return newItem();
    }
    void pinScreenshot(const QUuid&) override { calls << "pin item"; }
    void saveSessionData(const AnnotationSession& s, const QUuid&) override {
        calls << QStringLiteral("saveSessionData %1").arg(s == session() ? "session" : "other");
    }
    void openAnnotation(const QuickAccessItem&) override { calls << "openAnnotation item"; }
    void openAnnotation(const QUrl& url, const AnnotationSession& s) override {
        calls << QStringLiteral("openAnnotation url %1 %2").arg(name(url), s ? "session" : "none");
    }
    bool shouldPersist(const QUrl&) override { return persistsSessions; }
    bool persist(const AnnotationSession&, const QUrl& url) override {
        calls << "persist " + name(url);
        return true;
    }
    AnnotationSession applyDefaultPresetIfNeeded(const QUrl& url) override {
        calls << "preset " + name(url);
        return presetApplies ? session() : nullptr;
    }
};
