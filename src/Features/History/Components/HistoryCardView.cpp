/*
 * Draws one capture of the history as a card and turns clicks, drags and the context menu into
 * actions on its file. A change of record, file or visibility can start a thumbnail load and an
 * existence check; their late answers are compared with the current record before they touch
 * m_thumbnail or m_fileExists, which painting and the drag monitor share. Selection, hover and
 * upload state feed m_motion, and a frame timer repaints while it animates. Layout and hit tests
 * use unscaled card units, so painting and mouse code must apply the same scale and bleed.
 */
#include "HistoryCardView.h"

#include "Features/History/HistoryWindowController.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Features/QuickAccess/Components/QuickAccessDragMonitorView.h"
#include "HistoryCloudUploadOverlayView.h"
#include "HistoryContextMenu.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WhenFinished.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/HistoryFormatterCache.h"
#include "Services/History/HistoryThumbnailGenerator.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"

#include "Features/History/HistoryPalette.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using HistoryPalette::accent;
using HistoryPalette::black;
using HistoryPalette::white;

constexpr double previewHeight = HistoryCardView::cardWidth / HistoryCardView::previewAspect;
constexpr double cornerRadius = 18;
constexpr double restoreHeight = 25;

} // namespace

// A null manager or controller is accepted: the upload, motion and open paths test for it. Null
// thumbnails falls back to the shared generator. setScale(1) at the end gives the widget its first
// size.
HistoryCardView::HistoryCardView(const CaptureHistoryRecord& record, HistoryFloatingManager* manager,
                                 HistoryWindowController* controller, HistoryThumbnailGenerator* thumbnails,
                                 QWidget* parent)
    : QWidget(parent), m_record(record), m_manager(manager), m_controller(controller),
      m_thumbnails(thumbnails ? thumbnails : &HistoryThumbnailGenerator::shared()) {
    setObjectName(QStringLiteral("historyCard"));
    setAccessibleName(record.fileName);
    setMouseTracking(true);
    m_drag = new QuickAccessDragMonitorView(this);
    m_drag->dismissDirection = 0;
    m_drag->dragOnly = true;
    m_drag->twoFingerSwipeToDismissEnabled = false;
    m_drag->swipeMode = QuickAccessTrackpadSwipeMode::natural;
    updateDragMonitor();
    m_spinner = new QTimer(this);
    m_spinner->setInterval(33);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // 12 degrees every 33 ms makes a turn in 30 ticks, about one second; fmod keeps the angle
        // below 360.
        m_spinnerAngle = std::fmod(m_spinnerAngle + 12, 360);
        update();
    });
    if (m_manager)
        connect(m_manager, &HistoryFloatingManager::cloudUploadStatesChanged, this, [this] {
            syncSpinner();
            syncUploadOverlay(isVisible());
            update();
        });
    NotificationCenter::defaultCenter().addObserver(
        CaptureHistoryStore::captureHistoryFileDidChange, this,
        [this](const Notification& n) { handleFileChange(n.userInfo); });
    // The clock must run and m_motionFrames must exist before syncUploadOverlay() below, which
    // reads the time and may start the timer.
    m_motionClock.start();
    m_motionFrames = new QTimer(this);
    m_motionFrames->setInterval(16);
    connect(m_motionFrames, &QTimer::timeout, this, [this] {
        // The tick that finds the motion over stops the timer but still repaints, so the resting
        // look is the last one drawn.
        if (!m_motion.isAnimating(motionNow()))
            m_motionFrames->stop();
        update();
    });
    syncUploadOverlay(false);
    setScale(1);
}

HistoryCardView::~HistoryCardView() = default;

