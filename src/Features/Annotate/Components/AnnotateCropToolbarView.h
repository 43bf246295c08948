#pragma once

#include "Features/Annotate/Models/CropAspectRatio.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class AnnotateCropState;
class AnnotateState;
class BottomBarButton;

namespace CropToolbarSymbols {
// "magnet" when the symbol table has it, else "square.dashed"; decided once.
const QString& snapToEdges();
} // namespace CropToolbarSymbols

// One aspect-ratio choice: its name (the portrait form only while selected) on a rounded chip.
class CropRatioButton : public QAbstractButton {
    Q_OBJECT
public:
    CropRatioButton(CropAspectRatio ratio, QWidget* parent = nullptr);

    CropAspectRatio ratio() const { return m_ratio; }
    void setChoice(bool isSelected, bool isPortrait);
    bool isSelectedChoice() const { return m_isSelected; }
    // What the chip reads.
    QString label() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    CropAspectRatio m_ratio;
    bool m_isSelected = false;
    bool m_isPortrait = false;
    bool m_isHovering = false;
};

// The crop's row in the bottom bar: the ratio choices with the orientation switch, the thirds
// grid, edge snapping and auto-crop. Every control reads and changes the crop; the two that reach
// past it go through the document's roads.
class CropToolbarView : public QWidget {
    Q_OBJECT
public:
    struct DocumentRoads {
        // Stores the choice for later editors.
        std::function<void(bool)> setEdgeSnappingEnabled;
        std::function<void()> autoCropToContent;
    };
    CropToolbarView(AnnotateCropState& crop, DocumentRoads roads, QWidget* parent = nullptr);
    // The row of a document's crop.
    explicit CropToolbarView(AnnotateState& state, QWidget* parent = nullptr);

    CropRatioButton* ratioButton(CropAspectRatio ratio) const { return m_ratios.value(ratio); }
    BottomBarButton* orientationToggle() const { return m_orientation; }
    BottomBarButton* gridToggle() const { return m_grid; }
    BottomBarButton* snapToggle() const { return m_snap; }
    BottomBarButton* autoCropButton() const { return m_autoCrop; }

private:
    BottomBarButton* iconButton(const QString& help);
    void refresh();

    QPointer<AnnotateCropState> m_crop;
    DocumentRoads m_roads;
    QHash<CropAspectRatio, CropRatioButton*> m_ratios;
    QWidget* m_orientationDivider = nullptr;
    BottomBarButton* m_orientation = nullptr;
    BottomBarButton* m_grid = nullptr;
    BottomBarButton* m_snap = nullptr;
    BottomBarButton* m_autoCrop = nullptr;
};
