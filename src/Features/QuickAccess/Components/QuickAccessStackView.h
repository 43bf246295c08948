#pragma once

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QuickAccessCardHost;
class QuickAccessCardView;
class QVBoxLayout;

// The content of the panel: the column of cards, newest on top, resting on the panel's bottom
// edge whatever its corner. Cards whose window is open are left out while the stack says so.
class QuickAccessStackView : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessStackView(QuickAccessCardHost& host, QWidget* parent = nullptr);

    QList<QuickAccessCardView*> cards() const;
    void setOpaqueChrome(bool opaque);

private:
    void rebuild();

    QPointer<QuickAccessCardHost> m_host;
    QVBoxLayout* m_column = nullptr;
    QHash<QUuid, QuickAccessCardView*> m_cards;
    bool m_opaqueChrome = false;
};
