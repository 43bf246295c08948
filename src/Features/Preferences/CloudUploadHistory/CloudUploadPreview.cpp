/*
 * Picks and paints the picture area of an upload card. The constructor settles the starting
 * content: a readable local thumbnail wins, else an image record with an openable link starts a
 * coroutine that fetches the picture behind a spinner, else the placeholder stays. When the fetch
 * ends, the content goes from loading to remote or placeholder, the spinner is removed and
 * contentChanged is emitted. Each paint event passes the current state to the static paint(),
 * which reads no members, and then lays the hover scrim over the result.
 */
#include "CloudUploadPreview.h"

#include "CloudUploadRecordDisplay.h"
#include "Features/History/HistoryPalette.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/ActivitySpinner.h"
#include "Shared/Localization/Texts/PreferencesCloudHistory.h"
#include "Shared/Services/WebLinkOpener.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using HistoryPalette::black;
using HistoryPalette::white;

namespace {

constexpr double cornerRadius = 16;
constexpr double iconSize = 30;
// A regular spinner at 0.62 of its size.
constexpr int spinnerSide = 13;

QColor orange(double alpha) {
    QColor c(255, 149, 0);
    c.setAlphaF(float(alpha));
    return c;
}

QColor secondary(bool dark, double alpha) {
    return dark ? white(0.55 * alpha) : black(0.5 * alpha);
}

// Covers the whole rect at the image's own aspect ratio, centred. The overhang is left to the
// caller's clip: a 400 x 100 image in a 100 x 100 rect keeps its size and loses 150 on the left
// and on the right.
void drawScaledToFill(QPainter& p, const QRectF& rect, const QImage& image) {
    const QSizeF fill = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(rect.center() - QPointF(fill.width() / 2, fill.height() / 2), fill), image);
}

} // namespace

CloudUploadPreview::CloudUploadPreview(CloudUploadRecord record, Clock now, RemoteLoader loadRemote,
                                       QWidget* parent)
    : QWidget(parent), m_record(std::move(record)), m_now(std::move(now)) {
    if (const std::optional<QUrl> thumbnail = m_record.thumbnailURL()) {
        QImageReader reader(thumbnail->toLocalFile());
        m_image = reader.read();
        if (!m_image.isNull())
            m_content = Content::thumbnail;
    }
    if (m_content != Content::thumbnail && m_record.isImageType() && loadRemote &&
        WebLinkOpener::isOpenable(m_record.publicURL)) {
        m_content = Content::loading;
        m_spinner = new ActivitySpinner(secondary(m_dark, 0.8), spinnerSide, this);
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A QCoro task runs at once up to its first real wait, so the loading state and the
        // spinner must be in place before this call: a loader that answers without waiting
        // finishes the whole change here.
        this->loadRemote(std::move(loadRemote));
    }
}

// The loader is taken by value so that it, with whatever it captures, lives in the coroutine's
// frame until the answer comes. After the wait no member may be touched before `self` has been
// tested.
QCoro::Task<void> CloudUploadPreview::loadRemote(RemoteLoader loader) {
    QPointer<CloudUploadPreview> self(this);
    const QUrl url = m_record.publicURL;
    auto loading = loader(url);
    std::optional<QImage> image = co_await loading;
    // A card dropped meanwhile takes nothing.
    if (!self)
        co_return;
    if (image) {
        m_image = std::move(*image);
        m_content = Content::remote;
    } else {
        m_content = Content::placeholder;
    }
    // setDark and resizeEvent test this pointer, so it has to be cleared together with the delete.
    delete m_spinner;
    m_spinner = nullptr;
    update();
    Q_EMIT contentChanged();
}

void CloudUploadPreview::setDark(bool dark) {
    m_dark = dark;
    if (m_spinner)
        m_spinner->setColor(secondary(dark, 0.8));
    update();
}

void CloudUploadPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_spinner)
        m_spinner->move(rect().center() - m_spinner->rect().center());
}

void CloudUploadPreview::setHoverLook(double amount, const QTransform& lift) {
    if (amount == m_hover && lift == m_lift)
        return;
    m_hover = amount;
    m_lift = lift;
    update();
}

void CloudUploadPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The lift applies to all that follows, so the scrim moves with the picture and keeps covering
    // it.
    p.setTransform(m_lift);
    const QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const bool expired = m_record.isExpired(m_now ? m_now() : QDateTime::currentDateTimeUtc());
    paint(p, area, m_record, expired, m_content, m_image, m_dark);
    if (m_hover > 0) {
        QPainterPath shape;
        shape.addRoundedRect(area, cornerRadius, cornerRadius);
        p.fillPath(shape, black(0.34 * m_hover));
    }
}

void CloudUploadPreview::paint(QPainter& p, const QRectF& rect, const CloudUploadRecord& record, bool expired,
                               Content content, const QImage& image, bool dark) {
    p.save();
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    p.setClipPath(shape);
    p.fillPath(shape, dark ? white(0.06) : white(0.9));
    const QString symbol = CloudUploadRecordDisplay::typeSymbol(record);

    switch (content) {
    case Content::thumbnail:
    case Content::remote:
        drawScaledToFill(p, rect, image);
        break;
    case Content::loading:
        // The spinner turns above.
        break;
    case Content::placeholder: {
        const QString ext = CloudUploadRecordDisplay::extension(record);
        const double textHeight = ext.isEmpty() ? 0 : 12;
        // Symbol, gap and text are centred as one block: 30 + 6 + 12 = 48 with an extension, so it
        // starts 24 above the centre; 30 without one, starting 15 above.
        const double total = iconSize + (ext.isEmpty() ? 0 : 6 + textHeight);
        const QPointF top(rect.center().x(), rect.center().y() - total / 2);
        SymbolImage::paint(p, QRectF(top.x() - iconSize / 2, top.y(), iconSize, iconSize), symbol,
                           secondary(dark, 0.55));
        if (!ext.isEmpty()) {
            QFont mono = HistoryPalette::font(9.5, QFont::DemiBold);
            mono.setStyleHint(QFont::Monospace);
            mono.setFamily(QStringLiteral("monospace"));
            p.setFont(mono);
            p.setPen(secondary(dark, 0.64));
            p.drawText(QRectF(rect.left(), top.y() + iconSize + 6, rect.width(), textHeight), Qt::AlignCenter,
                       ext);
        }
        break;
    }
    }

    if (expired) {
        const QString text = L10n::PreferencesCloudHistory::expired();
        const QFont font = HistoryPalette::font(9.5, QFont::DemiBold);
        const QFontMetricsF metrics(font);
        // Leaves 7 beside the text on each side and 4 above and below it.
        const QRectF capsule(rect.left() + 8, rect.top() + 8, metrics.horizontalAdvance(text) + 14,
                             metrics.height() + 8);
        QPainterPath pill;
        pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.fillPath(pill, orange(0.92));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(capsule, Qt::AlignCenter, text);
    }

    // The type badge, bottom right.
    const QRectF badge(rect.right() - 8 - 24, rect.bottom() - 8 - 24, 24, 24);
    p.setPen(QPen(dark ? white(0.1) : white(0.55), 1));
    p.setBrush(dark ? QColor(40, 40, 44, 220) : QColor(246, 246, 248, 220));
    p.drawEllipse(badge);
    const double side = 13;
    SymbolImage::paint(p, QRectF(badge.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), symbol,
                       dark ? white(0.82) : black(0.82));

    // The border line is centred on the shape's edge, so with the clip still on its outer half
    // would be cut away. restore() brings back the caller's own clip, pen and brush.
    p.setClipping(false);
    p.setPen(QPen(dark ? white(0.08) : black(0.05), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}
