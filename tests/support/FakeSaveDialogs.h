#pragma once

#include "Shared/Services/SaveDialogs.h"

#include <vector>

// Answers the save dialogs from its fields and records what was asked.
class FakeSaveDialogs : public SaveDialogs {
public:
    std::optional<QUrl> chosen;    // the panel's answer; nothing is Cancel
    bool acceptsFlattening = true; // the JPEG warning's answer
    std::vector<SavePanelRequest> panels;
    int warnings = 0;
    int closes = 0;

    void runSavePanel(const SavePanelRequest& request, EditorAnswer<std::optional<QUrl>> answer) override {
        panels.push_back(request);
        answer(chosen);
    }
    void confirmJPEGFlattening(QWidget*, EditorAnswer<bool> answer) override {
        ++warnings;
        answer(acceptsFlattening);
    }
    void closeKeyWindow() override { ++closes; }
};
