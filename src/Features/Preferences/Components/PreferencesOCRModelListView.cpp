#include "PreferencesOCRModelListView.h"

#include "PreferencesCustomOCRModelSheet.h"
#include "SettingsForm.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesCapture.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One model: a tap anywhere outside its menu selects it.
class ModelRow : public QWidget {
public:
    ModelRow(std::optional<QUuid> custom, std::function<void()> tapped)
        : custom(custom), m_tapped(std::move(tapped)) {}
    std::optional<QUuid> custom;
    QLabel* title = nullptr;
    QLabel* detail = nullptr;
    QLabel* mark = nullptr;
    QLabel* busy = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tapped();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_tapped;
};

// ModelRow has no meta-object of its own, so it is found by name.
const QString rowName = QStringLiteral("ocrModelRow");

QList<ModelRow*> rowsOf(const QWidget* list) {
    QList<ModelRow*> rows;
    for (QWidget* child : list->findChildren<QWidget*>(rowName))
        rows << static_cast<ModelRow*>(child);
    return rows;
}

QLabel* badge(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Typography::systemFont(9, QFont::DemiBold));
    label->setContentsMargins(7, 3, 7, 3);
    label->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 8px; background: rgba(128,128,128,0.18); }"));
    return label;
}

} // namespace

PreferencesOCRModelListView::Dialogs PreferencesOCRModelListView::standardDialogs() {
    Dialogs d;
    d.confirmRemoval = [](QWidget* parent, const QString& name, const std::function<void(bool)>& answered) {
        auto* box = new QMessageBox(
            QMessageBox::Warning, L10n::PreferencesCapture::ocrModelRemoveCustomTitle(),
            L10n::PreferencesCapture::ocrModelRemoveCustomMessage(name), QMessageBox::NoButton, parent);
        QPushButton* remove = box->addButton(L10n::mnemonicSafe(L10n::PreferencesCapture::ocrModelRemove()),
                                             QMessageBox::DestructiveRole);
        box->addButton(L10n::mnemonicSafe(L10n::Common::cancel()), QMessageBox::RejectRole);
        SheetMessageBox::open(box, parent,
                              [remove, answered](QAbstractButton* clicked) { answered(clicked == remove); });
    };
    d.showTestResult = [](QWidget* parent, const QString& title, const QString& message) {
        SheetMessageBox::open(
            new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, parent), parent);
    };
    return d;
}

