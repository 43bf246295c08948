/*
 * Shows a small floating card listing the links found in recognised text, with buttons to copy or
 * open them, and takes it away after a delay. The manager gives each card a presentation id, and
 * the card's callbacks carry that id back, so clicks and hover changes from a card already
 * replaced are ignored. Opening links ends in a dismissal, while hovering stops the timer and
 * leaving restarts it. The current card, its id and the timer are the manager's shared state, used
 * on the GUI thread.
 */
#include "OCRLinkPromptManager.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Platform/WindowSystem/DragToMove.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/OCR/OCRLinkDetector.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OCR.h"
#include "Shared/Localization/Texts/PreferencesCapture.h"
#include "Shared/Services/WebLinkOpener.h"
#include "Shared/Styles/DesignTokens.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace {

// Works on its own copy, replacing the alpha and not multiplying it, so an already translucent
// colour does not get fainter.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// Read from the palette when painting, so a changed system highlight colour shows at the next
// repaint.
QColor accent() {
    return QGuiApplication::palette().color(QPalette::Highlight);
}

// A flat button that draws a symbol and, optionally, a short text; its background follows hover.
class PromptButton : public QAbstractButton {
public:
    // The style decides size, background shape and colours. Close and copy are made without text,
    // the two open styles with it.
    enum class Style { close, copy, open, openAll };

    PromptButton(Style style, QString symbol, const QString& label, QWidget* parent)
        : QAbstractButton(parent), m_style(style), m_symbol(std::move(symbol)) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setFont(Typography::systemFont(11, QFont::Medium));
        // Must come after the text and font are set, since sizeHint measures both. Later text
        // changes would not resize the button.
        if (style == Style::close)
            setFixedSize(20, 20);
        else if (style == Style::copy)
            setFixedSize(22, 22);
        else
            setFixedSize(sizeHint());
    }

    // Leaving out the tint clears an earlier fixed one and gives the colour back to the style.
    void setSymbol(const QString& symbol, std::optional<QColor> tint = std::nullopt) {
        m_symbol = symbol;
        m_fixedTint = tint;
        update();
    }

    QSize sizeHint() const override {
        const double symbolSide = SymbolImage::sideForFontSize(9);
        const double pad = m_style == Style::open ? 7 : 8;
        const double vpad = m_style == Style::open ? 3.5 : 4;
        // Text, a gap of 3, the symbol and padding on both sides, the same measures paintEvent
        // uses; change them together or the symbol gets clipped. With a font height of 14, an open
        // button is 14 + 7 = 21 high and an open-all button 14 + 8 = 22. Fractions are rounded up.
        const double w = fontMetrics().horizontalAdvance(text()) + 3 + symbolSide + 2 * pad;
        return QSize(int(std::ceil(w)), int(std::ceil(fontMetrics().height() + 2 * vpad)));
    }

