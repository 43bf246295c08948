/*
 * Builds the History pane as rows of a settings form, paints the backdrop tiles and carries out
 * the clearing of the capture history. Settings flow in a circle: a control writes its key to the
 * injected store, and the store's valueChanged signal makes the matching row show the stored value
 * again, so a change made elsewhere appears here too. Other services are reached through
 * callbacks, which standard() fills with the shared ones. Clearing runs from the confirmation
 * through clearRecords(), which trashes files before it removes records, to the toasts and a fresh
 * measurement of the storage. That measurement is a coroutine that may finish after the pane is
 * gone.
 */
#include "HistorySettingsView.h"

#include "ComboSettingBinding.h"
#include "SettingRow.h"
#include "SettingValueText.h"
#include "SettingsForm.h"
#include "SteppedDoubleSliderBinding.h"
#include "SteppedSliderSettingBinding.h"

#include "Platform/FileManager/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/CaptureStorageManager.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/HistorySettings.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/HistoryBackgroundStyle.h"
#include "Shared/Localization/Texts/HistoryPanelPosition.h"
#include "Shared/Localization/Texts/PreferencesGeneral.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shown in place of a number where a stored 0 means no limit.
const QString infinity = QStringLiteral("∞");
constexpr int historyPickerWidth = 140;
constexpr int sliderWidth = 120;
// The success toast's time on screen; a failure toast follows it.
constexpr double successToastSeconds = 1.7;

// The font and the colour are fixed when the label is made. The label has no parent yet; the
// layout it is added to takes it over.
QLabel* mutedLabel(const QString& text, double size) {
    auto* label = new QLabel(text);
    label->setFont(Typography::systemFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, PlatformColors::secondary());
    label->setPalette(palette);
    return label;
}

// A value readout as wide as the longest text of its range, so the slider does not move.
QLabel* readout(const QString& widest) {
    QLabel* label = mutedLabel(QString(), 12);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured after mutedLabel() has set the font; with the default font the width would not fit
    // the text drawn. For a row whose widest text is "1000", "50" gets the same room, aligned
    // right.
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(widest) + 4);
    return label;
}

// Only 0 stands for no limit: 0 gives "∞", 50 gives "50". Any other stored number is shown as it
// is.
QString countOrInfinity(qint64 value) {
    return value == 0 ? infinity : QString::number(value);
}

} // namespace

// The title is kept as the button's text, which paintEvent() draws itself, and also serves as the
// accessible name. The style is the string compared with the stored setting, so it has to match
// the stored spelling.
HistoryBackgroundStyleTile::HistoryBackgroundStyleTile(QString style, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_style(std::move(style)) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The size is fixed from the label font's height at this moment, because paintEvent() places
    // everything at constant offsets and does not stretch.
    setFixedSize(sizeHint());
}

QSize HistoryBackgroundStyleTile::sizeHint() const {
    // The width is the 72 wide thumbnail with 2 on either side. The height is 4 above the
    // thumbnail, its 52, a gap of 6, one text line and 4 below; the two margins of 4 make up the
    // final 8. Changing the frame in paintEvent() means changing these numbers too.
    return {76, 52 + 6 + QFontMetrics(Typography::systemFont(10)).height() + 8};
}

// Keeps two states in step: m_selected, which paintEvent() reads, and the button's checked state,
// which Qt reports to others such as assistive tools. setChecked() does not emit clicked, so
// calling this from a click handler does not start another round.
void HistoryBackgroundStyleTile::setSelected(bool selected) {
    m_selected = selected;
    setChecked(selected);
    // Needed besides setChecked(), which does nothing when the checked state is already right.
    // After a click the button is checked before m_selected changes, and without this the accent
    // border could be missing.
    update();
}

void HistoryBackgroundStyleTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = PlatformColors::accent(palette());
    // Thumbnail area inside the tile: x from 2 to 74, y from 4 to 56. The cards, border and label
    // below are all placed from it.
    const QRectF frame(2, 4, 72, 52);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    // The shadow under the thumbnail.
    p.fillPath(shape.translated(0, 1), QColor(0, 0, 0, 38));
    // The backdrop: the translucent dark HUD, or the window's own surface.
    if (m_style == QLatin1String("solid")) {
        // Taken from the palette at each paint, so this backdrop follows the light or dark theme;
        // the HUD gradient keeps its dark colours in both.
        p.fillPath(shape, palette().color(QPalette::Window));
    } else {
        QLinearGradient hud(frame.topLeft(), frame.bottomRight());
        hud.setColorAt(0, QColor(58, 60, 68, 235));
        hud.setColorAt(1, QColor(28, 29, 34, 235));
        p.fillPath(shape, hud);
    }
    // A miniature of the panel: a row of three capture cards.
    const QColor card = m_style == QLatin1String("solid")
                            ? withOpacity(PlatformColors::primary(palette()), 0.12)
                            : QColor(255, 255, 255, 46);
    p.setPen(Qt::NoPen);
    p.setBrush(card);
    // The cards start at x 10, 30 and 50 and are 16 wide, so the last ends at 66 and leaves 8 on
    // each side of the frame. They run from y 18 to 42, which leaves 14 above and below.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(frame.left() + 8 + i * 20, frame.top() + 14, 16, 24), 3, 3);
    // The theme is judged by the window colour: a lightness below 128 counts as dark and gets a
    // faint white border instead of a faint black one.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor border = m_selected ? accent : (dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 15));
    const double line = m_selected ? 2 : 1;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, line));
    // The outline is pulled in by half its width, because a pen paints on both sides of its path.
    // A selected tile has a line of 2 and is inset by 1, so the stroke stays inside the frame and
    // both states have the same outer edge.
    p.drawRoundedRect(frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), 8, 8);
    p.setFont(Typography::systemFont(10));
    p.setPen(m_selected ? accent : PlatformColors::primary(palette()));
    // The label starts at y 62, which is the frame's bottom of 56 plus the gap of 6, and may use
    // the rest of the tile.
    p.drawText(QRectF(0, frame.bottom() + 6, width(), height() - frame.bottom() - 6),
               Qt::AlignHCenter | Qt::AlignTop, text());
}

// Binds the pane to the application's shared services. Apart from the defaults, whose address is
// taken here, each service is looked up when its callback runs.
HistorySettingsView::Dependencies HistorySettingsView::standard() {
    Dependencies d;
    d.defaults = &UserDefaults::standard();
    d.measureCaptureStorage = [] { return CaptureStorageManager::shared().calculateCacheSize(); };
    d.ensureCapturesFolder = []() -> std::optional<QString> {
        // The storage manager hands back a URL, while the rest of the pane works with local paths,
        // so it is converted here; a failure becomes an empty optional.
        const auto folder = CaptureStorageManager::shared().ensureCapturesDirectory();
        return folder ? std::optional(folder->toLocalFile()) : std::nullopt;
    };
    d.revealFolder = [](const QString& folder) { FileManager::shared().revealItem(folder); };
    d.confirmClear = [](QWidget* parent, const std::function<void(bool)>& answered) {
        using namespace L10n::PreferencesHistory;
        auto* box = new QMessageBox(QMessageBox::Warning, clearHistoryAlertTitle(),
                                    clearHistoryAlertMessage(), QMessageBox::NoButton, parent);
        QPushButton* clear = box->addButton(clearHistoryConfirm(), QMessageBox::DestructiveRole);
        // The reject role lets Escape act as Cancel.
        box->addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
        box->setWindowModality(Qt::ApplicationModal);
        // Only a click on the destructive button counts as yes. Cancel, or a close without a
        // button, compares unequal and answers false.
        SheetMessageBox::open(box, parent,
                              [clear, answered](QAbstractButton* clicked) { answered(clicked == clear); });
    };
    d.records = [] { return CaptureHistoryStore::shared().records(); };
    d.moveToTrash = [](const QString& path) { return FileManager::shared().moveToTrash(path); };
    d.removeRecords = [](const QList<QUuid>& ids) { CaptureHistoryStore::shared().remove(ids); };
    d.deleteSession = [](const QString& path) {
        AnnotationSessionStore::shared().deleteSession(QUrl::fromLocalFile(path));
    };
    d.toast = [](const QString& message, bool success) {
        // A success stays for 1.7 seconds and an error for 4, since an error may carry a reason
        // and file names to read.
        AppToastManager::shared().show(message, success ? AppToastStyle::success : AppToastStyle::error,
                                       AppToastPosition::bottomCenter, success ? successToastSeconds : 4.0,
                                       AppToastVariant::compact, AppToastIconMode::symbol);
    };
    return d;
}

