#pragma once

#include "Shared/Models/QuickAccessItem.h"

#include <QPointer>
#include <QWidget>

class QuickAccessCardHost;

// One card of the stack: the capture's thumbnail on rounded chrome, the length of a recording,
// and a highlight while hovered. It reports hover to the stack and performs the shortcut
// triggers meant for its item.
class QuickAccessCardView : public QWidget {
    Q_OBJECT
public:
    QuickAccessCardView(const QuickAccessItem& item, QuickAccessCardHost& host, QWidget* parent = nullptr);
    ~QuickAccessCardView() override;

    const QuickAccessItem& item() const { return m_item; }
    void setItem(const QuickAccessItem& item);
    void setScale(double scale);
    bool isHovered() const { return m_hovered; }
    // Opaque chrome where no compositor shows what lies beneath.
    void setOpaqueChrome(bool opaque);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QuickAccessItem m_item;
    QPointer<QuickAccessCardHost> m_host;
    bool m_hovered = false;
    bool m_opaqueChrome = false;
};
