/*
 * Builds the language page: an Auto row followed by one row per available language, in a list that
 * scrolls once it grows past 300 high. The rows hold no shared selection state; each is told at
 * construction whether it is the selected one. A click goes to the localization controller, and
 * the page is then built anew with fresh marks, texts and button title. The controller is thus the
 * single source of the current pick, and it must outlive the page because the click handlers refer
 * to it.
 */
#include "OnboardingLanguageSelectionView.h"

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "OnboardingPageParts.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OnboardingFlow.h"
#include "ToneLabel.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace TD = TolvDesignSystem;

namespace {

// The option list, clipped to a rounded rectangle whose top and bottom edges fade over 8 points.
// The mask is the list's only graphics effect: nothing inside or around the list carries one.
class FadingEdgeList : public QScrollArea {
public:
    // The widget takes ownership of the effect. The opacity is set to 1.0 because Qt's opacity
    // effect starts at 0.7, which would dim the whole list; fading is left to the mask alone.
    explicit FadingEdgeList(QWidget* parent) : QScrollArea(parent) {
        m_mask = new QGraphicsOpacityEffect(this);
        m_mask->setOpacity(1.0);
        setGraphicsEffect(m_mask);
    }

protected:
    // Redraws the mask for each new size, since both the gradient and the rounded shape depend on
    // it. Only the mask's alpha counts: black stands for fully visible, transparent for hidden.
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // An empty size would give a null image, which cannot be painted on.
        if (width() <= 0 || height() <= 0)
            return;
        // Gradient stops are fractions of the height: at 300 the edge is about 0.027, so the list
        // is opaque from y = 8 to y = 292. At 16 or less both inner stops meet at 0.5; a height of
        // 10 would otherwise give 0.8 and 0.2, which are in the wrong order.
        const double edge = height() > 16 ? 8.0 / height() : 0.5;
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, Qt::transparent);
        fade.setColorAt(edge, Qt::black);
        fade.setColorAt(1 - edge, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        QImage mask(size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, fade);
        // Painting has to be finished before the image is handed to the brush.
        p.end();
        m_mask->setOpacityMask(QBrush(mask));
    }

private:
    QGraphicsOpacityEffect* m_mask;
};

