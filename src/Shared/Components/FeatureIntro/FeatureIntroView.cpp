/*
 * Builds the paged card and moves between its screens. All pages are created at once, side by side
 * in a row wider than the card, and the pager clips that row to one page. Arrows, dots, arrow
 * keys, swipes and a screen's "next" button all end in showPage, which alone changes the current
 * index, slides the row and refreshes the bar. Closing is passed to the callback given at
 * construction, and the background is painted according to a property that the enclosing window
 * sets.
 */
#include "FeatureIntroView.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Platform/WindowSystem/DragToMove.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/OnboardingFlow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Reads the widget's palette on each call, so code that calls it while painting follows a palette
// change at the next repaint.
QColor ink(const QWidget* w, double alpha = 1) {
    QColor c = w->palette().color(QPalette::WindowText);
    c.setAlphaF(alpha);
    return c;
}

// A plain button drawn as a symbol, optionally on a faint circle.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(QString symbol, double glyph, bool circle, QWidget* parent)
        : QAbstractButton(parent), m_symbol(std::move(symbol)), m_glyph(glyph), m_circle(circle) {
        // Leaves 8 on each side of the glyph, matching the inset in paintEvent: a glyph of 12
        // gives a 28 × 28 button, one of 14 gives 30 × 30.
        const int side = static_cast<int>(glyph + 16);
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    // Skips the painting but keeps the button's place in the layout. Hiding the widget instead
    // would free its space and shift the dots off centre.
    bool invisible = false;

protected:
    void paintEvent(QPaintEvent*) override {
        if (invisible)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_circle) {
            p.setPen(Qt::NoPen);
            p.setBrush(ink(this, 0.05));
            p.drawEllipse(QRectF(rect()));
        }
        const QRectF glyph = QRectF(rect()).adjusted(8, 8, -8, -8);
        SymbolImage::paint(p, glyph, m_symbol, ink(this, m_circle ? 0.6 : 1));
    }

private:
    QString m_symbol;
    double m_glyph;
    bool m_circle;
};

// One dot per screen, each centred in a clickable 16 × 16 square.
class PageDots : public QWidget {
public:
    // The current index is asked for through a callback at each paint, so the dots hold no copy
    // that could go stale; whoever changes the index only has to call update().
    PageDots(int count, std::function<int()> current, std::function<void(int)> pick, QWidget* parent)
        : QWidget(parent), m_count(count), m_current(std::move(current)), m_pick(std::move(pick)) {
        setFixedSize(16 * count, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < m_count; ++i) {
            const bool current = i == m_current();
            const double d = current ? 8 : 6;
            p.setBrush(current ? palette().color(QPalette::Highlight) : ink(this, 0.15));
            // The centre is the middle of the dot's square: dot 2 sits at x = 2 * 16 + 8 = 40. The
            // diameter is 8 for the current dot and 6 for the others, hence the halving for the
            // radii.
            p.drawEllipse(QPointF(i * 16 + 8, 8), d / 2, d / 2);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Integer division maps the whole square to its dot, not just the drawn circle: x = 37
        // gives 37 / 16 = 2.
        const int i = static_cast<int>(event->position().x()) / 16;
        if (i >= 0 && i < m_count)
            m_pick(i);
    }

private:
    int m_count;
    std::function<int()> m_current;
    std::function<void(int)> m_pick;
};

} // namespace

// The clip that shows one page of the row; a horizontal drag pages once it ends.
class FeatureIntroView::Pager : public QWidget {
public:
    Pager(FeatureIntroView& view, QWidget* parent) : QWidget(parent), m_view(view) {}

protected:
    // Labels and plain page widgets ignore mouse presses, so a press on them travels up to the
    // pager. A press on a page's button is taken by the button and starts no drag here.
    void mousePressEvent(QMouseEvent* event) override {
        m_start = event->position();
        m_dragging = true;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_dragging)
            return;
        m_dragging = false;
        const QPointF d = event->position() - m_start;
        // Short movements in any direction count as clicks. The distance covers both axes, so a
        // mostly vertical drag can pass this test; finishSwipe then looks at the horizontal part
        // alone.
        if (std::hypot(d.x(), d.y()) >= 10)
            m_view.finishSwipe(d.x());
    }

private:
    FeatureIntroView& m_view;
    QPointF m_start;
    bool m_dragging = false;
};