void HistoryCardView::syncUploadOverlay(bool animated) {
    const std::optional<HistoryCloudUploadState> state =
        m_manager ? m_manager->cloudUploadState(m_record) : std::nullopt;
    // When the upload state goes away the last one is kept, so that the overlay has something to
    // paint while it fades out; overlayOpacity(), not this field, then decides whether it shows.
    if (state)
        m_overlayState = state;
    if (!animatesLook()) {
        update();
        return;
    }
    // Without motion the overlay lands at once, so whether it would grow does not matter.
    const bool reduced = animated && m_manager && m_manager->reducesMotion();
    m_motion.setOverlayShown(state.has_value(), motionNow(), animated, !reduced);
    if (m_motion.isAnimating(motionNow()))
        m_motionFrames->start();
    update();
}

double HistoryCardView::motionNow() const {
    return m_motionClock.nsecsElapsed() / 1e9;
}

void HistoryCardView::updateMotion() {
    if (!animatesLook()) {
        update();
        return;
    }
    // A card that appears already selected or hovered shows so at once.
    const bool animated = isVisible() && !m_isAppearing && !(m_manager && m_manager->reducesMotion());
    const double now = motionNow();
    m_motion.setSelected(m_isSelected, now, animated);
    m_motion.setHovering(m_isHovering, now, animated);
    if (m_motion.isAnimating(now))
        m_motionFrames->start();
    update();
}

// The tallest layout, with the restore button: the preview plus 10 + 25 - 2 + 10 + 17 = 60. Cards
// without the button keep this height, so selecting one does not resize it.
double HistoryCardView::cardHeight() {
    return previewHeight + 10 + restoreHeight - 2 + 10 + 17;
}

void HistoryCardView::syncSpinner() {
    const bool uploading =
        m_manager && m_manager->cloudUploadState(m_record) == HistoryCloudUploadState::uploading;
    // Acts only on a change: starting a running QTimer restarts its interval, and state signals
    // closer together than 33 ms would then hold the spinner still.
    if (uploading != m_spinner->isActive())
        uploading ? m_spinner->start() : m_spinner->stop();
}

// Lets a card be reused for another record. An equal record returns at once, which leaves the
// thumbnail, file check and motion untouched.
void HistoryCardView::setRecord(const CaptureHistoryRecord& record) {
    if (record == m_record)
        return;
    const bool pathChanged = record.filePath != m_record.filePath;
    m_record = record;
    setAccessibleName(record.fileName);
    if (pathChanged) {
        // A reused card shows nothing of its last record while the new file is checked.
        m_thumbnail = QImage();
        // The file counts as present until the check answers, so the missing-file veil does not
        // flash up on a reused card.
        m_fileExists = true;
        if (m_isVisible) // else showing checks it
            checkFileExistence();
    }
    syncSpinner();
    updateDragMonitor();
    syncUploadOverlay(false);
    loadThumbnailIfNeeded();
    update();
}

void HistoryCardView::setSelected(bool selected) {
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    updateMotion();
}

void HistoryCardView::setReservedScrollAxis(std::optional<QuickAccessDragScrollAxis> axis) {
    m_reservedScrollAxis = axis;
    updateDragMonitor();
}

void HistoryCardView::setBackgroundStyle(HistoryBackgroundStyle style) {
    m_backgroundStyle = style;
    update();
}

void HistoryCardView::setDark(bool dark) {
    m_dark = dark;
    update();
}

// Sizes the widget to the card plus the bleed on each side, all times the scale. The bleed leaves
// room for what is painted outside the card, such as the shadow, which the widget's edge would cut
// off.
void HistoryCardView::setScale(double scale) {
    m_scale = scale;
    const QSizeF size = (baseSize() + QSizeF(2 * bleed(), 2 * bleed())) * scale;
    resize(int(std::lround(size.width())), int(std::lround(size.height())));
    update();
}

QSizeF HistoryCardView::baseSize() const {
    return QSizeF(cardWidth, cardHeight());
}