protected:
    void enterEvent(QEnterEvent* e) override {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        const QColor secondary = withAlpha(primary, 0.55);
        const QRectF r = rect();
        QPainterPath bg;
        QColor fill = Qt::transparent;
        QColor tint = secondary;
        // Open-all looks the same whether hovered or not; the other three styles change with the
        // pointer.
        switch (m_style) {
        case Style::close:
            bg.addEllipse(r);
            fill = m_hovered ? withAlpha(primary, 0.1) : QColor(Qt::transparent);
            tint = m_hovered ? primary : secondary;
            break;
        case Style::copy:
            bg.addRoundedRect(r, 5, 5);
            fill = m_hovered ? withAlpha(primary, 0.1) : QColor(Qt::transparent);
            tint = m_hovered ? primary : secondary;
            break;
        case Style::open:
            bg.addRoundedRect(r, 6, 6);
            fill = m_hovered ? accent() : withAlpha(primary, 0.08);
            tint = m_hovered ? QColor(Qt::white) : withAlpha(primary, 0.85);
            break;
        case Style::openAll:
            // A radius of half the height makes a capsule: 11 for a button 22 high.
            bg.addRoundedRect(r, r.height() / 2, r.height() / 2);
            fill = withAlpha(accent(), 0.12);
            tint = accent();
            break;
        }
        // Applied after the switch so that it wins over the hover colours; the green checkmark
        // stays green under the pointer.
        if (m_fixedTint)
            tint = *m_fixedTint;
        p.fillPath(bg, fill);
        // Without text the symbol is centred and drawn slightly larger, for font size 10 in place
        // of 9.
        if (text().isEmpty()) {
            const double side = SymbolImage::sideForFontSize(10);
            SymbolImage::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_symbol,
                               tint);
            return;
        }
        const double side = SymbolImage::sideForFontSize(9);
        const double pad = m_style == Style::open ? 7 : 8;
        p.setPen(tint);
        p.setFont(font());
        const double textWidth = fontMetrics().horizontalAdvance(text());
        p.drawText(QRectF(pad, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        // For an open button with text 30 wide, the symbol starts at 7 + 30 + 3 = 40.
        SymbolImage::paint(p, QRectF(pad + textWidth + 3, (height() - side) / 2, side, side), m_symbol, tint);
    }

private:
    Style m_style;
    QString m_symbol;
    std::optional<QColor> m_fixedTint;
    bool m_hovered = false;
};

// One link: globe, its display text, copy and open.
class LinkRow : public QWidget {
public:
    LinkRow(const QUrl& link, std::function<void()> onOpen, QWidget* parent) : QWidget(parent), m_link(link) {
        setObjectName(QStringLiteral("linkRow"));
        // Makes Qt deliver the hover events that event() waits for.
        setAttribute(Qt::WA_Hover);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 6, 10, 6);
        layout->setSpacing(8);
        m_globe = new QLabel(this);
        m_globe->setFixedSize(14, 14);
        layout->addWidget(m_globe);
        auto* text = new QLabel(this);
        text->setObjectName(QStringLiteral("linkText"));
        text->setFont(Typography::systemFont(12, QFont::Medium));
        const QString display = OCRLinkDetector::displayString(link);
        // Measured with the label's own metrics, so the font has to be set first. Cutting in the
        // middle keeps the start and the end of the address visible within 230 pixels, and the
        // tooltip carries the uncut text.
        text->setText(text->fontMetrics().elidedText(display, Qt::ElideMiddle, 230));
        text->setToolTip(display);
        layout->addWidget(text, 1);
        layout->addSpacing(4);
        m_copy = new PromptButton(PromptButton::Style::copy, QStringLiteral("doc.on.doc"), {}, this);
        m_copy->setObjectName(QStringLiteral("copyLink"));
        m_copy->setToolTip(L10n::OCR::copyLink());
        QObject::connect(m_copy, &QAbstractButton::clicked, this, [this] { copy(); });
        layout->addWidget(m_copy);
        auto* open = new PromptButton(PromptButton::Style::open, QStringLiteral("arrow.up.right"),
                                      L10n::Common::open(), this);
        open->setObjectName(QStringLiteral("openLink"));
        open->setToolTip(L10n::OCR::openLinkAccessibility(link.toString(QUrl::FullyEncoded)));
        QObject::connect(open, &QAbstractButton::clicked, this, std::move(onOpen));
        layout->addWidget(open);
        // Runs while the checkmark is shown, which is also what isShowingCopied reports.
        m_copiedTimer.setSingleShot(true);
        m_copiedTimer.setInterval(1500);
        QObject::connect(&m_copiedTimer, &QTimer::timeout, this,
                         [this] { m_copy->setSymbol(QStringLiteral("doc.on.doc")); });
        updateGlobe();
    }

    bool isShowingCopied() const { return m_copiedTimer.isActive(); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            // One flag drives both the globe's tint and the row's background, so both are
            // refreshed here.
            m_hovered = e->type() == QEvent::HoverEnter;
            updateGlobe();
            update();
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        QPainterPath path;
        // Moved in by half the pen's width of 0.5, so the outline stays inside the widget and is
        // not cut off at its edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
        p.fillPath(path, withAlpha(primary, m_hovered ? 0.06 : 0.03));
        if (m_hovered) {
            p.setPen(QPen(withAlpha(accent(), 0.25), 0.5));
            p.drawPath(path);
        }
    }

