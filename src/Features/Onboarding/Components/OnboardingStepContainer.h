#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;

// The common frame of the paged onboarding's pages: a scrollable column at most 480 px wide,
// centred above the band the page dots keep free, with a round back button in the bottom-leading
// corner when the page has a way back.
class OnboardingStepContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumContentWidth = 480;

    OnboardingStepContainer(QWidget* content, std::function<void()> onBack, ColorScheme scheme,
                            QWidget* parent = nullptr);

    QAbstractButton* backButton() const { return m_back; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QAbstractButton* m_back = nullptr;
};