HistorySettingsView::HistorySettingsView(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)) {
    using namespace L10n::PreferencesHistory;
    // The store is required: it is dereferenced here without a check, and the bindings and signal
    // connections below refer to it, so it has to outlive the pane.
    UserDefaults& defaults = *m_deps.defaults;
    SettingsForm* form = SettingsForm::fill(this);

    QWidget* floating = form->addSection(floatingPanelSection());
    SettingsForm::addToggleRow(floating, defaults, HistorySettings::floatingEnabled,
                               QStringLiteral("rectangle.stack.badge.person.crop"), floatingPanelTitle(),
                               floatingPanelDescription());
    // The panel can also sit in the centre, but that is not offered here; a stored centre stays.
    auto* position = new QComboBox;
    position->setAccessibleName(panelPositionTitle());
    SettingsForm::fitPicker(position, historyPickerWidth);
    new ComboSettingBinding(defaults, HistorySettings::floatingPosition,
                            {{L10n::HistoryPanelPosition::topCenter(), QStringLiteral("topCenter")},
                             {L10n::HistoryPanelPosition::bottomCenter(), QStringLiteral("bottomCenter")}},
                            position);
    // Filed under the setting's name so that row() can find it. Rows with a slider are filed by
    // addSliderRow() instead.
    m_rows.insert(HistorySettings::floatingPosition.name(),
                  new SettingRow(QStringLiteral("arrow.up.and.down"), panelPositionTitle(),
                                 panelPositionDescription(), std::nullopt, position));
    SettingsForm::addRow(floating, m_rows.value(HistorySettings::floatingPosition.name()));

    QWidget* display = form->addSection(displaySection());
    // "All" is the absence of a filter: choosing it removes the key.
    auto* filter = new QComboBox;
    filter->setAccessibleName(defaultFilterTitle());
    SettingsForm::fitPicker(filter, historyPickerWidth);
    // "All" has to stay at index 0: both the display of a missing key and the handler that removes
    // the key rely on that position, not on the item's data.
    filter->addItem(defaultFilterAll(), QString());
    filter->addItem(defaultFilterScreenshots(), QStringLiteral("screenshot"));
    filter->addItem(defaultFilterVideos(), QStringLiteral("video"));
    filter->addItem(defaultFilterGifs(), QStringLiteral("gif"));
    // Brings the picker in line with the store. No stored value selects index 0; a stored value
    // that matches no item gives -1 from findData(), which leaves the picker without a selection
    // and the key untouched.
    const auto showFilter = [this, filter] {
        const QSignalBlocker blocker(filter);
        const std::optional<QString> stored = HistorySettings::floatingDefaultFilter.stored(*m_deps.defaults);
        filter->setCurrentIndex(stored ? filter->findData(*stored) : 0);
    };
    // activated is emitted only when the user picks an item, not on setCurrentIndex(), so showing
    // the stored filter does not write it back.
    connect(filter, &QComboBox::activated, this, [this, filter](int index) {
        if (index == 0)
            HistorySettings::floatingDefaultFilter.remove(*m_deps.defaults);
        else
            HistorySettings::floatingDefaultFilter.write(*m_deps.defaults,
                                                         filter->itemData(index).toString());
    });
    // With the picker as context object, the connection ends when the picker is destroyed, and the
    // lambda no longer uses its pointer.
    connect(&defaults, &UserDefaults::valueChanged, filter, [showFilter](const QString& key) {
        if (HistorySettings::floatingDefaultFilter.isKey(key))
            showFilter();
    });
    showFilter();
    m_rows.insert(HistorySettings::floatingDefaultFilter.name(),
                  new SettingRow(QStringLiteral("line.3.horizontal.decrease.circle"), defaultFilterTitle(),
                                 defaultFilterDescription(), std::nullopt, filter));
    SettingsForm::addRow(display, m_rows.value(HistorySettings::floatingDefaultFilter.name()));

    auto* styles = new QWidget;
    auto* styleRow = new QHBoxLayout(styles);
    styleRow->setContentsMargins(0, 4, 0, 4);
    styleRow->setSpacing(14);
    for (const auto& [style, title] :
         {std::pair{QStringLiteral("hud"), L10n::HistoryBackgroundStyle::hud()},
          std::pair{QStringLiteral("solid"), L10n::HistoryBackgroundStyle::solid()}}) {
        auto* tile = new HistoryBackgroundStyleTile(style, title);
        // The style is copied into the lambda because the list of pairs lives only as long as the
        // loop.
        connect(tile, &QAbstractButton::clicked, this, [this, style] {
            HistorySettings::backgroundStyle.write(*m_deps.defaults, style);
            // A click toggles a checkable button, so clicking the chosen tile unchecks it. Showing
            // the stored style here sets it right again, whether or not the write reports a
            // change.
            showBackgroundStyle();
        });
        styleRow->addWidget(tile);
        m_styleTiles << tile;
    }
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (HistorySettings::backgroundStyle.isKey(key))
            showBackgroundStyle();
    });
    // Has to come after the loop, since it walks the tiles collected there.
    showBackgroundStyle();
    SettingsForm::addRow(display, new SettingRow(QStringLiteral("macwindow"), backgroundStyleTitle(),
                                                 backgroundStyleDescription(), std::nullopt, styles));

    // Panel size: S, the slider, L and the percentage of what is stored, rounded.
    auto* scaleSlider = new QSlider(Qt::Horizontal);
    auto* scale = new SteppedDoubleSliderBinding(defaults, HistorySettings::floatingScale, 0.8, 1.4, 0.05,
                                                 0.001, scaleSlider);
    auto* scaleControl = new QWidget;
    auto* scaleLayout = new QHBoxLayout(scaleControl);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->setSpacing(8);
    scaleLayout->addWidget(mutedLabel(panelSizeSmall(), 10));
    scaleLayout->addWidget(scaleSlider);
    scaleLayout->addWidget(mutedLabel(panelSizeLarge(), 10));
    // Sized for 140, the percentage at the slider's upper end of 1.4.
    QLabel* percent = readout(L10n::PreferencesQuickAccess::percentValue(140));
    scaleLayout->addWidget(percent);
    // The reader passed as stored goes through the binding and not the slider, whose position is
    // limited to its range. The description ignores the value, so only the percentage changes.
    addSliderRow(
        display, HistorySettings::floatingScale.name(), QStringLiteral("arrow.up.left.and.arrow.down.right"),
        panelSizeTitle(), [](double) { return L10n::PreferencesHistory::panelSizeDescription(); },
        scaleControl, scaleSlider, percent, [scale] { return scale->value(); },
        [](double v) {
            return L10n::PreferencesQuickAccess::percentValue(int(SettingValueText::percent(v)));
        });

    // Builds one row for a whole number setting: a slider bound to the key from lower to upper in
    // the given step, with its readout on the left. The binding has to exist before addSliderRow()
    // is called, which reads the value at once.
    const auto countRow = [&](QWidget* section, const Setting<int>& setting, int lower, int upper, int step,
                              const QString& widest, const QString& icon, const QString& title,
                              const std::function<std::optional<QString>(double)>& describe,
                              const std::function<QString(double)>& shown) {
        auto* slider = new QSlider(Qt::Horizontal);
        auto* binding = new SteppedSliderSettingBinding(defaults, setting, lower, upper, step, slider);
        auto* control = new QWidget;
        auto* layout = new QHBoxLayout(control);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        QLabel* value = readout(widest);
        layout->addWidget(value);
        layout->addWidget(slider);
        addSliderRow(
            section, setting.name(), icon, title, describe, control, slider, value,
            [binding] { return double(binding->value()); }, shown);
    };
    const auto plain = [](double v) { return QString::number(qint64(v)); };
    countRow(
        display, HistorySettings::floatingMaxDisplayedItems, 3, 20, 1, QStringLiteral("20"),
        QStringLiteral("number"), maxItemsTitle(),
        [](double) { return L10n::PreferencesHistory::maxItemsDescription(); }, plain);

    QWidget* retention = form->addSection(retentionSection());
    // Runs from 0 to 90 days, and 0 turns expiry off in the texts: the readout shows "∞" and the
    // description says the captures are kept. The readout is sized for three digits, more than the
    // slider can reach, so a larger stored number still fits.
    countRow(
        retention, HistorySettings::retentionDays, 0, 90, 1, QStringLiteral("365"),
        QStringLiteral("clock.arrow.circlepath"), retentionDaysTitle(),
        [](double days) {
            return days == 0 ? L10n::PreferencesHistory::keepForever()
                             : L10n::PreferencesHistory::deleteAfterDays(qint64(days));
        },
        [](double v) { return countOrInfinity(qint64(v)); });
    // Steps of 50 from 0 to 1000 give 21 positions; the lowest is shown as "∞".
    countRow(
        retention, HistorySettings::maxCount, 0, 1000, 50, QStringLiteral("1000"),
        QStringLiteral("archivebox"), maxCountTitle(),
        [](double) { return L10n::PreferencesHistory::maxCountDescription(); },
        [](double v) { return countOrInfinity(qint64(v)); });

    QWidget* storage = form->addSection(storageSection());
    auto* open = new QPushButton(openCaptureStorageButton());
    connect(open, &QPushButton::clicked, this, &HistorySettingsView::revealCaptureStorage);
    // Starts with a placeholder text, which measure() replaces once the size is known.
    m_storageRow = new SettingRow(QStringLiteral("externaldrive.fill"), captureStorageTitle(),
                                  L10n::PreferencesGeneral::calculating(), std::nullopt, open);
    SettingsForm::addRow(storage, m_storageRow);
    m_clear = new QPushButton(clearHistoryButton());
    QPalette red = m_clear->palette();
    red.setColor(QPalette::ButtonText, QColor(255, 59, 48));
    m_clear->setPalette(red);
    connect(m_clear, &QPushButton::clicked, this, &HistorySettingsView::clearHistoryWithConfirmation);
    SettingsForm::addRow(storage, new SettingRow(QStringLiteral("trash"), clearHistoryTitle(),
                                                 clearHistoryDescription(), std::nullopt, m_clear));
}