private:
    void updateGlobe() {
        const QColor tint = m_hovered ? accent() : withAlpha(palette().color(QPalette::WindowText), 0.55);
        // The image is drawn anew at the screen's pixel ratio at each change of tint, which keeps
        // it sharp on dense displays.
        m_globe->setPixmap(QPixmap::fromImage(SymbolImage::image(u"globe", 14, tint, devicePixelRatioF())));
    }
    // Puts the fully encoded address on the clipboard, not the shortened text on show, then
    // confirms with a checkmark and a toast.
    void copy() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        auto* data = new QMimeData;
        data->setText(m_link.toString(QUrl::FullyEncoded));
        // The clipboard takes ownership of the data, so it must not be deleted here.
        clipboard->setMimeData(data);
        m_copy->setSymbol(QStringLiteral("checkmark"), QColor(52, 199, 89));
        // Starting a running timer restarts it. Copying at 0 and again at 1000 ms keeps the
        // checkmark until 2500 ms.
        m_copiedTimer.start();
        AppToastManager::shared().show(L10n::OCR::linkCopiedToast(), AppToastStyle::success,
                                       AppToastPosition::bottomCenter, 1.5, AppToastVariant::compact,
                                       AppToastIconMode::symbol);
    }

    QUrl m_link;
    QLabel* m_globe = nullptr;
    PromptButton* m_copy = nullptr;
    QTimer m_copiedTimer;
    bool m_hovered = false;
};

