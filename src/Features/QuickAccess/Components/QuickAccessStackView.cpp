#include "QuickAccessStackView.h"

#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include "QuickAccessCardView.h"

#include <QVBoxLayout>

QuickAccessStackView::QuickAccessStackView(QuickAccessCardHost& host, QWidget* parent)
    : QWidget(parent), m_host(&host) {
    auto* outer = new QVBoxLayout(this);
    const int padding = int(QuickAccessLayout::containerPadding);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(0);
    m_column = new QVBoxLayout;
    m_column->setSpacing(int(QuickAccessLayout::cardSpacing));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->addStretch(1); // the spacer that holds the column against the bottom edge
    outer->addLayout(m_column);
    connect(&host, &QuickAccessCardHost::itemsChanged, this, &QuickAccessStackView::rebuild);
    connect(&host, &QuickAccessCardHost::layoutSettingsChanged, this, &QuickAccessStackView::rebuild);
    rebuild();
}

QList<QuickAccessCardView*> QuickAccessStackView::cards() const {
    QList<QuickAccessCardView*> result;
    for (int i = 1; i < m_column->count(); ++i)
        if (auto* card = qobject_cast<QuickAccessCardView*>(m_column->itemAt(i)->widget()))
            result << card;
    return result;
}

void QuickAccessStackView::setOpaqueChrome(bool opaque) {
    m_opaqueChrome = opaque;
    for (QuickAccessCardView* card : std::as_const(m_cards))
        card->setOpaqueChrome(opaque);
}

void QuickAccessStackView::rebuild() {
    if (!m_host)
        return;
    QList<QuickAccessItem> visible;
    for (const QuickAccessItem& item : m_host->items())
        if (!(item.isWindowOpen && m_host->hideCardWhenWindowOpen()))
            visible << item;

    QHash<QUuid, QuickAccessCardView*> kept;
    for (const QuickAccessItem& item : visible) {
        QuickAccessCardView* card = m_cards.take(item.id);
        if (!card) {
            card = new QuickAccessCardView(item, *m_host, this);
            card->setOpaqueChrome(m_opaqueChrome);
        } else {
            card->setItem(item);
        }
        card->setScale(m_host->overlayScale());
        kept.insert(item.id, card);
    }
    for (QuickAccessCardView* gone : std::as_const(m_cards)) {
        m_column->removeWidget(gone);
        gone->deleteLater();
    }
    m_cards = kept;
    // Newest first, under the spacer.
    for (QuickAccessCardView* card : std::as_const(kept))
        m_column->removeWidget(card);
    for (const QuickAccessItem& item : visible) {
        QuickAccessCardView* card = kept.value(item.id);
        m_column->addWidget(card, 0, Qt::AlignHCenter);
        card->show();
    }
}
