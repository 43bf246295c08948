#pragma once

#include "Features/VideoEditor/Components/Inspector/VideoFileAttributes.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QShortcut;
class ToolbarButton;
class VideoEditorState;

// The row at the top of a video editor window: undo and redo, the left-column toggle, reveal in
// the file manager and the details popover on the left; the file name with its rename in place in
// the middle; the right-column toggle on the right. Both sides take the width of the wider, so
// the name stays centred. The window manager draws the window's own buttons in its title bar,
// so the row needs no inset for them.
class VideoEditorToolbarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int trafficLightsInsetWidth = 0;
    static constexpr int popoverWidth = 320;
    static constexpr int popoverHeight = 380;
    static constexpr int maximumNameWidth = 320;
    static constexpr int renameFieldWidth = 200;

    explicit VideoEditorToolbarView(VideoEditorState& state, QWidget* parent = nullptr);
    ~VideoEditorToolbarView() override;

    // The popover's file attributes; the file system when not set.
    void setFileAttributesReader(VideoFileAttributesReader reader) { m_reader = std::move(reader); }

    // The last path component up to its last ".": clip.final.mov gives clip.final.
    static QString filenameWithoutExtension(const QUrl& url);

    int reservedSideWidth() const;
    ToolbarButton* undoButton() const { return m_undo; }
    ToolbarButton* redoButton() const { return m_redo; }
    ToolbarButton* leftSidebarButton() const { return m_left; }
    ToolbarButton* rightSidebarButton() const { return m_right; }
    ToolbarButton* revealButton() const { return m_reveal; }
    ToolbarButton* infoButton() const { return m_info; }
    ToolbarButton* renameButton() const { return m_rename; }
    QLabel* nameLabel() const { return m_name; }
    QLineEdit* renameField() const { return m_field; }
    QLabel* renameErrorLabel() const { return m_error; }
    std::optional<QString> renameError() const { return m_renameError; }
    // The open details popover, or none.
    QWidget* popover() const { return m_popover; }

private:
    ToolbarButton* addButton(const QString& symbol, std::function<void()> action);
    void refresh();
    void startRename();
    void commitRename();
    void cancelRename();
    void showRenameError(std::optional<QString> message);
    void syncPopover();
    void balanceSides();
    bool eventFilter(QObject* watched, QEvent* event) override;

    VideoEditorState& m_state;
    VideoFileAttributesReader m_reader;
    std::optional<QString> m_renameError;
    QWidget *m_leftSection = nullptr, *m_rightSection = nullptr;
    ToolbarButton *m_undo = nullptr, *m_redo = nullptr, *m_left = nullptr, *m_right = nullptr;
    ToolbarButton *m_reveal = nullptr, *m_info = nullptr, *m_rename = nullptr;
    QLabel* m_name = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPointer<QWidget> m_popover;
    bool m_wasRenaming = false;
};
