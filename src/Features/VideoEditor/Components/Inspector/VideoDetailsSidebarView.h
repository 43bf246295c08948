#pragma once

#include "Features/VideoEditor/Components/Inspector/VideoDetailsContent.h"
#include "Features/VideoEditor/Components/Inspector/VideoFileAttributes.h"

#include <QFutureWatcher>
#include <QLocale>
#include <QWidget>

class QVBoxLayout;
class VideoEditorState;

// The read-only facts of the edited file and its recording data, shown in the toolbar's
// information popover. The file's attributes are read on a worker when the view is made and again
// when the document changes the file (a rename, a save); the rows show "—" until the read returns.
class VideoDetailsSidebarView : public QWidget {
    Q_OBJECT
public:
    // One label and its value on a line; the value is shortened in the middle, with the whole
    // value as its tooltip.
    class DetailRow : public QWidget {
    public:
        DetailRow(QString label, QString value, QWidget* parent = nullptr);
        const QString& label() const { return m_label; }
        const QString& value() const { return m_value; }
        QString displayedValue() const; // as it fits the current width
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        QString m_label, m_value;
    };

    // An empty reader reads the file system.
    VideoDetailsSidebarView(VideoEditorState& state, VideoFileAttributesReader reader = {},
                            const QLocale& locale = QLocale(), QWidget* parent = nullptr);
    ~VideoDetailsSidebarView() override;

    const VideoDetailsContent& content() const { return m_content; }
    // Section titles as shown (upper case), in order.
    QStringList shownSectionTitles() const;
    const DetailRow* row(const QString& label) const;
    bool isReadingAttributes() const { return m_watcher.isRunning(); }

Q_SIGNALS:
    void attributesRead();

private:
    void readAttributes();
    void rebuild();

    VideoEditorState& m_state;
    VideoFileAttributesReader m_reader;
    QLocale m_locale;
    VideoFileAttributes m_attributes = VideoFileAttributes::unknown();
    QFutureWatcher<VideoFileAttributes> m_watcher;
    bool m_readAgain = false;
    VideoDetailsContent m_content;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
};
