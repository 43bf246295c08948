/*
 * Keeps a rendered file of the edited image ready, so that a press can start a drag without
 * waiting for a render. Model signals lead to updateState(); a changed signature goes through
 * schedulePreparation(), a worker render in startPreparation(), then finishPreparation() and
 * adopt(). A press takes the source file, the prepared file or a render made on the spot, and
 * endDrag() decides whether that file must stay on disk. m_sequence outdates queued and running
 * work, while m_preparedSignature tells which edit m_generatedFile belongs to. The set of held
 * folders keeps the leftover sweep, which may run on another thread, away from files in use.
 */
#include "Features/Annotate/Components/AnnotateDragHandleView.h"

#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/SharedRenderFolder.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Clipboard/ImageFormatOption.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/ImageFileEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QtConcurrentRun>

#include <cerrno>
#include <sys/stat.h>

namespace {

const auto category = DiagnosticLogCategory::annotate;
constexpr QSize dragImageSize{120, 80};

// The drag's payload: the file as a URI list, and the exported image as PNG, encoded only when a
// receiver asks for it (from the prepared PNG file when there is one).
class AnnotateDragMimeData : public QMimeData {
public:
    // The one caller passes no snapshot when the file is itself the exported PNG, since its bytes
    // then serve as the image too.
    AnnotateDragMimeData(const QUrl& file, std::optional<AnnotateRenderSnapshot> snapshot,
                         bool fileIsExportPng)
        : m_snapshot(std::move(snapshot)), m_file(file), m_fileIsExportPng(fileIsExportPng) {
        setUrls({file});
    }

    // Announces "image/png" before any PNG exists; the render happens in retrieveData(), if a
    // receiver asks for it.
    QStringList formats() const override {
        QStringList list = QMimeData::formats();
        if (m_snapshot || m_fileIsExportPng)
            list << QStringLiteral("image/png");
        return list;
    }

protected:
    // The first request stores its answer in m_png, which starts as an empty array. A failed read
    // or render therefore stays cached as empty data, and later requests do not render again.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType != QLatin1String("image/png"))
            return QMimeData::retrieveData(mimeType, type);
        if (!m_png) {
            m_png = QByteArray();
            QFile file(m_file.toLocalFile());
            if (m_fileIsExportPng && file.open(QIODevice::ReadOnly))
                m_png = file.readAll();
            else if (m_snapshot)
                if (const auto image = AnnotateExporter::renderFinalImage(*m_snapshot))
                    m_png =
                        ImageFileEncoding::imageData(*image, QStringLiteral("png")).value_or(QByteArray());
        }
        return *m_png;
    }

private:
    std::optional<AnnotateRenderSnapshot> m_snapshot;
    QUrl m_file;
    bool m_fileIsExportPng;
    mutable std::optional<QByteArray> m_png;
};

// Runs on a worker for background preparation and on the caller's thread in prepareNow(), so it
// works from the snapshot alone and touches no view state. An absent snapshot, a failed render and
// a failed encoding all end as nullopt.
std::optional<QByteArray> renderAndEncode(const std::optional<AnnotateRenderSnapshot>& snapshot,
                                          const QString& extension) {
    if (!snapshot)
        return std::nullopt;
    const auto image = AnnotateExporter::renderFinalImage(*snapshot);
    if (!image)
        return std::nullopt;
    return ImageFileEncoding::imageData(*image, extension);
}

} // namespace

AnnotateDragHandleView::AnnotateDragHandleView(AnnotateState& state, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_state(state), m_defaults(defaults) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    dragRunner = [](QDrag& drag) { return drag.exec(Qt::CopyAction); };
    // Several edits in one turn of the event loop cost one signature.
    const auto requestUpdate = [this] {
        // Five signals in one turn queue a single updateState(). The flag is cleared before that
        // call, so a signal raised during it can queue another round.
        if (m_updatePending)
            return;
        m_updatePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_updatePending = false;
                updateState();
            },
            Qt::QueuedConnection);
    };
    for (const auto signal : {&AnnotateState::sourceImageChanged, &AnnotateState::embeddedImageAssetsChanged})
        connect(&state, signal, this, requestUpdate);
    connect(&state.document(), &AnnotateDocumentState::annotationsChanged, this, requestUpdate);
    connect(&state.viewport(), &AnnotateViewportState::editorModeChanged, this, requestUpdate);
    connect(&state.document(), &AnnotateDocumentState::hasUnsavedChangesChanged, this, requestUpdate);
    connect(&state.mockup(), &AnnotateMockupState::changed, this, requestUpdate);
    connect(&state.crop(), &AnnotateCropState::changed, this, requestUpdate);
    connect(&state.combine(), &AnnotateCombineState::changed, this, requestUpdate);
    connect(&state.imageTasks(), &AnnotateImageTaskState::cutoutChanged, this, requestUpdate);
    for (const auto signal :
         {&AnnotateCanvasEffectsState::changed, &AnnotateCanvasEffectsState::presetsChanged})
        connect(&state.canvasEffects(), signal, this, requestUpdate);
    // Covers an image that was already in the state before the signals were connected.
    updateState();
}

