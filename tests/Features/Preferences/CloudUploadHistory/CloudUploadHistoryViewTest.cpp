// The upload-history view over scripted services: deletions ask first and report in the banner,
// clearing everything names what the filters hide, late answers reach no dead view, the cards as a
// person sees them in both appearances and both backdrops, and their hover and the pills in motion.
#include "Features/Preferences/CloudUploadHistory/CloudUploadHistoryView.h"
#include "Features/Preferences/CloudUploadHistory/CloudUploadRemoteImageLoader.h"
#include "Features/Preferences/CloudUploadHistory/CloudUploadStatusPill.h"
#include "Shared/Models/AnimatedAmount.h"

#include "CloudUploadTestRecords.h"
#include "support/EnglishTexts.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <gtest/gtest.h>

// The expectations below compare literal English texts, such as "5 uploads" and "Link
// unavailable", so they hold only while the strings are in English.
ZR_TESTS_IN_ENGLISH();

namespace {

using namespace CloudUploadTestRecords;

// A cloud answer that comes a little later, as a network one does. Takes everything by value: the
// view may be gone before it resumes.
QCoro::Task<CloudResult<void>> later(std::optional<CloudError> failure) {
    // The 30 ms leave the caller a moment in which the deletion is under way: a test can check
    // isDeleting() right after the call, and has to run the event loop to see the end.
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(30));
    co_await pause;
    // An error given becomes the unexpected side of the result, an empty optional a success.
    if (failure)
        co_return std::unexpected(*failure);
    co_return CloudResult<void>{};
}

// The picture has one flat colour, so that a pixel check can tell it from the rest of the card. It
// comes after the same 30 ms as a cloud answer, which keeps the preview in its loading state until
// the event loop has run.
QCoro::Task<std::optional<QImage>> laterImage(QColor color) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(30));
    co_await pause;
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(color);
    co_return image;
}

// Holds both the answers that the scripted services give and a log of the calls they got.
// scripted() captures it by reference, so it has to be declared before the view and outlive it; a
// test changes the answers between calls while the view stays the same.
struct Script {
    QStringList deleted;
    QList<int> bulk;
    // Copied into the coroutine when a deletion starts, so resetting it later does not change an
    // answer already on its way.
    std::optional<CloudError> failure;
    bool confirm = true;
    QStringList asked;
    // Total and hidden records as the question was given them, in this order; -1 means that it was
    // not asked.
    std::pair<int, int> clearAsked{-1, -1};
    CloudUploadHistoryView::ClearChoice clearChoice = CloudUploadHistoryView::ClearChoice::cancel;
    std::optional<DatabaseError> clearFailure;
    // Counts the attempts, failed ones included, because it goes up before clearFailure is looked
    // at.
    int cleared = 0;
    QStringList copied, opened;
};

// Both questions are answered inside the call that asks them, so their outcome is there as soon as
// deleteRecord() or requestClearAll() returns; only the cloud deletions answer later. A test that
// needs a remote image, a theme or reduced motion sets that hook itself before it builds the view.
CloudUploadHistoryView::Dependencies scripted(Script& s) {
    CloudUploadHistoryView::Dependencies d;
    d.now = fixedClock;
    d.languageTag = [] { return QStringLiteral("en"); };
    // The name is logged before the pause begins, so the log shows a started deletion at once,
    // whatever its answer will be.
    d.deleteFromCloud = [&s](CloudUploadRecord r) {
        s.deleted << r.fileName;
        return later(s.failure);
    };
    // One entry for each bulk request, holding its number of records: {4} is a single request for
    // four, not four requests.
    d.deleteAllFromCloud = [&s](QList<CloudUploadRecord> all) {
        s.bulk << int(all.size());
        return later(s.failure);
    };
    d.clearHistory = [&s]() -> std::expected<void, DatabaseError> {
        ++s.cleared;
        if (s.clearFailure)
            return std::unexpected(*s.clearFailure);
        return {};
    };
    d.confirmDelete = [&s](QWidget*, const CloudUploadRecord& r, std::function<void(bool)> confirmed) {
        s.asked << r.fileName;
        confirmed(s.confirm);
    };
    d.confirmClearAll = [&s](QWidget*, int total, int hidden,
                             std::function<void(CloudUploadHistoryView::ClearChoice)> chosen) {
        s.clearAsked = {total, hidden};
        chosen(s.clearChoice);
    };
    d.copyText = [&s](const QString& t) { s.copied << t; };
    d.openURL = [&s](const QUrl& u) { s.opened << u.toString(); };
    return d;
}

