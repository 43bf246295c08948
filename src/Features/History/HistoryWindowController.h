#pragma once

#include "Services/Diagnostics/AppToastManager.h"
#include "Services/History/CaptureHistoryRecord.h"
#include "Shared/Models/QuickAccessItem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class CaptureHistoryStore;
class ClipboardHelper;
class FileManager;
class HistoryFloatingManager;
class HistoryThumbnailGenerator;

// The one place that opens, copies and deletes history records, from the panel's keys, its cards
// and their context menus. It keeps no state between calls.
class HistoryWindowController {
public:
    struct Dependencies {
        HistoryFloatingManager* manager = nullptr; // hidden on open; asks inside its modal interaction
        std::function<QCoro::Task<std::optional<QuickAccessItem>>(CaptureHistoryRecord)> restoreHistoryItem;
        std::function<void(const QuickAccessItem&)> openAnnotation;
        // Videos and GIFs.
        std::function<void(const QuickAccessItem&)> openVideoEditor;
        ClipboardHelper* clipboard = nullptr;
        FileManager* fileManager = nullptr;
        CaptureHistoryStore* store = nullptr;
        HistoryThumbnailGenerator* thumbnails = nullptr;
        std::function<void(const QUrl&)> deleteAnnotationSession;
        // Asks before these captures go; `confirmed` gets true when the user confirmed.
        std::function<void(const QList<CaptureHistoryRecord>& records, std::function<void(bool)> confirmed)>
            confirmDelete;
        std::function<void(const QString& message, AppToastStyle style, int durationMs)> showToast;
    };

    explicit HistoryWindowController(Dependencies dependencies);

    static HistoryWindowController* shared();
    static void setShared(HistoryWindowController* controller);

    // Hides the panel and opens the screenshot in the editor through the quick-access stack; a
    // missing file is only logged and leaves the panel open.
    void openItem(const CaptureHistoryRecord& record);
    // Copies the records whose files exist: one as itself, several as file URLs. True when the
    // clipboard took something; only then the toast.
    bool copyToClipboard(const QList<CaptureHistoryRecord>& records);
    // Moves each file to the Trash and removes the rows, thumbnails and sidecars of the records
    // whose file went (or was gone already). A file the Trash refused keeps its record, and an
    // error toast names it. `done` gets how many records were deleted (0 when cancelled), once
    // the question is answered.
    void deleteRecords(const QList<CaptureHistoryRecord>& records, bool asksConfirmation,
                       const std::function<void(int deleted)>& done = {});
    // The delete itself, asked or not; how many records went.
    int deleteNow(const QList<CaptureHistoryRecord>& unique);

    // Reveals the record's file in the file manager.
    void revealItem(const CaptureHistoryRecord& record);

private:
    // Gone with the controller: an answer that comes later acts on nothing then.
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
    QCoro::Task<void> restoreAndOpen(CaptureHistoryRecord record);

    Dependencies m_deps;
};
