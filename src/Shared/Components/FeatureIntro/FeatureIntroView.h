#pragma once

#include "FeatureIntroScreen.h"

#include <QWidget>
#include <functional>

class QPropertyAnimation;

// The screens of one campaign as a paged card: picture, title, description and at most one button
// per screen, a close button, and arrows with one dot per screen. It closes nothing itself.
class FeatureIntroView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize cardSize{320, 420};
    static constexpr int swipeThreshold = 20;
    // The window's property that says whether a compositor shows what lies beneath it.
    static constexpr const char* compositedProperty = "zrComposited";

    FeatureIntroView(QList<FeatureIntroScreen> screens, std::function<void()> onClose,
                     QWidget* parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    int count() const { return static_cast<int>(m_screens.size()); }
    void showNext();
    void showPrevious();
    void showPage(int index);
    // A drag across the pager that ended `dx` points to the right.
    void finishSwipe(double dx);

    // The text of a key from its table ("WhatsNew" for "whats-new…", else "Common"); the key itself
    // when it has none.
    static QString text(const QString& key);
    // The welcome screen's description: its format filled with the short version ("1.0" without one).
    static QString welcomeDescription(const QString& key, const QString& version);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Pager;
    QWidget* makePage(const FeatureIntroScreen& screen, int width);
    void updateBar();

    QList<FeatureIntroScreen> m_screens;
    std::function<void()> m_onClose;
    int m_currentIndex = 0;
    Pager* m_pager = nullptr;
    QWidget* m_row = nullptr;
    QPropertyAnimation* m_slide = nullptr;
    QWidget* m_previous = nullptr;
    QWidget* m_next = nullptr;
    QWidget* m_dots = nullptr;
};