// Strong red, middling green and little blue: (255, 150, 0) passes, the scripted preview's (30,
// 60, 220) fails on red, and a light grey fails on blue.
bool isCapsuleOrange(const QColor& c) {
    return c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 80;
}

// Looks through the cards the view holds now and takes the first with that file name; nullptr when
// no card has it.
CloudUploadExpandedCardView* cardOf(CloudUploadHistoryView& view, const QString& name) {
    for (CloudUploadExpandedCardView* card : view.cards())
        if (card->record().fileName == name)
            return card;
    return nullptr;
}

} // namespace

// Three rounds on one view: refused, confirmed with a cloud error, confirmed with success. Each
// round starts from what the one before left behind, so the banner of the second is still up when
// the third begins.
TEST(CloudUploadHistoryView, ASingleDeletionAsksFirstAndAFailureShowsInTheBanner) {
    Script s;
    CloudUploadHistoryView view(scripted(s));
    view.setRecords({upload(QStringLiteral("a.png")), upload(QStringLiteral("b.png"))});
    ASSERT_EQ(view.cards().size(), 2);

    s.confirm = false;
    view.deleteRecord(view.records()[0]);
    EXPECT_EQ(s.asked, QStringList{"a.png"});
    EXPECT_TRUE(s.deleted.isEmpty()) << "nothing leaves the bucket unless confirmed";
    EXPECT_FALSE(view.isDeleting());

    s.confirm = true;
    s.failure = CloudError::notConfigured();
    view.deleteRecord(view.records()[0]);
    EXPECT_EQ(s.deleted, QStringList{"a.png"});
    EXPECT_TRUE(view.isDeleting());
    // No event has run since the first deletion began, so its answer is still due and this request
    // meets a deletion in progress.
    view.deleteRecord(view.records()[1]);
    EXPECT_EQ(s.deleted.size(), 1) << "one deletion at a time";
    ASSERT_TRUE(waitUntil([&] { return !view.isDeleting(); }));
    // The banner joins the file's name with the error's own description, so the expected text is
    // built from the same CloudError.
    EXPECT_EQ(view.deleteError(), QStringLiteral("Failed to delete a.png: ") +
                                      CloudError::notConfigured().localizedDescription());
    EXPECT_EQ(view.cards().size(), 2) << "the record stays listed";

    s.failure.reset();
    // The banner is checked before the event loop runs again: it has to go when the deletion
    // starts, not when its answer comes.
    view.deleteRecord(view.records()[1]);
    EXPECT_FALSE(view.deleteError()) << "a new deletion clears the banner";
    ASSERT_TRUE(waitUntil([&] { return !view.isDeleting(); }));
    EXPECT_FALSE(view.deleteError());
}

