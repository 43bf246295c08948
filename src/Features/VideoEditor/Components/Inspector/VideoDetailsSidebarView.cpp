/*
 * Shows a VideoDetailsContent as rows of labels and values in a scrolling column and keeps it in
 * step with the document. Document signals reach rebuild() directly, while facts about the file
 * take a detour: readAttributes() runs the reader on a worker, and the watcher's finished handler
 * stores the result before it calls rebuild(). rebuild() compares the new content with what is on
 * display and replaces the widgets only if they differ. m_readAgain folds all changes that arrive
 * during a read into one further read.
 */
#include "Features/VideoEditor/Components/Inspector/VideoDetailsSidebarView.h"

#include "Features/VideoEditor/Components/Inspector/InspectorScrollArea.h"
#include "Features/VideoEditor/Components/Timeline/ZoomColors.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// `parent` must not be null, since its device pixel ratio is read for the image. The label's size
// is fixed to `side` in logical pixels.
QLabel* symbolLabel(const QString& symbol, double side, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(SymbolImage::image(symbol, side, tint, parent->devicePixelRatioF())));
    label->setFixedSize(int(side), int(side));
    return label;
}

} // namespace

VideoDetailsSidebarView::DetailRow::DetailRow(QString label, QString value, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_value(std::move(value)) {
    // row() finds a row by this object name. The members are used from here on because the
    // parameters have been moved from.
    setObjectName(m_label);
    setAccessibleName(m_label);
    setAccessibleDescription(m_value);
    setToolTip(m_value);
    setFont(Typography::labelMedium());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The hint leaves room for the whole value. Its height is one line of text, which the fixed
// vertical policy then enforces.
QSize VideoDetailsSidebarView::DetailRow::sizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(m_label) + 8 + m.horizontalAdvance(m_value), m.height()};
}

QString VideoDetailsSidebarView::DetailRow::displayedValue() const {
    const QFontMetrics m(font());
    // The value gets what the label and a gap leave over: in a row 200 wide with a label of 60,
    // that is 140 less the gap. A row narrower than its label would give a negative width, hence
    // the floor of 0.
    const int room = std::max(0, width() - m.horizontalAdvance(m_label) - int(Spacing::sm));
    return m.elidedText(m_value, Qt::ElideMiddle, room);
}

void VideoDetailsSidebarView::DetailRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(SidebarColors::labelSecondary(palette()));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    p.setPen(SidebarColors::labelPrimary(palette()));
    // Both texts are drawn into the full rectangle. They stay apart because the value has been
    // shortened to the room beside the label, measured in the same font.
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, displayedValue());
}

