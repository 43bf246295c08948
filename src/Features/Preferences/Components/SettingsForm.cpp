/*
 * Builds a settings pane as a scrolling column of headers and framed panels. addSection() answers
 * a panel, which the static row helpers then take as their section, so a section must exist before
 * its rows. Rows with a switch also get a binding to the stored setting. Pickers get a helper
 * object that keeps their minimum width in step with their contents.
 */
#include "SettingsForm.h"

#include "SettingRow.h"
#include "ToggleSettingBinding.h"

#include "Shared/Styles/DesignTokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A pane fits its window; one that cannot (a larger preview, a longer language) scrolls across
    // rather than hide its controls past the edge.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(20, 16, 20, 20);
    m_sections->setSpacing(6);
    // The stretch keeps short forms at the top and stays the last item. An empty form therefore
    // counts 1, which addSection() relies on both for spacing and for its insert position.
    m_sections->addStretch(1);
    setWidget(content);
}

SettingsForm* SettingsForm::fill(QWidget* pane) {
    auto* form = new SettingsForm(pane);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    return form;
}

QWidget* SettingsForm::addSection(const QString& title) {
    auto* header = new QLabel(title);
    header->setFont(Typography::systemFont(13, QFont::DemiBold));
    return addSection(static_cast<QWidget*>(header));
}

QWidget* SettingsForm::addSection(QWidget* header) {
    // A count above 1 means a section is already there: the first header gets no top margin, later
    // ones get 14.
    header->setContentsMargins(4, m_sections->count() > 1 ? 14 : 0, 0, 2);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("settingsSection"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(12, 6, 12, 6);
    rows->setSpacing(4);
    // Before the trailing stretch.
    m_sections->insertWidget(m_sections->count() - 1, header);
    m_sections->insertWidget(m_sections->count() - 1, panel);
    return panel;
}

namespace {

// Holds a picker's width at its longest item within bounds, as a minimum, so that a tight row wraps
// its title instead of narrowing the picker. Worked out again when the items, the font or the
// style change.
class PickerFit : public QObject {
public:
    PickerFit(QComboBox* picker, int minimumWidth, int maximumWidth)
        : QObject(picker), m_picker(picker), m_minimum(minimumWidth), m_maximum(maximumWidth) {
        picker->installEventFilter(this);
        // The connections go to the model the picker has at this moment, so a custom model has to
        // be set before fitPicker() is called.
        QAbstractItemModel* model = picker->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &PickerFit::fit);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &PickerFit::fit);
        connect(model, &QAbstractItemModel::modelReset, this, &PickerFit::fit);
        connect(model, &QAbstractItemModel::dataChanged, this, &PickerFit::fit);
        fit();
    }

protected:
    // Only watches: the event still goes on to the picker.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange ||
            event->type() == QEvent::StyleChange)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // With bounds of 120 and 200, a size hint of 90 gives 120, 150 stays 150, and 260 gives 200.
    // The lower bound must not exceed the upper one, or std::clamp is undefined.
    void fit() {
        m_picker->setMinimumWidth(0);
        m_picker->setMinimumWidth(std::clamp(m_picker->sizeHint().width(), m_minimum, m_maximum));
    }

    QComboBox* m_picker;
    int m_minimum;
    int m_maximum;
};

} // namespace

void SettingsForm::fitPicker(QComboBox* picker, int minimumWidth, int maximumWidth) {
    // Makes the size hint follow the present items, not just those at the first show; PickerFit
    // measures by that hint.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setMaximumWidth(maximumWidth);
    new PickerFit(picker, minimumWidth, maximumWidth);
}

// The section must be a panel from addSection(): the cast to its vertical layout is unchecked. A
// separator goes in only when the panel already holds something, so the first row has none above
// it.
void SettingsForm::addRow(QWidget* section, QWidget* row) {
    auto* rows = static_cast<QVBoxLayout*>(section->layout());
    if (rows->count() > 0) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        QPalette p = line->palette();
        p.setColor(QPalette::WindowText, PlatformColors::separator(p));
        line->setPalette(p);
        rows->addWidget(line);
    }
    rows->addWidget(row);
}

ToggleSettingBinding* SettingsForm::addToggleRow(QWidget* section, UserDefaults& defaults,
                                                 const Setting<bool>& setting, const QString& icon,
                                                 const QString& title, const QString& description) {
    // Made without a parent; SettingRow adopts it and gives it the row's title as its accessible
    // name.
    auto* toggle = new QCheckBox;
    auto* binding = new ToggleSettingBinding(defaults, setting, toggle);
    addRow(section, new SettingRow(icon, title, description, std::nullopt, toggle));
    return binding;
}