TEST(CloudUploadHistoryView, ClearingAllNamesWhatTheFiltersHideAndReportsAFailedClear) {
    Script s;
    CloudUploadHistoryView view(scripted(s));
    view.setRecords({upload(QStringLiteral("a.png")), upload(QStringLiteral("b.jpg")),
                     upload(QStringLiteral("c.png")), upload(QStringLiteral("d.mov"))});
    // The text goes straight into the filter, and refresh() then brings the cards in line with it;
    // the other tests that change the filter by hand follow the same order.
    view.filter().searchText = QStringLiteral("png");
    view.refresh();
    ASSERT_EQ(view.cards().size(), 2);

    s.clearChoice = CloudUploadHistoryView::ClearChoice::deleteFromCloud;
    view.requestClearAll();
    // Four records in all, of which "png" matches a.png and c.png, so 4 - 2 = 2 are hidden.
    EXPECT_EQ(s.clearAsked, std::make_pair(4, 2));
    EXPECT_EQ(s.bulk, QList<int>{4}) << "every record, whatever the search shows";
    // The bulk deletion has to end here, or the isDeleting() check after the next request would
    // see this one still running.
    ASSERT_TRUE(waitUntil([&] { return !view.isDeleting(); }));

    s.clearChoice = CloudUploadHistoryView::ClearChoice::clearHistoryOnly;
    s.clearFailure = DatabaseError{DatabaseError::Kind::sqlite, 10, QStringLiteral("disk I/O error"), {}};
    // Clearing only the history has no cloud answer to wait for: clearHistory returns its result
    // directly, so the error is in the banner as soon as the call returns.
    view.requestClearAll();
    EXPECT_EQ(s.cleared, 1);
    ASSERT_TRUE(view.deleteError());
    EXPECT_TRUE(view.deleteError()->startsWith(QStringLiteral("Could not clear the upload history: ")));
    EXPECT_FALSE(view.isDeleting());

    s.clearChoice = CloudUploadHistoryView::ClearChoice::cancel;
    view.requestClearAll();
    // Both numbers are still those of the earlier rounds: a cancelled question starts neither a
    // clear nor a bulk deletion.
    EXPECT_EQ(s.cleared, 1);
    EXPECT_EQ(s.bulk.size(), 1);
}

TEST(CloudUploadHistoryView, LateAnswersReachNoClosedWindow) {
    Script s;
    // On the heap, so that it can be destroyed while the deletion it started is still waiting in
    // later().
    auto* view = new CloudUploadHistoryView(scripted(s));
    view->setRecords({upload(QStringLiteral("a.png"))});
    view->deleteRecord(view->records()[0]);
    delete view;
    // A condition that is never true makes the wait last its full 100 ms, well beyond the 30 ms of
    // the scripted answer.
    waitUntil([] { return false; }, 100); // the answer arrives after the window went; nothing may touch it
    EXPECT_EQ(s.deleted, QStringList{"a.png"});

    // A remote preview: shown when its card lives, dropped when the card has gone.
    CloudUploadExpandedCardView::Actions actions;
    actions.loadRemote = [](QUrl) { return laterImage(Qt::red); };
    CloudUploadExpandedCardView kept(upload(QStringLiteral("kept.png")), fixedClock, QStringLiteral("en"),
                                     actions);
    auto* gone = new CloudUploadExpandedCardView(upload(QStringLiteral("gone.png")), fixedClock,
                                                 QStringLiteral("en"), actions);
    // Loading begins with the construction of the card, before any event has run, so the card
    // deleted next also has an image on its way.
    EXPECT_EQ(kept.preview()->content(), CloudUploadPreview::Content::loading);
    delete gone;
    EXPECT_TRUE(waitUntil([&] { return kept.preview()->content() == CloudUploadPreview::Content::remote; }));
}

// The hot key or the route may close the window while a question is up, which deletes the view and
// the box with it. Nothing is deleted then, and nothing touches the view.
TEST(CloudUploadHistoryView, AWindowClosedWhileItAsksActsOnNothing) {
    Script s;
    CloudUploadHistoryView::Dependencies d = scripted(s);
    // Without the scripted answers the question stays open, which gives the timer below something
    // to interrupt.
    d.confirmDelete = nullptr;
    d.confirmClearAll = nullptr;
    for (const bool clearing : {false, true}) {
        // The QPointer turns null when the view is destroyed, which makes it both the signal to
        // wait for and a guard against using a dead view. The dependencies are copied in each
        // round, so both rounds log into the same script.
        QPointer<CloudUploadHistoryView> view = new CloudUploadHistoryView(d);
        view->setRecords({upload(QStringLiteral("a.png"))});
        view->show();
        // Armed before the question is put, so that it fires even if the call below runs an event
        // loop of its own and returns only after the view has gone. The lambda keeps its own copy
        // of the QPointer.
        QTimer::singleShot(100, [view] { delete view; });
        if (clearing)
            view->requestClearAll();
        else
            view->deleteRecord(view->records()[0]);
        EXPECT_TRUE(waitUntil([&] { return !view; })) << "closed while asking";
    }
    EXPECT_TRUE(s.deleted.isEmpty());
    EXPECT_TRUE(s.bulk.isEmpty());
    EXPECT_EQ(s.cleared, 0);
}

