#include "FeatureIntroView.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Shared/Localization/L10n.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QColor introPrimary(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// The 100 px picture of a page: a symbol, an image, key caps, or nothing.
class IntroPicture : public QWidget {
public:
    IntroPicture(const FeatureIntroScreen& screen, ColorScheme scheme, QWidget* parent)
        : QWidget(parent), m_screen(screen), m_scheme(scheme) {
        setFixedHeight(100);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = introPrimary(m_scheme);
        if (m_screen.systemImage) {
            const QRectF box(width() / 2.0 - 40, 10, 80, 80);
            SymbolImage::paint(p, box, *m_screen.systemImage, primary);
        } else if (m_screen.customImageName) {
            const QIcon icon = *m_screen.customImageName == QLatin1String("AppIcon")
                                   ? QApplication::windowIcon()
                                   : QIcon(QStringLiteral(":/") + *m_screen.customImageName);
            const QPixmap pixmap = icon.pixmap(QSize(100, 100), devicePixelRatioF());
            if (!pixmap.isNull()) {
                const QSizeF size =
                    pixmap.deviceIndependentSize().scaled(QSizeF(width(), 100), Qt::KeepAspectRatio);
                p.drawPixmap(QRectF(QPointF((width() - size.width()) / 2, (100 - size.height()) / 2), size),
                             pixmap, QRectF(pixmap.rect()));
            }
        } else if (m_screen.shortcutKeys) {
            const QStringList& keys = *m_screen.shortcutKeys;
            const double total = keys.size() * 44.0 + std::max<qsizetype>(0, keys.size() - 1) * 6.0;
            double x = (width() - total) / 2;
            QFont font = p.font();
            font.setPixelSize(24);
            font.setWeight(QFont::Medium);
            p.setFont(font);
            for (const QString& key : keys) {
                const QRectF cap(x, 28, 44, 44);
                p.setPen(QPen(withAlpha(primary, 0.1), 1));
                p.setBrush(withAlpha(primary, 0.1));
                p.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
                p.setPen(primary);
                p.drawText(cap, Qt::AlignCenter, key);
                x += 50;
            }
        }
    }

private:
    FeatureIntroScreen m_screen;
    ColorScheme m_scheme;
};

// One dot per screen; a click on a dot's 16 px square opens that screen.
class IntroDots : public QWidget {
public:
    IntroDots(FeatureIntroView* view, ColorScheme scheme) : QWidget(view), m_view(view), m_scheme(scheme) {
        setFixedSize(16 * std::max(1, view->screenCount()), 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < m_view->screenCount(); ++i) {
            const bool current = i == m_view->currentIndex();
            const double d = current ? 8 : 6;
            p.setBrush(current ? palette().color(QPalette::Highlight)
                               : withAlpha(introPrimary(m_scheme), 0.15));
            p.drawEllipse(QRectF(i * 16 + (16 - d) / 2, (16 - d) / 2, d, d));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int index = static_cast<int>(event->position().x() / 16);
        if (index >= 0 && index < m_view->screenCount())
            m_view->setCurrentIndex(index);
    }

private:
    FeatureIntroView* m_view;
    ColorScheme m_scheme;
};

QToolButton* symbolButton(const QString& symbol, double side, const QColor& tint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(qRound(side), qRound(side)));
    b->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(symbol, side, tint))));
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 8px; background: transparent; }"));
    return b;
}

} // namespace

