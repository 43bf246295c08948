#pragma once

#include "Shared/Services/ColorDragPayload.h"

#include <QObject>

#include <functional>

class QWidget;

// Makes a widget accept dropped colour swatches: a drag that carries plain text is accepted and
// marks the widget targeted while it hovers; a drop hands the decoded payload to `onDrop` later on
// the main thread, and a text that is no colour payload changes nothing. It lives as long as the
// widget.
class AnnotateColorDropTarget : public QObject {
    Q_OBJECT
public:
    AnnotateColorDropTarget(QWidget& target, std::function<void(const ColorDragPayload&)> onDrop);
    bool isTargeted() const { return m_isTargeted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTargeted(bool targeted);

    QWidget& m_target;
    std::function<void(const ColorDragPayload&)> m_onDrop;
    bool m_isTargeted = false;
};
