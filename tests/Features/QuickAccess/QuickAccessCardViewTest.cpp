/*
 * Drives a Quick Access card as a user would, over the fakes of a fixture's manager, and checks
 * what it paints, offers and does to the stack. Tests set an item on the card or call its
 * handlers, then read back pixels, the fakes' recorded calls or the manager's items. The card and
 * the manager hold separate copies of an item, so a test that reads both sets both. Animated looks
 * are polled with waitUntil or given a fixed wait, because they follow the real clock. Smaller
 * tests cover the progress view, the two button kinds and the shadow by themselves.
 */
#include "Features/QuickAccess/Components/QuickAccessCardView.h"
#include "Features/QuickAccess/Components/QuickAccessCardShadowView.h"
#include "Features/QuickAccess/Components/QuickAccessDragMonitorView.h"
#include "Features/QuickAccess/Components/QuickAccessIconButton.h"
#include "Features/QuickAccess/Components/QuickAccessProgressView.h"
#include "Features/QuickAccess/Components/QuickAccessTextButton.h"
#include "QuickAccessFixture.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using K = QuickAccessActionKind;

// A card of the fixture's stack inside a plain dark host, so that its shadow shows too.
struct CardHarness {
    // Declared before host so that it is destroyed after it: host takes its child card down while
    // the manager that the card was built on still exists.
    QuickAccessFixture f;
    QWidget host;
    QuickAccessCardView* card = nullptr;
    QuickAccessItem item;

    // The item goes through the manager first, so the card shows a capture that the stack really
    // holds. The host is 40 wider and taller than the 180 by 112 card, which leaves 20 px on each
    // side for the shadow.
    explicit CardHarness(QColor colour = QColor(40, 120, 220)) {
        item = f.add(QStringLiteral("shot.png"), colour);
        host.resize(220, 152);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(240, 240, 240));
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        card = new QuickAccessCardView(item, *f.manager, &host);
        card->move(20, 20);
        host.show();
    }
    QImage render() { return ViewRendering::grab(host); }
    // Takes card coordinates and adds the card's place in the host, cutting fractions off
    // afterwards: y = 37.5 reads image row 57.
    QColor at(const QImage& image, double x, double y) {
        return image.pixelColor(QPoint(int(20 + x), int(20 + y)));
    }
};

// The three channels must each pass 200. The card's blue fails on red (40), but the host's 240
// grey would pass, so this tells something only for points inside the card.
bool isWhiteish(const QColor& c) {
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

} // namespace

