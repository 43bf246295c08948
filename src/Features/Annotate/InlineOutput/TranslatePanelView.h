#pragma once

#include "CaptureOutputPanelChrome.h"

#include <memory>

class QComboBox;
class TranslatePanelModel;

// The translate card: the target-language menu, the translation or a status, and the toggle to
// the recognized text beside Copy.
class TranslatePanelView : public CaptureOutputPanelChrome {
    Q_OBJECT
public:
    TranslatePanelView(std::shared_ptr<TranslatePanelModel> model, ColorScheme scheme,
                       QWidget* parent = nullptr);
    TranslatePanelModel& model() const { return *m_model; }
    QComboBox* languageMenu() const { return m_menu; }

private:
    void rebuild();

    std::shared_ptr<TranslatePanelModel> m_model;
    QComboBox* m_menu = nullptr;
};