// The reader is kept for every later read and is called on a worker thread, so one passed in must
// not touch widgets or the document.
VideoDetailsSidebarView::VideoDetailsSidebarView(VideoEditorState& state, VideoFileAttributesReader reader,
                                                 const QLocale& locale, QWidget* parent)
    : QWidget(parent), m_state(state), m_reader(reader ? std::move(reader) : &VideoFileAttributes::read),
      m_locale(locale) {
    setObjectName(QStringLiteral("videoDetailsSidebarView"));
    QScrollArea* scroll = InspectorScrollArea::fill(this);

    auto* column = new QWidget(scroll);
    auto* layout = new QVBoxLayout(column);
    const int md = int(Spacing::md);
    layout->setContentsMargins(md, md, md, md);
    layout->setSpacing(md);

    auto* header = new QHBoxLayout;
    const QColor accent = ZoomColors::primary(palette());
    header->addWidget(symbolLabel(QStringLiteral("info.circle.fill"), 16, accent, column));
    auto* title = new QLabel(L10n::VideoEditor::videoDetails(), column);
    title->setFont(Typography::sectionHeader());
    header->addWidget(title);
    header->addStretch();
    auto* close = new QPushButton(column);
    close->setObjectName(QStringLiteral("videoDetailsClose"));
    close->setAccessibleName(L10n::Common::close());
    close->setFlat(true);
    close->setFixedSize(16, 16);
    // Reached with Tab, but a click does not move the focus to it.
    close->setFocusPolicy(Qt::TabFocus);
    close->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(
        QStringLiteral("xmark"), 12, SidebarColors::labelSecondary(palette()), devicePixelRatioF()))));
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // The view does not hide itself; it only clears the flag in the document.
    connect(close, &QPushButton::clicked, this, [this] { m_state.setVideoInfoSidebarVisible(false); });
    header->addWidget(close);
    layout->addLayout(header);

    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // HexArgb keeps the separator's transparency, which the default name format drops.
    divider->setStyleSheet(
        QStringLiteral("color: %1").arg(PlatformColors::separator(palette()).name(QColor::HexArgb)));
    layout->addWidget(divider);

    // The sections have a container of their own, so rebuild() can empty it without touching the
    // header and divider.
    m_sections = new QWidget(column);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(md);
    layout->addWidget(m_sections);
    layout->addSpacing(int(Spacing::lg));
    layout->addStretch();
    scroll->setWidget(column);

    connect(&m_watcher, &QFutureWatcher<VideoFileAttributes>::finished, this, [this] {
        // A change came in during the read, so this result may be out of date and is dropped
        // unseen. Without clearing the flag, each finish would start another read. attributesRead
        // is emitted only for a result that is kept.
        if (m_readAgain) {
            m_readAgain = false;
            readAttributes();
            return;
        }
        m_attributes = m_watcher.result();
        rebuild();
        Q_EMIT attributesRead();
    });
    // The file itself changes by a rename or a save; everything else is the document's own.
    for (auto signal : {&VideoEditorState::sourceURLChanged, &VideoEditorState::hasUnsavedChangesChanged,
                        &VideoEditorState::isExportingChanged})
        connect(&state, signal, this, &VideoDetailsSidebarView::readAttributes);
    // sourceURLChanged is in both lists: the name and folder change at once, the size and dates
    // when the read returns.
    for (auto signal : {&VideoEditorState::sourceURLChanged, &VideoEditorState::durationChanged,
                        &VideoEditorState::naturalSizeChanged, &VideoEditorState::zoomSegmentsChanged,
                        &VideoEditorState::gifDurationChanged, &VideoEditorState::autoFocusPathsChanged})
        connect(&state, signal, this, &VideoDetailsSidebarView::rebuild);
    // Gives the panel its rows before the first read is started. The finished handler is already
    // connected by then, so even a quick read is noticed.
    rebuild();
    readAttributes();
}

VideoDetailsSidebarView::~VideoDetailsSidebarView() = default;

void VideoDetailsSidebarView::readAttributes() {
    // One read at a time; a change during it reads once more when it returns.
    if (m_watcher.isRunning()) {
        m_readAgain = true;
        return;
    }
    // The path is taken from the document here, on the view's own thread. run() copies it along
    // with the reader, so the task needs neither the document nor this view and may end after the
    // view is gone.
    m_watcher.setFuture(QtConcurrent::run(m_reader, m_state.sourceURL().toLocalFile()));
}

void VideoDetailsSidebarView::rebuild() {
    VideoDetailsContent next = VideoDetailsContent::make(m_state, m_attributes, m_locale);
    // Equal content keeps its widgets, so a signal that changes no shown text costs only the
    // comparison. The count ensures that an empty layout is filled in any case.
    if (next == m_content && m_sectionsLayout->count() > 0)
        return;
    m_content = std::move(next);
    // takeAt() gives up the layout item but does not delete its widget, so both are deleted here.
    // It happens at once, so that lookups by object name do not find old rows; pointers obtained
    // from row() are invalid afterwards.
    while (auto* item = m_sectionsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& section : m_content.sections) {
        auto* box = new QWidget(m_sections);
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(int(Spacing::sm));
        auto* title = new QLabel(section.title.toUpper(), box);
        title->setObjectName(QStringLiteral("sectionTitle"));
        title->setFont(Typography::labelSmall());
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, SidebarColors::labelSecondary(palette()));
        title->setPalette(pal);
        rows->addWidget(title);
        for (const auto& r : section.rows)
            rows->addWidget(new DetailRow(r.label, r.value, box));
        m_sectionsLayout->addWidget(box);
    }
}

// Reads the labels on screen rather than m_content, and depends on the object name that rebuild()
// gives each title.
QStringList VideoDetailsSidebarView::shownSectionTitles() const {
    QStringList titles;
    for (const auto* label : m_sections->findChildren<QLabel*>(QStringLiteral("sectionTitle")))
        titles << label->text();
    return titles;
}

// `label` is the localized text. The result is null if no row has it, and must not be kept across
// a rebuild().
const VideoDetailsSidebarView::DetailRow* VideoDetailsSidebarView::row(const QString& label) const {
    return m_sections->findChild<DetailRow*>(label);
}
