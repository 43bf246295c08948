#pragma once

#include "CloudUploadPreview.h"
#include "Features/History/Models/HistoryBackgroundStyle.h"

#include <QWidget>
#include <functional>

class QAbstractButton;

// One upload in the history grid: its preview, title, age and size, marked when expired. Hovering
// shows Copy Link, Open Link and Delete; a double click opens the link. Only web links are opened.
class CloudUploadExpandedCardView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> copyText;
        std::function<void(const QUrl&)> openURL;
        std::function<void()> onDelete;
        CloudUploadPreview::RemoteLoader loadRemote;
    };

    CloudUploadExpandedCardView(CloudUploadRecord record, QDateTime now, QString languageTag, Actions actions,
                                QWidget* parent = nullptr);

    const CloudUploadRecord& record() const { return m_record; }
    void setDeleting(bool deleting);
    void setAppearance(HistoryBackgroundStyle style, bool dark);
    void setHovering(bool hovering);
    bool isHovering() const { return m_hovering; }
    bool isCopied() const { return m_copied; }
    CloudUploadPreview* preview() const { return m_preview; }

    void copyLink();
    void openLink();

    // The height of a card `width` wide.
    static int heightFor(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void layoutChildren();
    void restyleButtons();

    CloudUploadRecord m_record;
    QDateTime m_now;
    QString m_languageTag;
    Actions m_actions;
    CloudUploadPreview* m_preview = nullptr;
    QAbstractButton* m_copy = nullptr;
    QAbstractButton* m_open = nullptr;
    QAbstractButton* m_delete = nullptr;
    HistoryBackgroundStyle m_style = HistoryBackgroundStyle::hud;
    bool m_dark = false;
    bool m_hovering = false;
    bool m_copied = false;
    bool m_deleting = false;
};
