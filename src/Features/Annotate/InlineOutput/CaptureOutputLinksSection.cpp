/*
 * Builds a heading and one row per link, once, in the constructor; a different set of links needs
 * a new section. A row shows the link's display form, while its tooltip and the clipboard get the
 * fully encoded one and the opener gets the QUrl itself. The handlers hold what they need, so
 * clicks never go back to the stored list.
 */
#include "CaptureOutputLinksSection.h"

#include "CaptureOutputButton.h"
#include "CaptureOutputClipboard.h"
#include "Services/Media/OCR/OCRLinkDetector.h"
#include "Shared/Localization/Texts/CaptureOutput.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OCR.h"
#include "Shared/Services/WebLinkOpener.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One line, elided in the middle to the width it gets.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(QString text, QColor color, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_color(color) {
        setFont(Typography::systemFont(13));
        // Takes the width the row can spare, while the height stays at the one line that
        // sizeHint() reports.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Keeps a sliver of the label when the row is narrow; between this and the full text width
        // the text is elided.
        setMinimumWidth(20);
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(m_color);
        // Elided afresh from the full text on each paint, so a wider row shows more again and
        // text() still returns all of it.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
    }

private:
    QString m_text;
    QColor m_color;
};

} // namespace

CaptureOutputLinksSection::CaptureOutputLinksSection(const QList<QUrl>& links, ColorScheme scheme,
                                                     QWidget* parent)
    : QWidget(parent), m_links(links) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* heading = new QLabel(L10n::CaptureOutput::linksDetected(), this);
    heading->setFont(Typography::systemFont(12));
    QPalette pal = heading->palette();
    pal.setColor(QPalette::WindowText, QuorScreenshotTheme::secondaryText(scheme));
    heading->setPalette(pal);
    layout->addWidget(heading);

    for (const QUrl& url : links) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The display form keeps an international host in its ASCII form, so look-alikes show.
        auto* text =
            new ElidedLabel(OCRLinkDetector::displayString(url), QuorScreenshotTheme::brandBlue, this);
        text->setToolTip(url.toString(QUrl::FullyEncoded));
        text->setObjectName(QStringLiteral("linkText"));
        row->addWidget(text, 1);
        auto* copy = new CaptureOutputButton(L10n::OCR::copyLink(), false, scheme, this);
        // Captures a copy of the URL, because the loop's reference is gone by the time the button
        // is clicked.
        connect(copy, &QAbstractButton::clicked, this,
                [url] { CaptureOutputClipboard::copy(url.toString(QUrl::FullyEncoded)); });
        row->addWidget(copy);
        auto* open = new CaptureOutputButton(L10n::Common::open(), false, scheme, this);
        // The visible caption is the same in each row, so the accessible name carries the link to
        // tell the buttons apart.
        open->setAccessibleName(L10n::OCR::openLinkAccessibility(OCRLinkDetector::displayString(url)));
        connect(open, &QAbstractButton::clicked, this, [url] { WebLinkOpener::open(url); });
        row->addWidget(open);
        layout->addLayout(row);
    }
}
