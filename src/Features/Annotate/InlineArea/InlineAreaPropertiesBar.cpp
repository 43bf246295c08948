/*
 * Builds the controls for one kind of properties and keeps them in step with the annotate state.
 * The constructor defines small builder lambdas (dots, swatches, slider and so on) and the switch
 * over the kind combines them. User input goes from a control straight to a setter of the state;
 * the state's change signals come back to refresh(), which sets every control from the state
 * again. While refresh() runs, m_refreshing keeps the slider from writing its own update back. The
 * widget is taller than the visible panel by the caret's room, and paintEvent() draws the panel
 * and the caret together.
 */
#include "InlineAreaPropertiesBar.h"
#include "Shared/Localization/Texts/AnnotateQuor.h"

#include "AnnotateQuorStrings.h"
#include "InlineAreaPropertyControls.h"
#include "InlineAreaToolbarDivider.h"

#include "Features/Annotate/Models/AnnotateQuorDrawSettings.h"
#include "Features/Annotate/Models/AnnotateQuorThickness.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <utility>

namespace {

namespace Q = L10n::AnnotateQuor;

// Returns a painter that runs at each repaint, long after this call, so symbol and side are
// captured by value. The color arrives with each call, which lets the icon follow the button's
// selected state. A side of 15 in a 28-point button puts the icon's corner at 14 - 7.5 = 6.5.
InlineAreaPropertyButton::LabelPainter symbolLabel(const QString& symbol, double side) {
    return [symbol, side](QPainter& p, const QRectF& r, const QColor& color) {
        const QImage image = SymbolImage::image(symbol, side, color, p.device()->devicePixelRatioF());
        p.drawImage(QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), image);
    };
}

// Effects other than gaussian and solid share the pixelate text here and the checkerboard in
// mosaicIcon(), so a new effect needs a case in both.
QString mosaicTooltip(BlurType effect) {
    switch (effect) {
    case BlurType::gaussian:
        return Q::gaussianBlur();
    case BlurType::solid:
        return Q::solid();
    default:
        return Q::pixelate();
    }
}

QString mosaicIcon(BlurType effect) {
    switch (effect) {
    case BlurType::gaussian:
        return QStringLiteral("drop.halffull");
    case BlurType::solid:
        return QStringLiteral("rectangle.fill");
    default:
        return QStringLiteral("checkerboard.rectangle");
    }
}

} // namespace