PreferencesOCRModelListView::PreferencesOCRModelListView(
    std::unique_ptr<PreferencesOCRModelListViewModel> model, Dialogs dialogs, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_dialogs(std::move(dialogs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_rowsPanel = new QWidget;
    auto* rows = new QVBoxLayout(m_rowsPanel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    layout->addWidget(m_rowsPanel);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* add = new QPushButton(L10n::mnemonicSafe(L10n::PreferencesCapture::ocrModelAddCustom()));
    add->setAccessibleName(L10n::PreferencesCapture::ocrModelAddCustom());
    footer->addWidget(add);
    layout->addLayout(footer);
    m_add = add;
    connect(add, &QPushButton::clicked, this, [this] { presentSheet(std::nullopt); });
    m_model->changed = [this] {
        rebuildRows();
        presentPending();
    };
    rebuildRows();
}

PreferencesOCRModelListView::~PreferencesOCRModelListView() {
    m_model->changed = nullptr;
    delete m_sheet;
}

void PreferencesOCRModelListView::rebuildRows() {
    while (QLayoutItem* item = m_rowsPanel->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addRow = [this](std::optional<QUuid> custom, const QString& name, bool isDefault,
                               const QString& detailText, const std::optional<CustomOCRModel>& model) {
        const OCRModelSelection choice =
            custom ? OCRModelSelection::custom(*custom) : OCRModelSelection::builtIn();
        auto* row = new ModelRow(custom, [this, choice] { m_model->select(choice); });
        row->setObjectName(rowName);
        row->setAccessibleName(name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        row->title = new QLabel(name);
        row->title->setFont(Typography::systemFont(13, QFont::Medium));
        titleLine->addWidget(row->title);
        titleLine->addWidget(badge(isDefault ? L10n::PreferencesCapture::ocrModelDefaultBadge()
                                             : L10n::PreferencesCapture::ocrModelCustomBadge()));
        titleLine->addStretch(1);
        texts->addLayout(titleLine);
        row->detail = new QLabel;
        row->detail->setFont(Typography::systemFont(10));
        row->detail->setForegroundRole(QPalette::PlaceholderText);
        // One line, cut in the middle so the host and the path's end both show.
        row->detail->setText(row->detail->fontMetrics().elidedText(detailText, Qt::ElideMiddle, 320));
        row->detail->setToolTip(detailText);
        texts->addWidget(row->detail);
        layout->addLayout(texts, 1);
        row->mark = new QLabel;
        row->mark->setPixmap(QPixmap::fromImage(
            SymbolImage::image(u"checkmark", 14, PlatformColors::accent(palette()), devicePixelRatioF())));
        row->mark->setVisible(m_model->isSelected(choice));
        layout->addWidget(row->mark);
        if (model) {
            row->busy = new QLabel(QStringLiteral("…"));
            row->busy->setVisible(m_model->testingConnectionModelID == model->id);
            layout->addWidget(row->busy);
            auto* actions = new QToolButton;
            actions->setAccessibleName(name);
            actions->setIcon(QIcon(QPixmap::fromImage(SymbolImage::image(
                u"ellipsis.circle", 16, PlatformColors::secondary(palette()), devicePixelRatioF()))));
            actions->setAutoRaise(true);
            actions->setPopupMode(QToolButton::InstantPopup);
            actions->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
            actions->setFixedWidth(24);
            auto* menu = new QMenu(actions);
            const CustomOCRModel& m = *model;
            menu->addAction(L10n::mnemonicSafe(L10n::PreferencesCapture::ocrModelEdit()), this,
                            [this, m] { presentSheet(m); });
            menu->addAction(L10n::mnemonicSafe(L10n::PreferencesCapture::ocrModelTestConnection()), this,
                            [this, m] { requestTest(m); });
            menu->addSeparator();
            menu->addAction(L10n::mnemonicSafe(L10n::PreferencesCapture::ocrModelRemove()), this,
                            [this, m] { requestRemoval(m); });
            actions->setMenu(menu);
            layout->addWidget(actions);
        }
        SettingsForm::addRow(m_rowsPanel, row);
    };
    addRow(std::nullopt, L10n::PreferencesCapture::ocrModelBuiltinTitle(), true,
           L10n::PreferencesCapture::ocrModelBuiltinDescription(), std::nullopt);
    for (const CustomOCRModel& model : m_model->store().models())
        // An address may carry a token in its query: the list never shows one.
        addRow(model.id, model.name, false, redactUrlQueries(model.baseURL), model);
}

QList<QStringList> PreferencesOCRModelListView::rowTexts() const {
    QList<QStringList> texts;
    for (ModelRow* row : rowsOf(this))
        texts << QStringList{row->title->text(), row->detail->toolTip()};
    return texts;
}

void PreferencesOCRModelListView::tapRow(const std::optional<QUuid>& custom) {
    m_model->select(custom ? OCRModelSelection::custom(*custom) : OCRModelSelection::builtIn());
}

bool PreferencesOCRModelListView::rowIsMarked(const std::optional<QUuid>& custom) const {
    for (ModelRow* row : rowsOf(this))
        if (row->custom == custom)
            return !row->mark->isHidden();
    return false;
}

bool PreferencesOCRModelListView::rowIsTesting(const QUuid& custom) const {
    for (ModelRow* row : rowsOf(this))
        if (row->custom == custom)
            return row->busy && !row->busy->isHidden();
    return false;
}

void PreferencesOCRModelListView::presentSheet(std::optional<CustomOCRModel> editing) {
    m_model->sheetRequest =
        PreferencesOCRModelListViewModel::SheetRequest{QUuid::createUuid(), std::move(editing)};
    presentPending();
}

void PreferencesOCRModelListView::requestRemoval(const CustomOCRModel& model) {
    m_model->removeCustomCandidate = model;
    QPointer<PreferencesOCRModelListView> self(this);
    const auto answered = [self](bool confirmed) {
        if (!self)
            return;
        if (confirmed && self->m_model->removeCustomCandidate)
            self->m_model->removeCustom(*self->m_model->removeCustomCandidate);
        self->m_model->removeCustomCandidate.reset();
    };
    if (m_dialogs.confirmRemoval)
        m_dialogs.confirmRemoval(this, model.name, answered);
    else
        answered(false);
}

void PreferencesOCRModelListView::requestTest(const CustomOCRModel& model) {
    m_model->testConnection(model);
}

void PreferencesOCRModelListView::presentPending() {
    if (m_model->sheetRequest && m_model->sheetRequest->id != m_shownSheetRequest) {
        m_shownSheetRequest = m_model->sheetRequest->id;
        delete m_sheet;
        m_sheet =
            new PreferencesCustomOCRModelSheet(m_model->store(), m_model->keychain(), m_model->session(),
                                               m_model->sheetRequest->editing, window());
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        const QUuid request = *m_shownSheetRequest;
        connect(m_sheet, &QDialog::finished, this, [this, request] {
            if (m_model->sheetRequest && m_model->sheetRequest->id == request)
                m_model->sheetRequest.reset();
        });
        m_sheet->open();
    }
    // The result alert comes after the event that finished the test, never inside it.
    if (m_model->connectionTestResult && !m_resultQueued) {
        m_resultQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_resultQueued = false;
            const auto result = m_model->connectionTestResult;
            if (!result)
                return;
            QPointer<PreferencesOCRModelListView> self(this);
            if (m_dialogs.showTestResult)
                m_dialogs.showTestResult(this, result->title, result->message);
            if (self && m_model->connectionTestResult && m_model->connectionTestResult->id == result->id)
                m_model->connectionTestResult.reset();
        });
    }
}
