/*
 * Draws the QR card from the model's phase: a status view while reading or when nothing was found,
 * otherwise a scrolling list with one row per detection. Each phase change rebuilds the content
 * from scratch. A row shows a payload cut to fit its width, while its buttons work on the
 * detection itself, so what is copied or opened does not depend on what is visible. Whether a row
 * can be opened and how its copy button is worded are decided by two separate static checks on the
 * detection.
 */
#include "QRCodeResultPanelView.h"

#include "CaptureOutputButton.h"
#include "CaptureOutputClipboard.h"
#include "CaptureOutputStatusView.h"
#include "CaptureOutputTextFrame.h"
#include "QRCodeResultPanelModel.h"
#include "Shared/Localization/Texts/CaptureOutput.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OCR.h"
#include "Shared/Services/WebLinkOpener.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int kPayloadLineLimit = 4;

// The payload as decoded, at most `maxLines` lines at `width`; a cut one ends with an ellipsis.
QString limitedToLines(const QString& text, const QFont& font, int width, int maxLines) {
    // Before the first layout there is no width to wrap at, so the text passes through uncut.
    if (width <= 0)
        return text;
    QString laidOut = text;
    // QTextLayout does not break at a newline, only at the line separator. The swap is one
    // character for one, so positions in the laid out copy also hold in the original text.
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<std::pair<int, int>> lines;
    layout.beginLayout();
    // Lines are created until the text runs out, not just up to the limit, since the count tells
    // whether anything has to be cut.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (lines.size() <= maxLines)
        return text;
    QStringList shown;
    for (int i = 0; i < maxLines; ++i) {
        // Slices come from the original text, so its newlines are still in it. One at the end of a
        // slice is dropped because the final join adds it again: "a\nb\nc\nd\ne" with a limit of 4
        // becomes a, b, c and "d…", without blank lines between them.
        QString line = text.mid(lines[i].first, lines[i].second);
        if (line.endsWith(u'\n'))
            line.chop(1);
        shown.append(line);
    }
    // Whatever follows is hidden: the last line shown says so.
    const QChar ellipsis(0x2026);
    const QFontMetrics metrics(font);
    // The width is reduced by one ellipsis so that there is room to add it. With a width of 300
    // and an ellipsis of 12, the line is held to 288 and ends at 300 at most. If elidedText had to
    // cut, its own ellipsis is already there and no second one is added.
    QString last = metrics.elidedText(shown.last().trimmed(), Qt::ElideRight,
                                      width - metrics.horizontalAdvance(ellipsis));
    if (!last.endsWith(ellipsis))
        last += ellipsis;
    shown.last() = last;
    return shown.join(u'\n');
}

// Cuts its payload to the line limit at the width it is given, so that it never draws half a line.
class PayloadLabel : public QLabel {
public:
    PayloadLabel(QString payload, QWidget* parent) : QLabel(parent), m_payload(std::move(payload)) {
        setText(m_payload);
    }

protected:
    // Each cut starts from the full payload, not from the text shown, so a label that grows wider
    // gets its hidden words back. The text is set only when the cut differs, which spares another
    // layout pass when nothing changed.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString limited = limitedToLines(m_payload, font(), contentsRect().width(), kPayloadLineLimit);
        if (limited != text())
            setText(limited);
    }

private:
    QString m_payload;
};

