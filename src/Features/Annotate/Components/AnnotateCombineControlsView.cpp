/*
 * Builds the combine section of the sidebar once and then keeps it in step with the combine state.
 * Clicks and slider moves write to the state, or to the move callback for reordering, and the
 * state's `changed` signal brings the result back through `refresh`. The image rows are the one
 * part rebuilt later, when the number of images differs from the number of rows. The state is held
 * by a guarded pointer, so the controls do nothing to it once it is destroyed.
 */
#include "AnnotateCombineControlsView.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/CompactSliderRow.h"
#include "Shared/Components/EditorKit/SidebarSectionHeader.h"
#include "Shared/Localization/Texts/Combine.h"
#include "Shared/Styles/DesignTokens.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A one-pixel line drawn as the widget's own background. It needs `setAutoFillBackground`, because
// the palette's Window colour is otherwise not painted for a child widget.
QFrame* combineDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, PlatformColors::separator());
    line->setPalette(p);
    return line;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Typography::labelSmall());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
    label->setPalette(p);
    return label;
}

// Formats a colour for a style sheet with all four channels as whole numbers from 0 to 255, so
// opaque red becomes "rgba(255,0,0,255)".
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

// Takes the combine out of the document and routes moves back through the document itself. The
// guarded pointer turns a move into a no-op if the document has been destroyed.
AnnotateCombineControlsView::AnnotateCombineControlsView(AnnotateState& state, QWidget* parent)
    : AnnotateCombineControlsView(
          state.combine(),
          [document = QPointer<AnnotateState>(&state)](qsizetype index, qsizetype offset) {
              if (document)
                  document->moveCombineImage(index, offset);
          },
          parent) {}

