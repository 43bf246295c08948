/*
 * Shows the empty editor's drop zone and turns a dropped or browsed file into a hand-over to the
 * owner. Drops and the browse panel both end in validateAndLoad, which either calls the owner's
 * callback or shows an alert through showError. Work that follows a drop is put off to the event
 * loop, so the drop handler itself returns first. The highlight is a single flag, set by the drag
 * handlers through setTargeted and read when painting.
 */
#include "VideoEditorEmptyStateView.h"

#include "Platform/Foundation/LocalFileName.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "VideoEditorFileTypes.h"
#include "VideoEditorServices.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {

constexpr QSize zoneSize{400, 250};

// toLocalFile is empty for a URL that is not a local file, so the name then comes from the URL's
// own path: "/a/clip.mp4" gives "clip.mp4".
QString fileName(const QUrl& url) {
    return QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.path()).fileName();
}

} // namespace

// The services and their dialogs are kept as references, so both must outlive the view. The zone
// widget only arranges the symbol, texts and button; its border and fill are painted by the view
// itself.
VideoEditorEmptyStateView::VideoEditorEmptyStateView(VideoEditorServices& services,
                                                     VideoDropped onVideoDropped, QWidget* parent)
    : QWidget(parent), m_services(services), m_dialogs(services.dialogs()),
      m_onVideoDropped(std::move(onVideoDropped)) {
    // Without this Qt delivers no drag or drop events to the widget.
    setAcceptDrops(true);
    setObjectName(QStringLiteral("videoDropZone"));
    setAccessibleName(L10n::VideoEditor::dropVideoHereToEdit());

    m_zone = new QWidget(this);
    m_zone->setFixedSize(zoneSize);
    auto* zoneLayout = new QVBoxLayout(m_zone);
    zoneLayout->setSpacing(16);
    // This stretch and its twin after the button share the spare height, which keeps the contents
    // in the middle of the fixed-size zone.
    zoneLayout->addStretch(1);
    m_symbol = new QLabel(m_zone);
    m_symbol->setAlignment(Qt::AlignCenter);
    zoneLayout->addWidget(m_symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* headline = new QLabel(L10n::VideoEditor::dropVideoHereToEdit(), m_zone);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    headline->setAlignment(Qt::AlignCenter);
    auto* formats = new QLabel(L10n::VideoEditor::supportsVideoFormats(), m_zone);
    formats->setAlignment(Qt::AlignCenter);
    formats->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(headline);
    texts->addWidget(formats);
    zoneLayout->addLayout(texts);
    zoneLayout->addSpacing(8);
    auto* browse = new QPushButton(L10n::VideoEditor::browseFiles(), m_zone);
    browse->setAccessibleName(L10n::VideoEditor::browseFiles());
    connect(browse, &QPushButton::clicked, this, &VideoEditorEmptyStateView::browseForVideo);
    zoneLayout->addWidget(browse, 0, Qt::AlignHCenter);
    zoneLayout->addStretch(1);

    auto* cancel = new QPushButton(L10n::Common::cancel(), this);
    cancel->setAccessibleName(L10n::Common::cancel());
    connect(cancel, &QPushButton::clicked, this, &VideoEditorEmptyStateView::cancelRequested);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus is in the window, not just on this view.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &VideoEditorEmptyStateView::cancelRequested);

    auto* root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->addStretch(1);
    root->addWidget(m_zone, 0, Qt::AlignCenter);
    root->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cancel);
    root->addLayout(bottom);
    // Draws the symbol for the first time, so it has to come after the label is made.
    setTargeted(false);
}

// The tint is baked into the symbol's pixmap, so each change of state renders it anew, at the
// screen's pixel ratio to stay sharp. The border and fill follow through update().
void VideoEditorEmptyStateView::setTargeted(bool targeted) {
    m_isTargeted = targeted;
    const QColor tint =
        targeted ? palette().color(QPalette::Highlight) : palette().color(QPalette::PlaceholderText);
    m_symbol->setPixmap(QPixmap::fromImage(SymbolImage::image(u"film", 48, tint, devicePixelRatioF())));
    update();
}

// The border's pen is 2 wide and centred on the path, so half of it falls outside. Moving each
// side in by 1 makes the path 398 by 248 for the 400 by 250 zone, and the stroke ends exactly at
// the zone's edge.
QRectF VideoEditorEmptyStateView::zoneRect() const {
    return QRectF(m_zone->geometry()).adjusted(1, 1, -1, -1);
}

// Paints beneath the zone widget, whose geometry is already in this view's coordinates. The fill
// appears only while a drag is over the view; the dashed border is always there, at half strength
// when idle.
void VideoEditorEmptyStateView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath zone;
    zone.addRoundedRect(zoneRect(), 12, 12);
    const QColor accent = palette().color(QPalette::Highlight);
    if (m_isTargeted) {
        QColor fill = accent;
        fill.setAlphaF(0.1f);
        p.fillPath(zone, fill);
    }
    QColor stroke = m_isTargeted ? accent : palette().color(QPalette::PlaceholderText);
    if (!m_isTargeted)
        stroke.setAlphaF(0.5f);
    QPen pen(stroke, 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({4, 2}); // 8 on, 4 off, in units of the pen's width
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.drawPath(zone);
}

// Leaving the event unaccepted keeps Qt from sending the later move and drop events of this drag.
// Any URL lights the zone, a web link included; whether it is a local file is decided in
// dropEvent.
void VideoEditorEmptyStateView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setTargeted(true);
}

