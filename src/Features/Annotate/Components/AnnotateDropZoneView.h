#pragma once

#include <QWidget>

// What an editor without an image shows: a dashed frame inviting a drop or a capture, lit while an
// image is dragged over the editor. It only draws; the host takes the drop.
class AnnotateDropZoneView : public QWidget {
    Q_OBJECT
public:
    explicit AnnotateDropZoneView(QWidget* parent = nullptr);

    bool isDragOver() const { return m_isDragOver; }
    void setDragOver(bool on);
    // The chips name formats, the same in every language.
    static const QStringList& formatChips();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isDragOver = false;
};
