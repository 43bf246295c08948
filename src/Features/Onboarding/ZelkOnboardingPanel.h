#pragma once

#include <QWidget>
#include <functional>

// The onboarding panel's top-level window: a fixed size the user cannot change, moved by dragging
// its top 60 points, and reporting every close to its controller.
class ZelkOnboardingPanel : public QWidget {
public:
    static constexpr int dragBandHeight = 60;

    explicit ZelkOnboardingPanel(QWidget* parent = nullptr);

    std::function<void()> onClose;
    std::function<void()> onScreenChanged;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_watchesScreen = false;
};
