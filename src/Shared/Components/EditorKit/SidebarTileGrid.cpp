/*
 * Keeps an ordered list of child tiles and derives each one's cell from its index, filling rows
 * from the left. `addTile`, `removeTiles` and a resize all go through `place`, and the first two
 * also call `updateGeometry` because the number of rows may have changed.
 */
#include "SidebarTileGrid.h"

#include <cmath>

SidebarTileGrid::SidebarTileGrid(int columns, double gap, int cellHeight, QWidget* parent)
    : QWidget(parent), m_columns(columns), m_gap(gap), m_cellHeight(cellHeight) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SidebarTileGrid::addTile(QWidget* tile, qsizetype index) {
    // Comes first, as `setTabOrder` needs both widgets in the same window.
    tile->setParent(this);
    const qsizetype at = index < 0 || index > m_tiles.size() ? m_tiles.size() : index;
    m_tiles.insert(at, tile);
    // Tab walks the tiles in the grid's order, also those added later (which the window would
    // otherwise put last in its order).
    if (at > 0) {
        QWidget::setTabOrder(m_tiles[at - 1], tile);
    } else if (m_tiles.size() > 1) {
        QWidget* next = m_tiles[1];
        QWidget* before = next->previousInFocusChain();
        // The new first tile goes after the nearest earlier Tab stop outside the grid's ancestors.
        // Coming back round to `next` means there is none.
        while (before && before != next &&
               (before == tile || before->isAncestorOf(next) || !(before->focusPolicy() & Qt::TabFocus)))
            before = before->previousInFocusChain();
        if (before && before != next)
            QWidget::setTabOrder(before, tile);
        QWidget::setTabOrder(tile, next);
    }
    // `setParent` leaves a widget hidden, so it has to be shown again.
    tile->show();
    place();
    updateGeometry();
}

// Deletion waits for the event loop, so a tile may be dropped while its own signal is still
// running; hiding takes it off the screen meanwhile.
void SidebarTileGrid::removeTiles(const std::function<bool(QWidget*)>& drop) {
    for (auto it = m_tiles.begin(); it != m_tiles.end();)
        if (drop(*it)) {
            (*it)->deleteLater();
            (*it)->hide();
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    place();
    updateGeometry();
}

double SidebarTileGrid::cellWidth(int width) const {
    return std::max(10.0, (width - m_gap * (m_columns - 1)) / m_columns);
}

// Rounds the rows up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and cells 30 high with a gap
// of 8 need 3 * 30 + 2 * 8 = 106.
int SidebarTileGrid::heightForWidth(int width) const {
    const int rows = (int(m_tiles.size()) + m_columns - 1) / m_columns;
    if (rows == 0)
        return 0;
    const double cell = m_cellHeight > 0 ? m_cellHeight : cellWidth(width);
    return int(std::ceil(rows * cell + (rows - 1) * m_gap));
}

QSize SidebarTileGrid::sizeHint() const {
    const int width = 208;
    return {width, heightForWidth(width)};
}

// Uses the same floor of 10 per column as `cellWidth`.
QSize SidebarTileGrid::minimumSizeHint() const {
    return {int(m_columns * 10 + (m_columns - 1) * m_gap), 0};
}

void SidebarTileGrid::resizeEvent(QResizeEvent*) {
    place();
}

void SidebarTileGrid::place() {
    const double w = cellWidth(width());
    const double h = m_cellHeight > 0 ? m_cellHeight : w;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / m_columns;
        const int column = i % m_columns;
        const double x = column * (w + m_gap);
        const double y = row * (h + m_gap);
        m_tiles[i]->setGeometry(QRectF(x, y, w, h).toRect());
    }
}
