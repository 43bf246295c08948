#pragma once

#include <QWidget>

// Equal flexible columns with fixed gaps, cells square (or of a fixed height), laid out by width:
// the sidebar's tile, swatch and ratio grids.
class SidebarTileGrid : public QWidget {
    Q_OBJECT
public:
    // A `cellHeight` of 0 makes square cells.
    SidebarTileGrid(int columns, double gap, int cellHeight = 0, QWidget* parent = nullptr);

    // At the end, or before the tile at `index`.
    void addTile(QWidget* tile, qsizetype index = -1);
    // Removes and deletes every tile for which `drop` answers true.
    void removeTiles(const std::function<bool(QWidget*)>& drop);
    const QList<QWidget*>& tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    double cellWidth(int width) const;
    void place();

    int m_columns;
    double m_gap;
    int m_cellHeight;
    QList<QWidget*> m_tiles;
};