FeatureIntroView::FeatureIntroView(QList<FeatureIntroScreen> screens, std::function<void()> onClose,
                                   QWidget* parent)
    : QWidget(parent), m_screens(std::move(screens)), m_onClose(std::move(onClose)) {
    setFixedSize(cardSize);
    // The background moves the window.
    DragToMove::install(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 12, 12, 0);
    top->addStretch();
    auto* close = new SymbolButton(QStringLiteral("xmark"), 12, true, this);
    close->setAccessibleName(L10n::Common::close());
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    top->addWidget(close);
    column->addLayout(top);

    // With stretch 1 the pager takes the height that the close row and the bar leave over.
    m_pager = new Pager(*this, this);
    column->addWidget(m_pager, 1);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(40);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 16, 20);
    auto* previous = new SymbolButton(QStringLiteral("chevron.left"), 14, false, bar);
    previous->setAccessibleName(L10n::Onboarding::back()); // the onboarding's own page arrows' names
    connect(previous, &QAbstractButton::clicked, this, &FeatureIntroView::showPrevious);
    m_previous = previous;
    barRow->addWidget(previous);
    barRow->addStretch();
    // The first callback supplies the index for painting, the second takes a clicked dot to the
    // same showPage that the arrows use.
    m_dots = new PageDots(
        count(), [this] { return m_currentIndex; }, [this](int i) { showPage(i); }, bar);
    barRow->addWidget(m_dots);
    barRow->addStretch();
    auto* next = new SymbolButton(QStringLiteral("chevron.right"), 14, false, bar);
    next->setAccessibleName(L10n::OnboardingFlow::next());
    connect(next, &QAbstractButton::clicked, this, &FeatureIntroView::showNext);
    m_next = next;
    barRow->addWidget(next);
    column->addWidget(bar);

    // The pages side by side, each one card wide, shifted so the current one is in view.
    const int pageHeight = cardSize.height() - 40 - close->height() - 12;
    // The row is a child of the pager but in no layout of it, so the animation is free to move it;
    // a layout would put it back in place.
    m_row = new QWidget(m_pager);
    m_row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const FeatureIntroScreen& screen : m_screens)
        row->addWidget(makePage(screen, cardSize.width()));
    // Three screens make the row 960 wide. The lower bound of 1 keeps it one card wide when there
    // are no screens.
    m_row->setGeometry(0, 0, cardSize.width() * std::max<int>(1, count()), pageHeight);
    m_slide = new QPropertyAnimation(m_row, "pos", this);
    m_slide->setDuration(400);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);

    // A shortcut's default context is the whole window, so the arrow keys work whichever widget in
    // the window has the focus.
    auto* left = new QShortcut(QKeySequence(Qt::Key_Left), this);
    connect(left, &QShortcut::activated, this, &FeatureIntroView::showPrevious);
    auto* right = new QShortcut(QKeySequence(Qt::Key_Right), this);
    connect(right, &QShortcut::activated, this, &FeatureIntroView::showNext);
    // Comes last because it uses both arrows and the dots. It sets the state for the first page,
    // where "previous" is off and, with a single screen, "next" is too.
    updateBar();
}

QString FeatureIntroView::text(const QString& key) {
    return L10n::string(key, key);
}

QString FeatureIntroView::welcomeDescription(const QString& key, const QString& version) {
    return L10n::formatText(text(key), {version.isEmpty() ? QStringLiteral("1.0") : version});
}

