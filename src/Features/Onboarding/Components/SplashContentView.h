#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QGraphicsOpacityEffect;
class QVBoxLayout;
class SplashLogo;

// The animated welcome: the icon, then the texts, then Continue with its "Do not show again" box.
// It decides nothing: Continue hands the box's state to the flow.
class SplashContentView : public QWidget {
public:
    enum class Phase { idle, logoVisible, contentVisible, buttonVisible };

    // Under reduced motion everything shows at once.
    SplashContentView(std::function<void(bool doNotShowAgain)> onContinue, bool reducesMotion = false,
                      QWidget* parent = nullptr);

    Phase phase() const { return m_phase; }
    // 0 hidden at half size, 1 shown at full size; the spring passes a little beyond 1.
    double logoGrowth() const;
    QCheckBox* doNotShowAgain() const { return m_doNotShowAgain; }

    // The shipped languages' names in table order, " · " between them.
    static QString languageLine(const QStringList& bundleLocalizations);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void advance(Phase phase, int durationMs);

    Phase m_phase = Phase::idle;
    bool m_started = false;
    QCheckBox* m_doNotShowAgain = nullptr;
    QVBoxLayout* m_main = nullptr;
    bool m_reducesMotion;
    SplashLogo* m_logo = nullptr;
    QGraphicsOpacityEffect* m_texts = nullptr;
    QGraphicsOpacityEffect* m_buttons = nullptr;
    QGraphicsOpacityEffect* m_footer = nullptr;
};