// The finished handler can no longer run once the view is gone, so nobody else would own the
// worker's file. Waiting for the job gives its path here for removal. Files a receiver accepted
// stay on disk.
AnnotateDragHandleView::~AnnotateDragHandleView() {
    if (m_job) {
        m_job->waitForFinished();
        if (const auto path = m_job->result().path)
            removeFolderOf(*path);
    }
    if (m_generatedFile && !m_retainedFiles.contains(*m_generatedFile))
        removeFolderOf(*m_generatedFile);
}

QString AnnotateDragHandleView::preferredFormatExtension(const UserDefaults& defaults) {
    return fileExtension(storedImageFormatOption(defaults));
}

// Only the last suffix is dropped: "shot.v2.png" with "jpg" becomes "shot.v2_annotated.jpg". A
// name such as ".png" has an empty base and takes the fallback name.
QString AnnotateDragHandleView::fileName(const AnnotateState& state, const QString& extension) {
    const auto url = state.sourceURL();
    QString base = url ? QFileInfo(url->path()).completeBaseName() : QString();
    if (base.isEmpty())
        base = QStringLiteral("annotated_image");
    return base + QStringLiteral("_annotated.") + extension;
}

namespace {
// Where earlier versions left their drag files, readable by others.
QString formerDragFolder() {
    const QString caches = AppPaths::cachesFolder();
    return caches.isEmpty() ? QString() : QDir(caches).filePath(QStringLiteral("Captures/AnnotateDrag"));
}

// The mode is given to mkdir itself, so the folder is at no moment open to other users. An
// existing entry counts as success, which lets every render ask for the root again. Only the last
// path level is created; the parent must exist.
bool makePrivateFolder(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    return ::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST;
}
} // namespace

QString AnnotateDragHandleView::dragFallbackRootDirectory() {
    // The drop target reads the file by its name, so it is a render like the shared ones: the
    // folder is this user's alone and nothing of it outlives the instance.
    const auto renders = SharedRenderFolder::path();
    if (!renders)
        return {};
    const QString root = QDir(*renders).filePath(QStringLiteral("AnnotateDrag"));
    return makePrivateFolder(root) ? root : QString();
}

// Comparing signatures keeps a signal that changed nothing in the output from costing a render.
void AnnotateDragHandleView::updateState() {
    const auto signature = DragFallbackSignature::of(m_state);
    if (signature == m_currentSignature)
        return;
    m_currentSignature = signature;
    schedulePreparation();
}

// The source file can be dragged as it is only when there is one and no edit has to be rendered
// into it.
bool AnnotateDragHandleView::needsFallbackFile() const {
    return !(m_state.sourceURL() && !m_state.requiresRenderedOutputForSharing());
}

void AnnotateDragHandleView::schedulePreparation() {
    using Preparation = AnnotateState::DragToAppPreparationState;
    // Raising the sequence outdates the queued timer and a running job. Clearing the prepared
    // signature keeps the old file from being offered for the new edit, though it stays on disk
    // until it is replaced or cleaned up.
    ++m_sequence;
    m_preparedSignature.reset();
    // This must come before the cleanup() calls below: an edit during a drag would otherwise
    // delete the file being dragged.
    if (m_isDragging)
        return;
    if (!m_state.sourceImage()) {
        cleanup();
        m_state.setDragToAppPreparationState(Preparation::unavailable);
        return;
    }
    if (!needsFallbackFile()) {
        // The source file itself will be dragged, so an earlier rendered copy has no further use.
        cleanup();
        m_state.setDragToAppPreparationState(Preparation::ready);
        return;
    }
    if (!m_currentSignature) {
        cleanup();
        m_state.setDragToAppPreparationState(Preparation::unavailable);
        return;
    }
    m_state.setDragToAppPreparationState(Preparation::preparing);
    // Yield first, so that an edit already queued supersedes this turn's work.
    const quint64 sequence = m_sequence;
    QTimer::singleShot(0, this, [this, sequence] { startPreparation(sequence); });
}

