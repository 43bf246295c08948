#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class AnnotateCombineState;
class AnnotateState;
class CompactSliderRow;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QVBoxLayout;

// The sidebar's combine controls: the mode, the stitching direction, the order of the images and
// the gap between them. They follow every combine change of the document, wherever it is made.
class AnnotateCombineControlsView : public QWidget {
    Q_OBJECT
public:
    // The controls of a combine, and the document's road that moves a picture `offset` places
    // (it may change the base image, which reaches past the combine).
    using MoveImage = std::function<void(qsizetype index, qsizetype offset)>;
    AnnotateCombineControlsView(AnnotateCombineState& combine, MoveImage moveImage,
                                QWidget* parent = nullptr);
    // The controls of a document's combine.
    explicit AnnotateCombineControlsView(AnnotateState& state, QWidget* parent = nullptr);

    void refresh();
    QList<QAbstractButton*> modeButtons() const;
    QList<QAbstractButton*> directionButtons() const;
    QLabel* resolvedDirectionLabel() const { return m_resolved; }
    QLabel* imageCountLabel() const { return m_count; }
    QWidget* arrangementBlock() const { return m_arrangement; }
    QWidget* spacingBlock() const { return m_spacing; }
    CompactSliderRow* gapRow() const { return m_gapRow; }
    // Per image row: its title, and its up and down chevrons.
    struct Row {
        QLabel* title;
        QAbstractButton* up;
        QAbstractButton* down;
    };
    const QList<Row>& rows() const { return m_rows; }

private:
    void rebuildRows(qsizetype count);

    QPointer<AnnotateCombineState> m_combine;
    MoveImage m_moveImage;
    QButtonGroup* m_modeGroup;
    QButtonGroup* m_directionGroup;
    QLabel* m_resolved;
    QLabel* m_count;
    QWidget* m_arrangement;
    QWidget* m_spacing;
    QVBoxLayout* m_rowColumn;
    CompactSliderRow* m_gapRow;
    QList<Row> m_rows;
};