// The card: grab handle, header with icon, texts, open-all and close, then the rows.
class PromptCard : public QWidget {
public:
    // The card knows nothing of the manager and reports through these callbacks. Opening a link is
    // called from several rows and therefore copied into each; the others have one user and are
    // moved.
    PromptCard(const QList<QUrl>& links, const std::function<void(QUrl)>& onOpen,
               std::function<void()> onOpenAll, std::function<void()> onClose,
               std::function<void(bool)> onHover)
        : QWidget(nullptr), m_onHover(std::move(onHover)) {
        setObjectName(QStringLiteral("ocrLinkPrompt"));
        // Together with showing without activation, these flags keep the card on top while the
        // keyboard focus stays with the window the user is working in.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        DragToMove::install(this);
        // Rounded and see-through under a compositor, filled without one, as the compositor comes
        // and goes.
        WindowSystem::makeTranslucent(this, [this](bool composited) {
            // Remembered for paintEvent, which chooses between a see-through and a solid
            // background.
            m_translucent = composited;
            update();
        });
        setFixedWidth(int(OCRLinkPromptManager::panelWidth));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(12, 8, 12, 12);
        outer->setSpacing(6);
        auto* handle = new QWidget(this);
        // A plain widget that reserves the space. The card's paintEvent finds it by its object
        // name and draws the bar there, so the two names must match.
        handle->setFixedSize(28, 4);
        handle->setObjectName(QStringLiteral("grabHandle"));
        outer->addWidget(handle, 0, Qt::AlignHCenter);
        auto* inner = new QVBoxLayout;
        inner->setSpacing(10);
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        auto* icon = new QLabel(this);
        icon->setFixedSize(28, 28);
        icon->setObjectName(QStringLiteral("linkIcon"));
        // Sized in device pixels: at a ratio of 2 the image is 56 by 56, and with the ratio set on
        // it the drawing below still uses 28 by 28 coordinates.
        QImage badge(28 * devicePixelRatioF(), 28 * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        badge.setDevicePixelRatio(devicePixelRatioF());
        badge.fill(Qt::transparent);
        {
            // The block ends this painter before the image is turned into a pixmap, as an image
            // should not be used elsewhere while it is being painted on.
            QPainter p(&badge);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient g(0, 0, 28, 28);
            g.setColorAt(0, withAlpha(QColor(0, 122, 255), 0.2));
            g.setColorAt(1, withAlpha(QColor(50, 173, 230), 0.15));
            p.setBrush(g);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(0, 0, 28, 28));
            const double side = SymbolImage::sideForFontSize(13);
            SymbolImage::paint(p, QRectF((28 - side) / 2, (28 - side) / 2, side, side), u"link",
                               QColor(0, 122, 255));
        }
        icon->setPixmap(QPixmap::fromImage(badge));
        header->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = new QLabel(OCRLinkPromptManager::title(links), this);
        title->setObjectName(QStringLiteral("promptTitle"));
        title->setFont(Typography::systemFont(13, QFont::DemiBold));
        texts->addWidget(title);
        auto* subtitle = new QLabel(this);
        subtitle->setObjectName(QStringLiteral("promptSubtitle"));
        subtitle->setFont(Typography::systemFont(11));
        // One line beside the open-all button; the whole text stays readable as the tooltip.
        const QString full = OCRLinkPromptManager::subtitle(links);
        subtitle->setText(subtitle->fontMetrics().elidedText(full, Qt::ElideRight, 200));
        subtitle->setToolTip(full);
        QPalette pal = subtitle->palette();
        pal.setColor(QPalette::WindowText, withAlpha(pal.color(QPalette::WindowText), 0.55));
        subtitle->setPalette(pal);
        texts->addWidget(subtitle);
        header->addLayout(texts, 1);
        header->addSpacing(6);
        // With a single link the row's own button does the same job, so the header leaves this one
        // out.
        if (links.size() >= 2) {
            auto* all = new PromptButton(PromptButton::Style::openAll, QStringLiteral("arrow.up.right"),
                                         L10n::OCR::openAllLinks(), this);
            all->setObjectName(QStringLiteral("openAllLinks"));
            all->setToolTip(L10n::OCR::openAllLinks());
            QObject::connect(all, &QAbstractButton::clicked, this, std::move(onOpenAll));
            header->addWidget(all);
        }
        auto* close = new PromptButton(PromptButton::Style::close, QStringLiteral("xmark"), {}, this);
        close->setObjectName(QStringLiteral("closePrompt"));
        close->setAccessibleName(L10n::Common::close());
        QObject::connect(close, &QAbstractButton::clicked, this, std::move(onClose));
        header->addWidget(close);
        inner->addLayout(header);
        auto* rows = new QVBoxLayout;
        rows->setSpacing(6);
        // Each row's callback holds its own copy of the link, because the list is a reference that
        // need not outlive the constructor.
        for (const QUrl& link : links)
            rows->addWidget(new LinkRow(
                link, [onOpen, link] { onOpen(link); }, this));
        inner->addLayout(rows);
        outer->addLayout(inner);
    }

protected:
    void enterEvent(QEnterEvent* e) override {
        // Holds the automatic dismissal while the pointer is over the card; leaving it starts the
        // delay afresh.
        m_onHover(true);
        QWidget::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        m_onHover(false);
        QWidget::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        QColor material = palette().color(QPalette::Window);
        // Slightly see-through under a compositor. Without one the whole rectangle is filled
        // first, as the corners outside the rounded card would otherwise be left unpainted.
        if (m_translucent)
            material.setAlphaF(0.92f);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
        if (!m_translucent)
            p.fillRect(rect(), material);
        p.fillPath(card, material);
        p.setPen(QPen(withAlpha(primary, 0.12), 0.5));
        p.drawPath(card);
        // The geometry is in the card's coordinates, as the handle is its direct child, so it can
        // be used for drawing here without mapping.
        if (auto* handle = findChild<QWidget*>(QStringLiteral("grabHandle"))) {
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(handle->geometry()).adjusted(0, 0.25, 0, -0.25), 1.75, 1.75);
            p.fillPath(capsule, withAlpha(primary, 0.18));
        }
    }