// While a job runs, later calls return at once, and finishPreparation() calls again with the
// newest sequence. If job 4 is running and edits raise the sequence to 6, the timers for 5 and 6
// start nothing; when 4 ends, its file is removed and 6 starts.
void AnnotateDragHandleView::startPreparation(quint64 sequence) {
    // One render at a time: a finished, outdated one starts the next for the newest document.
    if (sequence != m_sequence || m_job || m_isDragging || !m_currentSignature || !m_state.sourceImage() ||
        !needsFallbackFile() || m_preparedSignature == m_currentSignature)
        return;
    // The file is rendered from the full picture; its arrival changes the signature and comes back.
    if (m_state.isAwaitingFullImage())
        return;
    const DragFallbackSignature signature = *m_currentSignature;
    // Everything read from the state and the settings is collected here, before the worker starts.
    // The worker gets its own values and never reaches into m_state or m_defaults.
    auto snapshot = m_state.makeRenderSnapshot();
    const QString extension = preferredFormatExtension(m_defaults);
    const QString name = fileName(m_state, extension);
    m_job = new QFutureWatcher<PreparedFile>(this);
    // Connected before setFuture(), so that even a very quick job cannot finish unnoticed.
    connect(m_job, &QFutureWatcherBase::finished, this, [this, sequence, signature] {
        const PreparedFile result = m_job->result();
        // The watcher is still emitting its signal, so it is deleted later. m_job is cleared
        // before finishPreparation(), because that may call startPreparation(), which refuses to
        // run while a job is set.
        m_job->deleteLater();
        m_job = nullptr;
        finishPreparation(sequence, signature, result);
    });
    m_job->setFuture(QtConcurrent::run([snapshot = std::move(snapshot), extension, name] {
        return writePreparedFile(renderAndEncode(snapshot, extension), name);
    }));
}

void AnnotateDragHandleView::finishPreparation(quint64 sequence, const DragFallbackSignature& signature,
                                               const PreparedFile& result) {
    using Preparation = AnnotateState::DragToAppPreparationState;
    // The signature alone is not enough: fallbackFileForDragStart() raises the sequence without
    // changing the signature.
    const bool current = sequence == m_sequence && !m_isDragging && m_currentSignature == signature;
    if (!current) {
        // An outdated file was never adopted, so no later cleanup would find it.
        if (result.path)
            removeFolderOf(*result.path);
        // Starts the render that had to wait for this job, or does nothing when a press has
        // meanwhile prepared a file for the current signature.
        startPreparation(m_sequence);
        return;
    }
    if (!result.path) {
        if (result.writeFailed)
            logErrorMessage(category, QStringLiteral("Annotate drag fallback export failed"),
                            LogContext{{QStringLiteral("error"), result.error}});
        // An older m_generatedFile may still exist here, but its signature was cleared when this
        // work was scheduled, so it is not offered.
        m_state.setDragToAppPreparationState(Preparation::unavailable);
        return;
    }
    adopt(*result.path, signature);
}

namespace {
// The prepared folders this process wrote and still holds; the sweep leaves them alone.
QMutex heldPreparedFoldersMutex;
QSet<QString> heldPreparedFolders;

// Workers, the main thread and the sweep share the set, hence the lock. Cleaning the path on
// insert, removal and lookup makes "/a//b" and "/a/b" the same entry.
void holdPreparedFolder(const QString& folder, bool held) {
    QMutexLocker lock(&heldPreparedFoldersMutex);
    if (held)
        heldPreparedFolders.insert(QDir::cleanPath(folder));
    else
        heldPreparedFolders.remove(QDir::cleanPath(folder));
}
} // namespace

AnnotateDragHandleView::PreparedFile
AnnotateDragHandleView::writePreparedFile(const std::optional<QByteArray>& bytes, const QString& name) {
    // No bytes means the render or encoding failed; writeFailed stays false, so the callers report
    // the state as unavailable without logging a write error.
    if (!bytes)
        return {};
    const QString root = dragFallbackRootDirectory();
    if (root.isEmpty())
        return {std::nullopt, true, QStringLiteral("no private folder for the render")};
    // A new folder for each render lets the file keep its readable name without colliding with an
    // earlier render of the same name.
    const QString folder = QDir(root).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Held before it exists on disk. Were it created first, a sweep on another thread could delete
    // it before it was marked.
    holdPreparedFolder(folder, true);
    const QString path = QDir(folder).filePath(name);
    // QSaveFile writes to a temporary file and renames it in commit(), so a half-written image
    // never appears under the final name.
    QSaveFile file(path);
    // The order matters: the folder must exist before the file is opened, and the permissions are
    // narrowed before the first byte is written.
    const bool written = makePrivateFolder(folder) && file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(*bytes) == bytes->size() && file.commit();
    if (!written) {
        const QString error = file.errorString();
        QDir(folder).removeRecursively();
        // Released only after the removal, as in removeFolderOf(); a failed attempt must not stay
        // in the set.
        holdPreparedFolder(folder, false);
        return {std::nullopt, true, error};
    }
    return {path, false, {}};
}