// Finishes a slider row that the caller has put together: sets the common width and the accessible
// name, adds the row, keeps its texts in line with the store and files the parts under the key.
// The control must already contain the slider and the readout, because neither is added to a
// layout here.
void HistorySettingsView::addSliderRow(QWidget* section, const QString& key, const QString& icon,
                                       const QString& title,
                                       const std::function<std::optional<QString>(double)>& describe,
                                       QWidget* control, QSlider* slider, QLabel* value,
                                       const std::function<double()>& stored,
                                       const std::function<QString(double)>& shown) {
    slider->setFixedWidth(sliderWidth);
    slider->setAccessibleName(title);
    auto* row = new SettingRow(icon, title, describe(stored()), std::nullopt, control);
    SettingsForm::addRow(section, row);
    // The readout and the description echo what is stored, also a value outside the slider's range.
    const auto show = [row, value, describe, stored, shown] {
        const double v = stored();
        value->setText(shown(v));
        row->setDescription(describe(v));
    };
    // The row is the context object, so the connection ends with it. Dragging the slider updates
    // the texts by this same route: the binding writes the key and the change comes back as a
    // signal.
    connect(m_deps.defaults, &UserDefaults::valueChanged, row, [show, key](const QString& changed) {
        if (changed == key)
            show();
    });
    // The readout is still empty at this point; without this call it would stay so until the first
    // change.
    show();
    m_sliders.insert(key, slider);
    m_values.insert(key, value);
    m_rows.insert(key, row);
}