// The card in its five looks, saved for a person to see; the ring starts at 12 o'clock and runs
// clockwise.
TEST(QuickAccessCardView, RendersIdleHoverProgressAndFailure) {
    CardHarness h;
    EXPECT_EQ(h.card->size(), QSize(180, 112));

    const QImage idle = h.render();
    ViewRendering::saveArtifact(idle, QStringLiteral("quick-access-card-idle"));
    EXPECT_TRUE(ViewRendering::near(h.at(idle, 90, 56), QColor(40, 120, 220), 12));
    // The shadow darkens the host below the card, not above it.
    const QColor below = idle.pixelColor(110, 20 + 112 + 4), above = idle.pixelColor(110, 20 - 4);
    // Both samples lie on the card's middle column, 4 px outside its edges: row 136 below and row
    // 16 above. Comparing them with each other avoids fixing the shadow's exact strength.
    EXPECT_LT(below.red(), above.red());

    h.card->setHovering(true);
    ASSERT_TRUE(waitUntil([&] { return !h.card->isAnimating(); }, 2000));
    const QImage hover = h.render();
    ViewRendering::saveArtifact(hover, QStringLiteral("quick-access-card-hover"));
    ASSERT_EQ(h.card->centerButtons().size(), 2); // Copy and Save
    EXPECT_EQ(h.card->cornerButtons().size(), 4);
    // The dim darkens the thumbnail under the buttons.
    EXPECT_LT(h.at(hover, 20, 56).blue(), h.at(idle, 20, 56).blue() - 40);
    h.card->setHovering(false);

    // Sets the fraction on the manager's item and hands the same item to the card, so that the two
    // agree, then returns the picture once the ring has settled. The lambda inside edits a copy,
    // because items() is not changed in place.
    auto ring = [&](double fraction) {
        h.f.manager->setItems({[&] {
            QuickAccessItem i = h.f.manager->items().first();
            i.processingState = QuickAccessProcessingState::processing(fraction);
            return i;
        }()});
        h.card->setItem(h.f.manager->items().first());
        QTest::qWait(300); // the ring eases to a new fraction over 0.2 s
        return h.render();
    };
    // The ring's stroke runs 1.5 px inside its 40 px frame around the card's centre (90, 56).
    const QImage quarter = ring(0.25);
    ViewRendering::saveArtifact(quarter, QStringLiteral("quick-access-card-progress-25"));
    EXPECT_TRUE(isWhiteish(h.at(quarter, 90, 56 - 18.5)));  // 12 o'clock
    // On a circle of radius 18.5 the 45 degree point is 18.5 × 0.707, about 13, away from the
    // centre on both axes. At a quarter the arc from 12 to 3 covers this point, while its mirror
    // image at x = 77 stays bare.
    EXPECT_TRUE(isWhiteish(h.at(quarter, 103, 56 - 13)));   // between 12 and 3
    EXPECT_FALSE(isWhiteish(h.at(quarter, 90 - 18.5, 56))); // 9 o'clock: still the track
    EXPECT_FALSE(isWhiteish(h.at(quarter, 77, 56 - 13)));   // between 9 and 12: the track
    const QImage full = ring(1.0);
    ViewRendering::saveArtifact(full, QStringLiteral("quick-access-card-progress-100"));
    EXPECT_TRUE(isWhiteish(h.at(full, 90 - 18.5, 56)));
    EXPECT_TRUE(isWhiteish(h.at(full, 90, 56 + 18.5)));

    // A failed upload shows the red disc on the card.
    h.f.manager->setItems({[&] {
        QuickAccessItem i = h.f.manager->items().first();
        i.processingState = QuickAccessProcessingState::idle();
        return i;
    }()});
    h.card->setItem(h.f.manager->items().first());
    // The fake cloud answers the next upload with this error. The item was set back to idle just
    // above, since the ring's processing state would otherwise still be on the card.
    h.f.cloud.nextResult = std::unexpected(QStringLiteral("The bucket refused the upload"));
    h.card->performAction(K::uploadToCloud);
    ASSERT_TRUE(waitUntil([&] { return !h.card->isCloudUploading(); }));
    const QImage failed = h.render();
    ViewRendering::saveArtifact(failed, QStringLiteral("quick-access-card-upload-failed"));
    const QColor disc = h.at(failed, 90, 56 - 15);
    EXPECT_GT(disc.red(), 180);
    EXPECT_LT(disc.green(), 90);
    // And says why, in white under the disc.
    EXPECT_EQ(h.card->uploadVeil()->failureReason(), QStringLiteral("The bucket refused the upload"));
    EXPECT_EQ(h.card->uploadVeil()->accessibleDescription(), QStringLiteral("The bucket refused the upload"));
    // Counts light pixels in a band of 28 rows by 140 columns under the disc. A count over 20
    // shows that text was painted there without tying the test to a font or to exact glyph shapes.
    int textPixels = 0;
    for (int y = 80; y < 108; ++y)
        for (int x = 20; x < 160; ++x)
            textPixels += isWhiteish(h.at(failed, x, y)) ? 1 : 0;
    EXPECT_GT(textPixels, 20);
    // A refused upload has no link to give, so nothing may reach the clipboard, and the progress
    // goes back to 0 ready for another try.
    EXPECT_TRUE(h.f.clipboard.calls.isEmpty());
    EXPECT_EQ(h.card->cloudUploadProgress(), 0);

    // A long reason with a long host wraps whole on the card, the host broken where it must be.
    QuickAccessProgressView veil(40, 3);
    veil.resize(h.card->size());
    veil.setState({QuickAccessProcessingState::Kind::failed, {}});
    for (const QString& reason :
         {QStringLiteral(
              "The server redirected the request to uploads.eu-central-1.storage.example-cloud.com:8443, "
              "so it was stopped and nothing was sent there."),
          QStringLiteral("Upload failed (HTTP 403): The request signature we calculated does not match the "
                         "signature you provided. Check your key and signing method.")}) {
        veil.setFailureReason(reason);
        const QStringList lines = veil.paintedFailureLines();
        // Line breaks swallow spaces, so both sides are compared without them. A character
        // dropped, cut off or replaced by an ellipsis during wrapping would make the two strings
        // differ.
        EXPECT_EQ(lines.join(QString()).remove(u' '), QString(reason).remove(u' '))
            << lines.join(u'|').toStdString();
        ViewRendering::saveArtifact(ViewRendering::grab(veil),
                                    QStringLiteral("quick-access-card-long-failure"));
    }
}

