#pragma once

#include "Features/QuickAccess/Managers/QuickAccessCollaborators.h"
#include "Features/QuickAccess/Models/QuickAccessPanelControlling.h"
#include "Features/QuickAccess/Services/QuickAccessCountdownTimerClock.h"
#include "Platform/FileManager/FileManager.h"

#include <QFile>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>

// A clock whose time the test moves; waits fire when the time passes them (or at once, on
// `advance(0)`, for waits of 0 or less), in the order of their deadlines.
class FakeCountdownClock : public QuickAccessCountdownTimerClock {
public:
    double now() const override { return m_now; }
    std::unique_ptr<QuickAccessClockSleep> sleep(double seconds, std::function<void()> wake) override {
        // Ids are never reused, so a handle kept after its wait has fired can't cancel a later
        // wait.
        const int id = ++m_nextId;
        // A negative wait is due now, but nothing fires here: even a wait of 0 stays pending until
        // the next `advance`.
        m_waits[id] = Wait{m_now + std::max(seconds, 0.0), std::move(wake)};
        // The handle owns the wait. Destroying it cancels the wake, so the caller must keep it for
        // as long as it wants to be woken.
        return std::make_unique<Handle>(this, id);
    }
    void advance(double seconds) {
        // Time jumps to its final value before any wake runs. With waits of 1 and 3 seconds,
        // `advance(5)` from 0 fires both, and each sees `now()` as 5; a 1-second wait started by
        // either is due at 6 and stays pending.
        m_now += seconds;
        // The map is searched afresh after each wake, because a wake may add or cancel waits. A
        // wait of 0 added by a wake fires within this same call.
        for (;;) {
            auto due = m_waits.end();
            // The strict comparison between deadlines leaves ties to the lowest id, so equal
            // deadlines fire in the order they were requested.
            for (auto it = m_waits.begin(); it != m_waits.end(); ++it)
                if (it->second.deadline <= m_now &&
                    (due == m_waits.end() || it->second.deadline < due->second.deadline))
                    due = it;
            if (due == m_waits.end())
                return;
            // The callback is moved out and its entry erased before the call, so the wake may
            // destroy its own handle or start a new wait without disturbing the function being
            // run.
            auto wake = std::move(due->second.wake);
            m_waits.erase(due);
            wake();
        }
    }
    std::size_t pendingWaits() const { return m_waits.size(); }

private:
    struct Wait {
        double deadline = 0;
        std::function<void()> wake;
    };
    struct Handle : QuickAccessClockSleep {
        Handle(FakeCountdownClock* c, int i) : clock(c), id(i) {}
        // Does nothing if the wait has already fired, as its id is gone from the map. The clock
        // must outlive its handles, which reach it through a raw pointer.
        ~Handle() override { clock->m_waits.erase(id); }
        FakeCountdownClock* clock;
        int id;
    };
    double m_now = 0;
    int m_nextId = 0;
    std::map<int, Wait> m_waits;
};

// The panel as calls and state; shows hold the content widget.
class FakeQuickAccessPanel : public QuickAccessPanelControlling {
public:
    void show(std::unique_ptr<QWidget> c, QSizeF s, int itemCount, double scale) override {
        // Taking the new content destroys the widget from an earlier show.
        content = std::move(c);
        size = s;
        visibleCount = itemCount;
        this->scale = scale;
        visible = true;
        calls << QStringLiteral("show");
    }
    void hide() override {
        visible = false;
        content.reset();
        calls << QStringLiteral("hide");
    }
    void updateSize(QSizeF s) override {
        size = s;
        calls << QStringLiteral("updateSize");
    }
    // Changes state without a log entry, as `updatePosition` does, so tests check the fields
    // instead of `calls`.
    void updateInteractionMetrics(int itemCount, double s) override {
        visibleCount = itemCount;
        scale = s;
    }
    void moveToActiveScreenIfNeeded() override { calls << QStringLiteral("move"); }
    void updatePosition(QuickAccessPosition p) override { position = p; }
    void suspendMouseMonitors() override { calls << QStringLiteral("suspend"); }
    void resumeMouseMonitors() override { calls << QStringLiteral("resume"); }
    void reinstallMouseMonitors() override { calls << QStringLiteral("reinstall"); }
    bool isVisible() const override { return visible; }
    bool isDismissing() const override { return false; }

    std::unique_ptr<QWidget> content;
    QSizeF size;
    int visibleCount = 0;
    double scale = 1;
    bool visible = false;
    QuickAccessPosition position = QuickAccessPosition::bottomRight;
    QStringList calls;
};

class FakeQuickAccessHistory : public QuickAccessHistory {
public:
    bool isHistoryEnabled() override { return enabled; }
    // nullopt means the history couldn't be asked, which differs from false, a record known to be
    // absent.
    std::optional<bool> recordExists(const QString& path) override {
        if (unavailable)
            return std::nullopt;
        return paths.contains(path);
    }
    int updateFilePath(const QString& from, const QString& to) override {
        moves << from + QStringLiteral(" -> ") + to;
        // Every copy of `from` is replaced by a single `to`, and the count is 1 however many there
        // were: a, a, b with a moved to c leaves b, c. The move is logged even when nothing
        // matched.
        return paths.removeAll(from) > 0 ? (paths << to, 1) : 0;
    }
    void removeByFilePath(const QString& path) override {
        paths.removeAll(path);
        removed << path;
    }
    bool enabled = true;
    bool unavailable = false;
    QStringList paths, moves, removed;
};