FeatureIntroView::FeatureIntroView(std::vector<FeatureIntroScreen> screens, std::function<void()> onClose,
                                   ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_screens(std::move(screens)), m_onClose(std::move(onClose)), m_scheme(scheme) {
    setFixedSize(cardWidth, cardHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, introPrimary(scheme));
    pal.setColor(QPalette::Window, scheme == ColorScheme::dark ? QColor(40, 40, 43) : QColor(246, 246, 248));
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 12, 12, 0);
    top->addStretch();
    m_close = symbolButton(QStringLiteral("xmark"), 12, withAlpha(introPrimary(scheme), 0.6), this);
    m_close->setAccessibleName(L10n::Common::close());
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    top->addWidget(m_close);
    column->addLayout(top);

    m_viewport = new QWidget(this);
    m_viewport->installEventFilter(this);
    m_strip = new QWidget(m_viewport);
    for (int i = 0; i < screenCount(); ++i)
        m_pages << buildPage(i, m_screens[static_cast<size_t>(i)]);
    column->addWidget(m_viewport, 1);
    m_slide = new QPropertyAnimation(m_strip, "pos", this);
    m_slide->setDuration(400);
    m_slide->setEasingCurve(QEasingCurve(QEasingCurve::OutCubic));

    auto* bar = new QWidget(this);
    bar->setFixedHeight(bottomBarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 16, 20 - 8);
    m_previous = symbolButton(QStringLiteral("chevron.left"), 14, introPrimary(scheme), bar);
    m_previous->setAccessibleName(QStringLiteral("Previous"));
    m_next = symbolButton(QStringLiteral("chevron.right"), 14, introPrimary(scheme), bar);
    m_next->setAccessibleName(QStringLiteral("Next"));
    connect(m_previous, &QToolButton::clicked, this, &FeatureIntroView::showPrevious);
    connect(m_next, &QToolButton::clicked, this, &FeatureIntroView::showNext);
    m_dots = new IntroDots(this, scheme);
    m_dots->setParent(bar);
    m_dots->setVisible(screenCount() > 0);
    barRow->addWidget(m_previous);
    barRow->addStretch();
    barRow->addWidget(m_dots);
    barRow->addStretch();
    barRow->addWidget(m_next);
    column->addWidget(bar);

    auto* left = new QShortcut(QKeySequence(Qt::Key_Left), this, this, &FeatureIntroView::showPrevious);
    auto* right = new QShortcut(QKeySequence(Qt::Key_Right), this, this, &FeatureIntroView::showNext);
    left->setContext(Qt::WindowShortcut);
    right->setContext(Qt::WindowShortcut);
    updateBar();
}

QWidget* FeatureIntroView::buildPage(int index, const FeatureIntroScreen& screen) {
    auto* page = new QWidget(m_strip);
    page->setObjectName(QStringLiteral("featureIntroPage_") + screen.id);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    v->addStretch(1);
    v->addWidget(new IntroPicture(screen, m_scheme, page));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    auto* title = new QLabel(lookUp(screen.title), page);
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setContentsMargins(32, 0, 32, 0);
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, introPrimary(m_scheme));
    title->setPalette(tp);
    auto* description = new QLabel(descriptionText(screen, QApplication::applicationVersion()), page);
    QFont df = description->font();
    df.setPixelSize(14);
    description->setFont(df);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setContentsMargins(48, 0, 48, 0);
    QPalette dp = description->palette();
    dp.setColor(QPalette::WindowText, withAlpha(introPrimary(m_scheme), 0.6));
    description->setPalette(dp);
    texts->addWidget(title);
    texts->addWidget(description);
    v->addLayout(texts);
    const std::optional<QString> label = screen.nextActionTitle ? screen.nextActionTitle : screen.actionTitle;
    if (label) {
        v->addSpacing(16 - 20);
        auto* button = new QPushButton(L10n::mnemonicSafe(lookUp(*label)), page);
        button->setDefault(false);
        button->setAutoDefault(false);
        button->setObjectName(screen.nextActionTitle ? QStringLiteral("featureIntroNext")
                                                     : QStringLiteral("featureIntroAction"));
        const QColor accent = palette().color(QPalette::Highlight);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                             "border-radius: 6px; padding: 5px 14px; }")
                                  .arg(accent.name()));
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(button);
        row->addStretch();
        v->addLayout(row);
        if (screen.nextActionTitle)
            connect(button, &QPushButton::clicked, this, &FeatureIntroView::showNext);
        else
            connect(button, &QPushButton::clicked, this, [this, index] { runAction(index); });
    }
    v->addStretch(1);
    return page;
}