void AnnotateDragHandleView::removeLeftoverPreparedFiles() {
    // The folder is removed whole, but only if it is a real directory; a link in its place is left
    // alone.
    if (const QString former = formerDragFolder();
        !former.isEmpty() && QFileInfo(former).isDir() && !QFileInfo(former).isSymLink())
        QDir(former).removeRecursively();
    const QString root = dragFallbackRootDirectory();
    if (root.isEmpty())
        return;
    int removed = 0;
    // Hidden and System bring dot files, broken links and special files into the list, which a
    // plain listing would leave out.
    for (const QFileInfo& entry :
         QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        {
            // The lock covers only the lookup, so a slow deletion does not block a worker that
            // wants to register its folder. Folders of accepted files are never released from the
            // set, so they survive every sweep of this process.
            QMutexLocker lock(&heldPreparedFoldersMutex);
            if (heldPreparedFolders.contains(QDir::cleanPath(entry.filePath())))
                continue;
        }
        // A link goes, never what it points to.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                              : QFile::remove(entry.filePath());
        removed += gone ? 1 : 0;
    }
    if (removed > 0)
        logInfo(category, QStringLiteral("Annotate drag fallback leftovers removed"),
                LogContext{{QStringLiteral("count"), QString::number(removed)}});
}

// The new path and signature are in place before the previous folder is deleted, so
// m_generatedFile never names a removed file. A previous file that a receiver accepted is only
// forgotten here, not deleted.
void AnnotateDragHandleView::adopt(const QString& path, const DragFallbackSignature& signature) {
    const auto previous = m_generatedFile;
    m_generatedFile = path;
    m_preparedSignature = signature;
    m_state.setDragToAppPreparationState(AnnotateState::DragToAppPreparationState::ready);
    if (previous && !m_retainedFiles.contains(*previous))
        removeFolderOf(*previous);
}

void AnnotateDragHandleView::cleanup() {
    if (m_generatedFile) {
        if (!m_retainedFiles.contains(*m_generatedFile))
            removeFolderOf(*m_generatedFile);
        m_generatedFile.reset();
    }
    m_preparedSignature.reset();
}

// For "root/ID/a.png" the folder is "root/ID", and its parent must equal the root. When the root
// cannot be determined, nothing is deleted and the folder stays held.
void AnnotateDragHandleView::removeFolderOf(const QString& path) const {
    QDir folder = QFileInfo(path).dir();
    const QString root = dragFallbackRootDirectory();
    // Only our own UUID folders under the root are ever removed.
    if (!root.isEmpty() &&
        QFileInfo(folder.absolutePath()).dir().absolutePath() == QDir(root).absolutePath()) {
        folder.removeRecursively();
        holdPreparedFolder(folder.absolutePath(), false);
    }
}

// A file made for an earlier edit does not match the current signature and is withheld, although
// generatedFallbackFile() still reports it.
std::optional<QString> AnnotateDragHandleView::preparedFileForCurrentState() const {
    if (m_preparedSignature == m_currentSignature)
        return m_generatedFile;
    return std::nullopt;
}

// Renders, encodes and writes on the calling thread, so the press waits for it. The result is
// adopted just like a background one.
std::optional<QString> AnnotateDragHandleView::prepareNow(const DragFallbackSignature& signature) {
    using Preparation = AnnotateState::DragToAppPreparationState;
    const QString extension = preferredFormatExtension(m_defaults);
    const PreparedFile result = writePreparedFile(renderAndEncode(m_state.makeRenderSnapshot(), extension),
                                                  fileName(m_state, extension));
    if (!result.path) {
        if (result.writeFailed)
            logErrorMessage(category, QStringLiteral("Annotate drag fallback export failed"),
                            LogContext{{QStringLiteral("error"), result.error}});
        m_state.setDragToAppPreparationState(Preparation::unavailable);
        return std::nullopt;
    }
    adopt(*result.path, signature);
    return result.path;
}