AnnotateCombineControlsView::AnnotateCombineControlsView(AnnotateCombineState& combine, MoveImage moveImage,
                                                         QWidget* parent)
    : QWidget(parent), m_combine(&combine), m_moveImage(std::move(moveImage)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Spacing::md));

    auto* mode = new QWidget(this);
    auto* modeColumn = new QVBoxLayout(mode);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(int(Spacing::sm));
    modeColumn->addWidget(new SidebarSectionHeader(L10n::Combine::mode(), mode));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one mode unchecks the other. The enum
    // value serves as the button's id, which is how `refresh` finds the button for the current
    // mode.
    m_modeGroup = new QButtonGroup(this);
    for (auto [value, title] : {std::pair{CombineImagesMode::autoStitch, L10n::Combine::autoStitch()},
                                std::pair{CombineImagesMode::freeCanvas, L10n::Combine::freeCanvas()}}) {
        auto* b = new QToolButton(mode);
        b->setText(title);
        b->setAccessibleName(title);
        b->setCheckable(true);
        b->setFont(Typography::labelSmall());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_modeGroup->addButton(b, int(value));
        // Listens to `clicked`, not `toggled`: `setChecked` in `refresh` emits only `toggled`, so
        // showing the state never writes it back.
        connect(b, &QToolButton::clicked, this, [this, value] {
            if (m_combine)
                m_combine->setCombineMode(value);
        });
        segments->addWidget(b);
    }
    modeColumn->addLayout(segments);
    column->addWidget(mode);
    column->addWidget(combineDivider(this));

    m_arrangement = new QWidget(this);
    auto* arrangement = new QVBoxLayout(m_arrangement);
    arrangement->setContentsMargins(0, 0, 0, 0);
    arrangement->setSpacing(int(Spacing::sm));
    auto* header = new QHBoxLayout;
    header->addWidget(new SidebarSectionHeader(L10n::Combine::arrangement(), m_arrangement));
    header->addStretch(1);
    // Stays empty until `refresh` fills it with the direction that smart stitching resolved to.
    m_resolved = secondaryLabel({}, m_arrangement);
    header->addWidget(m_resolved);
    arrangement->addLayout(header);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(int(Spacing::xs));
    // Same scheme as the mode group: exclusive, with the direction's enum value as the id. A
    // direction added to the enum needs a button here, or the lookup by id in `refresh` returns
    // null.
    m_directionGroup = new QButtonGroup(this);
    for (auto [direction, title, symbol] :
         {std::tuple{CombineImagesDirection::smart, L10n::Combine::smart(), u"sparkles"},
          std::tuple{CombineImagesDirection::horizontal, L10n::Combine::horizontal(), u"rectangle.split.3x1"},
          std::tuple{CombineImagesDirection::vertical, L10n::Combine::vertical(), u"rectangle.split.1x2"}}) {
        auto* b = new QToolButton(m_arrangement);
        b->setText(title);
        b->setAccessibleName(title);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(
            QIcon(QPixmap::fromImage(SymbolImage::image(symbol, 12, SidebarColors::labelSecondary(), 2))));
        b->setFont(Typography::labelSmall());
        b->setMinimumHeight(38);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QColor accent = PlatformColors::accent();
        b->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: 1px solid transparent; border-radius: "
                           "6px; color: %2; } QToolButton:checked { background: %3; border-color: %4; "
                           "color: white; }")
                .arg(rgba(SidebarColors::itemDefault()), rgba(SidebarColors::labelSecondary()),
                     rgba(withOpacity(accent, 0.75)), rgba(accent)));
        m_directionGroup->addButton(b, int(direction));
        connect(b, &QToolButton::clicked, this, [this, direction] {
            if (m_combine)
                m_combine->setCombineDirection(direction);
        });
        buttons->addWidget(b);
    }
    arrangement->addLayout(buttons);
    column->addWidget(m_arrangement);
    column->addWidget(combineDivider(this));

    auto* images = new QWidget(this);
    auto* imagesColumn = new QVBoxLayout(images);
    imagesColumn->setContentsMargins(0, 0, 0, 0);
    imagesColumn->setSpacing(int(Spacing::sm));
    auto* imagesHeader = new QHBoxLayout;
    imagesHeader->addWidget(new SidebarSectionHeader(L10n::Combine::images(), images));
    imagesHeader->addStretch(1);
    m_count = secondaryLabel({}, images);
    imagesHeader->addWidget(m_count);
    imagesColumn->addLayout(imagesHeader);
    // A layout of its own for the image rows, so `rebuildRows` can empty it without touching the
    // header above.
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(int(Spacing::sm));
    imagesColumn->addLayout(m_rowColumn);
    column->addWidget(images);
    column->addWidget(combineDivider(this));

    m_spacing = new QWidget(this);
    auto* spacing = new QVBoxLayout(m_spacing);
    spacing->setContentsMargins(0, 0, 0, 0);
    spacing->setSpacing(int(Spacing::sm));
    spacing->addWidget(new SidebarSectionHeader(L10n::Combine::spacing(), m_spacing));
    // The gap runs from 0 to 80. The slider row gets a reader and a writer instead of a value, so
    // the combine state stays the one place where the gap is kept; the reader falls back to 0 when
    // the state is gone.
    m_gapRow = new CompactSliderRow(
        L10n::Combine::imageGap(), 0, 80, [this] { return m_combine ? m_combine->combineGap() : 0.0; },
        [this](double v) {
            if (m_combine)
                m_combine->setCombineGap(v);
        },
        {}, m_spacing);
    spacing->addWidget(m_gapRow);
    column->addWidget(m_spacing);

    // The first `refresh` has to come last, since it uses the groups, labels, blocks and gap row
    // created above.
    connect(&combine, &AnnotateCombineState::changed, this, &AnnotateCombineControlsView::refresh);
    refresh();
}

QList<QAbstractButton*> AnnotateCombineControlsView::modeButtons() const {
    return m_modeGroup->buttons();
}

QList<QAbstractButton*> AnnotateCombineControlsView::directionButtons() const {
    return m_directionGroup->buttons();
}

