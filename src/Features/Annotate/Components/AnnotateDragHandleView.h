#pragma once

#include "Features/Annotate/Components/DragFallbackSignature.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AnnotateState;
class QDrag;
class UserDefaults;

// The invisible press area under the editor's drag-to-app chip: a press starts a drag of the
// edited image at once. The drag offers a file (the unchanged source file, else a rendered copy
// kept ready in the background) as "text/uri-list" and the exported image as "image/png".
// Main thread.
class AnnotateDragHandleView : public QWidget {
    Q_OBJECT
public:
    AnnotateDragHandleView(AnnotateState& state, UserDefaults& defaults, QWidget* parent = nullptr);
    // Waits for a running preparation; removes the prepared files no receiver took.
    ~AnnotateDragHandleView() override;

    // Recomputes the signature; a change schedules a new prepared file. Called on every edit.
    void updateState();

    // Runs the drag and answers the accepted action; QDrag::exec with copy unless replaced.
    std::function<Qt::DropAction(QDrag&)> dragRunner;

    // "png", "jpg" or "webp" by the screenshot format setting; anything else is "png".
    static QString preferredFormatExtension(const UserDefaults& defaults);
    // "<source name>_annotated.<ext>", "annotated_image_annotated.<ext>" without a source file.
    static QString fileName(const AnnotateState& state, const QString& extension);
    // AnnotateDrag in the private renders folder, 0700, created when missing; empty when there is
    // no such folder of ours.
    static QString dragFallbackRootDirectory();
    // The temporary captures' sweep: removes every prepared file this process is not holding, the
    // files a quit or a crash left and those handed to drop targets by earlier runs. Any thread.
    static void removeLeftoverPreparedFiles();

    // The prepared file, whether or not it still matches the document.
    std::optional<QString> generatedFallbackFile() const { return m_generatedFile; }
    bool isDragging() const { return m_isDragging; }

Q_SIGNALS:
    void dragStarted(QWidget* window);
    // Queued after the drag's end.
    void dragEnded(QWidget* window, bool success);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct PreparedFile {
        std::optional<QString> path;
        // A failed folder or write, as opposed to a failed render.
        bool writeFailed = false;
        QString error;
    };

    void schedulePreparation();
    void startPreparation(quint64 sequence);
    void finishPreparation(quint64 sequence, const DragFallbackSignature& signature,
                           const PreparedFile& result);
    bool needsFallbackFile() const;
    std::optional<QString> preparedFileForCurrentState() const;
    std::optional<QString> fallbackFileForDragStart();
    std::optional<QString> prepareNow(const DragFallbackSignature& signature);
    void adopt(const QString& path, const DragFallbackSignature& signature);
    void cleanup();
    void removeFolderOf(const QString& path) const;
    void endDrag(Qt::DropAction action);
    static PreparedFile writePreparedFile(const std::optional<QByteArray>& bytes, const QString& name);

    AnnotateState& m_state;
    UserDefaults& m_defaults;
    bool m_isDragging = false;
    QPointer<QWidget> m_draggingWindow;
    std::optional<QString> m_generatedFile;
    std::optional<DragFallbackSignature> m_currentSignature;
    std::optional<DragFallbackSignature> m_preparedSignature;
    quint64 m_sequence = 0;
    bool m_updatePending = false;
    QFutureWatcher<PreparedFile>* m_job = nullptr;
    std::optional<QString> m_activeDragFile;
    // Files a receiver accepted: it may read them after the drop, so they stay on disk.
    QList<QString> m_retainedFiles;
};
