#pragma once

#include "Services/Cloud/CloudUploadRecord.h"

#include <QCoroTask>
#include <QImage>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <optional>

class ActivitySpinner;

// The preview area of an upload card: the local thumbnail, else for an image the remote one, else
// the type symbol with the extension; the expired capsule and the type badge on top.
class CloudUploadPreview : public QWidget {
    Q_OBJECT
public:
    using RemoteLoader = std::function<QCoro::Task<std::optional<QImage>>(QUrl)>;
    using Clock = std::function<QDateTime()>;
    enum class Content { thumbnail, loading, remote, placeholder };
    // Room around the drawn area, so that the card's hover lift is not cut at the widget's edge.
    static constexpr int margin = 1;

    // The expired capsule follows `now` at each drawing.
    CloudUploadPreview(CloudUploadRecord record, Clock now, RemoteLoader loadRemote,
                       QWidget* parent = nullptr);

    void setDark(bool dark);
    // How far the hover has come (the scrim under the card's buttons), and the card's lift in this
    // widget's coordinates.
    void setHoverLook(double amount, const QTransform& lift);
    Content content() const { return m_content; }

    static void paint(QPainter& p, const QRectF& rect, const CloudUploadRecord& record, bool expired,
                      Content content, const QImage& image, bool dark);

Q_SIGNALS:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadRemote(RemoteLoader loader);

    CloudUploadRecord m_record;
    Clock m_now;
    bool m_dark = false;
    double m_hover = 0;
    QTransform m_lift;
    Content m_content = Content::placeholder;
    QImage m_image;
    // Only while the remote image loads.
    ActivitySpinner* m_spinner = nullptr;
};