private:
    std::function<void(bool)> m_onHover;
    bool m_translucent = false;
};

// The pointer is tested against the full screen, so one resting on a taskbar still finds its
// screen, but the area returned leaves such panels out. Failing that the primary screen is used,
// then the first in the list; with no screen at all the result is empty and show() does nothing.
std::optional<QRect> pointerScreenFrame() {
    const QPoint pointer = QCursor::pos();
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().contains(pointer))
            return s->availableGeometry();
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    const auto screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        return screens.first()->availableGeometry();
    return std::nullopt;
}

} // namespace

OCRLinkPromptManager::OCRLinkPromptManager(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    // Fills in whatever the caller left unset, so the rest of the class can call these three
    // functions without checking them.
    if (!m_deps.targetScreenFrame)
        m_deps.targetScreenFrame = pointerScreenFrame;
    if (!m_deps.openURL)
        m_deps.openURL = [](const QUrl& url) { return WebLinkOpener::open(url); };
    if (!m_deps.animates)
        m_deps.animates = [] { return WindowSystem::hasCompositingManager(); };
    m_dismissTimer.setSingleShot(true);
    m_dismissTimer.setInterval(autoDismissDelayMs);
    // The id is read when the timer fires, not when it is connected, so one connection serves all
    // presentations.
    connect(&m_dismissTimer, &QTimer::timeout, this, [this] { dismiss(m_timerPresentationID); });
}

OCRLinkPromptManager::~OCRLinkPromptManager() {
    // The card has no parent widget, so nothing else would delete it. The pointer is null if the
    // card is already gone, and deleting null does nothing. A card that is fading out is no longer
    // held here and removes itself.
    delete m_panel.data();
}

OCRLinkPromptManager& OCRLinkPromptManager::shared() {
    // Parented to the application object, which must therefore exist before the first call and
    // destroys the manager with itself.
    static auto* manager = new OCRLinkPromptManager({}, qApp);
    return *manager;
}

QString OCRLinkPromptManager::title(const QList<QUrl>& links) {
    return links.size() == 1 ? L10n::OCR::linkDetectedTitle()
                             : L10n::OCR::linksDetectedTitle(int(links.size()));
}

QString OCRLinkPromptManager::subtitle(const QList<QUrl>& links) {
    // A single link is shown as the text itself; several share a general description. Taking the
    // first element relies on the size test before it.
    return links.size() == 1 ? OCRLinkDetector::displayString(links.first())
                             : L10n::PreferencesCapture::ocrLinkDetectionDescription();
}

void OCRLinkPromptManager::show(const QList<QUrl>& links) {
    // Both early returns come before the old card is touched, so an empty list or a missing screen
    // leaves a prompt on show as it is.
    if (links.isEmpty())
        return;
    const std::optional<QRect> frame = m_deps.targetScreenFrame();
    if (!frame)
        return;
    m_dismissTimer.stop();
    if (m_panel) {
        // The old card goes without a fade to make room at once. Deferred deletion lets it finish
        // an event it may still be handling.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    const QUuid id = QUuid::createUuid();
    // From here on, callbacks still carrying the previous id have no effect.
    m_activePresentationID = id;
    // A fading card can outlive the manager, so the callbacks check this guarded pointer before
    // using it.
    QPointer<OCRLinkPromptManager> self(this);
    auto* card = new PromptCard(
        links,
        [self, id](const QUrl& url) {
            if (self)
                self->openLink(url, id);
        },
        [self, id, links] {
            if (self)
                self->openAllLinks(links, id);
        },
        [self, id] {
            if (self)
                self->dismiss(id);
        },
        [self, id](bool hovering) {
            if (self)
                self->setHoverPaused(hovering, id);
        });
    // Lays the card out so that its size hint is settled before the height is read.
    card->adjustSize();
    const int height = std::max(int(minimumPanelHeight), card->sizeHint().height());
    // Centred, its bottom edge 100 points above the bottom of the visible frame.
    const int x = frame->x() + (frame->width() - int(panelWidth)) / 2;
    // With a visible frame from 0 to 1040 and a card 120 high, the top is at 1040 - 100 - 120 =
    // 820 and the bottom edge at 940.
    const int y = frame->y() + frame->height() - int(bottomMargin) - height;
    card->setGeometry(x, y, int(panelWidth), height);
    WindowSystem::keepAboveEverything(card);
    m_panel = card;
    if (m_deps.animates()) {
        // Set before the card is shown, or it would flash at full strength first. The animation
        // has no start value and so begins at the current opacity, zero.
        card->setWindowOpacity(0);
        card->show();
        auto* fade = new QPropertyAnimation(card, "windowOpacity", card);
        fade->setDuration(fadeDurationMs);
        fade->setEndValue(1.0);
        // The animation deletes itself when done; as the card's child it also goes if the card is
        // deleted first.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        card->show();
    }
    scheduleAutoDismiss(id);
    logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR link prompt shown"),
            LogContext{{QStringLiteral("linkCount"), QString::number(links.size())}});
}