// Lays out one screen between two equal stretches, which centres the content vertically. The page
// is returned without a parent; adding it to the row's layout gives it one.
QWidget* FeatureIntroView::makePage(const FeatureIntroScreen& screen, int width) {
    auto* page = new QWidget;
    page->setFixedWidth(width);
    page->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addStretch(1);

    auto* picture = new QLabel(page);
    picture->setFixedHeight(100);
    picture->setAlignment(Qt::AlignCenter);
    // The first picture source present wins: system image, then custom image, then shortcut keys.
    // With none of them the label stays as an empty space 100 high.
    if (screen.systemImage) {
        picture->setPixmap(
            QPixmap::fromImage(SymbolImage::image(*screen.systemImage, 64, ink(this), devicePixelRatioF())));
    } else if (screen.customImageName) {
        // "AppIcon" is not looked up in the resources: it stands for the application's window
        // icon, with a camera symbol when no icon is set. Any other name is loaded from the
        // resource root.
        if (*screen.customImageName == QLatin1String("AppIcon")) {
            const QIcon icon = QApplication::windowIcon();
            picture->setPixmap(icon.isNull() ? QPixmap::fromImage(SymbolImage::image(
                                                   u"camera.viewfinder", 72, ink(this), devicePixelRatioF()))
                                             : icon.pixmap(100, 100));
        } else {
            picture->setPixmap(QIcon(QStringLiteral(":/") + *screen.customImageName).pixmap(100, 100));
        }
    } else if (screen.shortcutKeys) {
        // The caps get a layout on the picture label itself, so they take the same 100-high place
        // as an image, and the stretches at both ends centre them.
        auto* caps = new QHBoxLayout(picture);
        caps->setSpacing(6);
        caps->addStretch();
        for (const QString& label : *screen.shortcutKeys) {
            auto* cap = new QLabel(label, picture);
            cap->setFixedSize(44, 44);
            cap->setAlignment(Qt::AlignCenter);
            QFont f = cap->font();
            f.setPixelSize(24);
            f.setWeight(QFont::Medium);
            cap->setFont(f);
            cap->setStyleSheet(QStringLiteral("background: rgba(127,127,127,0.18); border: 1px solid "
                                              "rgba(127,127,127,0.25); border-radius: 8px;"));
            caps->addWidget(cap);
        }
        caps->addStretch();
    }
    column->addWidget(picture);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    auto* title = new QLabel(text(screen.title), page);
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setContentsMargins(32, 0, 32, 0);
    texts->addWidget(title);
    // Only this screen's description is a format with a place for the version; the others are
    // shown as they are.
    const QString description =
        screen.id == QLatin1String("welcome_intro")
            ? welcomeDescription(screen.description, QCoreApplication::applicationVersion())
            : text(screen.description);
    auto* body = new QLabel(description, page);
    QFont bf = body->font();
    bf.setPixelSize(14);
    body->setFont(bf);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setContentsMargins(48, 0, 48, 0);
    QPalette bp = body->palette();
    bp.setColor(QPalette::WindowText, ink(this, 0.7));
    body->setPalette(bp);
    texts->addWidget(body);
    column->addLayout(texts);

    // A "next" title takes precedence: a screen with both titles shows that one, and its button
    // pages on without running the action. With neither title there is no button.
    const std::optional<QString> buttonTitle =
        screen.nextActionTitle ? screen.nextActionTitle : screen.actionTitle;
    if (buttonTitle) {
        auto* button = new QPushButton(text(*buttonTitle), page);
        button->setDefault(false);
        button->setAutoDefault(false);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: palette(highlight); color: "
                           "palette(highlighted-text); border-radius: 6px; padding: 5px 14px; }"));
        if (screen.nextActionTitle) {
            connect(button, &QPushButton::clicked, this, &FeatureIntroView::showNext);
        } else {
            // Copied so that the lambda holds the function itself and not a reference to the
            // screen passed in.
            const std::function<void()> action = screen.action;
            connect(button, &QPushButton::clicked, this, [this, action] {
                // The action runs before the close is requested. Without an action the button
                // simply closes the card.
                if (action)
                    action();
                if (m_onClose)
                    m_onClose();
            });
        }
        // The column already puts 20 between the texts and the button; adding 16 - 20 = -4 brings
        // the gap to 16.
        column->addSpacing(16 - 20);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

void FeatureIntroView::showPage(int index) {
    // With no screens the upper bound below would be -1, less than the lower one, which std::clamp
    // does not allow.
    if (m_screens.isEmpty())
        return;
    // Lets callers step past either end: "next" on the last page clamps back to the same index and
    // ends at the check below.
    index = std::clamp(index, 0, count() - 1);
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    // No start value is ever set, so each run begins at the row's present position. A page change
    // in the middle of a slide therefore carries on from there without a jump. Index 2 ends at x =
    // -640.
    m_slide->stop();
    m_slide->setEndValue(QPoint(-index * cardSize.width(), 0));
    m_slide->start();
    updateBar();
}

void FeatureIntroView::showNext() {
    showPage(m_currentIndex + 1);
}

void FeatureIntroView::showPrevious() {
    showPage(m_currentIndex - 1);
}

// The content follows the hand: a drag of -25, to the left, brings the next page, and +25 the
// previous one. Exactly 20 either way does nothing.
void FeatureIntroView::finishSwipe(double dx) {
    if (dx < -swipeThreshold)
        showNext();
    else if (dx > swipeThreshold)
        showPrevious();
}

void FeatureIntroView::updateBar() {
    // The casts rely on the constructor storing SymbolButton objects in both members, which are
    // declared as plain QWidget pointers.
    auto* previous = static_cast<SymbolButton*>(m_previous);
    auto* next = static_cast<SymbolButton*>(m_next);
    // An arrow that leads nowhere is both unpainted and disabled, so its empty place does not
    // react to clicks. With three screens, index 0 turns off "previous" and index 2 turns off
    // "next".
    previous->invisible = m_currentIndex < 1;
    previous->setEnabled(m_currentIndex >= 1);
    next->invisible = m_currentIndex >= count() - 1;
    next->setEnabled(m_currentIndex + 1 < count());
    previous->update();
    next->update();
    m_dots->update();
}

void FeatureIntroView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QWidget* top = window();
    // The window says whether a compositor shows what lies beneath it now.
    const bool translucent = top && top->property(FeatureIntroView::compositedProperty).toBool();
    // Without a compositor the corners outside the rounded card have nothing to show through, so
    // the whole rectangle is filled first. With one they are left transparent and the card itself
    // is slightly see-through.
    if (!translucent)
        p.fillRect(rect(), palette().color(QPalette::Window));
    QColor card = palette().color(QPalette::Window);
    if (translucent)
        card.setAlphaF(0.96);
    p.setBrush(card);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}
