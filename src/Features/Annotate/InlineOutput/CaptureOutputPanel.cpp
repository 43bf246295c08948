/*
 * Runs a frameless top-level window around one fixed-size content widget and turns a few keys into
 * closing it or clicking its default button. Whatever closes the window passes through closeEvent,
 * which reports it once through willClose. Closing does not delete the panel; that is left to the
 * receiver of the signal.
 */
#include "CaptureOutputPanel.h"

#include "CaptureOutputButton.h"
#include "Platform/WindowSystem/DragToMove.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

CaptureOutputPanel::CaptureOutputPanel(QSizeF size) : QWidget(nullptr), m_size(size) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Translucent corners need a compositing manager; without one the card fills the window. The
    // choice follows a compositor that starts or stops while the panel is open.
    WindowSystem::makeTranslucent(this, [this](bool composited) {
        // paintEvent fills the background or leaves it clear by this flag, so a change needs a
        // repaint.
        m_translucent = composited;
        update();
    });
    setFocusPolicy(Qt::StrongFocus);
    resize(size.toSize());
    // Applied directly because m_level already starts at panelLevel, and setLevel(panelLevel)
    // would return without doing anything.
    WindowSystem::setWindowLevel(this, WindowSystem::WindowLevel::aboveOverlays,
                                 WindowSystem::WindowFocus::accepts);
    DragToMove::install(this);
}

void CaptureOutputPanel::setLevel(int level) {
    if (level == m_level)
        return;
    m_level = level;
    WindowSystem::setWindowLevel(this,
                                 level >= panelLevel ? WindowSystem::WindowLevel::aboveOverlays
                                                     : WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::accepts);
}

void CaptureOutputPanel::setContent(QWidget* content) {
    m_content = content;
    content->setParent(this);
    content->setFixedSize(m_size.toSize());
    placeContent();
}

void CaptureOutputPanel::placeContent() {
    if (!m_content)
        return;
    const QSize s = m_content->size();
    // The offset goes negative when the window is smaller than the content: a 300 wide window with
    // 400 wide content gives x = -50, cutting 50 off each side.
    m_content->move((width() - s.width()) / 2, (height() - s.height()) / 2);
}

void CaptureOutputPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

void CaptureOutputPanel::paintEvent(QPaintEvent*) {
    if (m_translucent)
        return;
    QPainter p(this);
    p.fillRect(rect(), palette().window());
}

void CaptureOutputPanel::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad arrives with KeypadModifier; dropping it lets that key count as
    // unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        close();
        return;
    }
    // Command-W in Qt's mapping; other modifiers leave the key to the default handling.
    if (event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        for (CaptureOutputButton* button : findChildren<CaptureOutputButton*>())
            if (button->isDefaultAction() && button->isVisibleTo(this) && button->isEnabled()) {
                // Returns straight after the click, since the handler may replace the content and
                // with it the buttons in this list.
                button->click();
                return;
            }
    }
    QWidget::keyPressEvent(event);
}

void CaptureOutputPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Set before the signal goes out and never reset, so a close() from inside a handler cannot
    // emit it again.
    if (!m_closing) {
        m_closing = true;
        Q_EMIT willClose(this);
    }
}