// Selects the tile whose style equals the stored one and deselects the others. Since the stored
// text is first reduced to "hud" or "solid", exactly one of the two tiles ends up selected.
void HistorySettingsView::showBackgroundStyle() {
    // A missing or unknown style reads as the HUD.
    const QString stored =
        m_deps.defaults->optionalString(HistorySettings::backgroundStyle.name()) == QLatin1String("solid")
            ? QStringLiteral("solid")
            : QStringLiteral("hud");
    for (HistoryBackgroundStyleTile* tile : m_styleTiles)
        tile->setSelected(tile->style() == stored);
}

void HistorySettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Measured on every show, as captures may have been added or deleted while the pane was
    // hidden. The row keeps its earlier text until the new result arrives.
    updateCaptureStorageSize();
}

void HistorySettingsView::updateCaptureStorageSize() {
    // The returned task is dropped on purpose of nothing waiting for it: a QCoro task starts when
    // it is called and runs on by itself.
    measure();
}

// Asks for the folder's size and writes it into the storage row. Without a measuring callback it
// ends at once and the row keeps its text.
QCoro::Task<void> HistorySettingsView::measure() {
    if (!m_deps.measureCaptureStorage)
        co_return;
    // The pane may close while the folder is summed.
    QPointer<HistorySettingsView> self(this);
    auto measuring = m_deps.measureCaptureStorage();
    const qint64 bytes = co_await measuring;
    // After the wait, members may be reached only through the guarded pointer, because this can be
    // dangling by then.
    if (self)
        self->m_storageRow->setDescription(CaptureStorageManager::formattedSize(bytes));
}