// A file: link from a stored answer opens nothing; the card says why; copy and open act on web links.
TEST(CloudUploadHistoryView, OnlyWebLinksOpenFromACard) {
    Script s;
    CloudUploadHistoryView view(scripted(s));
    view.setRecords({upload(QStringLiteral("web.png")),
                     upload(QStringLiteral("passwd.png"), 60, CloudExpireTime::day1, 10,
                            QStringLiteral("file:///etc/passwd")),
                     upload(QStringLiteral("route.png"), 60, CloudExpireTime::day1, 10,
                            QStringLiteral("zurivedizoduvu://capture/area"))});
    // Both addresses are well-formed URLs, so they have to be refused for their scheme and not
    // because they fail to parse.
    for (const char* name : {"passwd.png", "route.png"}) {
        CloudUploadExpandedCardView* card = cardOf(view, QString::fromUtf8(name));
        ASSERT_TRUE(card);
        card->openLink();
        EXPECT_EQ(card->accessibleDescription(), QStringLiteral("Link unavailable"));
        EXPECT_EQ(card->preview()->content(), CloudUploadPreview::Content::placeholder) << "nothing loaded";
    }
    EXPECT_TRUE(s.opened.isEmpty());
    CloudUploadExpandedCardView* web = cardOf(view, QStringLiteral("web.png"));
    web->openLink();
    web->copyLink();
    // Exactly one entry in each list: the two refused links added nothing, and the web link goes
    // out whole, as upload() built it from the file name.
    EXPECT_EQ(s.opened, QStringList{"https://bucket.example/u/web.png"});
    EXPECT_EQ(s.copied, QStringList{"https://bucket.example/u/web.png"});
    EXPECT_TRUE(web->isCopied());
    EXPECT_TRUE(web->accessibleDescription().isEmpty());
}

// The remote fallback refuses what is too big to decode and takes a real image.
TEST(CloudUploadRemoteImageLoader, DecodesWithinItsLimits) {
    QImage small(40, 25, QImage::Format_RGB32);
    small.fill(Qt::red);
    // The PNG is encoded in memory, so the test needs no image file; the buffer writes straight
    // into this array.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    const auto decoded = CloudUploadRemoteImageLoader::decode(png);
    ASSERT_TRUE(decoded);
    // An image within the limits keeps its own size and is not scaled.
    EXPECT_EQ(decoded->size(), QSize(40, 25));
    EXPECT_FALSE(CloudUploadRemoteImageLoader::decode("not an image"));
    // A header that claims 30000 × 30000 pixels: refused before anything is allocated.
    const QByteArray huge = QByteArray("P6\n30000 30000\n255\n") + QByteArray(64, '\0');
    EXPECT_FALSE(CloudUploadRemoteImageLoader::decode(huge));
}

