#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class VideoEditorDialogs;
class VideoEditorServices;

// The whole content of an empty editor: a dashed zone that takes a dropped movie or GIF, a
// "Browse Files..." panel and Cancel (Escape). A dropped file is a real path on this desktop, so it
// is used in place, with its own location as the original; drops that are no local file are
// refused. A file is handed on only once it exists, is a movie, a video or a GIF, and opens as one;
// anything else is told in the "Invalid File" alert.
class VideoEditorEmptyStateView : public QWidget {
    Q_OBJECT
public:
    using VideoDropped = std::function<void(const QUrl& url, const std::optional<QUrl>& originalURL)>;

    VideoEditorEmptyStateView(VideoEditorServices& services, VideoDropped onVideoDropped,
                              QWidget* parent = nullptr);

    bool isTargeted() const { return m_isTargeted; }
    // The alert's latest message (empty until one is shown).
    const QString& errorMessage() const { return m_errorMessage; }

    // Checks the file and hands it on; false when it was refused (and the alert told why).
    bool validateAndLoad(const QUrl& url, const std::optional<QUrl>& originalURL);
    void browseForVideo();

Q_SIGNALS:
    // Cancel or Escape: the window closes.
    void cancelRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setTargeted(bool targeted);
    // The "Invalid File" alert, naming the file and why.
    void showError(const QString& file, const QString& message);
    QRectF zoneRect() const;

    VideoEditorServices& m_services;
    VideoEditorDialogs& m_dialogs;
    VideoDropped m_onVideoDropped;
    bool m_isTargeted = false;
    QString m_errorMessage;
    QLabel* m_symbol = nullptr;
    QWidget* m_zone = nullptr;
};