// A selectable card: the selection mark, the title and an optional subtitle.
class LanguageOptionRow : public QAbstractButton {
public:
    LanguageOptionRow(const QString& title, const QString& subtitle, bool selected, QWidget* parent)
        : QAbstractButton(parent), m_selected(selected) {
        // A button keeps to its one-line height by default; a wrapped subtitle needs more.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setAccessibleName(title);
        // The mark comes from m_selected, fixed at construction, so a click must not toggle any
        // state of the button itself.
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        // The left margin of 50 leaves a 24-wide column, from x = 14 to 38, for the mark that
        // paintEvent draws.
        row->setContentsMargins(14 + 24 + 12, 12, 14, 12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(
            new ToneLabel(title, TD::Typography::systemFont(13, QFont::Medium), TD::Colors::primary, this));
        if (!subtitle.isEmpty()) {
            auto* sub = new ToneLabel(subtitle, TD::Typography::systemFont(12), TD::Colors::tertiary, this);
            sub->setWordWrap(true);
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
        // Lets clicks on the labels fall through to the button. This has to come after the labels
        // are created, as it covers only the children that exist now.
        for (auto* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = TD::currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(card, m_selected ? TD::Colors::buttonFill(scheme) : TD::Colors::cardFill(scheme));
        p.setPen(QPen(m_selected ? TD::Colors::buttonStroke(scheme) : TD::Colors::cardStroke(scheme), 1));
        p.drawPath(card);
        // The 16-wide mark starts at x = 18, which centres it in its column; at a height of 60 it
        // spans y = 22 to 38.
        SymbolImage::paint(p, QRectF(14 + 4, height() / 2.0 - 8, 16, 16),
                           m_selected ? u"checkmark.circle.fill" : u"circle",
                           m_selected ? TD::Colors::primary(scheme) : TD::Colors::quaternary(scheme));
    }

private:
    bool m_selected;
};

} // namespace

// Names the language that Auto currently resolves to, or English when the controller resolves
// none. The fallback text is built with the placeholder where the name belongs, and the name is
// passed alongside as an argument.
QString
OnboardingLanguageSelectionView::autoDescription(const OnboardingLocalizationController& localization) {
    const auto resolved = localization.systemResolvedOption();
    const QString name = resolved ? resolved->displayName : QStringLiteral("English");
    return localization.format(QStringLiteral("onboarding.language.auto-description"),
                               L10n::OnboardingFlow::languageAutoDescription(QStringLiteral("%@")), {},
                               {name});
}

// The title depends on the current pick, so it is correct only for the selection the page was
// built with.
QString OnboardingLanguageSelectionView::continueTitle(const OnboardingLocalizationController& localization) {
    return localization.requiresRelaunchOnCompletion()
               ? localization.string(QStringLiteral("onboarding.language.apply-later"),
                                     L10n::OnboardingFlow::languageApplyLater())
               : localization.string(QStringLiteral("common.continue"), L10n::Common::continueAction());
}

OnboardingLanguageSelectionView::OnboardingLanguageSelectionView(
    const std::function<void()>& onBack, const std::function<void()>& onContinue,
    OnboardingLocalizationController& localization, QWidget* parent)
    : QWidget(parent) {
    namespace F = L10n::OnboardingFlow;
    const auto text = [&](const char* key, const QString& english) {
        return localization.string(QString::fromLatin1(key), english);
    };
    QVBoxLayout* column = OnboardingPageParts::stepColumn(this, onBack);

    OnboardingPageParts::addSymbol(column, u"globe", TD::Colors::secondary, this);
    column->addSpacing(20);
    OnboardingPageParts::addHeading(column, text("onboarding.language.title", F::languageTitle()), this);
    column->addSpacing(4);
    OnboardingPageParts::addBody(column, text("onboarding.language.subtitle", F::languageSubtitle()), 360,
                                 this);
    column->addSpacing(20);

    auto* scroll = new FadingEdgeList(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(300);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Created without a parent because setWidget below hands it to the scroll area.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(2, 4, 2, 4);
    rows->setSpacing(8);
    const QString selected = localization.selectedLanguageIdentifier();
    // An empty identifier stands for Auto, so an empty selection marks the Auto row. The object
    // name set here is what row() searches for.
    const auto addRow = [&](const QString& identifier, const QString& title, const QString& subtitle) {
        auto* row = new LanguageOptionRow(title, subtitle, selected == identifier, list);
        row->setObjectName(QStringLiteral("language:") + identifier);
        // The controller's signal rebuilds the page, so the row only changes the pick.
        connect(row, &QAbstractButton::clicked, this,
                [&localization, identifier] { localization.selectLanguage(identifier); });
        rows->addWidget(row);
    };
    addRow(QString(), text("onboarding.language.auto-title", F::languageAutoTitle()),
           autoDescription(localization));
    for (const AppLanguageOption& option : localization.availableOptions())
        addRow(option.identifier, option.displayName, QString());
    scroll->setWidget(list);
    // Measured once all rows are in. A list 180 high gets a minimum of 180 and need not scroll;
    // one 520 high gets 300, which equals the maximum, and scrolls.
    scroll->setMinimumHeight(std::min(300, list->sizeHint().height()));
    OnboardingPageParts::addCentred(column, scroll, 400);
    column->addSpacing(8);
    OnboardingPageParts::addFootnote(
        column, text("onboarding.language.preferences-hint", F::languagePreferencesHint()), this);
    column->addSpacing(24);
    OnboardingPageParts::addPrimaryButton(column, continueTitle(localization), TD::ButtonStyle::primary,
                                          onContinue, this);
}

// Searches all descendants by object name, so it finds rows deep inside the scroll area; an
// unknown identifier gives nullptr.
QAbstractButton* OnboardingLanguageSelectionView::row(const QString& identifier) const {
    return findChild<QAbstractButton*>(QStringLiteral("language:") + identifier);
}