// A card of an expired PNG with its capsule and badge, as it sits in the window: light and dark,
// HUD and solid backdrops, at rest and half-way into its hover. Only the fill changes between the
// backdrops; the capsule is orange in each; the hover darkens the preview and lays a deeper shadow.
TEST(CloudUploadExpandedCardView, RendersInBothAppearancesAndBackdropsAtRestAndHovered) {
    ViewRendering::ScopedTestPalette palette;
    // Each picture is compared with the one before, in the order light HUD, light solid, dark HUD,
    // dark solid, so neighbours that look the same fail the test.
    QImage previous;
    for (bool dark : {false, true})
        for (HistoryBackgroundStyle style : {HistoryBackgroundStyle::hud, HistoryBackgroundStyle::solid}) {
            Script s;
            CloudUploadHistoryView::Dependencies d = scripted(s);
            d.isDark = [dark] { return dark; };
            d.backgroundStyle = [style] { return style; };
            // This blue passes the preview check below (blue above 180, red below 90) and fails
            // both orange checks, so the picture cannot be mistaken for the capsule.
            d.loadRemote = [](QUrl) { return laterImage(QColor(30, 60, 220)); };
            CloudUploadHistoryView view(std::move(d));
            view.resize(1040, 680);
            // One day is 86400 seconds, so an age of 86401 is one second past the expiry.
            view.setRecords({upload(QStringLiteral("Screenshot 2026-12-17.png"), 86401)});
            view.show();
            QCoreApplication::processEvents();
            ASSERT_EQ(view.cards().size(), 1);
            CloudUploadExpandedCardView* card = view.cards()[0];
            // The resting picture is taken only after the remote image has arrived; before that
            // the preview would not be blue.
            ASSERT_TRUE(
                waitUntil([&] { return card->preview()->content() == CloudUploadPreview::Content::remote; }));
            // shadowBounds() is in the coordinates of the card's parent and reaches beyond the
            // card, so it is mapped from the parent; cropping to the card alone would cut the
            // shadow off.
            const QRect area(card->parentWidget()->mapTo(&view, card->shadowBounds().topLeft()),
                             card->shadowBounds().size());
            // The card's corner inside the cropped picture. The sample points below are offsets
            // from it, so they do not depend on how far the shadow reaches.
            const QPoint cell = card->mapTo(&view, card->cardRect().topLeft().toPoint()) - area.topLeft();
            const QString name =
                QStringLiteral("upload-card-%1-%2").arg(dark ? "dark" : "light", toRaw(style));
            const QImage rest = ViewRendering::grab(view).copy(area);
            ViewRendering::saveArtifact(rest, name);

            // The capsule sits in the preview's top-left corner.
            const int orange = ViewRendering::countPixels(rest, QRect(cell + QPoint(18, 18), QSize(50, 20)),
                                                          isCapsuleOrange);
            EXPECT_GT(orange, 100) << name.toStdString();
            // The trailing "Expired" of the metadata row.
            const QRectF frame = card->cardRect();
            // Small text is thin and blends into its background at the edges, so this colour test
            // is wider than isCapsuleOrange and a handful of pixels is enough.
            const int trailing = ViewRendering::countPixels(
                rest, QRect(cell + QPoint(170, int(frame.height()) - 26), QSize(60, 16)),
                [](const QColor& c) { return c.red() > 180 && c.blue() < 120 && c.red() - c.blue() > 80; });
            EXPECT_GT(trailing, 5) << name.toStdString();
            // The image fills the preview up to its edges and rounded corners, and not past them.
            const auto blue = [](const QColor& c) { return c.blue() > 180 && c.red() < 90; };
            // A card is 238 wide and the preview is inset by 10 on either side: 238 - 20 = 218.
            const QRect preview(cell + QPoint(10, 10), QSize(218, 136));
            // QRect::right() is the last column inside the rectangle, so right() - 2 still lies in
            // the image and right() + 3 in the gap beside it.
            EXPECT_TRUE(blue(rest.pixelColor(preview.right() - 2, preview.center().y())))
                << name.toStdString();
            EXPECT_TRUE(blue(rest.pixelColor(preview.center().x(), preview.bottom() - 2)))
                << name.toStdString();
            EXPECT_FALSE(blue(rest.pixelColor(preview.right() + 3, preview.center().y())))
                << name.toStdString();
            // This point is within the rectangle but outside the rounded corner, so a square-cut
            // image would show blue here.
            EXPECT_FALSE(blue(rest.pixelColor(preview.bottomLeft() + QPoint(1, -1)))) << name.toStdString();
            if (!previous.isNull()) {
                EXPECT_NE(rest, previous) << name.toStdString();
            }
            previous = rest;

            // Half-way into the hover: the clock held at 40 ms of 160.
            card->setHovering(true);
            ASSERT_TRUE(card->hoverMotion()->isAnimating());
            // The motion runs on a child animation. Pausing that and setting its time picks one
            // exact frame, however slow the machine is.
            auto* clock = card->hoverMotion()->findChild<QVariantAnimation*>();
            clock->pause();
            clock->setCurrentTime(40);
            // A quarter of the time has passed, yet the amount has to be above 0.3: the motion
            // eases and is faster at its start, as a linear one would stand at 0.25.
            EXPECT_GT(card->hoverAmount(), 0.3);
            EXPECT_LT(card->hoverAmount(), 0.7);
            const QImage hovered = ViewRendering::grab(view).copy(area);
            ViewRendering::saveArtifact(hovered, name + QStringLiteral("-hover-midway"));
            // Half of the card's 238 across, and a quarter of the preview's 136 down (34) below
            // its inset of 10.
            const QPoint previewMiddle = cell + QPoint(119, 10 + 34);
            EXPECT_LT(hovered.pixelColor(previewMiddle).lightness(),
                      rest.pixelColor(previewMiddle).lightness())
                << "the scrim is coming in";
            // Six pixels below the card's lower edge, where only shadow and backdrop are. Equal
            // lightness is accepted here, while the preview has to get darker.
            const QPoint belowCard = cell + QPoint(119, int(frame.height()) + 6);
            EXPECT_LE(hovered.pixelColor(belowCard).lightness(), rest.pixelColor(belowCard).lightness())
                << "the shadow deepens";
            // At the end of its 160 ms the amount has to be exactly 1, not just close to it.
            clock->setCurrentTime(160);
            EXPECT_EQ(card->hoverAmount(), 1);
        }
}