// The dim and the blur ease in; the buttons grow in turn, centre rows first, each from its own
// start; a button that cannot be pressed rests dimmed. Reduced motion only fades.
TEST(QuickAccessCardView, HoverRevealsTheButtonsInTurn) {
    CardHarness h;
    // A capture with a link that is not stale has its upload button disabled, which gives the test
    // a button that must come to rest dimmed.
    QuickAccessItem uploaded = h.card->item();
    uploaded.cloudURL = QUrl(QStringLiteral("https://cloud.test/a"));
    h.card->setItem(uploaded);
    // The looks follow the wall clock: the early reads only hold if they come soon after the hover,
    // which a loaded machine does not promise.
    QElapsedTimer sinceHover;
    sinceHover.start();
    h.card->setHovering(true);
    QuickAccessTextButton* first = h.card->centerButtons().value(0);
    QuickAccessIconButton* last = h.card->cornerButtons().value(QuickAccessActionSlot::bottomTrailing);
    ASSERT_TRUE(first && last);
    // The three looks are read before the clock is, so the elapsed time below bounds them all.
    // Reading them inside the checks would let a slow check spoil the next value.
    const double earlyDim = h.card->overlayLook();
    const double earlyOpacity = last->presentationOpacity();
    const double earlyScale = last->presentationScale();
    if (sinceHover.elapsed() < 20) {
        EXPECT_LT(earlyDim, 0.5);
        EXPECT_EQ(earlyOpacity, 0); // its turn comes 0.25 s later
        EXPECT_LT(earlyScale, 0.6);
    }
    ASSERT_TRUE(waitUntil([&] { return !h.card->isAnimating(); }, 2000));
    EXPECT_DOUBLE_EQ(h.card->overlayLook(), 1);
    EXPECT_DOUBLE_EQ(h.card->hoverLook(), 1);
    EXPECT_DOUBLE_EQ(first->presentationOpacity(), 1);
    EXPECT_DOUBLE_EQ(first->presentationScale(), 1);
    EXPECT_FALSE(last->isEnabled()); // already uploaded
    // Full opacity is kept for buttons that can be pressed. The end value is 0.6 here, so a wait
    // for opacity 1 on this button would not finish.
    EXPECT_NEAR(last->presentationOpacity(), 0.6, 1e-3);

    sinceHover.start();
    h.card->setHovering(false);
    const double fading = h.card->overlayLook();
    if (sinceHover.elapsed() < 20) {
        EXPECT_GT(fading, 0.5); // the dim fades out
        ASSERT_TRUE(waitUntil([&] { return !h.card->isAnimating(); }, 2000));
    }
    EXPECT_EQ(h.card->overlayLook(), 0);

    // With motion on, this look started below 0.6 of full size. Reduced, the scale is 1 in the
    // same event that starts the hover, so there is no wait before the read.
    h.card->setReduceMotion(true);
    h.card->setHovering(true);
    EXPECT_EQ(h.card->cornerButtons().value(QuickAccessActionSlot::topTrailing)->presentationScale(), 1);
}

TEST(QuickAccessProgressView, PercentageTruncatesAndClamps) {
    // Fractions are cut, not rounded: 0.999 gives 99, so 100 appears only for finished work. NaN
    // needs a case of its own, as comparisons with it are false and converting it to int is
    // undefined.
    const std::vector<std::pair<double, int>> cases{{-0.5, 0},  {0, 0},     {0.25, 25},       {0.999, 99},
                                                    {1.0, 100}, {3.0, 100}, {std::nan(""), 0}};
    for (const auto& [fraction, percent] : cases)
        EXPECT_EQ(QuickAccessProgressView::percentage(fraction), percent) << fraction;
}

