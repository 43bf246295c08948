#include "CloudUsageFooter.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Services/Cloud/CloudUsageService.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

CloudUsageFooter::CloudUsageFooter(std::optional<QDateTime> fetchedAt, bool isLoading,
                                   std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_updated = new QLabel(updatedText(fetchedAt, QDateTime::currentDateTime()));
    m_updated->setFont(Typography::systemFont(10));
    QPalette palette = m_updated->palette();
    palette.setColor(QPalette::WindowText, PlatformColors::secondary());
    m_updated->setPalette(palette);
    layout->addWidget(m_updated);
    layout->addStretch(1);
    m_refresh = new QPushButton(L10n::Common::refresh());
    m_refresh->setFlat(true);
    m_refresh->setFont(Typography::systemFont(10));
    m_refresh->setIcon(SymbolImage::themedIcon(u"arrow.clockwise"));
    m_refresh->setEnabled(!isLoading);
    connect(m_refresh, &QPushButton::clicked, this, [onRefresh = std::move(onRefresh)] {
        if (onRefresh)
            onRefresh();
    });
    layout->addWidget(m_refresh);
}

QString CloudUsageFooter::updatedText(const std::optional<QDateTime>& fetchedAt, const QDateTime& now) {
    if (!fetchedAt || !fetchedAt->isValid())
        return {};
    const QDateTime local = fetchedAt->toLocalTime();
    const QLocale locale;
    const QString when = local.date() == now.toLocalTime().date()
                             ? locale.toString(local.time(), QLocale::ShortFormat)
                             : locale.toString(local, QLocale::ShortFormat);
    return L10n::CloudUsage::updatedPrefix() + u' ' + when;
}

void startUsageRefresh(CloudUsageService& usage) {
    [](CloudUsageService* service) -> QCoro::Task<void> {
        auto fetching = service->fetchUsage(true);
        co_await fetching;
    }(&usage);
}
