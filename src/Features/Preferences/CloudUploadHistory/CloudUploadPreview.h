#pragma once

#include "Services/Cloud/CloudUploadRecord.h"

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

// The preview area of an upload card: the local thumbnail, else for an image the remote one, else
// the type symbol with the extension; the expired capsule and the type badge on top.
class CloudUploadPreview : public QWidget {
    Q_OBJECT
public:
    using RemoteLoader = std::function<QCoro::Task<std::optional<QImage>>(QUrl)>;
    enum class Content { thumbnail, loading, remote, placeholder };

    CloudUploadPreview(CloudUploadRecord record, QDateTime now, RemoteLoader loadRemote,
                       QWidget* parent = nullptr);

    void setDark(bool dark);
    // The hover scrim under the card's buttons.
    void setScrimVisible(bool visible);
    Content content() const { return m_content; }

    static void paint(QPainter& p, const QRectF& rect, const CloudUploadRecord& record, bool expired,
                      Content content, const QImage& image, bool dark);

Q_SIGNALS:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> loadRemote(RemoteLoader loader);

    CloudUploadRecord m_record;
    bool m_expired = false;
    bool m_dark = false;
    bool m_scrim = false;
    Content m_content = Content::placeholder;
    QImage m_image;
};
