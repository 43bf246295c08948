#pragma once

#include <QWidget>
#include <functional>

class QVBoxLayout;

// The common frame of the paged onboarding's steps: a scrolling column at most 480 wide, centred
// above the band of the page dots, and a round back button in the bottom-leading corner when the
// page has a way back.
class OnboardingStepContainer : public QWidget {
public:
    explicit OnboardingStepContainer(const std::function<void()>& onBack, QWidget* parent = nullptr);

    // Where the page puts its content, top to bottom.
    QVBoxLayout* content() const { return m_content; }
    QWidget* backButton() const { return m_back; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* m_content = nullptr;
    QWidget* m_back = nullptr;
};