// nullopt has two meanings, "the source file will do" and "no file could be made"; the caller
// tells them apart with needsFallbackFile().
std::optional<QString> AnnotateDragHandleView::fallbackFileForDragStart() {
    if (!needsFallbackFile())
        return std::nullopt;
    if (auto prepared = preparedFileForCurrentState(); prepared)
        return prepared;
    if (!m_currentSignature)
        return std::nullopt;
    // The background render is superseded by this one.
    ++m_sequence;
    // A worker still running will find itself outdated and remove its own file.
    return prepareNow(*m_currentSignature);
}

void AnnotateDragHandleView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_state.sourceImage() || m_isDragging || event->button() != Qt::LeftButton)
        return;
    // Text still being typed has to be in the document before the signature and the snapshot are
    // taken. updateState() is called directly because the update queued by the commit would only
    // run after this handler.
    m_state.textEditing().commitTextEditing();
    updateState();
    const auto fallback = fallbackFileForDragStart();
    const bool usesSource = !needsFallbackFile();
    if (!usesSource && !fallback) {
        // No drag starts from this press. The preparation is scheduled again, so a later press may
        // find a file.
        m_state.setDragToAppPreparationState(AnnotateState::DragToAppPreparationState::preparing);
        schedulePreparation();
        return;
    }
    // usesSource is true only when needsFallbackFile() has seen a source URL, so the dereference
    // holds.
    const QUrl file = usesSource ? *m_state.sourceURL() : QUrl::fromLocalFile(*fallback);
    const bool fileIsExportPng = fallback && preferredFormatExtension(m_defaults) == QLatin1String("png");
    // Set before the drag runs, since events are still delivered during it and an edit could
    // otherwise clean up the file.
    m_isDragging = true;
    m_activeDragFile = fallback;

    // Allocated on the heap because it has to outlive this handler; it takes ownership of the mime
    // data.
    auto* drag = new QDrag(this);
    drag->setMimeData(new AnnotateDragMimeData(
        file, fileIsExportPng ? std::nullopt : m_state.makeRenderSnapshot(), fileIsExportPng));
    // The preview is the source image scaled to 120 by 80, so no finished render is needed to show
    // it. The hot spot at (60, 40) puts its centre under the pointer.
    QPixmap pixmap(dragImageSize);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setOpacity(0.8);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), dragImageSize), *m_state.sourceImage());
    }
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(dragImageSize.width() / 2, dragImageSize.height() / 2));

    // Kept as a QPointer, since the window may be destroyed while the drag runs.
    m_draggingWindow = window();
    Q_EMIT dragStarted(m_draggingWindow);
    logDebug(category, QStringLiteral("[AnnotateDrag] Session started (file-url + png)"));
    // Not deleted here: on X11 the receiver asks for the data after exec() returns, and the platform
    // deletes the drag once that transaction is over. The drag leaves this view then, since the
    // editor may close before the receiver has read the file's name.
    const QPointer<QDrag> running(drag);
    const Qt::DropAction action = dragRunner(*drag);
    if (running)
        running->setParent(QCoreApplication::instance());
    endDrag(action);
}

void AnnotateDragHandleView::endDrag(Qt::DropAction action) {
    const bool success = action != Qt::IgnoreAction;
    // Cleared before schedulePreparation(), which would otherwise return early as if the drag were
    // still going on.
    m_isDragging = false;
    // The same prepared file can be dragged several times but is listed once. From here on
    // adopt(), cleanup() and the destructor leave it on disk.
    if (success && m_activeDragFile && !m_retainedFiles.contains(*m_activeDragFile))
        m_retainedFiles << *m_activeDragFile;
    m_activeDragFile.reset();
    // Also picks up edits made during the refused drag, whose own scheduling had stopped at the
    // m_isDragging test.
    if (!success)
        schedulePreparation();
    QPointer<QWidget> window = m_draggingWindow;
    m_draggingWindow.clear();
    logDebug(category, QStringLiteral("[AnnotateDrag] Drag ended — success=%1, op=%2")
                           .arg(success ? QStringLiteral("true") : QStringLiteral("false"))
                           .arg(int(action)));
    // Queued so that a receiver which closes the editor does not do so inside the running mouse
    // handler. The captured QPointer turns null if the window goes first.
    QMetaObject::invokeMethod(
        this, [this, window, success] { Q_EMIT dragEnded(window, success); }, Qt::QueuedConnection);
}