// The age and the expiry are read when the card is drawn: a card kept across refreshes shows an
// upload that expired since the list was built.
TEST(CloudUploadExpandedCardView, ShowsAnExpiryThatPassedSinceTheListWasBuilt) {
    Script s;
    QDateTime t = now;
    CloudUploadHistoryView::Dependencies d = scripted(s);
    // Captured by reference, so moving t below moves the view's clock without the view being told.
    d.now = [&t] { return t; };
    CloudUploadHistoryView view(std::move(d));
    view.resize(1040, 680);
    // 30 seconds short of a day at first. After the clock moves by 31 the age is 86401 seconds,
    // one past the expiry.
    view.setRecords({upload(QStringLiteral("soon.png"), 86400 - 30)});
    view.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(view.cards().size(), 1);
    CloudUploadExpandedCardView* card = view.cards()[0];
    const auto capsule = [&] {
        // Grabbing draws the card anew at each call, and that drawing is what has to read the
        // clock: neither setRecords() nor refresh() runs in between.
        const QImage image = ViewRendering::grab(*card);
        return ViewRendering::countPixels(image, QRect(18, 18, 50, 20), isCapsuleOrange);
    };
    EXPECT_EQ(capsule(), 0);
    t = t.addSecs(31);
    EXPECT_GT(capsule(), 100);
    EXPECT_EQ(view.cards()[0], card) << "the same card, drawn again";
}

