#include "CloudUsageFooter.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Services/Cloud/CloudUsageService.h"
#include "Shared/Components/ActivitySpinner.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/Texts/CloudUsage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Styles/DesignTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/unistr.h>

namespace {

struct Unit {
    qint64 seconds;
    icu::MeasureUnit (*make)();
};

// Largest first: the first unit the distance reaches is the one shown.
const Unit units[] = {{31'536'000, icu::MeasureUnit::getYear}, {2'592'000, icu::MeasureUnit::getMonth},
                      {604'800, icu::MeasureUnit::getWeek},    {86'400, icu::MeasureUnit::getDay},
                      {3'600, icu::MeasureUnit::getHour},      {60, icu::MeasureUnit::getMinute},
                      {1, icu::MeasureUnit::getSecond}};

QString languageOrDefault(const QString& languageTag) {
    return languageTag.isEmpty() ? AppLanguageManager::shared().activeEffectiveLanguageIdentifier()
                                 : languageTag;
}

} // namespace

CloudUsageFooter::CloudUsageFooter(std::optional<QDateTime> fetchedAt, bool isLoading,
                                   std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent), m_fetchedAt(std::move(fetchedAt)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_updated = new QLabel;
    m_updated->setObjectName(QStringLiteral("usageUpdated"));
    m_updated->setFont(Typography::systemFont(10));
    QPalette palette = m_updated->palette();
    palette.setColor(QPalette::WindowText, PlatformColors::secondary());
    m_updated->setPalette(palette);
    layout->addWidget(m_updated);
    layout->addStretch(1);
    m_refresh = new QPushButton(L10n::Common::refresh());
    m_refresh->setFlat(true);
    m_refresh->setFont(Typography::systemFont(10));
    m_refresh->setEnabled(!isLoading);
    if (isLoading) {
        // The spinner's frames stand in for the symbol; a disabled button would grey them out.
        const auto turn = [this] {
            const QPixmap frame =
                ActivitySpinner::pixmap(m_refresh->iconSize().height(), PlatformColors::secondary(),
                                        m_spinnerAngle, m_refresh->devicePixelRatioF());
            QIcon icon;
            icon.addPixmap(frame, QIcon::Normal);
            icon.addPixmap(frame, QIcon::Disabled);
            m_refresh->setIcon(icon);
            m_spinnerAngle = (m_spinnerAngle + ActivitySpinner::stepDegrees) % 360;
        };
        m_spinner = new QTimer(this);
        m_spinner->setInterval(ActivitySpinner::stepMs);
        connect(m_spinner, &QTimer::timeout, this, turn);
        m_spinner->start();
        turn();
    } else {
        m_refresh->setIcon(SymbolImage::themedIcon(u"arrow.clockwise"));
    }
    connect(m_refresh, &QPushButton::clicked, this, [onRefresh = std::move(onRefresh)] {
        if (onRefresh)
            onRefresh();
    });
    layout->addWidget(m_refresh);
    showElapsed();
    // The count moves on while the pane is open; a second is its smallest step.
    if (m_fetchedAt) {
        m_clock = new QTimer(this);
        m_clock->setInterval(1000);
        connect(m_clock, &QTimer::timeout, this, &CloudUsageFooter::showElapsed);
        m_clock->start();
    }
}

void CloudUsageFooter::showElapsed() {
    m_updated->setText(updatedText(m_fetchedAt, QDateTime::currentDateTimeUtc()));
}

QString CloudUsageFooter::elapsedText(const QDateTime& from, const QDateTime& now,
                                      const QString& languageTag) {
    const qint64 distance = std::max<qint64>(0, from.msecsTo(now) / 1000);
    const Unit* unit = &units[std::size(units) - 1];
    for (const Unit& u : units)
        if (distance >= u.seconds) {
            unit = &u;
            break;
        }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(languageTag.toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus()) {
        status = U_ZERO_ERROR;
        locale = icu::Locale::getEnglish();
    }
    icu::MeasureFormat format(locale, UMEASFMT_WIDTH_WIDE, status);
    // Whole units: "3 days", never "3.4 days".
    const qint64 count = distance / unit->seconds;
    icu::Measure measure(icu::Formattable(double(count)), new icu::MeasureUnit(unit->make()), status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.formatMeasures(&measure, 1, out, position, status);
    if (U_FAILURE(status))
        return QString::number(distance / unit->seconds);
    std::string utf8;
    out.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

QString CloudUsageFooter::updatedText(const std::optional<QDateTime>& fetchedAt, const QDateTime& now,
                                      const QString& languageTag) {
    if (!fetchedAt || !fetchedAt->isValid())
        return {};
    return L10n::CloudUsage::updatedPrefix() + u' ' +
           elapsedText(*fetchedAt, now, languageOrDefault(languageTag)) + u' ' +
           L10n::CloudUsage::agoSuffix();
}

void startUsageRefresh(CloudUsageService& usage) {
    [](CloudUsageService* service) -> QCoro::Task<void> {
        auto fetching = service->fetchUsage(true);
        co_await fetching;
    }(&usage);
}
