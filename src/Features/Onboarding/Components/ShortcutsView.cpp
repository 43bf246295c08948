/*
 * Lists the global shortcuts, reports whether they clash with the desktop's own, and lets the user
 * accept or decline them. The services supply the keys, the clash test and the way to the
 * desktop's settings. The answer goes through setConflict, which picks the orange or the green
 * card and the look of the accept button; it is fed by a delayed check on show or on request, and
 * by a two second poll while the page is visible. While there is a clash, accept() only draws
 * attention to the card. Accepting without a clash, declining or hiding the page ends the poll.
 */
#include "ShortcutsView.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "OnboardingPageParts.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/ActivitySpinner.h"
#include "Shared/Components/KeyCapView.h"
#include "Shared/Localization/Texts/Actions.h"
#include "Shared/Localization/Texts/Menu.h"
#include "Shared/Localization/Texts/Onboarding.h"
#include "Shared/Localization/Texts/OnboardingFlow.h"
#include "TolvButton.h"
#include "ToneLabel.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace TD = TolvDesignSystem;

namespace {

// The clash card (a button) and the clear card, tinted orange or green.
class Card : public QAbstractButton {
public:
    // m_emphasis runs from 0 at rest to 1 when highlighted. The animation does nothing but move it
    // and ask for a repaint; paintEvent derives the colours and the line width from it.
    Card(QWidget* parent, QColor tint) : QAbstractButton(parent), m_tint(tint) {
        // A button keeps to its one-line height by default; the card's wrapped lines need more.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_fade.setDuration(250);
        m_fade.setEasingCurve(QEasingCurve::InOutCubic);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_emphasis = v.toDouble();
            update();
        });
    }
    // The emphasis fades in and out over a quarter second.
    void setHighlighted(bool on) {
        m_fade.stop();
        // Starting from the current value lets a fade turn round halfway without a jump: switched
        // off at 0.6, it runs from 0.6 down to 0.
        m_fade.setStartValue(m_emphasis);
        m_fade.setEndValue(on ? 1.0 : 0.0);
        m_fade.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        QColor fill = m_tint;
        // Between rest and full emphasis the fill goes from 0.08 to 0.18 opacity, the outline from
        // 0.25 to 0.60 and its width from 1 to 1.5. The inset of 1 above leaves room for the
        // widest outline.
        fill.setAlphaF(0.08 + 0.10 * m_emphasis);
        p.fillPath(shape, fill);
        QColor stroke = m_tint;
        stroke.setAlphaF(0.25 + 0.35 * m_emphasis);
        p.setPen(QPen(stroke, 1 + 0.5 * m_emphasis));
        p.drawPath(shape);
    }

private:
    QColor m_tint;
    QVariantAnimation m_fade;
    double m_emphasis = 0;
};

QLabel* symbolLabel(QStringView symbol, double side, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The symbol is drawn once, at the parent's pixel ratio and in the tint given here; a later
    // change of either does not reach the label.
    label->setPixmap(QPixmap::fromImage(SymbolImage::image(symbol, side, tint, parent->devicePixelRatioF())));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The refresh symbol, which gives way to a turning ring while a requested test runs (a still
// symbol under reduced motion).
class RefreshButton : public QAbstractButton {
public:
    // Under reduced motion m_still keeps the timer from ever starting, so isTurning() stays false
    // even while a check runs, and only the symbol changes.
    RefreshButton(bool reducesMotion, QWidget* parent) : QAbstractButton(parent), m_still(reducesMotion) {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
        setChecking(false);
        m_turn.setInterval(ActivitySpinner::stepMs);
        connect(&m_turn, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + ActivitySpinner::stepDegrees) % 360;
            update();
        });
    }
    void setChecking(bool checking) {
        m_checking = checking;
        setAccessibleName(checking ? QStringLiteral("arrow.triangle.2.circlepath")
                                   : QStringLiteral("arrow.clockwise"));
        // Each check starts the ring from the same position.
        m_angle = 0;
        if (checking && !m_still)
            m_turn.start();
        else
            m_turn.stop();
        update();
    }
    bool isTurning() const { return m_turn.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor tint = TD::Colors::quaternary(TD::currentScheme());
        const QRectF frame = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        // The ring is for a running check with motion allowed. Under reduced motion the same check
        // shows a still symbol that differs from the idle one.
        if (m_checking && !m_still)
            ActivitySpinner::paint(p, frame, tint, m_angle);
        else
            SymbolImage::paint(p, frame, m_checking ? u"arrow.triangle.2.circlepath" : u"arrow.clockwise",
                               tint);
    }

private:
    bool m_still;
    bool m_checking = false;
    int m_angle = 0;
    QTimer m_turn;
};

