#pragma once

#include "PreferencesCustomOCRModelSheet.h"
#include "PreferencesOCRModelListViewModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;

// The "OCR Model" section: the built-in engine and the custom remote models, the one in use
// marked; each custom row has Edit, Test Connection and Remove, and "Add Custom Model…" opens the
// sheet. A tap on a row makes its model current.
class PreferencesOCRModelListView : public QWidget {
    Q_OBJECT
public:
    struct Dialogs {
        // Asked before a model and its key are deleted.
        // `answered` gets true to remove.
        std::function<void(QWidget* parent, const QString& modelName, std::function<void(bool)> answered)>
            confirmRemoval;
        std::function<void(QWidget* parent, const QString& title, const QString& message)> showTestResult;
    };
    static Dialogs standardDialogs();

    PreferencesOCRModelListView(std::unique_ptr<PreferencesOCRModelListViewModel> model, Dialogs dialogs,
                                QWidget* parent = nullptr);
    ~PreferencesOCRModelListView() override;

    PreferencesOCRModelListViewModel& viewModel() const { return *m_model; }
    // The sheet on screen, if any.
    PreferencesCustomOCRModelSheet* currentSheet() const { return m_sheet; }
    QAbstractButton* addButton() const { return m_add; }
    // The rows' shown texts, top to bottom: the title, then the detail line.
    QList<QStringList> rowTexts() const;
    // The row of a model (nullptr: the built-in one) as a tap reaches it.
    void tapRow(const std::optional<QUuid>& custom);
    bool rowIsMarked(const std::optional<QUuid>& custom) const;
    bool rowIsTesting(const QUuid& custom) const;

    void presentSheet(std::optional<CustomOCRModel> editing);
    void requestRemoval(const CustomOCRModel& model);
    void requestTest(const CustomOCRModel& model);

private:
    void rebuildRows();
    void presentPending();

    std::unique_ptr<PreferencesOCRModelListViewModel> m_model;
    Dialogs m_dialogs;
    QWidget* m_rowsPanel;
    QAbstractButton* m_add;
    QPointer<PreferencesCustomOCRModelSheet> m_sheet;
    std::optional<QUuid> m_shownSheetRequest;
    bool m_resultQueued = false;
};