void VideoEditorEmptyStateView::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void VideoEditorEmptyStateView::dropEvent(QDropEvent* event) {
    // A drop ends the drag without a leave event, so the highlight has to be taken off here,
    // before any of the returns below.
    setTargeted(false);
    const QMimeData* data = event->mimeData();
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>{};
    if (urls.isEmpty()) {
        logWarning(DiagnosticLogCategory::editor,
                   QStringLiteral("Video editor drop skipped; provider missing"));
        event->ignore();
        return;
    }
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Video editor drop received"),
            LogContext{{QStringLiteral("registeredTypeCount"), QString::number(data->formats().size())}});
    // Only the first of several files counts.
    const QUrl& url = urls.first();
    if (!url.isLocalFile()) {
        logWarning(DiagnosticLogCategory::editor,
                   QStringLiteral("Video editor drop rejected; unsupported type"));
        // The alert waits until the drop has returned. The lambda holds its own copy of the URL,
        // since the list it came from ends with this function, and with the view as context the
        // timer does nothing once the view is gone.
        QTimer::singleShot(
            0, this, [this, url] { showError(fileName(url), L10n::VideoEditor::unsupportedFileType()); });
        event->ignore();
        return;
    }
    logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video editor drop original URL resolved"),
             LogContext{{QStringLiteral("source"), QStringLiteral("loadItem")},
                        {QStringLiteral("fileName"), fileName(url)}});
    event->acceptProposedAction();
    // The hand-over closes this window, which the window system still uses until the drop has
    // returned; checking first and showing an alert inside the drop would hold the source too.
    QTimer::singleShot(0, this, [this, url] { validateAndLoad(url, url); });
}

void VideoEditorEmptyStateView::browseForVideo() {
    // The answer comes after this method has returned, possibly when the view no longer exists;
    // the pointer is then null and the choice is dropped.
    QPointer<VideoEditorEmptyStateView> self(this);
    m_dialogs.chooseVideoFile(
        window(), EditorDoor::answer(this, this, [self](std::optional<QUrl> chosen) {
            if (!self)
                return;
            if (!chosen) {
                logDebug(DiagnosticLogCategory::editor, QStringLiteral("Video editor browse cancelled"));
                return;
            }
            logInfo(DiagnosticLogCategory::editor, QStringLiteral("Video editor browse selected file"),
                    LogContext{{QStringLiteral("fileName"), fileName(*chosen)}});
            // A browsed file is used in place like a dropped one, so it is also its own original.
            self->validateAndLoad(*chosen, *chosen);
        }));
}

// The checks run in a fixed order: name, existence, type, readability. The first that fails logs
// the reason, shows the alert and returns false, so a file gets one message at most, and each
// check can rely on those before it.
bool VideoEditorEmptyStateView::validateAndLoad(const QUrl& url, const std::optional<QUrl>& originalURL) {
    const QFileInfo info(url.toLocalFile());
    const LogContext name{{QStringLiteral("fileName"), fileName(url)}};
    // Decoded, such a name is another one, which may be another file's.
    if (url.isLocalFile() && !LocalFileName::fromUrl(url)) {
        // The log and the alert both take the name from the URL's bytes here, not from fileName(),
        // whose decoded result may be the name of another file.
        logWarning(
            DiagnosticLogCategory::editor,
            QStringLiteral("Video editor load rejected; file name is not UTF-8"),
            LogContext{{QStringLiteral("fileName"), LocalFileName::shown(LocalFileName::bytesOf(url))}});
        showError(LocalFileName::shown(LocalFileName::bytesOf(url)), L10n::VideoEditor::couldNotReadFile());
        return false;
    }
    // A folder passes exists() and is refused by the type check below, which wants a regular file.
    if (!url.isLocalFile() || !info.exists()) {
        logWarning(DiagnosticLogCategory::editor, QStringLiteral("Video editor load rejected; file missing"),
                   name);
        showError(fileName(url), L10n::VideoEditor::fileNotFound());
        return false;
    }
    if (!VideoEditorFileTypes::isVideoFile(info.filePath())) {
        logWarning(DiagnosticLogCategory::editor, QStringLiteral("Video editor load rejected; invalid type"),
                   name);
        showError(fileName(url), L10n::VideoEditor::selectValidVideoOrGIFFile());
        return false;
    }
    // A damaged movie would open an editor that can show nothing.
    if (!m_services.canReadVideo(url)) {
        logWarning(DiagnosticLogCategory::editor, QStringLiteral("Video editor load rejected; unreadable"),
                   name);
        showError(fileName(url), L10n::VideoEditor::couldNotReadFile());
        return false;
    }
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Video editor loading file"),
            LogContext{{QStringLiteral("fileName"), fileName(url)},
                       {QStringLiteral("hasOriginalURL"), LogText::flag(originalURL.has_value())}});
    // Called last, after the log entry, because the hand-over closes this window. Without a
    // callback the file still counts as accepted and the result is true.
    if (m_onVideoDropped)
        m_onVideoDropped(url, originalURL);
    return true;
}

// The message is stored before the alert opens, so errorMessage() is already current while it
// shows. It stays after the alert is dismissed, and a later successful load does not reset it.
void VideoEditorEmptyStateView::showError(const QString& file, const QString& message) {
    m_errorMessage = message;
    m_dialogs.showInvalidFile(window(), file, message, EditorDoor::answer(this, this, [] {}));
}
