#pragma once

#include "FeatureIntroCampaign.h"

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPropertyAnimation;
class QToolButton;

// The paged card of one campaign: a picture, a title, a description and at most one button per
// screen, a close button, and previous/next arrows with one dot per screen. The arrows, the Left
// and Right keys, the dots and a horizontal drag of more than 20 px page through the screens.
class FeatureIntroView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 320;
    static constexpr int cardHeight = 420;
    static constexpr int bottomBarHeight = 40;
    static constexpr double swipeThreshold = 20;

    FeatureIntroView(std::vector<FeatureIntroScreen> screens, std::function<void()> onClose,
                     ColorScheme scheme = ColorScheme::light, QWidget* parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    int screenCount() const { return static_cast<int>(m_screens.size()); }
    void setCurrentIndex(int index);
    void showNext();
    void showPrevious();
    // What a finished horizontal drag of `translation` px does to the index.
    static int indexAfterSwipe(int index, int count, double translation);

    // A text key looked up in its table ("WhatsNew" for "whats-new…", else "Common"); the key itself
    // when the table lacks it.
    static QString lookUp(const QString& key);
    // The description of a screen; the welcome screen's is a format filled with the version.
    static QString descriptionText(const FeatureIntroScreen& screen, const QString& version);

    QToolButton* closeButton() const { return m_close; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QWidget* page(int index) const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildPage(int index, const FeatureIntroScreen& screen);
    void updateBar();
    void runAction(int index);

    std::vector<FeatureIntroScreen> m_screens;
    std::function<void()> m_onClose;
    ColorScheme m_scheme;
    int m_currentIndex = 0;
    QWidget* m_viewport = nullptr;
    QWidget* m_strip = nullptr;
    QList<QWidget*> m_pages;
    QToolButton* m_close = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QWidget* m_dots = nullptr;
    QPropertyAnimation* m_slide = nullptr;
    std::optional<QPointF> m_dragStart;
};