void OCRLinkPromptManager::scheduleAutoDismiss(const QUuid& presentationID) {
    // Records whom the timer is for. Starting it while it runs begins the whole delay again.
    m_timerPresentationID = presentationID;
    m_dismissTimer.start();
}

void OCRLinkPromptManager::openLink(const QUrl& url, const QUuid& presentationID) {
    // A click on a card that has since been replaced opens nothing.
    if (presentationID != m_activePresentationID)
        return;
    m_deps.openURL(url);
    // The log gets the host alone, keeping the path and query of the address out of it.
    logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR link prompt opened link"),
            LogContext{{QStringLiteral("host"), url.host(QUrl::FullyEncoded)}});
    dismiss(presentationID);
}

void OCRLinkPromptManager::openAllLinks(const QList<QUrl>& links, const QUuid& presentationID) {
    if (presentationID != m_activePresentationID)
        return;
    // Opened in list order, with one dismissal after the last and not one per link.
    for (const QUrl& url : links)
        m_deps.openURL(url);
    logInfo(DiagnosticLogCategory::ocr, QStringLiteral("OCR link prompt opened all links"),
            LogContext{{QStringLiteral("count"), QString::number(links.size())}});
    dismiss(presentationID);
}

void OCRLinkPromptManager::setHoverPaused(bool paused, const QUuid& presentationID) {
    // A replaced card may still report the pointer leaving; without this test it would restart the
    // timer of the new one.
    if (presentationID != m_activePresentationID)
        return;
    if (paused)
        m_dismissTimer.stop();
    else
        scheduleAutoDismiss(presentationID); // a full 10 s again
}

// Takes away the card with this id. The timer, the close button and the opening of links all end
// here.
void OCRLinkPromptManager::dismiss(const QUuid& presentationID) {
    if (presentationID != m_activePresentationID)
        return;
    m_dismissTimer.stop();
    // A second call for the same card, such as a click on close during the fade, finds no panel
    // and stops.
    if (!m_panel)
        return;
    QPointer<QWidget> panel = m_panel;
    // Cleared before the fade, so a show() in the meantime starts a new card and leaves this one
    // to finish by itself.
    m_panel = nullptr;
    if (m_deps.animates()) {
        // Owned by the card, so it keeps running without the manager and ends with the card.
        auto* fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(fadeDurationMs);
        fade->setEndValue(0.0);
        // The card is the context object, so the connection is dropped if the card is destroyed
        // before the fade ends.
        connect(fade, &QPropertyAnimation::finished, panel, [panel] {
            if (panel) {
                panel->hide();
                panel->deleteLater();
            }
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        // By default this is the case without a compositing manager, where window opacity would
        // not show, so the card is hidden at once.
        panel->hide();
        panel->deleteLater();
    }
}
