#pragma once

#include "Services/Annotation/AnnotationToolType.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class AnnotateState;
class QHBoxLayout;
class QMessageBox;
class QPushButton;
class ToolbarButton;
class UserDefaults;

// The strip across the top of an editor window: crop, sidebar and rotation, the selection and
// drawing tools with the background cut-out, undo and redo, add image in combine mode, and at the
// right edge "Save as..." and "Done", or the crop's Restore Original, Cancel and Apply while a crop
// is edited. It holds no editing logic: it reads the document and calls its operations; the
// window's requests go out as signals.
class AnnotateToolbarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 8;
    static constexpr int itemSpacing = 8;
    static constexpr int groupSpacing = 4;
    static constexpr double dimmedOpacity = 0.4;
    static constexpr int swapDurationMs = 160;

    // `defaults` holds the cut-out's automatic crop setting, read for the cut-out's help text.
    AnnotateToolbarView(AnnotateState& state, UserDefaults& defaults, QWidget* parent = nullptr);

    // Whether the right edge shows the crop's buttons.
    bool showsCropActions() const;

    // The buttons by their help text, for the views that look at them.
    ToolbarButton* iconButton(const QString& helpText) const;
    ToolbarButton* toolButton(AnnotationToolType tool) const { return m_toolButtons.value(tool); }
    ToolbarButton* cutoutButton() const { return m_cutout; }
    ToolbarButton* addImageButton() const { return m_addImage; }
    QWidget* defaultActions() const { return m_defaultActions; }
    QWidget* cropActions() const { return m_cropActions; }

Q_SIGNALS:
    void saveRequested();
    void saveAsRequested();
    void addImageRequested();

private:
    ToolbarButton* addIconButton(QHBoxLayout* row, const QString& symbol, const QString& help,
                                 std::function<void()> action);
    QPushButton* textButton(const QString& title, bool prominent, QWidget* parent);
    void refresh();
    void placeActionSets(bool animate);
    void presentCutoutErrorIfNeeded();
    void resizeEvent(QResizeEvent* event) override;

    QPointer<AnnotateState> m_state;
    UserDefaults& m_defaults;
    ToolbarButton* m_crop = nullptr;
    ToolbarButton* m_sidebar = nullptr;
    ToolbarButton* m_rotateLeft = nullptr;
    ToolbarButton* m_rotateRight = nullptr;
    QHash<AnnotationToolType, ToolbarButton*> m_toolButtons;
    ToolbarButton* m_cutout = nullptr;
    ToolbarButton* m_undo = nullptr;
    ToolbarButton* m_redo = nullptr;
    ToolbarButton* m_addImage = nullptr;
    QWidget* m_addImageDivider = nullptr;
    QWidget* m_defaultActions = nullptr;
    QWidget* m_cropActions = nullptr;
    QPointer<QMessageBox> m_cutoutAlert;
    std::optional<bool> m_shownCropActions;
};