QWidget* FeatureIntroView::page(int index) const {
    return index >= 0 && index < m_pages.size() ? m_pages[index] : nullptr;
}

void FeatureIntroView::runAction(int index) {
    // The close comes last: the action may open something the window would otherwise cover.
    if (const auto& action = m_screens[static_cast<size_t>(index)].action)
        action();
    if (m_onClose)
        m_onClose();
}

QString FeatureIntroView::lookUp(const QString& key) {
    return L10n::string(key, key);
}

QString FeatureIntroView::descriptionText(const FeatureIntroScreen& screen, const QString& version) {
    const QString text = lookUp(screen.description);
    if (screen.id != QLatin1String("welcome_intro"))
        return text;
    return L10n::formatText(text, {version.isEmpty() ? QStringLiteral("1.0") : version});
}

int FeatureIntroView::indexAfterSwipe(int index, int count, double translation) {
    if (translation < -swipeThreshold)
        return std::min(index + 1, std::max(0, count - 1));
    if (translation > swipeThreshold)
        return std::max(index - 1, 0);
    return index;
}

void FeatureIntroView::setCurrentIndex(int index) {
    if (screenCount() == 0)
        return;
    index = std::clamp(index, 0, screenCount() - 1);
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    const QPoint target(-index * m_viewport->width(), 0);
    m_slide->stop();
    m_slide->setStartValue(m_strip->pos());
    m_slide->setEndValue(target);
    m_slide->start();
    updateBar();
}

void FeatureIntroView::showNext() {
    setCurrentIndex(std::min(m_currentIndex + 1, screenCount() - 1));
}

void FeatureIntroView::showPrevious() {
    setCurrentIndex(std::max(m_currentIndex - 1, 0));
}

void FeatureIntroView::updateBar() {
    const bool hasPrevious = m_currentIndex >= 1;
    const bool hasNext = m_currentIndex + 1 < screenCount();
    m_previous->setEnabled(hasPrevious);
    m_next->setEnabled(hasNext);
    // An arrow with nothing to show stays in the layout, invisible, so the dots stay centred.
    auto icon = [this](const char* symbol, bool shown) {
        return shown ? QIcon(QPixmap::fromImage(
                           SymbolImage::image(QString::fromLatin1(symbol), 14, introPrimary(m_scheme))))
                     : QIcon();
    };
    m_previous->setIcon(icon("chevron.left", hasPrevious));
    m_next->setIcon(icon("chevron.right", hasNext));
    m_dots->update();
}

bool FeatureIntroView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::Resize: {
            const int w = m_viewport->width(), h = m_viewport->height();
            m_strip->setGeometry(-m_currentIndex * w, 0, w * std::max(1, screenCount()), h);
            for (int i = 0; i < m_pages.size(); ++i)
                m_pages[i]->setGeometry(i * w, 0, w, h);
            break;
        }
        case QEvent::MouseButtonPress:
            m_dragStart = static_cast<QMouseEvent*>(event)->globalPosition();
            return true; // the pager takes the drag, not the window
        case QEvent::MouseButtonRelease:
            if (m_dragStart) {
                const QPointF moved = static_cast<QMouseEvent*>(event)->globalPosition() - *m_dragStart;
                m_dragStart.reset();
                if (moved.manhattanLength() >= 10)
                    setCurrentIndex(indexAfterSwipe(m_currentIndex, screenCount(), moved.x()));
            }
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FeatureIntroView::mousePressEvent(QMouseEvent* event) {
    // The bars are the window's background: dragging them moves the window.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void FeatureIntroView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Window));
    if (WindowSystem::hasCompositingManager())
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    else
        p.drawRect(rect());
}
