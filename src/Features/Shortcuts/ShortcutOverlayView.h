#pragma once

#include "ShortcutOverlayContent.h"

#include <QWidget>
#include <functional>

class QScrollArea;

// The cheat sheet over a whole screen: a dimmed backdrop that closes it when clicked, and one
// centred card with the sections, a header and a footer.
class ShortcutOverlayView : public QWidget {
    Q_OBJECT
public:
    ShortcutOverlayView(const std::vector<ShortcutOverlaySection>& sections, std::function<void()> onClose,
                        std::function<void()> onOpenSettings, QWidget* parent = nullptr);

    // Without a compositing manager the backdrop is drawn opaque.
    void setTranslucentBackdrop(bool translucent);
    QWidget* card() const { return m_card; }
    QScrollArea* scrollArea() const { return m_scroll; }
    static constexpr double backdropOpacity = 0.42;
    static constexpr int maxScrollHeight = 520;
    static constexpr int cardWidth = 760;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildSection(const ShortcutOverlaySection& section);
    QWidget* buildRow(const ShortcutOverlayItem& item);

    std::function<void()> m_onClose;
    std::function<void()> m_onOpenSettings;
    QWidget* m_card;
    QScrollArea* m_scroll;
    bool m_translucent = true;
};
