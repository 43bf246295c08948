#pragma once

#include <QSizeF>
#include <QWidget>

// The floating window of one result panel: frameless, movable by its background, on every desktop,
// and it takes the keyboard. Shown while the in-place overlay is up it is override-redirect over it,
// and stays so until it closes. The chrome inside draws the card.
class CaptureOutputPanel : public QWidget {
    Q_OBJECT
public:
    // One above the in-place overlay's level 1000; the floating level once the overlay is gone.
    static constexpr int panelLevel = 1001;
    static constexpr int floatingLevel = 3;

    explicit CaptureOutputPanel(QSizeF size);

    int level() const { return m_level; }
    void setLevel(int level);
    QSizeF requestedSize() const { return m_size; }
    // The content keeps exactly `size`, centred, even when the window had to be made smaller.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    void willClose(CaptureOutputPanel* panel);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeContent();

    QSizeF m_size;
    QWidget* m_content = nullptr;
    int m_level = panelLevel;
    bool m_translucent = false;
    bool m_closing = false;
};