// Copies the state into the widgets and never the other way. It can be called at any time after
// construction and leaves everything as it was when the state is gone.
void AnnotateCombineControlsView::refresh() {
    if (!m_combine)
        return;
    const AnnotateCombineState& c = *m_combine;
    m_modeGroup->button(int(c.combineMode()))->setChecked(true);
    m_directionGroup->button(int(c.combineDirection()))->setChecked(true);
    const bool smart = c.combineDirection() == CombineImagesDirection::smart;
    m_resolved->setVisible(smart);
    // The text is set even while the label is hidden, so it is already right when smart is chosen.
    // Any resolved direction other than horizontal reads as vertical.
    m_resolved->setText(c.combineResolvedDirection() == CombineImagesDirection::horizontal
                            ? L10n::Combine::horizontal()
                            : L10n::Combine::vertical());
    const qsizetype count = c.combineImageCount();
    m_count->setText(QString::number(count));
    // Rows are titled by position and their buttons carry an index, not an image, so a reorder
    // that keeps the count needs no rebuild. Going from 2 images to 3 replaces all the rows.
    if (count != m_rows.size())
        rebuildRows(count);
    // A free canvas places the images by hand: no direction and no gap to speak of.
    const bool free = c.combineMode() == CombineImagesMode::freeCanvas;
    for (QWidget* block : {m_arrangement, m_spacing}) {
        block->setEnabled(!free);
        if (free) {
            // The block takes ownership of its effect and deletes the previous one, so a new
            // effect on each refresh does not pile up. Setting null removes the dimming.
            auto* dim = new QGraphicsOpacityEffect(block);
            dim->setOpacity(0.45);
            block->setGraphicsEffect(dim);
        } else {
            block->setGraphicsEffect(nullptr);
        }
    }
    m_gapRow->refresh();
}

// Replaces every row with `count` new ones; a count of 0 leaves the column empty.
void AnnotateCombineControlsView::rebuildRows(qsizetype count) {
    while (QLayoutItem* item = m_rowColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once because `deleteLater` waits for the event loop, and the old row would
            // otherwise still show beside the new ones. The delay also keeps a button alive if its
            // own click is what led here.
            w->hide();
            w->deleteLater();
        }
        // `takeAt` hands the layout item to the caller, and deleting the item does not delete its
        // widget, so both need their own cleanup.
        delete item;
    }
    // The entries point into the rows just scheduled for deletion, so they must go before anyone
    // reads `rows` again.
    m_rows.clear();
    const QString fill = rgba(SidebarColors::itemDefault());
    for (qsizetype i = 0; i < count; ++i) {
        auto* row = new QFrame(this);
        // The name limits the style to the row's frame. QLabel is itself a QFrame, so a plain
        // QFrame rule would also give the labels inside a background.
        row->setObjectName(QStringLiteral("combineImageRow"));
        row->setStyleSheet(
            QStringLiteral("QFrame#combineImageRow { background: %1; border-radius: 6px; }").arg(fill));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(int(Spacing::sm), 6, int(Spacing::sm), 6);
        layout->setSpacing(int(Spacing::xs));
        auto* photo = new QLabel(row);
        photo->setPixmap(QPixmap::fromImage(SymbolImage::image(u"photo", 12, PlatformColors::accent(), 2)));
        auto* title = new QLabel(L10n::Combine::image(i + 1), row);
        title->setFont(Typography::labelSmall());
        layout->addWidget(photo);
        layout->addWidget(title);
        layout->addStretch(1);
        // Captures by reference because it is called only within this pass of the loop.
        const auto chevron = [&](const char16_t* symbol, const QString& help, qsizetype offset) {
            auto* b = new QToolButton(row);
            b->setAutoRaise(true);
            b->setIcon(
                QIcon(QPixmap::fromImage(SymbolImage::image(symbol, 10, SidebarColors::labelPrimary(), 2))));
            b->setToolTip(help);
            b->setAccessibleName(help);
            // Copies the index and offset, since the click comes long after the loop variables are
            // gone.
            connect(b, &QToolButton::clicked, this, [this, i, offset] { m_moveImage(i, offset); });
            layout->addWidget(b);
            return b;
        };
        QAbstractButton* up = chevron(u"chevron.up", L10n::Combine::moveEarlier(), -1);
        QAbstractButton* down = chevron(u"chevron.down", L10n::Combine::moveLater(), +1);
        // The ends cannot move outward. With 3 images, row 0 can only go down, row 1 both ways and
        // row 2 only up; a single image has both buttons disabled.
        up->setEnabled(i > 0);
        down->setEnabled(i < count - 1);
        m_rows << Row{title, up, down};
        m_rowColumn->addWidget(row);
    }
}