// Cards that a search takes away leave no shadow behind: what the window shows equals a fresh
// drawing of it.
TEST(CloudUploadHistoryView, ARemovedCardTakesItsShadowAlong) {
    Script s;
    CloudUploadHistoryView view(scripted(s));
    view.resize(1040, 680);
    view.setRecords({upload(QStringLiteral("a.png")), upload(QStringLiteral("b.png")),
                     upload(QStringLiteral("c.jpg")), upload(QStringLiteral("d.jpg"))});
    view.show();
    // The test reads pixels back from the screen, so the window has to be really shown there
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Typed as a person does: the first letter shows the clear button and keeps every card.
    for (const char* typed : {"p", "pn"}) {
        view.filter().searchText = QString::fromUtf8(typed);
        view.refresh();
        QCoreApplication::processEvents();
        QTest::qWait(50);
    }
    ASSERT_EQ(view.cards().size(), 2);
    // Columns lie 238 + 12 = 250 apart, so the two cards that stay take the first 500 pixels, and
    // this strip covers where the third and fourth stood. It is clipped to the view afterwards
    // because it may reach past the edge.
    const QRect gone(view.cards()[1]->parentWidget()->mapTo(&view, QPoint(510, 0)), QSize(520, 300));
    const QRect area = gone.intersected(view.rect());
    // What the screen holds now, with anything left over from earlier painting. The grab after it
    // draws the view from scratch, so a shadow that was not erased shows up in this one only.
    const QImage shown =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage fresh = ViewRendering::grab(view);
    // Colours up to 8 apart count as equal, which leaves room for small differences between the
    // two ways of getting the picture.
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            differing += ViewRendering::distance(shown.pixelColor(x, y), fresh.pixelColor(x, y)) > 8;
    EXPECT_EQ(differing, 0);
}

// The hover eases over 0.16 s and the chosen pill springs; with reduced motion both land at once,
// and once still nothing runs.
TEST(CloudUploadHistoryView, HoverAndPillsAnimateUnlessMotionIsReduced) {
    for (bool reduced : {false, true}) {
        Script s;
        CloudUploadHistoryView::Dependencies d = scripted(s);
        d.reducesMotion = [reduced] { return reduced; };
        CloudUploadHistoryView view(std::move(d));
        view.resize(1040, 680);
        view.setRecords({upload(QStringLiteral("a.png"))});
        view.show();
        QCoreApplication::processEvents();
        CloudUploadExpandedCardView* card = view.cards()[0];
        // Counts the buttons a person could see now; the hidden ones stay children of the card, so
        // finding them is not enough.
        const auto buttons = [&] {
            int shown = 0;
            for (QAbstractButton* b : card->findChildren<QAbstractButton*>())
                shown += b->isVisible();
            return shown;
        };
        EXPECT_EQ(buttons(), 0);
        card->setHovering(true);
        // Checked before any event runs: with reduced motion the hover has already landed when
        // setHovering() returns.
        EXPECT_EQ(card->hoverMotion()->isAnimating(), !reduced);
        EXPECT_EQ(buttons(), 3) << "the buttons come with the first frame";
        ASSERT_TRUE(waitUntil([&] { return !card->hoverMotion()->isAnimating(); }, 2000));
        EXPECT_EQ(card->hoverAmount(), 1);
        card->setHovering(false);
        // With motion the buttons have to stay while they fade, and the count drops to 0 only
        // after the wait below; with reduced motion they go in the same call.
        EXPECT_EQ(buttons(), reduced ? 0 : 3) << "they fade before they go";
        ASSERT_TRUE(waitUntil([&] { return !card->hoverMotion()->isAnimating(); }, 2000));
        EXPECT_EQ(buttons(), 0);

        // The first pill is the one chosen at the start and the third stands for expired uploads,
        // as the filter shows after the click.
        CloudUploadStatusPill* expired = view.pills()[2];
        expired->click();
        EXPECT_EQ(view.filter().statusFilter, HistoryStatusFilter::expired);
        EXPECT_TRUE(expired->isChecked());
        EXPECT_EQ(expired->selection()->isAnimating(), !reduced);
        EXPECT_EQ(view.pills()[0]->selection()->isAnimating(), !reduced) << "the old pill springs back";
        if (!reduced) {
            // Holding every pill at the same 50 ms gives a picture of one moment, with the old
            // choice fading as the new one comes in.
            for (CloudUploadStatusPill* pill : view.pills()) {
                auto* spring = pill->selection()->findChild<QVariantAnimation*>();
                spring->pause();
                spring->setCurrentTime(50);
            }
            const QRect bar = view.pills()[0]->geometry().united(expired->geometry()).adjusted(-4, -4, 4, 4);
            ViewRendering::saveArtifact(ViewRendering::grab(view).copy(bar),
                                        QStringLiteral("upload-history-pills-midway"));
            EXPECT_GT(expired->selection()->value(), 0.1);
            EXPECT_LT(expired->selection()->value(), 0.9);
            // A paused spring does not reach its end, so without this the wait below would run
            // out.
            for (CloudUploadStatusPill* pill : view.pills())
                pill->selection()->findChild<QVariantAnimation*>()->resume();
        }
        ASSERT_TRUE(waitUntil([&] { return !expired->selection()->isAnimating(); }, 2000));
        EXPECT_EQ(expired->selection()->value(), 1);

        // A reset changes the pills at once.
        view.filter().resetAll();
        view.refresh();
        // Holds in both rounds: a reset skips the spring that a click starts, even where motion is
        // allowed.
        EXPECT_FALSE(expired->selection()->isAnimating());
        EXPECT_EQ(expired->selection()->value(), 0);
        EXPECT_EQ(view.pills()[0]->selection()->value(), 1);
    }
}

