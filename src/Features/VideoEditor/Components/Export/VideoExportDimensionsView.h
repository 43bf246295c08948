#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QAbstractButton;
class SidebarPillButton;
class VideoEditorState;
class VideoInspectorCapsule;

// The dimensions tab of both export panels: the preset menu, the custom size with its aspect lock
// (or the size badge), the ratio row and the reduction hint. Typed sides are raised to
// `minimumSide`; `dashForEmptySize` makes the badge read "—" for an empty size, as the GIF panel's does.
class VideoExportDimensionsView : public QWidget {
    Q_OBJECT
public:
    VideoExportDimensionsView(VideoEditorState& state, int minimumSide, bool dashForEmptySize, int spacing,
                              QWidget* parent = nullptr);

    void refresh();

    QComboBox* presetMenu() const { return m_menu; }
    QLineEdit* widthField() const { return m_width; }
    QLineEdit* heightField() const { return m_height; }
    QAbstractButton* lockButton() const;
    QList<SidebarPillButton*> ratioButtons() const { return m_ratioButtons; }
    QLabel* sizeBadge() const;
    QLabel* ratioText() const;
    QLabel* reductionHint() const { return m_hint; }

private:
    void applyField(QLineEdit* field, bool width);

    VideoEditorState& m_state;
    int m_minimumSide;
    bool m_dashForEmptySize;
    QComboBox* m_menu;
    QWidget* m_customFields;
    QLineEdit* m_width;
    QLineEdit* m_height;
    SidebarPillButton* m_lock;
    VideoInspectorCapsule* m_badge;
    VideoInspectorCapsule* m_ratioText;
    QList<SidebarPillButton*> m_ratioButtons;
    QLabel* m_hint;
    bool m_refreshing = false;
};
