/*
 * These tests drive a real OCRLinkPromptManager through show, dismiss and button clicks, with a
 * fixed screen rectangle and a fake opener that records addresses. What happened is read from the
 * panel's named child widgets, the recorded addresses and the log. Each test builds its own rig,
 * so no prompt, address or log entry passes from one test to the next.
 */
#include "Features/Capture/OCRLinkPromptManager.h"

#include "support/EnglishTexts.h"
#include "support/RecordingLogger.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct PromptRig {
    RecordingLogger log;
    QList<QUrl> opened;
    // Declared last because the opener writes to opened through this: members are destroyed in
    // reverse order, so the manager goes first. The captured pointer also means a rig must stay
    // where it was built.
    OCRLinkPromptManager manager{
        OCRLinkPromptManager::Dependencies{[] { return std::optional(QRect(0, 0, 1440, 875)); },
                                           [this](const QUrl& url) {
                                               opened.append(url);
                                               return true;
                                           },
                                           [] { return false; }}};

    // Gives null both when no panel is open and when the panel has no such button, so a test can
    // assert that a button is absent.
    QAbstractButton* button(const char* name) const {
        return manager.panel() ? manager.panel()->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    }
    // Unlike button(), this needs an open panel holding a label of that name; otherwise it
    // dereferences null.
    QString label(const char* name) const {
        return manager.panel()->findChild<QLabel*>(QLatin1String(name))->text();
    }
};

const QList<QUrl> kThree{QUrl("https://example.com/a"), QUrl("https://docs.example.org/"),
                         QUrl("http://test.example")};

// sendEvent delivers before it returns, so the timer state can be checked on the very next line.
void hover(QWidget* w, bool enter) {
    if (enter) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
}

} // namespace

TEST(OCRLinkPrompt, OneLinkAndThreeLinksRead) {
    PromptRig r;
    r.manager.show({QUrl("https://example.com/")});
    ASSERT_TRUE(r.manager.panel());
    EXPECT_EQ(r.label("promptTitle"), "Link detected");
    EXPECT_EQ(r.label("promptSubtitle"), "example.com");
    EXPECT_FALSE(r.button("openAllLinks"));
    EXPECT_EQ(r.manager.panel()->width(), 380);
    EXPECT_GE(r.manager.panel()->height(), 52);
    // Centred, its bottom edge 100 points above the bottom of the visible frame.
    EXPECT_EQ(r.manager.panel()->geometry().center().x(), 719);
    // QRect::bottom() is top + height - 1, hence the + 1: 875 - 100 = 775. The centre is rounded
    // in the same way: a 380 wide panel spans 530 to 909, and (530 + 909) / 2 gives 719.
    EXPECT_EQ(r.manager.panel()->geometry().bottom() + 1, 775);
    const int oneRowHeight = r.manager.panel()->height();

    r.manager.show(kThree);
    EXPECT_EQ(r.label("promptTitle"), "3 links detected");
    // Elided to its one line; the whole text is the tooltip.
    const auto* subtitle = r.manager.panel()->findChild<QLabel*>("promptSubtitle");
    EXPECT_EQ(subtitle->toolTip(), "Offer to open web links found in captured text");
    EXPECT_TRUE(subtitle->text().startsWith("Offer to open web links"));
    EXPECT_TRUE(r.button("openAllLinks"));
    EXPECT_GT(r.manager.panel()->height(), oneRowHeight);
    EXPECT_EQ(r.manager.panel()->findChildren<QWidget*>("linkRow").size(), 3);
    ViewRendering::saveArtifact(ViewRendering::grab(*r.manager.panel()), "ocr-link-prompt");
    // This rig has called show twice, so back() picks the latest entry, the one for three links.
    EXPECT_EQ(r.log.entries("OCR link prompt shown").back().context->value("linkCount"), "3");
}

TEST(OCRLinkPrompt, OpenAllOpensInOrderAndCloses) {
    PromptRig r;
    r.manager.show(kThree);
    r.button("openAllLinks")->click();
    // List equality also compares positions, so this fails if the links open in another order.
    EXPECT_EQ(r.opened, kThree);
    EXPECT_EQ(r.log.entries("OCR link prompt opened all links").front().context->value("count"), "3");
    EXPECT_FALSE(r.manager.panel());
}

TEST(OCRLinkPrompt, CopyKeepsThePromptOpenAndOneOpenLogsItsHost) {
    PromptRig r;
    r.manager.show(kThree);
    // Index 1 is the second row's button, which must copy the second address whole.
    r.manager.panel()->findChildren<QAbstractButton*>("copyLink")[1]->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://docs.example.org/");
    EXPECT_TRUE(r.manager.panel());
    r.manager.panel()->findChildren<QAbstractButton*>("openLink")[0]->click();
    EXPECT_EQ(r.opened, QList<QUrl>{kThree[0]});
    EXPECT_EQ(r.log.entries("OCR link prompt opened link").front().context->value("host"), "example.com");
    EXPECT_FALSE(r.manager.panel());
}

TEST(OCRLinkPrompt, HoverPausesTheTimerAndANewPromptIgnoresTheOldOnesCallbacks) {
    PromptRig r;
    r.manager.show(kThree);
    // Kept so that the first prompt's ID can be used after a second prompt has replaced it.
    const QUuid first = r.manager.activePresentationID();
    EXPECT_TRUE(r.manager.isAutoDismissPending());
    hover(r.manager.panel(), true);
    EXPECT_FALSE(r.manager.isAutoDismissPending());
    hover(r.manager.panel(), false);
    EXPECT_TRUE(r.manager.isAutoDismissPending());

    r.manager.show({QUrl("https://other.example")});
    QPointer<QWidget> second = r.manager.panel();
    r.manager.dismiss(first);
    r.manager.setHoverPaused(true, first);
    EXPECT_EQ(r.manager.panel(), second.data());
    // Covers both stale calls: a dismissed prompt has no pending timer, and neither has a hovered
    // one.
    EXPECT_TRUE(r.manager.isAutoDismissPending());
    r.manager.dismiss(r.manager.activePresentationID());
    EXPECT_FALSE(r.manager.panel());
    EXPECT_FALSE(r.manager.isAutoDismissPending());
    // An empty list shows nothing and logs nothing.
    r.log.clear();
    r.manager.show({});
    EXPECT_FALSE(r.manager.panel());
    EXPECT_TRUE(r.log.entries().empty());
}