// One code: the payload as decoded (at most four lines), then its buttons, in a bordered box.
class PayloadRow : public QWidget {
public:
    PayloadRow(const QRCodeDetection& detection, bool isDefault, ColorScheme scheme, QWidget* parent)
        : QWidget(parent), m_scheme(scheme) {
        setObjectName(QStringLiteral("qrPayloadRow"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(8);
        const std::optional<QUrl> url = QRCodeResultPanelView::openURL(detection);
        auto* payload = new PayloadLabel(detection.payload, this);
        payload->setObjectName(QStringLiteral("qrPayload"));
        payload->setFont(Typography::systemFont(13));
        // Fixed to plain text, because QLabel would otherwise guess the format and render a
        // payload that looks like HTML as markup.
        payload->setTextFormat(Qt::PlainText);
        payload->setWordWrap(true);
        payload->setTextInteractionFlags(Qt::TextSelectableByMouse);
        payload->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette pal = payload->palette();
        // Blue marks a payload that has an Open button, not every payload classified as some kind
        // of link.
        pal.setColor(QPalette::WindowText,
                     url ? QuorScreenshotTheme::brandBlue : QuorScreenshotTheme::icon(scheme));
        payload->setPalette(pal);
        layout->addWidget(payload);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        if (url) {
            auto* open = new CaptureOutputButton(L10n::Common::open(), false, scheme, this);
            open->setObjectName(QStringLiteral("qrOpen"));
            QObject::connect(open, &QAbstractButton::clicked, this, [u = *url] { WebLinkOpener::open(u); });
            buttons->addWidget(open);
        }
        // The wording follows the classification, not the Open button: a link that openURL turns
        // down still offers to copy the link.
        auto* copy = new CaptureOutputButton(QRCodeResultPanelView::isLink(detection)
                                                 ? L10n::OCR::copyLink()
                                                 : L10n::CaptureOutput::copyTextLowercase(),
                                             true, scheme, this);
        copy->setObjectName(QStringLiteral("qrCopy"));
        // Only the first row passes true here, so a list of several codes has a single default
        // button.
        copy->setDefaultAction(isDefault);
        // Copies the payload whole and untrimmed, even when the label shows four lines of it. The
        // text is captured by value, as the detection belongs to the model's phase.
        QObject::connect(copy, &QAbstractButton::clicked, this,
                         [text = detection.payload] { CaptureOutputClipboard::copy(text); });
        buttons->addWidget(copy);
        layout->addLayout(buttons);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        CaptureOutputTextFrame::paintBorder(p, QRectF(rect()), m_scheme);
    }

private:
    ColorScheme m_scheme;
};

} // namespace

QRCodeResultPanelView::QRCodeResultPanelView(std::shared_ptr<QRCodeResultPanelModel> model,
                                             ColorScheme scheme, QWidget* parent)
    : CaptureOutputPanelChrome(L10n::CaptureOutput::readQRCodeTitle(), scheme, parent),
      m_model(std::move(model)) {
    connect(m_model.get(), &QRCodeResultPanelModel::phaseChanged, this, &QRCodeResultPanelView::rebuild);
    rebuild();
}

// Applies two tests in turn: the classification must be a web URL, and the trimmed payload must
// then parse and be openable. Failing either gives nullopt, which leaves the row without its Open
// button.
std::optional<QUrl> QRCodeResultPanelView::openURL(const QRCodeDetection& detection) {
    if (detection.classification.kind != QRPayloadClassification::Kind::webURL)
        return std::nullopt;
    // Strict mode refuses a malformed address instead of repairing it, so what opens is what the
    // code contained, apart from the spaces around it.
    const QUrl url(detection.payload.trimmed(), QUrl::StrictMode);
    // Only http and https leave the application, whatever the classification said.
    if (!url.isValid() || !WebLinkOpener::isOpenable(url))
        return std::nullopt;
    return url;
}

// Every kind except plain text counts, so this is wider than openURL: a row can be a link here and
// still have nothing to open.
bool QRCodeResultPanelView::isLink(const QRCodeDetection& detection) {
    return detection.classification.kind != QRPayloadClassification::Kind::plainText;
}

void QRCodeResultPanelView::rebuild() {
    using Kind = QRCodeResultPanelModel::Phase::Kind;
    const auto& phase = m_model->phase();
    if (phase.kind == Kind::reading) {
        setContent(new CaptureOutputStatusView(L10n::CaptureOutput::readingQRCode(), true, colorScheme()));
        return;
    }
    if (phase.kind == Kind::notFound) {
        setContent(
            new CaptureOutputStatusView(L10n::CaptureOutput::noQRCodeDetected(), false, colorScheme()));
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, which is what makes the payload labels wrap and
    // cut themselves again on a resize. There is no horizontal scroll bar to fall back on.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CaptureOutputTextFrame::matchScrollBars(scroll, colorScheme());
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (qsizetype i = 0; i < phase.detections.size(); ++i)
        layout->addWidget(new PayloadRow(phase.detections[i], i == 0, colorScheme(), list));
    // Takes up the height left over, so a few rows stay at the top instead of spreading out.
    layout->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on; the card shows through
    setContent(scroll);
}