void HistorySettingsView::revealCaptureStorage() {
    if (!m_deps.ensureCapturesFolder)
        return;
    // Opens nothing when the folder could not be provided or when there is no callback to reveal
    // it.
    if (const auto folder = m_deps.ensureCapturesFolder(); folder && m_deps.revealFolder)
        m_deps.revealFolder(*folder);
}

// Works through the records in two passes: first each file is moved to the trash, then the records
// that got past that step are removed from the store in one call. With three files moved, one file
// already missing and one refused, removed holds 4 ids, keptFiles 1 name, and the log reports 4
// records and 3 files. moveToTrash and removeRecords are called without a check and have to be
// set.
HistorySettingsView::ClearOutcome
HistorySettingsView::clearRecords(const QList<CaptureHistoryRecord>& records) {
    ClearOutcome outcome;
    QSet<QUuid> seen;
    QStringList screenshots;
    int movedFiles = 0;
    for (const CaptureHistoryRecord& record : records) {
        // A repeated id is handled once. A second attempt would find the file gone already and
        // list the same id twice in removed.
        if (seen.contains(record.id))
            continue;
        seen.insert(record.id);
        // A record without a path, or whose file no longer exists, skips the trash and is still
        // removed, so stale entries do not stay in the history.
        if (!record.filePath.isEmpty() && QFileInfo::exists(record.filePath)) {
            const auto moved = m_deps.moveToTrash(record.filePath);
            if (!moved) {
                logErrorMessage(DiagnosticLogCategory::history,
                                QStringLiteral("History clear kept a file it could not move to the trash"),
                                LogContext{{QStringLiteral("fileName"), record.fileName},
                                           {QStringLiteral("error"), moved.error()}});
                outcome.keptFiles << record.fileName;
                if (outcome.trashError.isEmpty())
                    outcome.trashError = moved.error();
                // Skips the lines that mark the record for removal; its annotation session is left
                // alone as well.
                continue;
            }
            ++movedFiles;
        }
        outcome.removed << record.id;
        if (record.captureType == CaptureHistoryType::screenshot)
            screenshots << record.filePath;
    }
    // Nothing to remove means no store call and no log entry, but keptFiles and trashError still
    // reach the caller.
    if (outcome.removed.isEmpty())
        return outcome;
    m_deps.removeRecords(outcome.removed);
    // Sessions go last and only for screenshots whose record has been removed, so a screenshot
    // that stayed in place keeps its edits.
    if (m_deps.deleteSession)
        for (const QString& path : screenshots)
            m_deps.deleteSession(path);
    logInfo(DiagnosticLogCategory::history, QStringLiteral("History records deleted"),
            LogContext{{QStringLiteral("recordCount"), QString::number(outcome.removed.size())},
                       {QStringLiteral("fileCount"), QString::number(movedFiles)}});
    return outcome;
}