class FakeQuickAccessClipboard : public QuickAccessClipboard {
public:
    void copyImage(const QUrl& url) override { calls << QStringLiteral("image ") + url.fileName(); }
    void copyMediaFile(const QUrl& url) override { calls << QStringLiteral("media ") + url.fileName(); }
    void copyText(const QString& text) override { calls << QStringLiteral("text ") + text; }
    // Matches on the file name alone, so the folder of the URL makes no difference.
    bool isReferencedByGeneralPasteboard(const QUrl& url) override {
        return referenced.contains(url.fileName());
    }
    QStringList calls, referenced;
};

class FakeFileManager : public FileManager {
public:
    bool revealItem(const QString& path) override {
        revealed << path;
        return true;
    }
    std::expected<void, QString> moveToTrash(const QString& path) override {
        // The path is logged before the attempt, so failures are listed too. The file is really
        // deleted from disk, not kept in a trash folder.
        trashed << path;
        if (!QFile::remove(path))
            return std::unexpected(QStringLiteral("could not remove"));
        return {};
    }
    QStringList revealed, trashed;
};

// Pin windows that show unless told otherwise, and editors and sidecars as calls.
class RecordingQuickAccessCollaborators : public QuickAccessCollaborators {
public:
    bool showPinWindow(const QuickAccessItem& item, std::function<void()> onUserClose) override {
        calls << QStringLiteral("showPin");
        if (!pinShows)
            return false;
        // Kept by item id so that a test can play the user closing the pin. A refused pin leaves
        // no callback behind.
        pinClosers[item.id] = std::move(onUserClose);
        return true;
    }
    void closePinWindow(const QUuid& id) override {
        // Logs only when the pin was open, and drops the callback without calling it, since this
        // close doesn't come from the user. `closeAllPinWindows` logs even with no pins.
        if (pinClosers.erase(id))
            calls << QStringLiteral("closePin");
    }
    void closeAllPinWindows() override {
        pinClosers.clear();
        calls << QStringLiteral("closeAllPins");
    }
    void updatePinWindow(const QuickAccessItem&, const std::optional<QImage>&) override {}
    void suspendPinWindowMouseMonitors() override {}
    void resumePinWindowMouseMonitors() override {}
    void openAnnotation(const QuickAccessItem& item) override {
        calls << QStringLiteral("annotate ") + item.url.fileName();
    }
    void openVideoEditor(const QuickAccessItem& item) override {
        calls << QStringLiteral("video ") + item.url.fileName();
    }
    AnnotationSession sessionData(const QUuid&) override { return nullptr; }
    void clearSessionData(const QUuid&) override {}
    void deleteSession(const QUrl& url) override {
        calls << QStringLiteral("deleteSession ") + url.fileName();
    }
    bool moveSession(const QUrl&, const QUrl&) override { return false; }
    bool shouldPersist(const QUrl&) override { return false; }
    bool persist(const AnnotationSession&, const QUrl&) override { return false; }
    void uploadToCloud(const QuickAccessItem&) override { calls << QStringLiteral("upload"); }

    bool pinShows = true;
    std::map<QUuid, std::function<void()>> pinClosers;
    QStringList calls;
};

#include "Shared/Models/QuickAccessCloudUploading.h"

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

// Cloud storage for cards: answers after `delayMs` with `nextResult`, and records the calls.
class FakeCardCloud : public QuickAccessCloudUploading {
public:
    bool canUpload() const override { return configured; }
    // Readiness changes reach the watchers when the test calls `readinessChanged`.
    void watchReadiness(QObject* context, std::function<void()> changed) override {
        // The QPointer turns null when the context object is destroyed, and `readinessChanged`
        // then skips that watcher.
        watchers.emplace_back(QPointer<QObject>(context), std::move(changed));
    }
    void readinessChanged() {
        for (const auto& [context, changed] : watchers)
            if (context)
                changed();
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> watchers;
    QCoro::Task<std::expected<QuickAccessCloudUploadResult, QString>> upload(QUrl fileURL) override {
        uploads << fileURL.fileName();
        QTimer timer;
        timer.setSingleShot(true);
        // Even a delay of 0 goes through the event loop, so the upload never finishes inside the
        // call that starts it.
        timer.start(delayMs);
        auto wrapped = qCoro(timer);
        auto timedOut = wrapped.waitForTimeout();
        co_await timedOut;
        // Read after the wait, so a test can still change the outcome while the upload is in
        // flight.
        co_return nextResult;
    }
    QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) override {
        deletedKeys << key;
        co_return std::expected<void, QString>{};
    }
    bool configured = true;
    int delayMs = 0;
    std::expected<QuickAccessCloudUploadResult, QString> nextResult = QuickAccessCloudUploadResult{
        QUrl(QStringLiteral("https://cloud.test/new.png")), QStringLiteral("new-key")};
    QStringList uploads, deletedKeys;
};
