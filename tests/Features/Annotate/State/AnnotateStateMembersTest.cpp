/*
 * Checks what an editor window sees when it binds to AnnotateState: the starting value of a
 * member, the value after one write, and the signal that the write sends. The first test drives
 * this from a table of lambdas, with a fresh state for each row. The second connects the changes
 * of the state and its components to a single slot and then blocks them. The remaining tests cover
 * the crop tool's effect on the quick properties, the cutout toggle with a stubbed extractor, and
 * the tool list with its value range.
 */
#include "AnnotateStateFixture.h"

#include <QAction>
#include <QSignalSpy>

namespace {

using MembersTest = AnnotateStateTest;
using Cutout = std::expected<ForegroundCutoutResult, ForegroundCutoutError>;

// The state or the component that declares `signal`.
QObject* signalSender(AnnotateState& state, const QMetaMethod& signal) {
    // A table row holds only the signal, while QSignalSpy also needs the object that sends it. The
    // class that declares the signal identifies that object, and the comparison is exact: a signal
    // inherited from a base class matches none of these three.
    for (QObject* source :
         std::initializer_list<QObject*>{&state.document(), &state.viewport(), &state.toolStyle()})
        if (signal.enclosingMetaObject() == source->metaObject())
            return source;
    // Whatever the three components do not declare is taken to belong to the state itself, so a
    // row for a further component needs an entry in the list above.
    return &state;
}

// Each member the editor window binds to: what a new editor holds, one write, the signal it sends.
TEST_F(MembersTest, EditorWindowMembersStartWriteAndSignal) {
    // `initial` runs before `write` and `written` after it, all on the same state. QMetaMethod
    // lets signals of different classes share one field.
    struct Case {
        const char* member;
        QMetaMethod signal;
        std::function<bool(const AnnotateState&)> initial;
        std::function<void(AnnotateState&)> write;
        std::function<bool(const AnnotateState&)> written;
    };
    // The rows capture both URLs by reference, so they have to outlive the table.
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/shot.png"));
    const QUrl link(QStringLiteral("https://example.com/s/abc"));
    const Case cases[] = {
        {"isPinned", QMetaMethod::fromSignal(&AnnotateState::isPinnedChanged),
         [](auto& s) { return !s.isPinned(); }, [](auto& s) { s.setPinned(true); },
         [](auto& s) { return s.isPinned(); }},
        {"sourceURL", QMetaMethod::fromSignal(&AnnotateState::sourceURLChanged),
         [](auto& s) { return !s.sourceURL(); }, [&](auto& s) { s.setSourceURL(file); },
         [&](auto& s) { return s.sourceURL() == file; }},
        {"cloudURL", QMetaMethod::fromSignal(&AnnotateState::cloudChanged),
         [](auto& s) { return !s.cloudURL(); }, [&](auto& s) { s.setCloudURL(link); },
         [&](auto& s) { return s.cloudURL() == link; }},
        {"cloudKey", QMetaMethod::fromSignal(&AnnotateState::cloudChanged),
         [](auto& s) { return !s.cloudKey(); },
         [](auto& s) { s.setCloudKey(QStringLiteral("shots/abc.png")); },
         [](auto& s) { return s.cloudKey() == QStringLiteral("shots/abc.png"); }},
        {"isCloudStale", QMetaMethod::fromSignal(&AnnotateState::cloudChanged),
         [](auto& s) { return !s.isCloudStale(); }, [](auto& s) { s.setCloudStale(true); },
         [](auto& s) { return s.isCloudStale(); }},
        {"hasImage", QMetaMethod::fromSignal(&AnnotateState::sourceImageChanged),
         [](auto& s) { return s.hasImage(); }, [](auto& s) { s.setSourceImage(nullptr); },
         [](auto& s) { return !s.hasImage(); }},
        {"quickPropertiesSelectedAnnotationCount",
         QMetaMethod::fromSignal(&AnnotateDocumentState::selectionChanged),
         [](auto& s) { return s.quickPropertiesSelectedAnnotationCount() == 0; },
         [](auto& s) {
             QSet<QUuid> all;
             for (const auto& item : s.document().annotations())
                 all.insert(item.id);
             // The count goes from 0 to 2 because the loop below puts two rectangles into each
             // state.
             s.document().setSelectedAnnotationIds(all);
         },
         [](auto& s) {
             return s.quickPropertiesSelectedAnnotationCount() == 2 &&
                    s.quickPropertiesSelectionAnnotations().size() == 2;
         }},
        {"quickStrokeWidthLabel and Icon",
         QMetaMethod::fromSignal(&AnnotateToolStyleState::selectedToolChanged),
         [](auto& s) {
             // Nothing is selected in this row, so the label and the icon follow the chosen tool.
             return s.quickStrokeWidthLabel() == "Stroke" && s.quickStrokeWidthIcon() == "line.diagonal";
         },
         [](auto& s) { s.toolStyle().setSelectedTool(AnnotationToolType::blur); },
         [](auto& s) {
             return s.quickStrokeWidthLabel() == "Size" &&
                    s.quickStrokeWidthIcon() == "arrow.up.left.and.arrow.down.right";
         }},
        {"panOverflow", QMetaMethod::fromSignal(&AnnotateViewportState::viewportMetricsChanged),
         [](auto& s) { return s.viewport().panOverflow(4) == QSizeF(0, 0); },
         [](auto& s) {
             s.viewport().updateViewportMetrics({400, 300}, {320, 180}, 1);
         },
         [](auto& s) {
             // At scale 2 the 320 by 180 content grows to 640 by 360, which exceeds the 400 by 300
             // area by 240 and 60; half of that on either side gives 120 and 30. At scale 1 the
             // content fits, and the overflow stops at zero instead of going negative.
             return s.viewport().panOverflow(2) == QSizeF(120, 30) &&
                    s.viewport().panOverflow(1) == QSizeF(0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // A new state for each row keeps one row's write from disturbing the starting values of
        // the next.
        auto state = makeState(320, 180);
        add(*state, rectangleAt({10, 10, 20, 20}));
        add(*state, rectangleAt({50, 10, 20, 20}));
        EXPECT_TRUE(c.initial(*state));
        // The spy starts after the rectangles are added, so signals from the setup do not count.
        QSignalSpy spy(signalSender(*state, c.signal), c.signal);
        c.write(*state);
        EXPECT_TRUE(c.written(*state));
        // A write may send its signal more than once; only silence fails.
        EXPECT_GE(spy.count(), 1);
    }
    // The empty editor starts without an image.
    EXPECT_FALSE(AnnotateState(defaults).hasImage());
}

// One connector reaches the signals of the state and of each component, and one switch silences
// them all: a closed editor's late writes reach no view.
TEST_F(MembersTest, EveryChangeReachesOneConnectorAndFallsSilentAtOnce) {
    auto state = makeState(320, 180);
    const QUuid text = add(*state, textAt({10, 10, 80, 20}, QStringLiteral("hi")));
    QAction relay;
    // The slot is looked up by its signature at run time. Each change then triggers the action,
    // whose `triggered` signal is what the spy counts, so any sender can be heard in one place.
    state->connectEveryChange(&relay,
                              relay.metaObject()->method(relay.metaObject()->indexOfSlot("trigger()")));
    QSignalSpy heard(&relay, &QAction::triggered);
    const std::function<void(AnnotateState&)> writes[] = {
        [](AnnotateState& s) { s.setPinned(true); },
        [](AnnotateState& s) { s.document().setHasUnsavedChanges(true); },
        [](AnnotateState& s) { s.saveState(); },
        [&](AnnotateState& s) { s.textEditing().beginTextEditing(text, false); },
        [](AnnotateState& s) { s.viewport().setShowSidebar(true); },
        [](AnnotateState& s) { s.mockup().setMockupPadding(10); },
    };
    // The unblocked pass comes first and shows that each write is heard at all.
    for (const bool silenced : {false, true}) {
        state->blockEveryChange(silenced);
        for (std::size_t i = 0; i < std::size(writes); ++i) {
            SCOPED_TRACE(i);
            // Clearing here ties the count to the one write that follows.
            heard.clear();
            writes[i](*state);
            // One check serves both passes: with `silenced` false at least one trigger is needed,
            // with true none may arrive.
            EXPECT_EQ(heard.isEmpty(), silenced);
        }
    }
}

TEST_F(MembersTest, QuickPropertiesAddressNothingWhileCropping) {
    auto state = makeState();
    const QUuid text = add(*state, textAt({10, 10, 80, 20}, QStringLiteral("hi")));
    state->document().setSelectedAnnotationIds({text});
    EXPECT_EQ(state->quickPropertiesSelectedAnnotationCount(), 1);
    EXPECT_EQ(state->quickPropertiesSupportsTextPresentation(),
              state->quickPropertiesSupportsTextBackground());
    // The test never clears the selection, so the drop from 1 to 0 comes from the crop tool alone.
    state->toolStyle().setSelectedTool(AnnotationToolType::crop);
    EXPECT_EQ(state->quickPropertiesSelectedAnnotationCount(), 0);
}

TEST_F(MembersTest, TheCutoutButtonTogglesTheCutout) {
    auto state = makeState(64, 48);
    std::function<void(Cutout)> pending;
    // The stub keeps the completion callback instead of running it, which lets the test decide
    // when the extraction ends.
    state->foregroundExtractor = [&](QImage, ForegroundAutoCropPolicy, std::function<void(Cutout)> done) {
        pending = std::move(done);
    };
    state->toggleBackgroundCutout();
    // The test has to stop here if no callback was stored, because calling an empty std::function
    // throws.
    ASSERT_TRUE(pending);
    ForegroundCutoutResult cut;
    cut.fullCanvasImage = QImage(64, 48, QImage::Format_ARGB32_Premultiplied);
    cut.fullCanvasImage.fill(Qt::transparent);
    cut.autoCropDecision = ForegroundAutoCropDecision::skippedNotMeaningful;
    pending(cut);
    ASSERT_TRUE(state->imageTasks().isCutoutApplied());
    // Created only after the cutout is applied, so the spy counts nothing but the removal.
    QSignalSpy changed(&state->imageTasks(), &AnnotateImageTaskState::cutoutChanged);
    // Removal takes effect at once: no second result is delivered before the check.
    state->toggleBackgroundCutout();
    EXPECT_FALSE(state->imageTasks().isCutoutApplied());
    EXPECT_GE(changed.count(), 1);
}

TEST(AnnotationToolTypeLists, DrawableToolsAndTheControlValueRange) {
    using T = AnnotationToolType;
    // The comparison includes the order. Selection, crop and watermark are not in the list.
    EXPECT_EQ(std::vector<T>(drawableTools.begin(), drawableTools.end()),
              (std::vector<T>{T::rectangle, T::oval, T::line, T::arrow, T::pencil, T::text, T::counter,
                              T::blur, T::highlighter, T::spotlight}));
    EXPECT_EQ(AnnotationProperties::controlValueRange, (std::pair<double, double>{1, 20}));
    // 99 lies above the range and comes back as its upper end, 20.
    EXPECT_EQ(AnnotationProperties::clampedControlValue(99), AnnotationProperties::controlValueRange.second);
}

} // namespace