// Names a load so that repeats can be skipped and late answers told apart. A visible record with
// thumbnailPath /t/a.png and token 2 gives /t/a.png-2; without a path the upper-case id takes its
// place, and a hidden card gets the hidden- form whatever its token.
QString HistoryCardView::thumbnailTaskID(const CaptureHistoryRecord& record, bool isVisible,
                                         int reloadToken) {
    const QString uuid = record.id.toString(QUuid::WithoutBraces).toUpper();
    if (!isVisible)
        return QStringLiteral("hidden-") + uuid;
    return record.thumbnailPath.value_or(uuid) + u'-' + QString::number(reloadToken);
}

// True if the change lists this record's id or names its file. Values of another type are passed
// over, and a change with neither key matches no card.
bool HistoryCardView::matchesHistoryFileChange(const CaptureHistoryRecord& record,
                                               const QVariantMap& userInfo) {
    const QVariant ids = userInfo.value(QStringLiteral("recordIDs"));
    if (ids.typeId() == QMetaType::QVariantList)
        for (const QVariant& id : ids.toList())
            if (id.typeId() == QMetaType::QUuid && id.toUuid() == record.id)
                return true;
    const QVariant path = userInfo.value(QStringLiteral("filePath"));
    return path.typeId() == QMetaType::QString && path.toString() == record.filePath;
}

void HistoryCardView::handleFileChange(const QVariantMap& userInfo) {
    if (!matchesHistoryFileChange(m_record, userInfo))
        return;
    m_thumbnail = QImage();
    checkFileExistence();
    // Raised before the load: the path may be unchanged, and with the same task id
    // loadThumbnailIfNeeded() would return early and an older load's answer would still be
    // accepted.
    ++m_thumbnailReloadToken;
    loadThumbnailIfNeeded();
    update();
}

void HistoryCardView::openDefaultEditor() {
    if (!m_fileExists || !m_controller)
        return;
    m_controller->openItem(m_record);
}

// Copies the card's state into the drag monitor; a change to the record, m_fileExists or the
// scroll axis takes effect there through the next call. Dragging is off for a missing file.
void HistoryCardView::updateDragMonitor() {
    m_drag->fileURL = m_record.fileURL();
    m_drag->dragDropEnabled = m_fileExists;
    m_drag->reservedScrollAxis = m_reservedScrollAxis;
    if (!m_thumbnail.isNull())
        m_drag->thumbnail = m_thumbnail;
    else {
        // Drawn once per type: every card of the grid sets it on each record change and file check.
        static QHash<QString, QImage> symbols;
        const QString icon = systemIconName(m_record.captureType);
        auto it = symbols.find(icon);
        if (it == symbols.end())
            it = symbols.insert(icon, SymbolImage::image(icon, 75, QColor(120, 120, 128)));
        m_drag->thumbnail = *it;
    }
}

// Starts a load only while visible and only for a task id other than the last one. A failed load
// leaves m_loadingTaskID set, so it is not tried again until the id changes or the card is hidden
// and shown.
void HistoryCardView::loadThumbnailIfNeeded() {
    if (!m_isVisible)
        return;
    const QString task = thumbnailTaskID();
    if (task == m_loadingTaskID)
        return;
    m_loadingTaskID = task;
    // The answer may come after the card is destroyed; the QPointer is null then and the answer is
    // dropped.
    QPointer<HistoryCardView> self(this);
    m_thumbnails->loadThumbnailImage(m_record, [self, task](std::optional<QImage> image) {
        // A late answer of a load the card moved on
        // from is dropped.
        if (!self || self->thumbnailTaskID() != task)
            return;
        if (image) {
            self->m_thumbnail = *image;
            self->updateDragMonitor();
            self->update();
        }
    });
}

void HistoryCardView::checkFileExistence() {
    // Copied for the worker thread, and kept to compare on return: an answer for a path the card
    // has since left must not set m_fileExists.
    const QString path = m_record.filePath;
    whenFinished(QtConcurrent::run([path] { return QFileInfo(path).isFile(); }), this,
                 [this, path](bool exists) {
                     if (m_record.filePath != path)
                         return;
                     m_fileExists = exists;
                     updateDragMonitor();
                     update();
                 });
}

void HistoryCardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_isVisible = true;
    // What is set in the turn that shows the card is how it appears, not a change to animate; the
    // window system's own show of a mapped window is no such turn.
    if (!event->spontaneous()) {
        m_isAppearing = true;
        QTimer::singleShot(0, this, [this] { m_isAppearing = false; });
    }
    checkFileExistence();
    loadThumbnailIfNeeded();
}

void HistoryCardView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_isVisible = false;
    // Lets the next show load again. With the old id kept, that load would be skipped even if its
    // answer had come while the card was hidden and been dropped.
    m_loadingTaskID.clear();
}

void HistoryCardView::paintPill(QPainter& p, const QRectF& rect, const QString& text, const QFont& font,
                                const QColor& fill) {
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    p.fillPath(capsule, fill);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(rect, Qt::AlignCenter, text);
}

void HistoryCardView::paintTypeBadge(QPainter& p, const QRectF& badge, double inset, const QColor& stroke,
                                     const QColor& fill, const QColor& tint) const {
    p.setPen(QPen(stroke, 1));
    p.setBrush(fill);
    p.drawEllipse(badge);
    SymbolImage::paint(p, badge.adjusted(inset, inset, -inset, -inset), systemIconName(m_record.captureType),
                       tint);
}

void HistoryCardView::paintUploadOverlay(QPainter& p, const QRectF& preview) const {
    const double now = motionNow();
    const double opacity = m_motion.overlayOpacity(now);
    if (!m_overlayState || opacity <= 0)
        return;
    p.save();
    p.setOpacity(p.opacity() * opacity);
    const double scale = m_motion.overlayScale(now);
    p.translate(preview.center());
    p.scale(scale, scale);
    p.translate(-preview.center());
    HistoryCloudUploadOverlayView::paint(p, preview, *m_overlayState, m_spinnerAngle);
    p.restore();
}

QRectF HistoryCardView::previewRect() const {
    return QRectF(0, 0, cardWidth, previewHeight);
}

// Used for drawing and for hit tests alike, so the two agree. The width is the text plus a 13
// icon, a 5 gap and 12 of padding at each end: text 40 wide gives 82.
QRectF HistoryCardView::restoreButtonRect() const {
    const QString text = L10n::Common::restore();
    const double w =
        QFontMetricsF(HistoryPalette::font(11, QFont::DemiBold)).horizontalAdvance(text) + 13 + 5 + 24;
    return QRectF((cardWidth - w) / 2, previewHeight + 10 - 2, w, restoreHeight);
}

void HistoryCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scale first, then bleed: a card point c lands at (c + bleed) * scale, which the mouse
    // handlers undo with position / scale - bleed.
    p.scale(m_scale, m_scale);
    p.translate(bleed(), bleed());
    const bool hud = m_backgroundStyle == HistoryBackgroundStyle::hud;
    const QRectF preview = previewRect();
    QPainterPath shape;
    shape.addRoundedRect(preview, cornerRadius, cornerRadius);

    // Selection before hover, hover before style; the look moves between them as the motion goes.
    const double now = motionNow();
    const auto mix = [&](const QColor& rest, const QColor& hovered, const QColor& selected) {
        // The spring's overshoot stays inside the colour range.
        const auto channel = [&](double r, double h, double s) {
            return float(std::clamp(m_motion.blend(now, r, h, s), 0.0, 1.0));
        };
        return QColor::fromRgbF(channel(rest.redF(), hovered.redF(), selected.redF()),
                                channel(rest.greenF(), hovered.greenF(), selected.greenF()),
                                channel(rest.blueF(), hovered.blueF(), selected.blueF()),
                                channel(rest.alphaF(), hovered.alphaF(), selected.alphaF()));
    };
    // Clear colours take the hue of the colour they turn into, so a fade shows no grey.
    const auto restLike = [&](const QColor& rest, const QColor& other) {
        if (rest.alpha() != 0)
            return rest;
        QColor c = other;
        c.setAlpha(0);
        return c;
    };
    // Qt::transparent is black with alpha 0, so fading straight from it to a light colour would
    // pass through grey; restLike() swaps its hue before the blend.
    const QColor restBorder = hud ? QColor(Qt::transparent) : (m_dark ? white(0.1) : black(0.06));
    const QColor restShadow = hud ? QColor(Qt::transparent) : (m_dark ? black(0.16) : black(0.07));
    const QColor hoverBorder = m_dark ? white(0.22) : black(0.08);
    const QColor hoverShadow = m_dark ? black(0.18) : black(0.08);
    const QColor border = mix(restLike(restBorder, hoverBorder), hoverBorder, accent(0.95));
    const QColor shadow =
        mix(restLike(restShadow, hoverShadow), hoverShadow, m_dark ? black(0.28) : black(0.12));
    const double shadowRadius = m_motion.blend(now, 3, 3, 18);
    const double shadowY = m_motion.blend(now, 2, 2, 8);
    const double borderWidth = std::max(0.0, m_motion.blend(now, 1.2, 1.2, 3));
    // Painted before the scale below, so the shadow keeps its size while the card is scaled.
    HistoryPalette::paintSoftShadow(p, preview, cornerRadius, shadow, shadowRadius, shadowY);
    const double scaleUp = m_motion.scale(now);
    p.save();
    // Moves the centre to the origin and back around the scale, so the card grows from its middle
    // and not from its top left corner.
    p.translate(preview.center());
    p.scale(scaleUp, scaleUp);
    p.translate(-preview.center());
    p.setClipPath(shape);
    p.fillPath(shape, hud ? (m_dark ? white(0.08) : white(0.88)) : (m_dark ? white(0.1) : white(0.96)));
    const QString icon = systemIconName(m_record.captureType);
    if (m_isVisible && !m_thumbnail.isNull()) {
        // Fills the preview and crops the excess evenly: an image of twice the preview's aspect is
        // drawn at full height and double width, and the clip cuts a quarter of it off each side.
        const QSizeF filled =
            QSizeF(m_thumbnail.size()).scaled(preview.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(preview.center() - QPointF(filled.width() / 2, filled.height() / 2), filled),
                    m_thumbnail);
    } else {
        const QColor tint = m_dark ? white(0.55) : black(0.4);
        // After the shift the symbol spans 92 to 58 from the right edge, which keeps it off the
        // type badge that starts at 40.
        SymbolImage::paint(
            p, QRectF(preview.right() - 52, preview.bottom() - 52, 34, 34).translated(-40, -12), icon, tint);
    }
    if (!m_fileExists) {
        p.fillRect(preview, black(0.4));
        p.setPen(Qt::white);
        SymbolImage::paint(p, QRectF(preview.right() - 60, preview.bottom() - 78, 16, 16),
                           u"exclamationmark.triangle.fill", Qt::white);
        p.setFont(HistoryPalette::font(11, QFont::DemiBold));
        p.drawText(QRectF(preview.left(), preview.bottom() - 58, preview.width() - 48, 16), Qt::AlignRight,
                   L10n::PreferencesHistory::fileMissing());
    }
    if (m_record.captureType != CaptureHistoryType::screenshot)
        if (const std::optional<QString> duration = m_record.formattedDuration()) {
            const QFont f = HistoryPalette::font(11, QFont::DemiBold);
            const double w = QFontMetricsF(f).horizontalAdvance(*duration) + 16;
            paintPill(p, QRectF(preview.left() + 10, preview.bottom() - 10 - 21, w, 21), *duration, f,
                      black(0.68));
        }
    paintTypeBadge(p, QRectF(preview.right() - 10 - 30, preview.bottom() - 10 - 30, 30, 30), 8,
                   m_dark ? white(0.12) : white(0.6),
                   m_dark ? QColor(60, 60, 66, 220) : QColor(246, 246, 248, 230),
                   m_dark ? white(0.78) : black(0.7));
    paintUploadOverlay(p, preview);
    // The border needs the clip off: its stroke is centred on the outline, so of a selected card's
    // 3 units 1.5 lie outside and would be cut away.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, borderWidth));
    p.drawPath(shape);
    p.restore();

    double y = previewHeight + 10;
    // The button sits 8 to 33 below the preview and moves the time from 10 to 43 below it; 43 + 17
    // = 60 fills cardHeight() exactly.
    if (m_isSelected && m_fileExists) {
        const QRectF button = restoreButtonRect();
        QPainterPath capsule;
        capsule.addRoundedRect(button, button.height() / 2, button.height() / 2);
        QLinearGradient g(button.topLeft(), button.bottomLeft());
        g.setColorAt(0, accent(0.98));
        g.setColorAt(1, accent(0.82));
        p.fillPath(capsule, g);
        SymbolImage::paint(p, QRectF(button.left() + 12, button.center().y() - 6.5, 13, 13),
                           u"arrow.uturn.backward", Qt::white);
        p.setPen(Qt::white);
        p.setFont(HistoryPalette::font(11, QFont::DemiBold));
        p.drawText(button.adjusted(12 + 13 + 5, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   L10n::Common::restore());
        y = button.bottom() + 10;
    }
    p.setPen(m_dark ? white(0.82) : black(0.7));
    p.setFont(HistoryPalette::font(12.5, m_isSelected ? QFont::DemiBold : QFont::Medium));
    const QString time =
        HistoryFormatterCache::relativeFull(m_record.capturedAt, QDateTime::currentDateTimeUtc(),
                                            AppLanguageManager::shared().activeEffectiveLanguageIdentifier());
    p.drawText(QRectF(0, y, cardWidth, 17), Qt::AlignCenter, time);
}