// The card behind a group's rows.
class GroupCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = TD::currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        p.fillPath(shape, TD::Colors::cardFill(scheme));
        p.setPen(QPen(TD::Colors::cardStroke(scheme), 1));
        p.drawPath(shape);
    }
};

} // namespace

// Builds the list from the keys the service reports now. A kind gets no row when the service is
// missing, knows no keys for it or returns an empty list, so the page shows only shortcuts that
// have keys.
QList<ShortcutsView::Group> ShortcutsView::groups(const Services& services,
                                                  const OnboardingLocalizationController& localization) {
    namespace F = L10n::OnboardingFlow;
    using K = GlobalShortcutKind;
    const auto text = [&](const char* key, const QString& english) {
        return localization.string(QString::fromLatin1(key), english);
    };
    const auto rows = [&](std::initializer_list<std::pair<K, QString>> items) {
        QList<Row> out;
        for (const auto& [kind, action] : items)
            if (const auto keys = services.keys ? services.keys(kind) : std::nullopt;
                keys && !keys->isEmpty())
                out.append({*keys, action});
        return out;
    };
    QList<Group> all{
        {text("onboarding.shortcuts.section-capture", F::captureSection()),
         rows({{K::fullscreen, text("action.capture-fullscreen", L10n::Actions::captureFullscreen())},
               {K::area, text("action.capture-area", L10n::Actions::captureArea())},
               {K::ocr, text("action.capture-text-ocr", L10n::Actions::captureTextOCR())}})},
        {text("onboarding.shortcuts.section-recording", L10n::Onboarding::recordingSection()),
         rows({{K::recording, text("menu.record-screen", L10n::Menu::recordScreen())}})},
        {text("onboarding.shortcuts.section-tools", F::toolsSection()),
         rows({{K::annotate, text("action.open-annotate", L10n::Actions::openAnnotate())},
               {K::videoEditor, text("action.open-video-editor", L10n::Actions::openVideoEditor())}})},
    };
    // A group whose kinds are all cleared has nothing to show.
    all.removeIf([](const Group& g) { return g.rows.isEmpty(); });
    return all;
}

