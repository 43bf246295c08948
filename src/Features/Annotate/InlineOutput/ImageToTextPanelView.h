#pragma once

#include "CaptureOutputPanelChrome.h"

#include <memory>

class ImageToTextPanelModel;

// The Image to Text card: a status while recognizing or when nothing came out, else the text,
// its links and "Select All Text" / "Copy Text".
class ImageToTextPanelView : public CaptureOutputPanelChrome {
    Q_OBJECT
public:
    ImageToTextPanelView(std::shared_ptr<ImageToTextPanelModel> model, ColorScheme scheme,
                         QWidget* parent = nullptr);
    ImageToTextPanelModel& model() const { return *m_model; }

private:
    void rebuild();

    std::shared_ptr<ImageToTextPanelModel> m_model;
};
