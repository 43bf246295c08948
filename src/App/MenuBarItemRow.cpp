/*
 * Builds one settings row and turns mouse and drag events on it into calls to the startDrag and
 * entered callbacks; the row never changes the order itself. A press on the handle is remembered
 * in m_pressAt, and a later move far enough from it hands control to startDrag. While a drag
 * crosses the row, entered decides whether it is accepted.
 */
#include "MenuBarItemRow.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

MenuBarItemRow::MenuBarItemRow(MenuBarItemKind item, QWidget* parent) : QWidget(parent), m_item(item) {
    setAcceptDrops(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);
    const QString title = MenuBarItemKinds::settingsTitle(item);
    m_handle = new QLabel;
    m_handle->setFixedWidth(14);
    m_handle->setPixmap(QPixmap::fromImage(
        SymbolImage::image(u"line.3.horizontal", 12, PlatformColors::secondary(), devicePixelRatioF())));
    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->setAccessibleName(title + QStringLiteral(" handle"));
    // A plain label has no drag signal, so its presses and moves are picked up in eventFilter.
    m_handle->installEventFilter(this);
    layout->addWidget(m_handle);
    auto* symbol = new QLabel;
    symbol->setFixedWidth(18);
    symbol->setPixmap(QPixmap::fromImage(SymbolImage::image(
        MenuBarItemKinds::systemImage(item), 14, PlatformColors::secondary(), devicePixelRatioF())));
    layout->addWidget(symbol);
    layout->addWidget(new QLabel(title), 1);
    m_switch = new QCheckBox;
    m_switch->setAccessibleName(title);
    layout->addWidget(m_switch);
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
}

void MenuBarItemRow::setShownVisible(bool visible) {
    // With signals blocked, showing the stored state does not fire toggled and so does not write
    // back to the store.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(visible);
    // The cast is unchecked: it relies on the effect the constructor installs.
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(visible ? 1.0 : 0.6);
}

void MenuBarItemRow::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
}

void MenuBarItemRow::paintEvent(QPaintEvent*) {
    if (!m_highlighted)
        return;
    QPainter p(this);
    p.fillRect(rect(), withOpacity(palette().color(QPalette::Highlight), 0.15));
}

bool MenuBarItemRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_handle)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // If the platform's distance is 10, a move of (6, 5) counts as 11 and starts a drag, while
        // (4, 5) counts as 9 and does not.
        if ((move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance() &&
            startDrag)
            startDrag(this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MenuBarItemRow::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags this pane started: the payload itself is never read.
    if (event->mimeData()->hasFormat(reorderMimeType) && entered && entered(this))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MenuBarItemRow::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Nothing moves here: the order already changed as the drag entered each row.
void MenuBarItemRow::dropEvent(QDropEvent* event) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