ShortcutsView::ShortcutsView(Services services, const std::function<void()>& onBack,
                             std::function<void()> onDecline, std::function<void()> onAccept,
                             const OnboardingLocalizationController& localization, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_onDecline(std::move(onDecline)),
      m_onAccept(std::move(onAccept)) {
    namespace F = L10n::OnboardingFlow;
    namespace O = L10n::Onboarding;
    const auto text = [&](const char* key, const QString& english) {
        return localization.string(QString::fromLatin1(key), english);
    };
    const ColorScheme scheme = TD::currentScheme();
    // Asked once, here; the refresh ring, the poll's fade and the button's swing all follow this
    // answer for the life of the page. A missing service counts as motion allowed.
    m_reducesMotion = m_services.reducesMotion && m_services.reducesMotion();
    QVBoxLayout* column = OnboardingPageParts::stepColumn(this, onBack);
    OnboardingPageParts::addSymbol(column, u"keyboard", TD::Colors::secondary, this);
    column->addSpacing(20);
    OnboardingPageParts::addHeading(column, text("onboarding.shortcuts.title", F::shortcutsTitle()), this);
    column->addSpacing(4);
    OnboardingPageParts::addBody(column, text("onboarding.shortcuts.subtitle", F::shortcutsSubtitle()), 340,
                                 this);
    column->addSpacing(20);

    auto* groupsBox = new QWidget(this);
    auto* groupStack = new QVBoxLayout(groupsBox);
    groupStack->setContentsMargins(0, 0, 0, 0);
    groupStack->setSpacing(14);
    // The caps read as the rest of the page, not as the settings window's controls.
    QPalette capColours = palette();
    capColours.setColor(QPalette::Base, TD::Colors::secondaryButtonFill(scheme));
    capColours.setColor(QPalette::WindowText, TD::Colors::primary(scheme));
    capColours.setColor(QPalette::Text, TD::Colors::primary(scheme));
    for (const Group& group : groups(m_services, localization)) {
        auto* box = new QWidget(groupsBox);
        box->setObjectName(QStringLiteral("shortcuts-group"));
        auto* titled = new QVBoxLayout(box);
        titled->setContentsMargins(0, 0, 0, 0);
        titled->setSpacing(8);
        QFont titleFont = TD::Typography::systemFont(10, QFont::DemiBold);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        auto* title = new ToneLabel(group.title.toUpper(), titleFont, TD::Colors::quaternary, box);
        title->setContentsMargins(14, 0, 14, 0);
        titled->addWidget(title);
        auto* card = new GroupCard(box);
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < group.rows.size(); ++i) {
            auto* line = new QWidget(card);
            line->setObjectName(QStringLiteral("shortcuts-row"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(14, 8, 14, 8);
            row->setSpacing(12);
            auto* cap = new KeyCapGroupView(group.rows[i].keys, 13, line);
            cap->setPalette(capColours);
            // Joined with spaces, so that a reader of the accessible name gets the keys as one
            // text.
            cap->setAccessibleName(group.rows[i].keys.join(u' '));
            // The caps' column keeps its width from row to row as long as the keys allow.
            cap->setMinimumWidth(56);
            row->addWidget(cap, 0, Qt::AlignVCenter);
            auto* action = new ToneLabel(group.rows[i].action, TD::Typography::systemFont(13),
                                         TD::Colors::secondary, line);
            action->setWordWrap(true);
            row->addWidget(action, 1);
            rows->addWidget(line);
            // Dividers go between rows only: three rows get two, and a single row none. Their side
            // margins of 14 match those of the rows.
            if (i + 1 < group.rows.size()) {
                auto* divider = new QWidget(card);
                // The colour is written with its alpha, because the plain form of name() would
                // drop it and turn a translucent divider solid.
                divider->setFixedHeight(1);
                divider->setStyleSheet(
                    QStringLiteral("background: %1;").arg(TD::Colors::divider(scheme).name(QColor::HexArgb)));
                auto* inset = new QHBoxLayout;
                inset->setContentsMargins(14, 0, 14, 0);
                inset->addWidget(divider);
                rows->addLayout(inset);
            }
        }
        titled->addWidget(card);
        groupStack->addWidget(box);
    }
    OnboardingPageParts::addCentred(column, groupsBox, 380);
    column->addSpacing(12);

    // The clash card: the whole card opens the desktop's keyboard settings.
    auto* clash = new Card(this, TD::Colors::orange());
    // Set before the heading is made, since the heading takes its text from this accessible name.
    clash->setAccessibleName(text("onboarding.shortcuts.resolve-overlap", F::resolveOverlap()));
    clash->setCursor(Qt::PointingHandCursor);
    connect(clash, &QAbstractButton::clicked, this, [this] {
        if (m_services.openSystemScreenshotSettings)
            m_services.openSystemScreenshotSettings();
    });
    auto* clashColumn = new QVBoxLayout(clash);
    clashColumn->setContentsMargins(14, 10, 14, 10);
    clashColumn->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(symbolLabel(u"exclamationmark.triangle.fill", 14, TD::Colors::orange(), clash));
    auto* headingText = new ToneLabel(
        clash->accessibleName(), TD::Typography::systemFont(12, QFont::DemiBold), TD::Colors::primary, clash);
    // A long language wraps the heading rather than pushing the link out of the card.
    headingText->setWordWrap(true);
    heading->addWidget(headingText, 1);
    m_refresh = new RefreshButton(m_reducesMotion, clash);
    // The refresh button sits on the card but has its own action: a click on it runs the check and
    // does not open the settings.
    connect(m_refresh, &QAbstractButton::clicked, this, &ShortcutsView::refreshConflictStatus);
    heading->addWidget(m_refresh);
    auto* link = new QLabel(text("onboarding.shortcuts.open-settings", F::openSettingsLink()), clash);
    link->setFont(TD::Typography::systemFont(11, QFont::Medium));
    link->setStyleSheet(QStringLiteral("color: %1;").arg(TD::Colors::orange().name()));
    heading->addWidget(link);
    clashColumn->addLayout(heading);
    const QString steps[] = {text("onboarding.shortcuts.guide-step-1", O::guideStep1()),
                             text("onboarding.shortcuts.guide-step-2", O::guideStep2()),
                             text("onboarding.shortcuts.guide-step-3", O::guideStep3())};
    for (int i = 0; i < 3; ++i) {
        auto* step = new QHBoxLayout;
        step->setSpacing(8);
        auto* number = new QLabel(QString::number(i + 1), clash);
        // A side of 16 with a corner radius of 8 makes the background a full disc.
        number->setFixedSize(16, 16);
        number->setAlignment(Qt::AlignCenter);
        number->setFont(TD::Typography::systemFont(10, QFont::Bold));
        number->setStyleSheet(QStringLiteral("color: %1; background: rgba(255,149,0,38); border-radius: 8px;")
                                  .arg(TD::Colors::orange().name()));
        step->addWidget(number, 0, Qt::AlignTop);
        auto* line = new ToneLabel(steps[i], TD::Typography::systemFont(11), TD::Colors::tertiary, clash);
        line->setWordWrap(true);
        step->addWidget(line, 1);
        clashColumn->addLayout(step);
    }
    // Mouse events pass through the card's contents to the card, so a click on a heading or step
    // counts as a click on the button. The refresh button alone keeps its events. The loop has to
    // come after the last child is added, as it covers only the widgets that exist by now.
    for (auto* child : clash->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents, child != m_refresh);
    m_card = clash;
    OnboardingPageParts::addCentred(column, clash, 380);

    auto* clear = new Card(this, TD::Colors::green());
    // A Card is a button by type, but this one only informs: it takes neither focus nor mouse
    // events, and nothing is connected to its click.
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* clearRow = new QHBoxLayout(clear);
    clearRow->setContentsMargins(14, 10, 14, 10);
    clearRow->setSpacing(10);
    clearRow->addWidget(symbolLabel(u"checkmark.circle.fill", 16, TD::Colors::green(), clear));
    auto* clearText =
        new ToneLabel(text("onboarding.shortcuts.no-conflict", F::noConflict()),
                      TD::Typography::systemFont(12, QFont::Medium), TD::Colors::primary, clear);
    clearText->setWordWrap(true);
    clearRow->addWidget(clearText, 1);
    m_clear = clear;
    OnboardingPageParts::addCentred(column, clear, 380);
    column->addSpacing(12);

    auto* hint = new QWidget(this);
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(8);
    hintRow->addStretch(1);
    hintRow->addWidget(symbolLabel(u"gearshape", 12, TD::Colors::quaternary(scheme), hint), 0, Qt::AlignTop);
    auto* hintText = new ToneLabel(text("onboarding.shortcuts.customize-hint", F::customizeHint()),
                                   TD::Typography::systemFont(12), TD::Colors::quaternary, hint);
    hintText->setWordWrap(true);
    // One line where it fits, wrapped lines beside the symbol where it does not.
    hintText->setMaximumWidth(hintText->fontMetrics().horizontalAdvance(hintText->text()) + 2);
    // The stretch of 1000 against 1 on either side gives the text nearly all the width until it
    // reaches its maximum. What is then left is shared by the two outer stretches, which centres
    // symbol and text together.
    hintRow->addWidget(hintText, 1000);
    hintRow->addStretch(1);
    OnboardingPageParts::addCentred(column, hint, 380);
    column->addSpacing(20);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch();
    const QString noThanks = text("onboarding.shortcuts.no-thanks", F::noThanks());
    auto* decline = new TolvButton(noThanks, TD::ButtonStyle::secondary, this);
    decline->setAccessibleName(noThanks);
    connect(decline, &QAbstractButton::clicked, this, &ShortcutsView::decline);
    buttons->addWidget(decline);
    // The accept button swings inside a holder, so the row does not move with it.
    m_acceptHolder = new QWidget(this);
    m_accept = OnboardingPageParts::addPrimaryButton(
        new QHBoxLayout(m_acceptHolder), text("onboarding.shortcuts.enable", F::enableShortcuts()),
        TD::ButtonStyle::primary, [this] { accept(); }, this);
    // The 8 on each side is the largest swing in triggerConflictHint, and the resting position
    // that its moves are counted from. Change these numbers together, or the button is cut off or
    // comes to rest out of place.
    m_acceptHolder->layout()->setContentsMargins(8, 0, 8, 0);
    buttons->addWidget(m_acceptHolder);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addSpacing(48);

    m_poll = new QTimer(this);
    m_poll->setInterval(2000);
    connect(m_poll, &QTimer::timeout, this, &ShortcutsView::poll);
    // The page counts as clashing until the first check answers, so an early click on accept gives
    // the hint rather than going on. setConflict touches both cards and the accept button, so it
    // must follow their creation.
    setConflict(true);
}

ShortcutsView::~ShortcutsView() = default;

bool ShortcutsView::isPolling() const {
    return m_poll->isActive();
}

// The check started here answers after 300 ms, well before the first poll at 2000 ms. Polling also
// starts afresh on each show, because hiding, accepting and declining all stop it.
void ShortcutsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshConflictStatus();
    stopPolling();
    m_poll->start();
}

void ShortcutsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopPolling();
}