TEST(QuickAccessCardButtons, DisabledLooksAndPressedRelease) {
    QuickAccessTextButton text(QStringLiteral("Copy"));
    text.show();
    QTest::mouseMove(&text, text.rect().center());
    // Sent directly to the button so that its hover state does not depend on where the real
    // pointer is or on whether the platform turns a simulated move into an enter event.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&text, &enter);
    EXPECT_EQ(text.buttonBackgroundColor(), QColor::fromRgbF(1, 1, 1, 0.35f));
    EXPECT_NE(text.paintedFill(), text.buttonBackgroundColor()); // it eases over 0.15 s
    EXPECT_TRUE(waitUntil([&] { return text.paintedFill() == text.buttonBackgroundColor(); }, 1000));
    // Disabling ends the hover as well. The fill has to jump rather than ease, or a button that no
    // longer reacts would go on looking ready for a moment.
    text.setEnabled(false);
    EXPECT_EQ(text.buttonBackgroundColor(), QColor::fromRgbF(0, 0, 0, 0.45f));
    EXPECT_EQ(text.paintedFill(), text.buttonBackgroundColor()); // at once
    EXPECT_FALSE(text.isHovering());

    int clicks = 0;
    QuickAccessIconButton icon(QStringLiteral("xmark"));
    EXPECT_TRUE(icon.toolTip().isEmpty());
    QObject::connect(&icon, &QAbstractButton::clicked, [&] { ++clicks; });
    icon.show();
    // Each simulated click is a press and a release in one go. The second comes at once, while the
    // pressed look of the first may still be showing, and it must still count.
    QTest::mouseClick(&icon, Qt::LeftButton);
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    // The button is already up here, yet the look stays on for a while, so that even a very short
    // click can be seen.
    EXPECT_TRUE(icon.isPressedLook());
    EXPECT_TRUE(waitUntil([&] { return !icon.isPressedLook(); }, 1000));
    icon.setEnabled(false);
    // A disabled button takes no click: the count stays at 2 and no pressed look is left behind.
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(icon.isPressedLook());
}