// At the panel's fixed size the grid has four 238-pt columns; the count follows the filtered list
// while clear-all follows all records; an empty list says why.
TEST(CloudUploadHistoryView, GridCountAndEmptyStates) {
    Script s;
    CloudUploadHistoryView view(scripted(s));
    view.resize(1040, 680);
    view.show();
    QCoreApplication::processEvents();
    const auto label = [&](const char* name) { return view.findChild<QLabel*>(QString::fromUtf8(name)); };
    // The button is found by its accessible name, the one a screen reader gets, so the test also
    // pins that name.
    const auto clearAll = [&] {
        for (QPushButton* b : view.findChildren<QPushButton*>())
            if (b->accessibleName() == QStringLiteral("Clear all history"))
                return b;
        // The cast gives both returns the same type; a bare nullptr would keep the lambda's return
        // type from being deduced.
        return static_cast<QPushButton*>(nullptr);
    };
    // The text has to be on a visible label, as a hidden one may hold it too.
    const auto shown = [&](const QString& text) {
        for (QLabel* l : view.findChildren<QLabel*>())
            if (l->isVisible() && l->text() == text)
                return true;
        return false;
    };
    ASSERT_TRUE(label("uploadCount") && clearAll());
    EXPECT_EQ(label("uploadCount")->text(), QStringLiteral("0 uploads"));
    EXPECT_FALSE(clearAll()->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("No uploads yet")));

    QList<CloudUploadRecord> five;
    // Ages of 60 to 64 seconds give each record its own upload time, with shot-0 the newest.
    for (int i = 0; i < 5; ++i)
        five << upload(QStringLiteral("shot-%1.png").arg(i), 60 + i);
    view.setRecords(five);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.cards().size(), 5);
    EXPECT_EQ(view.cards()[0]->cardRect().width(), 238);
    // Four columns need 4 × 238 + 3 × 12 = 988 of the 1040 pixels and a fifth would need 1238, so
    // the fourth card starts at 750 and the fifth wraps.
    EXPECT_EQ(view.cards()[3]->x() - view.cards()[0]->x(), 3 * (238 + 12));
    EXPECT_GT(view.cards()[4]->y(), view.cards()[0]->y()) << "the fifth starts the second row";
    EXPECT_EQ(label("uploadCount")->text(), QStringLiteral("5 uploads"));

    view.filter().searchText = QStringLiteral("nothing like it");
    view.refresh();
    EXPECT_EQ(label("uploadCount")->text(), QStringLiteral("0 uploads"));
    EXPECT_TRUE(clearAll()->isEnabled()) << "clear-all counts every record";
    // A search without a match has its own text, different from the "No uploads yet" of a history
    // that holds no records.
    EXPECT_TRUE(shown(QStringLiteral("No results found")));
    ViewRendering::saveArtifact(ViewRendering::grab(view), QStringLiteral("upload-history-no-results"));
}