void ShortcutsView::stopPolling() {
    m_poll->stop();
}

// The one place that changes m_hasConflict, so the flag, the visible card and the button's look
// cannot drift apart. accept() tests the flag itself and does not rely on the button's look.
void ShortcutsView::setConflict(bool conflict) {
    m_hasConflict = conflict;
    m_card->setVisible(conflict);
    m_clear->setVisible(!conflict);
    m_accept->setLooksDisabled(conflict);
}

bool ShortcutsView::isRefreshTurning() const {
    // The constructor always stores a RefreshButton in this member, which is what makes the cast
    // valid here and in refreshConflictStatus.
    return static_cast<RefreshButton*>(m_refresh)->isTurning();
}

void ShortcutsView::refreshConflictStatus() {
    m_isChecking = true;
    static_cast<RefreshButton*>(m_refresh)->setChecking(true);
    // The test runs 300 ms after the request, so the checking state shows for at least that long
    // even when the answer is immediate. The page is the timer's context object, so the call is
    // dropped if the page is destroyed first. A missing service means no clash.
    QTimer::singleShot(300, this, [this] {
        setConflict(m_services.hasConflictingSystemShortcuts && m_services.hasConflictingSystemShortcuts());
        m_isChecking = false;
        static_cast<RefreshButton*>(m_refresh)->setChecking(false);
    });
}