void HistoryCardView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position() / m_scale - QPointF(bleed(), bleed());
    // Settled before onTap(), which may select the card: a press on the spot where the button is
    // about to appear must not count as a press on it.
    m_pressedRestore = m_isSelected && m_fileExists && restoreButtonRect().contains(at);
    if (event->button() == Qt::LeftButton && onTap)
        onTap();
    event->accept();
}

// Opens only if press and release both fall on the button, so dragging off it before letting go
// cancels.
void HistoryCardView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position() / m_scale - QPointF(bleed(), bleed());
    if (event->button() == Qt::LeftButton && m_pressedRestore && restoreButtonRect().contains(at))
        openDefaultEditor();
    m_pressedRestore = false;
    event->accept();
}

// Qt sends the second press of a double click here and not to mousePressEvent(), so onTap() is not
// called for it.
void HistoryCardView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        openDefaultEditor();
    event->accept();
}

void HistoryCardView::contextMenuEvent(QContextMenuEvent* event) {
    const bool cloudConfigured = m_manager && m_manager->isCloudConfigured();
    // The QPointer turns null if the menu is destroyed while it is up, which also makes the delete
    // below a no-op. After run returns, the card's own members are not touched again.
    QPointer<HistoryContextMenu> menu =
        new HistoryContextMenu(m_record, m_manager, m_controller, cloudConfigured, this);
    const QPoint at = event->globalPos();
    const auto run = [menu, at] {
        if (menu)
            menu->exec(at);
    };
    // The menu takes the pointer; the panel stays open while it is up.
    if (m_manager)
        m_manager->performModalInteraction(run);
    else
        run();
    delete menu.data();
    event->accept();
}

void HistoryCardView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_isHovering = true;
    updateMotion();
}

void HistoryCardView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_isHovering = false;
    updateMotion();
}