InlineAreaPropertiesBar::InlineAreaPropertiesBar(AnnotateState& state, AnnotateQuorPropertiesKind kind,
                                                 double caretX, InlineAreaEdge caretEdge,
                                                 bool menuOpensUpward, InlineAreaEdge tooltipEdge,
                                                 ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_state(state), m_kind(kind), m_caretX(caretX), m_caretEdge(caretEdge),
      m_scheme(scheme) {
    setObjectName(QStringLiteral("InlineAreaPropertiesBar"));
    auto* row = new QHBoxLayout(this);
    const int caretRoom = int(caretMargin);
    // The caret's room goes into the margin on its side only, so the controls stay centered in the
    // 40-point panel and not in the whole widget.
    row->setContentsMargins(8, caretEdge == InlineAreaEdge::top ? caretRoom : 0, 8,
                            caretEdge == InlineAreaEdge::bottom ? caretRoom : 0);
    row->setSpacing(4);
    // The handlers below outlive this constructor, so they copy this pointer instead of referring
    // to locals. The state must live at least as long as the bar.
    AnnotateState* s = &m_state;

    // The box joins the row before it is filled: the row then owns it, and the order of the calls
    // is the order on screen.
    auto group = [&](int spacing) {
        auto* box = new QHBoxLayout;
        box->setSpacing(spacing);
        box->setContentsMargins(0, 0, 0, 0);
        row->addLayout(box);
        return box;
    };
    auto divider = [&] { row->addWidget(new InlineAreaToolbarDivider(scheme, this)); };
    // Each button is stored with a predicate that says whether it is selected. refresh() asks the
    // predicate again on every change, so a click handler only has to change the state.
    auto button = [&](QHBoxLayout* box, const QString& tip, InlineAreaPropertyButton::LabelPainter label,
                      std::function<void()> action, std::function<bool()> selected,
                      std::optional<double> width = 28) {
        auto* b = new InlineAreaPropertyButton(tip, tooltipEdge, scheme, std::move(label), width, this);
        connect(b, &QAbstractButton::clicked, this, std::move(action));
        m_selectables.append({b, std::move(selected)});
        box->addWidget(b);
        return b;
    };
    // One set of dots serves two settings: tagSize picks whether the tag size or the line
    // thickness is read and written.
    auto dots = [&](bool tagSize) {
        auto* box = group(2);
        for (auto t : EnumCases<AnnotateQuorThickness>::all) {
            const double d = dotDiameter(t);
            button(
                box, Q::thickness(),
                [s, t, d, tagSize, scheme](QPainter& p, const QRectF& r, const QColor&) {
                    // The choice is read while painting and shown by the dot's color. That is why
                    // the predicate below returns false: the button's selected background is not
                    // used here.
                    const bool on = (tagSize ? s->quorTagSize() : s->quorThickness()) == t;
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setPen(Qt::NoPen);
                    p.setBrush(on ? QuorScreenshotTheme::brandBlue
                                  : QuorScreenshotTheme::secondaryText(scheme));
                    p.drawEllipse(r.center(), d / 2, d / 2);
                },
                [s, t, tagSize] { tagSize ? s->setQuorTagSize(t) : s->setQuorThickness(t); },
                [] { return false; }, 24);
        }
    };
    auto swatches = [&] {
        auto* box = group(6);
        box->setContentsMargins(2, 0, 2, 0);
        for (auto c : EnumCases<AnnotateQuorColor>::all) {
            auto* w = new InlineAreaColorSwatch(c, this);
            connect(w, &QAbstractButton::clicked, this, [s, c] { s->setQuorColor(c); });
            m_swatches << w;
            box->addWidget(w);
        }
    };
    // The parameters value and change may refer to temporaries of the caller, so the lambdas below
    // capture copies of them. The bar remembers a single slider in m_slider, which is enough
    // because no kind builds more than one.
    auto slider = [&](const QString& label, double lo, double hi, const std::function<double()>& value,
                      const std::function<void(double)>& change) {
        auto* sl = new SidebarSlider(label, this);
        sl->setFixedWidth(96);
        sl->setToolTip(label);
        // The keys step one unit as the side columns show it: a fraction by a percent, a level by one.
        const double unit = SidebarSlider::unitOf(lo, hi);
        // A unit below 1 means the value is a fraction and is spoken as a percentage: 0.1 to 0.65
        // is announced as 10 to 65, while a range of 1 to 20 stays as it is.
        const bool percent = unit < 1;
        sl->setKeyUnit(unit, lo, hi);
        sl->setSpokenRange(percent ? lo * 100 : lo, percent ? hi * 100 : hi, 1);
        QPalette pal = sl->palette();
        pal.setColor(QPalette::Highlight, QuorScreenshotTheme::brandBlue);
        sl->setPalette(pal);
        m_slider = sl;
        // Does two things in one call: it updates the spoken value and returns the slider position
        // for refresh(). Rounding comes before the cast to int because a product can fall just
        // short: 0.29 * 100 is slightly under 29 and would be cut to 28.
        m_sliderValue = [sl, value, lo, hi, percent] {
            const double v = value();
            const double shown = std::nearbyint(percent ? v * 100 : v);
            sl->setSpokenValue(shown, percent ? L10n::PreferencesQuickAccess::percentValue(int(shown))
                                              : QString::number(shown));
            return SidebarSlider::position(v, lo, hi);
        };
        // Press and release bracket a drag, so the many value changes in between belong to one
        // edit.
        connect(sl, &QSlider::sliderPressed, this, [s] { s->beginQuorSliderEdit(); });
        // setValue() in refresh() emits this signal too. Without the guard, a refresh would write
        // the value back to the state after converting it to a slider position and back, which can
        // shift it.
        connect(sl, &QSlider::valueChanged, this, [this, change, lo, hi](int v) {
            if (!m_refreshing)
                change(SidebarSlider::value(v, lo, hi));
        });
        connect(sl, &QSlider::sliderReleased, this, [s] { s->endQuorSliderEdit(); });
        // A key press is a whole edit at once, one undo step.
        connect(sl, &SidebarSlider::keyStepped, this, [s, change](double v) {
            s->beginQuorSliderEdit();
            change(v);
            s->endQuorSliderEdit();
        });
        auto* box = group(0);
        box->setContentsMargins(4, 0, 4, 0);
        box->addWidget(sl);
    };

    // Each case adds its groups from left to right. The order also fixes what buttons() returns.
    switch (kind) {
    case AnnotateQuorPropertiesKind::shape:
        dots(false);
        divider();
        swatches();
        break;
    case AnnotateQuorPropertiesKind::tag:
        dots(true);
        divider();
        swatches();
        break;
    // The tooltip falls back to the normal style for whatever is neither fill nor outline.
    case AnnotateQuorPropertiesKind::text: {
        auto* box = group(2);
        for (auto style : EnumCases<AnnotateQuorTextStyle>::all) {
            const QString tip = style == AnnotateQuorTextStyle::fill      ? Q::fill()
                                : style == AnnotateQuorTextStyle::outline ? Q::outline()
                                                                          : Q::normal();
            button(
                box, tip,
                [style, scheme](QPainter& p, const QRectF& r, const QColor& color) {
                    InlineAreaTextStyleGlyph::paint(p, r, style, color,
                                                    QuorScreenshotTheme::panelBackground(scheme));
                },
                [s, style] { s->setQuorTextStyle(style); },
                [s, style] { return s->quorTextStyle() == style; });
        }
        m_combo = new InlineAreaFontSizeCombo(
            m_state.quorFontSize(), menuOpensUpward, scheme, [s](double size) { s->setQuorFontSize(size); },
            this);
        row->addWidget(m_combo);
        divider();
        swatches();
        break;
    }
    case AnnotateQuorPropertiesKind::mosaic: {
        auto* effects = group(2);
        for (auto effect : AnnotateQuorDrawSettings::mosaicEffects)
            button(
                effects, mosaicTooltip(effect), symbolLabel(mosaicIcon(effect), 15),
                [s, effect] { s->setQuorMosaicEffect(effect); },
                [s, effect] { return s->quorMosaicEffect() == effect; });
        divider();
        auto* modes = group(2);
        const QString autoBlur = Q::autoBlur();
        // The width is the text plus the fixed parts of the label painted below: 6 before the
        // icon, 13 for it, 4 between and 6 at the end. A text 59.3 wide gives 60 + 13 + 4 + 12 =
        // 89. Change these numbers together with the painter's.
        const double autoWidth =
            std::ceil(QFontMetricsF(Typography::systemFont(12)).horizontalAdvance(autoBlur)) + 13 + 4 + 12;
        m_autoBlur = button(
            modes, autoBlur,
            [s, autoBlur, scheme](QPainter& p, const QRectF& r, const QColor&) {
                const QColor c = QuorScreenshotTheme::icon(scheme);
                const QRectF icon(r.left() + 6, r.center().y() - 6.5, 13, 13);
                // The scan state is read at paint time; analysisChanged leads to refresh(), which
                // repaints the button and disables it while the scan runs. drawArc() counts in
                // sixteenths of a degree, so 270 * 16 is three quarters of a circle.
                if (!s->imageTasks().isSensitiveRedactionScanning())
                    p.drawImage(
                        icon, SymbolImage::image(u"wand.and.stars", 13, c, p.device()->devicePixelRatioF()));
                else {
                    p.setPen(QPen(c, 1.5));
                    p.drawArc(icon.adjusted(2, 2, -2, -2), 0, 270 * 16); // a spinner while the scan runs
                }
                p.setPen(c);
                p.setFont(Typography::systemFont(12));
                p.drawText(r.adjusted(6 + 13 + 4, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, autoBlur);
            },
            [s] { s->autoRedactSensitiveData(); }, [] { return false; }, autoWidth);
        for (auto mode : EnumCases<AnnotateQuorMosaicMode>::all)
            button(
                modes, mode == AnnotateQuorMosaicMode::point ? Q::point() : Q::rectangles(),
                symbolLabel(mode == AnnotateQuorMosaicMode::point ? QStringLiteral("paintbrush.pointed")
                                                                  : QStringLiteral("rectangle.dashed"),
                            15),
                [s, mode] { s->setQuorMosaicMode(mode); },
                [s, mode] { return s->toolStyle().quorDrawSettings().mosaicMode == mode; });
        divider();
        slider(
            Q::blurIntensity(), 1, 20, [s] { return s->quorMosaicIntensity(); },
            [s](double v) { s->setQuorMosaicIntensity(v, false); });
        break;
    }
    case AnnotateQuorPropertiesKind::highlight: {
        auto* shapes = group(2);
        for (auto shape : EnumCases<HighlightShape>::all) {
            const QString tip = shape == HighlightShape::ellipse            ? Q::highlightEllipse()
                                : shape == HighlightShape::roundedRectangle ? Q::highlightRoundedRectangle()
                                                                            : Q::highlightRectangle();
            const QString icon = shape == HighlightShape::ellipse            ? QStringLiteral("oval")
                                 : shape == HighlightShape::roundedRectangle ? QStringLiteral("app")
                                                                             : QStringLiteral("rectangle");
            button(
                shapes, tip, symbolLabel(icon, 15), [s, shape] { s->setQuorHighlightShape(shape); },
                [s, shape] { return s->quorHighlightShape() == shape; });
        }
        divider();
        slider(
            Q::opacity(), 0.1, 0.65, [s] { return s->quorHighlightOpacity(); },
            [s](double v) { s->setQuorHighlightOpacity(v, false); });
        divider();
        swatches();
        break;
    }
    case AnnotateQuorPropertiesKind::watermark: {
        m_watermarkField = new QLineEdit(this);
        m_watermarkField->setFixedSize(168, 26);
        m_watermarkField->setFrame(false);
        m_watermarkField->setFont(Typography::systemFont(12));
        m_watermarkField->setPlaceholderText(Q::watermarkPlaceholder(20));
        m_watermarkField->setAccessibleName(Q::watermarkPlaceholder(20));
        m_watermarkField->setTextMargins(8, 0, 8, 0);
        m_watermarkField->setStyleSheet(
            QStringLiteral(
                "QLineEdit { background: transparent; color: %1; border: 1px solid %2; border-radius: 4px; }")
                .arg(QuorScreenshotTheme::icon(scheme).name(QColor::HexArgb),
                     QuorScreenshotTheme::divider(scheme).name(QColor::HexArgb)));
        // textEdited fires for the user's typing but not for setText(). So neither the correction
        // here nor the update in refresh() calls this handler again.
        connect(m_watermarkField, &QLineEdit::textEdited, this, [this, s](const QString& text) {
            const QString limited = AnnotateQuorDrawSettings::limitedWatermarkText(text);
            // setText() moves the cursor to the end, so it is called only when the limit really
            // changed the text; otherwise typing in the middle would throw the cursor off.
            if (limited != text)
                m_watermarkField->setText(limited);
            s->setQuorWatermarkText(limited);
        });
        row->addWidget(m_watermarkField);
        divider();
        slider(
            Q::opacity(), 0.1, 0.65, [s] { return s->quorWatermarkOpacity(); },
            [s](double v) { s->setQuorWatermarkOpacity(v, false); });
        divider();
        swatches();
        break;
    }
    }
    // Must follow the switch, as the width comes from the finished row. The height is 40 + 6 = 46
    // whichever side the caret is on.
    setFixedSize(row->sizeHint().width(), 40 + caretRoom);
    // Only the rounded panel and the caret are painted; the corners and the rest of the caret's
    // strip stay see-through. The shadow effect works from what is painted, so it follows that
    // outline and not the widget's rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 46));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    // Connected after the controls exist, since refresh() walks over them. With this bar as the
    // receiver, Qt drops the connections when it is destroyed.
    connect(&m_state.toolStyle(), &AnnotateToolStyleState::quorDrawSettingsChanged, this,
            &InlineAreaPropertiesBar::refresh);
    connect(&m_state.document(), &AnnotateDocumentState::selectionChanged, this,
            &InlineAreaPropertiesBar::refresh);
    connect(&m_state.document(), &AnnotateDocumentState::annotationsChanged, this,
            &InlineAreaPropertiesBar::refresh);
    connect(&m_state.imageTasks(), &AnnotateImageTaskState::analysisChanged, this,
            &InlineAreaPropertiesBar::refresh);
    connect(&m_state.crop(), &AnnotateCropState::profilesChanged, this, &InlineAreaPropertiesBar::refresh);
    // The controls were built without their current values; this first pass sets the marks, the
    // slider position and the watermark text.
    refresh();
}

// Leaves out the predicates and returns plain pointers; the bar still owns the buttons. The
// auto-blur button is among them.
QList<InlineAreaPropertyButton*> InlineAreaPropertiesBar::buttons() const {
    QList<InlineAreaPropertyButton*> out;
    for (const auto& [b, selected] : m_selectables)
        out << b;
    return out;
}

// Moves the caret without a rebuild. A change of edge moves the same 6 points of margin from one
// side to the other, so the widget's size stays the same and only the content and the panel shift.
void InlineAreaPropertiesBar::setCaret(double caretX, InlineAreaEdge edge) {
    m_caretX = caretX;
    if (edge != m_caretEdge) {
        m_caretEdge = edge;
        const int room = int(caretMargin);
        layout()->setContentsMargins(8, edge == InlineAreaEdge::top ? room : 0, 8,
                                     edge == InlineAreaEdge::bottom ? room : 0);
    }
    update();
}

// With the 46-point height, the panel covers y from 6 to 46 for a caret at the top and from 0 to
// 40 for one at the bottom.
QRectF InlineAreaPropertiesBar::panelRect() const {
    return QRectF(0, m_caretEdge == InlineAreaEdge::top ? caretMargin : 0, width(), height() - caretMargin);
}

void InlineAreaPropertiesBar::refresh() {
    // Stays set until the controls have been updated, because setValue() emits its signal
    // synchronously.
    m_refreshing = true;
    for (const auto& [b, selected] : m_selectables) {
        b->setSelected(selected());
        // Repaints even when the selected flag is unchanged: the thickness dots and the auto-blur
        // label read the state while painting.
        b->update();
    }
    const auto color = m_state.quorColor();
    for (auto* w : m_swatches)
        w->setMarked(color == w->color());
    if (m_autoBlur)
        m_autoBlur->setEnabled(!m_state.imageTasks().isSensitiveRedactionScanning());
    // A slider held by the user is left alone, otherwise a refresh caused by the drag itself could
    // pull the handle from under the pointer.
    if (m_slider && !m_slider->isSliderDown())
        m_slider->setValue(m_sliderValue());
    // While the field has focus its text belongs to the user; replacing it would move the cursor
    // during typing.
    if (m_watermarkField && !m_watermarkField->hasFocus())
        m_watermarkField->setText(m_state.quorWatermarkText());
    m_refreshing = false;
    update();
}

void InlineAreaPropertiesBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = QuorScreenshotTheme::panelCornerRadius;
    QPainterPath panel;
    const QRectF bounds = panelRect();
    panel.addRoundedRect(bounds, r, r);
    p.fillPath(panel, QuorScreenshotTheme::panelBackground(m_scheme));
    QPainterPath border;
    // The half-point inset puts the center of the 1-point line inside the edge, so the whole line
    // falls within the panel.
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.strokePath(border, QPen(QuorScreenshotTheme::panelBorder(m_scheme), 1));
    // The caret reaches outside the bar; inside, it covers the border along its base.
    p.fillPath(InlineAreaCaretShape::path(bounds, m_caretX, m_caretEdge),
               QuorScreenshotTheme::panelBackground(m_scheme));
}