TEST(QuickAccessCardShadowView, RebuildsOnlyWhenBoundsOrScaleChange) {
    QuickAccessCardShadowView shadow(16);
    shadow.follow(QRect(0, 0, 180, 112));
    EXPECT_EQ(shadow.rebuildCount(), 1);
    // Without a window there is no screen to ask for its scale, so the shadow is built at 2.
    EXPECT_EQ(shadow.lastScale(), 2.0); // in no window yet
    // Same size at another place: a move must not cost a rebuild. Only the next call, which goes
    // from 180 by 112 to 270 by 168, brings the count to 2.
    shadow.follow(QRect(10, 10, 180, 112));
    EXPECT_EQ(shadow.rebuildCount(), 1);
    shadow.follow(QRect(10, 10, 270, 168));
    EXPECT_EQ(shadow.rebuildCount(), 2);
    EXPECT_TRUE(shadow.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(QuickAccessCardView, TitlesIconsAndEnabledRules) {
    CardHarness h;
    QuickAccessCardView& card = *h.card;
    EXPECT_EQ(card.actionTitle(K::saveOrOpen), QStringLiteral("Save"));
    EXPECT_EQ(card.actionIcon(K::saveOrOpen), QStringLiteral("square.and.arrow.down"));
    EXPECT_EQ(card.actionTitle(K::delete_), QStringLiteral("Delete"));
    EXPECT_EQ(card.actionTitle(K::edit), QStringLiteral("Annotate"));
    EXPECT_EQ(card.actionTitle(K::pinToScreen), QStringLiteral("Pin to Screen"));
    EXPECT_TRUE(card.isActionEnabled(K::uploadToCloud));

    // Upload has three states. Without a link it is offered, with a current link it is disabled
    // and shows a checkmark, and with a stale link it is offered again under another title.
    QuickAccessItem uploaded = card.item();
    uploaded.cloudURL = QUrl(QStringLiteral("https://cloud.test/a"));
    card.setItem(uploaded);
    EXPECT_FALSE(card.isActionEnabled(K::uploadToCloud));
    EXPECT_EQ(card.actionIcon(K::uploadToCloud), QStringLiteral("checkmark.icloud"));
    EXPECT_EQ(card.actionTitle(K::uploadToCloud), QStringLiteral("Uploaded to Cloud"));
    uploaded.isCloudStale = true;
    card.setItem(uploaded);
    EXPECT_TRUE(card.isActionEnabled(K::uploadToCloud));
    EXPECT_EQ(card.actionTitle(K::uploadToCloud), QStringLiteral("Re-upload to Cloud"));

    // Changing the type alone turns pinning off and renames the edit action, so titles and enabled
    // states have to be worked out from the item each time it is set.
    QuickAccessItem video = card.item();
    video.itemType = QuickAccessItemType::video;
    video.duration = 75;
    card.setItem(video);
    EXPECT_FALSE(card.isActionEnabled(K::pinToScreen));
    EXPECT_EQ(card.actionTitle(K::edit), QStringLiteral("Edit Video"));
    // performAction must check the enabled rule itself, since it can be called without a button in
    // between. The absence of a showPin call proves that it stopped.
    card.performAction(K::pinToScreen);
    EXPECT_TRUE(h.f.collaborators.calls.filter(QStringLiteral("showPin")).isEmpty());

    // Where no upload can run (no storage, or a hosted cloud that has not answered) the upload
    // button is not on the card at all; it comes under the pointer when the cloud turns ready.
    h.f.cloud.configured = false;
    card.setItem(uploaded);
    EXPECT_FALSE(card.overlayAction(QuickAccessActionSlot::bottomTrailing));
    card.setHovering(true);
    EXPECT_FALSE(card.cornerButtons().contains(QuickAccessActionSlot::bottomTrailing));
    h.f.cloud.configured = true;
    h.f.cloud.readinessChanged();
    EXPECT_TRUE(card.cornerButtons().contains(QuickAccessActionSlot::bottomTrailing));
    h.f.cloud.configured = false;
    h.f.cloud.readinessChanged();
    EXPECT_FALSE(card.cornerButtons().contains(QuickAccessActionSlot::bottomTrailing));
}

TEST(QuickAccessCardView, TooltipShowsTheShortcutUnlessSwitchedOff) {
    CardHarness h;
    // The action's title, two spaces and then the key. Only the part before the key is compared,
    // so the test does not depend on which key is set.
    const QString withKey = h.card->actionHelpText(K::copy);
    EXPECT_TRUE(withKey.startsWith(QStringLiteral("Copy  "))) << withKey.toStdString();
    h.f.shortcuts->setIsEnabled(false);
    EXPECT_EQ(h.card->actionHelpText(K::copy), QStringLiteral("Copy"));
}

TEST(QuickAccessCardView, ContextMenuEntriesFollowTheOrderAndGroupTheClosingActions) {
    CardHarness h;
    // Flattens the entries to their titles, with "-" for a separator, so that order and grouping
    // are compared in one step. It reads the entries afresh on each call and so sees the
    // configuration just applied.
    auto titles = [&] {
        QStringList t;
        for (const auto& e : h.card->quickAccessContextMenuEntries())
            t << (e.kind == QuickAccessContextMenuEntry::Kind::separator ? QStringLiteral("-") : e.title);
        return t;
    };
    struct Case {
        QList<K> order;
        QStringList expected;
    };
    // One separator stands before the first closing action, Close or Delete, and only if something
    // comes ahead of it. In the second case Close is first, so there is none; in the third it
    // precedes Delete and is not repeated for Close.
    const std::vector<Case> cases{
        {{K::copy, K::saveOrOpen, K::edit, K::dismiss, K::delete_},
         {"Copy", "Save", "Annotate", "-", "Close", "Delete"}},
        {{K::dismiss, K::copy, K::delete_}, {"Close", "Copy", "Delete"}},
        {{K::copy, K::delete_, K::edit, K::dismiss}, {"Copy", "-", "Delete", "Annotate", "Close"}},
    };
    for (const auto& c : cases) {
        // The order is filled up with the kinds that the case leaves out, while the enabled set
        // holds only the case's own. The added kinds are therefore in the order but must not
        // appear in the menu.
        QList<K> order = c.order;
        for (K k : EnumCases<K>::all)
            if (!order.contains(k))
                order << k;
        h.f.actions->applyConfiguration(order, QSet<K>(c.order.begin(), c.order.end()), std::nullopt);
        EXPECT_EQ(titles(), c.expected);
    }
    // A Control-click opens the menu, also over a button, which it does not press.
    h.card->setHovering(true);
    QuickAccessIconButton* close = h.card->cornerButtons().value(QuickAccessActionSlot::topTrailing);
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(h.f.manager->items().size(), 1);
    // The click has returned while the menu is still up, so the menu is found among the visible
    // top-level widgets. It is closed again before the test goes on, because an open popup would
    // catch later mouse input.
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            menu = m;
    ASSERT_TRUE(menu);
    menu->close();
    h.card->setHovering(false);

    // While work runs on the capture, nothing is offered.
    QuickAccessItem busy = h.card->item();
    busy.processingState = QuickAccessProcessingState::processing();
    h.card->setItem(busy);
    EXPECT_TRUE(h.card->quickAccessContextMenuEntries().isEmpty());
    EXPECT_EQ(h.card->showContextMenu(QPointF(50, 50)), nullptr);
}

TEST(QuickAccessCardView, UploadAttachesTheLinkCopiesItAndDeletesTheOldObject) {
    CardHarness h;
    QuickAccessItem stale = h.card->item();
    stale.cloudURL = QUrl(QStringLiteral("https://cloud.test/old.png"));
    stale.cloudKey = QStringLiteral("old-key");
    stale.isCloudStale = true;
    // The manager needs the stale copy too: the new link is read back from its item at the end,
    // not from the card.
    h.f.manager->setItems({stale});
    h.card->setItem(stale);
    // Long enough to look at the card while the upload runs, yet shorter than the veil's minimum,
    // so that the minimum and not the upload decides the total time.
    h.f.cloud.delayMs = 200;

    QElapsedTimer clock;
    clock.start();
    h.card->performAction(K::uploadToCloud);
    EXPECT_TRUE(h.card->isCloudUploading());
    EXPECT_TRUE(h.card->uploadVeil()->isVisible());
    // The countdown is held while the upload runs, so the card cannot time out of the stack under
    // it. The hold must be gone at the end, or the card would stay for good.
    EXPECT_TRUE(h.f.manager->isItemCountdownHeld(stale.id));
    EXPECT_TRUE(h.card->quickAccessContextMenuEntries().isEmpty());
    // Called while the first upload still runs, so it must be ignored. The single entry in uploads
    // below confirms it.
    h.card->performAction(K::uploadToCloud); // a second upload cannot start
    ASSERT_TRUE(waitUntil([&] { return !h.card->isCloudUploading(); }, 3000));
    // The limit is 590 and not 600 to leave 10 ms for timer rounding. The upload itself takes only
    // about 200 ms of that.
    EXPECT_GE(clock.elapsed(), 590); // the veil stays 0.6 s at least
    EXPECT_EQ(h.f.cloud.uploads, QStringList{QStringLiteral("shot.png")});
    EXPECT_EQ(h.f.cloud.deletedKeys, QStringList{QStringLiteral("old-key")});
    // Link and key have to change together. The key names the object to delete at the next upload,
    // just as old-key did for this one.
    const auto now = h.f.manager->item(stale.id);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->cloudURL, QUrl(QStringLiteral("https://cloud.test/new.png")));
    EXPECT_EQ(now->cloudKey, QStringLiteral("new-key"));
    EXPECT_FALSE(now->isCloudStale);
    EXPECT_TRUE(h.f.clipboard.calls.contains(QStringLiteral("text https://cloud.test/new.png")));
    EXPECT_FALSE(h.f.manager->activityHoldItemIds().contains(stale.id));
}

TEST(QuickAccessCardView, ActionsReachTheStack) {
    CardHarness h;
    // The editor opens after the current event, also while work runs on the capture.
    QuickAccessItem busy = h.card->item();
    busy.processingState = QuickAccessProcessingState::processing(0.5);
    h.card->setItem(busy);
    QTest::mouseDClick(h.card, Qt::LeftButton);
    // Checked before any event loop runs: the double-click has returned, but the editor call is
    // still queued.
    EXPECT_TRUE(h.f.collaborators.calls.isEmpty());
    EXPECT_TRUE(
        waitUntil([&] { return h.f.collaborators.calls.contains(QStringLiteral("annotate shot.png")); }));
    busy.processingState = QuickAccessProcessingState::idle();
    h.card->setItem(busy);
    h.card->performAction(K::copy);
    EXPECT_EQ(h.f.clipboard.calls, QStringList{QStringLiteral("image shot.png")});
    // A copy also takes the item off the stack, which is why the dismissal below needs a card of
    // its own.
    EXPECT_TRUE(h.f.manager->items().isEmpty());

    CardHarness d;
    d.card->performAction(K::dismiss);
    EXPECT_TRUE(d.card->isDismissing());
    // Opacity and stack are read right after the call without a wait, so a dismissal takes effect
    // at once.
    EXPECT_EQ(d.card->cardOpacity(), 0);
    EXPECT_TRUE(d.f.manager->items().isEmpty());
}

TEST(QuickAccessCardView, SwipesActOnlyPastTheThresholdsAndWithAnAction) {
    struct Case {
        double translation, velocity;
        bool removed;
    };
    // The defaults dismiss on both sides.
    const std::vector<Case> cases{
        {90, 0, true}, {50, 400, true}, {50, 200, false}, {-81, 0, true}, {80, 300, false}};
    // Over 80 points or faster than 300 is enough, in either direction: 50 at speed 400 goes, and
    // so does -81 at rest. Exactly 80 at 300 stays, as both limits must be passed and not just
    // met.
    for (const auto& c : cases) {
        CardHarness h;
        // No swipe change came before, so a card that is kept has not moved and its offset is 0
        // without waiting for a spring.
        h.card->handleSwipeEnded(c.translation, c.velocity);
        EXPECT_EQ(h.f.manager->items().isEmpty(), c.removed) << c.translation << " " << c.velocity;
        if (!c.removed) {
            EXPECT_EQ(h.card->swipeOffset(), 0);
        }
    }
    CardHarness none;
    none.f.swipeActions->setAction(QuickAccessSwipeDirection::right, std::nullopt);
    // 120 is well past the distance limit, so only the missing action for this side keeps the item
    // in the stack.
    none.card->dragInteractionBridge().onSwipeEnded(120, 0);
    EXPECT_EQ(none.f.manager->items().size(), 1);
    // The card follows a swipe, and its shadow with it: offset 100 is half transparent.
    const QRect rest = none.card->shadow()->geometry();
    none.card->dragInteractionBridge().onSwipeChanged(-100);
    EXPECT_DOUBLE_EQ(none.card->cardOpacity(), 0.5);
    EXPECT_EQ(none.card->shadow()->geometry(), rest.translated(-100, 0));
    EXPECT_DOUBLE_EQ(none.card->shadow()->paintOpacity(), 0.5);
    // Let go short of the thresholds, it springs back to rest.
    none.card->dragInteractionBridge().onSwipeEnded(-60, 0);
    // Read straight after letting go, the offset is still near the 60 where the swipe ended. This
    // shows that the card eases back and does not jump.
    EXPECT_LT(none.card->swipeOffset(), -50);
    ASSERT_TRUE(waitUntil([&] { return none.card->swipeOffset() == 0; }, 2000));
    EXPECT_EQ(none.card->shadow()->geometry(), rest);
    EXPECT_EQ(none.f.manager->items().size(), 1);
}

// A refused upload's reason stays its whole time after each failure: a failure a while earlier
// does not take a later one's reason off the card before its time.
TEST(QuickAccessCardViewUpload, EachFailureShowsItsReasonItsWholeTime) {
    CardHarness h;
    h.f.cloud.nextResult = std::unexpected(QStringLiteral("The bucket refused the upload"));
    h.card->performAction(K::uploadToCloud);
    ASSERT_TRUE(waitUntil([&] { return !h.card->uploadVeil()->failureReason().isEmpty(); }));
    // The second try, well into the first failure's time.
    QElapsedTimer first;
    // Started when the first reason appears. The 2 s wait makes the two display times overlap.
    first.start();
    ASSERT_TRUE(waitUntil([&] { return first.elapsed() >= 2000; }, 5000));
    h.f.cloud.nextResult = std::unexpected(QStringLiteral("The bucket refused it again"));
    h.card->performAction(K::uploadToCloud);
    ASSERT_TRUE(
        waitUntil([&] { return h.card->uploadVeil()->failureReason() == u"The bucket refused it again"; }));
    QElapsedTimer second;
    second.start();
    ASSERT_TRUE(waitUntil([&] { return h.card->uploadVeil()->failureReason().isEmpty(); }, 15000));
    // 400 ms are allowed for the delay before the wait above notices the reason and starts this
    // clock. If the first failure's timer cleared the second reason, it would go about 2 s early,
    // far outside that allowance.
    EXPECT_GE(second.elapsed(), QuickAccessCardView::uploadFailureDisplayMs - 400);
}