void HistorySettingsView::clearHistoryWithConfirmation() {
    // Without a confirmation callback the history is cleared straight away.
    if (!m_deps.confirmClear) {
        clearHistory();
        return;
    }
    // The answer comes later through the callback, so the pane is held by a guarded pointer: if it
    // has been destroyed by then, the answer is ignored.
    m_deps.confirmClear(this, [self = QPointer<HistorySettingsView>(this)](bool confirmed) {
        if (self && confirmed)
            self->clearHistory();
    });
}

// Clears everything the store lists and reports the result. A partly failed run gives two toasts,
// first the number deleted and then the files kept; an empty history gives none.
void HistorySettingsView::clearHistory() {
    const ClearOutcome outcome =
        clearRecords(m_deps.records ? m_deps.records() : QList<CaptureHistoryRecord>());
    if (m_deps.toast) {
        if (!outcome.removed.isEmpty())
            m_deps.toast(L10n::PreferencesHistory::deletedCaptures(outcome.removed.size()), true);
        if (!outcome.keptFiles.isEmpty()) {
            // After the count, which has its moment on screen first; the pane may be gone by then.
            const QString kept =
                outcome.trashError + QStringLiteral(" — ") + outcome.keptFiles.join(QStringLiteral(", "));
            // Waits 1700 ms when a success toast has just been shown, otherwise 0. The application
            // is the context object and the toast function is copied, so the message appears even
            // if the pane has been closed meanwhile.
            QTimer::singleShot(outcome.removed.isEmpty() ? 0 : int(successToastSeconds * 1000), qApp,
                               [toast = m_deps.toast, kept] { toast(kept, false); });
        }
    }
    // The files moved away change the size of the storage, so the row is measured again.
    updateCaptureStorageSize();
}

// This and the two lookups below take a setting's name and give null for a key that was never
// filed. The position and filter settings have a row but no slider or readout.
QSlider* HistorySettingsView::slider(const QString& key) const {
    return m_sliders.value(key);
}

QLabel* HistorySettingsView::valueLabel(const QString& key) const {
    return m_values.value(key);
}

SettingRow* HistorySettingsView::row(const QString& key) const {
    return m_rows.value(key);
}

// Matches the style string exactly and, unlike showBackgroundStyle(), does not fall back to the
// HUD: an unknown style gives null.
HistoryBackgroundStyleTile* HistorySettingsView::styleTile(const QString& style) const {
    for (HistoryBackgroundStyleTile* tile : m_styleTiles)
        if (tile->style() == style)
            return tile;
    return nullptr;
}