// The quiet counterpart of refreshConflictStatus: it tests at once and leaves the refresh symbol
// alone.
void ShortcutsView::poll() {
    const bool conflict =
        m_services.hasConflictingSystemShortcuts && m_services.hasConflictingSystemShortcuts();
    // Most of the work is skipped while nothing changes; otherwise the card would fade in again
    // every two seconds.
    if (conflict == m_hasConflict)
        return;
    // Applied before the motion test, so the state is right even when no fade follows.
    setConflict(conflict);
    if (m_reducesMotion || !isVisible())
        return;
    // A change found while the user is in the desktop's settings fades in rather than jumping.
    QWidget* arriving = conflict ? m_card : m_clear;
    auto* fade = new QGraphicsOpacityEffect(arriving);
    // The card has just been made visible, so its opacity is set to 0 before control returns to
    // the event loop and it can be painted in full. The animation has no start value of its own
    // and therefore begins at this 0.
    fade->setOpacity(0);
    // The card takes ownership of the effect.
    arriving->setGraphicsEffect(fade);
    auto* in = new QPropertyAnimation(fade, "opacity", arriving);
    in->setDuration(300);
    in->setEasingCurve(QEasingCurve::InOutCubic);
    in->setEndValue(1.0);
    // Clearing the effect deletes it and lets the card paint directly again, so nothing of the
    // fade stays behind once it has ended.
    connect(in, &QAbstractAnimation::finished, arriving,
            [arriving] { arriving->setGraphicsEffect(nullptr); });
    in->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShortcutsView::accept() {
    // Polling goes on in this branch, so the page can still notice that the clash has been
    // resolved and let the next click through.
    if (m_hasConflict) {
        triggerConflictHint();
        return;
    }
    // Stopped before the callback, which may take the user away from the page.
    stopPolling();
    if (m_onAccept)
        m_onAccept();
}

void ShortcutsView::decline() {
    stopPolling();
    if (m_onDecline)
        m_onDecline();
}

// Answers a click on accept during a clash: the orange card lights up and, where motion is
// allowed, the accept button swings sideways.
void ShortcutsView::triggerConflictHint() {
    auto* card = static_cast<Card*>(m_card);
    m_highlight = true;
    card->setHighlighted(true);
    // Fading in takes 250 ms, so the card holds full emphasis for about as long again before it
    // fades out.
    QTimer::singleShot(500, this, [this, card] {
        m_highlight = false;
        card->setHighlighted(false);
    });
    // Under reduced motion the emphasis alone says it.
    if (m_reducesMotion)
        return;
    static constexpr int swing[] = {-8, 8, -6, 6, -3, 3, 0};
    // One step every 60 ms, from 0 to 360 ms. Added to the resting 8, the offsets put the button
    // at x = 0, 16, 2, 14, 5, 11 and finally 8. The last offset must be 0, or the button would not
    // return to where the layout placed it.
    for (int i = 0; i < 7; ++i)
        QTimer::singleShot(i * 60, this, [this, offset = swing[i]] {
            m_shake = offset;
            m_accept->move(8 + offset, m_accept->y());
        });
}
