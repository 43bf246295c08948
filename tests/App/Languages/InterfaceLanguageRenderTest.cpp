#include "../../Features/Annotate/InlineArea/InlineAreaSessionFixture.h"
#include "../../Features/QuickAccess/QuickAccessFixture.h"
#include "../StandardPanes.h"
#include "App/AppStatusBarController.h"
#include "App/InterfaceLanguageFormats.h"
#include "App/MenuBarCustomizationStore.h"
#include "App/MenuBarIconRenderer.h"
#include "Features/Annotate/Components/AnnotateBottomBarView.h"
#include "Features/Annotate/Components/AnnotateDragHandleView.h"
#include "Features/Annotate/InlineArea/InlineAreaControlDeck.h"
#include "Features/Annotate/InlineArea/InlineAreaModeBar.h"
#include "Features/Annotate/InlineArea/InlineAreaPropertiesBar.h"
#include "Features/Annotate/Managers/AnnotateWindow.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Features/Onboarding/ZelkOnboardingView.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Preferences/Components/SettingValueText.h"
#include "Features/Preferences/PreferencesNavigationState.h"
#include "Features/Preferences/PreferencesTab.h"
#include "Features/Preferences/PreferencesView.h"
#include "Features/Preferences/PreferencesWindowController.h"
#include "Features/Preferences/QuickAccess/QuickAccessSettingsPreviewCard.h"
#include "Features/Recording/Overlays/KeystrokeMonitorService.h"
#include "Features/Shortcuts/ShortcutOverlayContent.h"
#include "Features/Shortcuts/ShortcutOverlayView.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Services/Activation/ApplicationActivation.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Shared/Components/StatusBadge.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Menu.h"
#include "Shared/Localization/Texts/OCR.h"
#include "Shared/Localization/Texts/PreferencesAdvanced.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Localization/Texts/PreferencesShortcuts.h"
#include "Shared/Localization/Texts/ScrollingCapture.h"
#include "support/FakeShortcutOwners.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The language of this run, from ZR_TEST_LANGUAGE: ctest runs the binary once per language.
QString testLanguage() {
    return qEnvironmentVariable("ZR_TEST_LANGUAGE", QStringLiteral("de"));
}

struct LanguageEnvironment : ::testing::Environment {
    void SetUp() override { ASSERT_TRUE(L10n::setProcessLanguage(testLanguage())); }
};
[[maybe_unused]] ::testing::Environment* const languageEnvironment =
    ::testing::AddGlobalTestEnvironment(new LanguageEnvironment);

QString artifactName(const QString& view) {
    return view + QLatin1Char('-') + testLanguage();
}

QString describe(const QWidget* widget) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return name;
}

// Every text of `root` that its frame cannot hold: a label, button or picker narrower than its text
// (a picker's longest item), a wrapped label shorter than its lines, or a widget pushed past its
// parent's right edge.
QStringList clippedTexts(QWidget* root) {
    QStringList found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) || w->isWindow() != (w == root))
            continue;
        // What a scroll area scrolls may be wider than its viewport: it scrolls (the desktop test
        // reads the scroll bars).
        const bool scrolled =
            w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("qt_scrollarea_viewport");
        if (w != root && w->parentWidget() && !scrolled && w->geometry().right() > w->parentWidget()->width())
            found << QStringLiteral("%1 sticks out of its parent %3 by %2")
                         .arg(describe(w))
                         .arg(w->geometry().right() - w->parentWidget()->width())
                         .arg(describe(w->parentWidget()));
        if (auto* badge = qobject_cast<StatusBadge*>(w)) {
            // Painted: what it paints at its width is what it holds.
            if (badge->paintedLabel() != badge->configuration().label)
                found << QStringLiteral("badge \"%1\" paints \"%2\"")
                             .arg(badge->configuration().label, badge->paintedLabel());
        } else if (auto* preview = qobject_cast<QuickAccessSettingsPreviewCard*>(w)) {
            for (QuickAccessActionSlot slot : EnumCases<QuickAccessActionSlot>::all)
                if (const QString painted = preview->paintedSlotTitle(slot); painted.contains(QChar(0x2026)))
                    found << QStringLiteral("pill \"%1\" of %2").arg(painted, toRaw(slot));
        } else if (auto* field = qobject_cast<QLineEdit*>(w); field && !field->text().isEmpty()) {
            // A field shows its text from the first character: what stands at its left edge once it
            // has painted, which is where it works out how far its text is scrolled.
            QImage painted(field->size(), QImage::Format_ARGB32_Premultiplied);
            field->render(&painted);
            const QPoint start(field->contentsRect().left() + field->textMargins().left() + 3,
                               field->height() / 2);
            if (field->cursorPositionAt(start) != 0)
                found << QStringLiteral("field \"%1\" shows from character %2")
                             .arg(field->text())
                             .arg(field->cursorPositionAt(start));
        } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const int available = label->contentsRect().width() - 2 * label->margin();
            const QFontMetrics metrics(label->font());
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    found << QStringLiteral("\"%1\" needs %2 lines' height, has %3")
                                 .arg(label->text())
                                 .arg(label->heightForWidth(label->width()))
                                 .arg(label->height());
            } else if (const int needed = metrics.horizontalAdvance(label->text()); needed > available) {
                found << QStringLiteral("\"%1\" needs %2, has %3")
                             .arg(label->text())
                             .arg(needed)
                             .arg(available);
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->count() > 0) {
            // A picker is as wide as its longest item, unless it is told to elide.
            const bool elides = combo->sizeAdjustPolicy() == QComboBox::AdjustToMinimumContentsLengthWithIcon;
            if (!elides && combo->sizeHint().width() > combo->width())
                found << QStringLiteral("picker \"%1\" needs %2, has %3")
                             .arg(combo->currentText())
                             .arg(combo->sizeHint().width())
                             .arg(combo->width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
            if (button->sizeHint().width() > button->width())
                found << QStringLiteral("button \"%1\" needs %2, has %3")
                             .arg(button->text())
                             .arg(button->sizeHint().width())
                             .arg(button->width());
        } else if (auto* iconButton = qobject_cast<QAbstractButton*>(w);
                   iconButton && !iconButton->icon().isNull()) {
            // A button without text cuts nothing while its icon fits.
            if (iconButton->iconSize().width() > iconButton->width())
                found << QStringLiteral("%1's icon needs %2, has %3")
                             .arg(describe(w))
                             .arg(iconButton->iconSize().width())
                             .arg(iconButton->width());
        } else if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed && w->sizeHint().isValid() &&
                   w->sizeHint().width() > w->width()) {
            found << QStringLiteral("%1 needs %2, has %3")
                         .arg(describe(w))
                         .arg(w->sizeHint().width())
                         .arg(w->width());
        }
    }
    return found;
}

class FakeTargets : public UnbuiltDeepLinkTargets {
public:
    bool hasScreenCapturePermission() const override { return false; } // shows the permission item too
    bool isCloudConfigured() const override { return true; }
    std::optional<PendingFeatureIntro> pendingFeatureIntro() const override {
        return PendingFeatureIntro{}; // a campaign without a title of its own
    }
    std::optional<MenuShortcut> shortcut(const QString& kind) const override {
        if (kind == QLatin1String("area"))
            return MenuShortcut{QStringLiteral("4"), 0x100 | 0x200}; // command and shift
        return std::nullopt;
    }
};

// A change of a text (a state shown when the pane appears) relays its row, then the row's parents,
// each in a later request: all of them are done before anything is measured.
void settleLayouts() {
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The text without its spaces: wrapped CJK lines rejoin without any.
QString withoutSpaces(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

class InterfaceLanguageRenderTest : public ::testing::Test {
protected:
    ViewRendering::ScopedTestPalette palette;
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath("defaults.json")};
};

} // namespace

TEST_F(InterfaceLanguageRenderTest, RunsInTheLanguageOfItsRun) {
    EXPECT_EQ(L10n::processLanguage(), testLanguage());
    EXPECT_NE(L10n::Menu::preferences(), QStringLiteral("Settings…"));
}

// Every item of the tray menu, shown in full: its text and key equivalent fit the item.
TEST_F(InterfaceLanguageRenderTest, TrayMenuShowsEveryItemInFull) {
    MenuBarCustomizationStore store{defaults};
    for (MenuBarItemKind kind : allCases<MenuBarItemKind>())
        store.setHidden(kind, false);
    MenuBarIconRenderer renderer{home.filePath("support")};
    ApplicationActivation activation{defaults};
    PreferencesNavigationState navigation{defaults};
    FakeTargets targets;
    AppStatusBarController controller(AppStatusBarController::Dependencies{
        &defaults, &store, &renderer, &activation, [](std::optional<PreferencesTab>) { return nullptr; },
        [] {}, [](QMenu*) {}, &navigation});
    controller.setup(&targets, nullptr);
    QMenu* menu = controller.menu();
    menu->adjustSize();
    menu->show();
    QTest::qWait(10);
    const QFontMetrics metrics(menu->font());
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString text =
            action->text().section(u'\t', 0, 0).replace(QStringLiteral("&&"), QStringLiteral("&"));
        const QString keys = action->text().section(u'\t', 1);
        // Icon column, the text, and the key equivalent with a gap before it.
        const int needed =
            16 + metrics.horizontalAdvance(text) +
            (keys.isEmpty() ? 0 : metrics.horizontalAdvance(keys) + metrics.averageCharWidth() * 2);
        EXPECT_LE(needed, menu->actionGeometry(action).width()) << text.toStdString();
    }
    EXPECT_LE(menu->width(), menu->screen()->availableGeometry().width());
    ViewRendering::saveArtifact(menu->grab().toImage(), artifactName(QStringLiteral("tray-menu")));

    // The campaign item's fallback is the same English title in every language.
    const QAction* campaign = menu->findChild<QAction*>(QStringLiteral("showPendingFeatureIntroAction"));
    ASSERT_TRUE(campaign);
    EXPECT_EQ(campaign->property("title").toString(), QStringLiteral("What's New"));
}

// A capture that cannot be saved is named in a toast of the run's language.
TEST_F(InterfaceLanguageRenderTest, AFailedQuickAccessSaveIsToldInTheLanguage) {
    const QHash<QString, QString> expected{
        {QStringLiteral("de"), QStringLiteral("kept.png konnte nicht gespeichert werden")},
        {QStringLiteral("ja"), QStringLiteral("kept.png を保存できませんでした")},
        {QStringLiteral("ru"), QStringLiteral("Не удалось сохранить kept.png")},
        {QStringLiteral("fr"), QStringLiteral("Impossible d’enregistrer kept.png")},
        {QStringLiteral("es"), QStringLiteral("No se pudo guardar kept.png")},
    };
    ASSERT_TRUE(expected.contains(testLanguage()));
    QuickAccessFixture f;
    // A file already in the export folder is no temporary capture: its save fails.
    const QUrl saved =
        f.capture(QStringLiteral("kept.png"), Qt::green, f.dir.filePath(QStringLiteral("export")));
    const auto card = QCoro::waitFor(f.manager->addScreenshot(saved));
    ASSERT_TRUE(card);
    f.manager->saveItem(card->id);
    EXPECT_EQ(f.toasts, QStringList{expected.value(testLanguage())});
}

// The cheat sheet's card keeps its fixed width: every title, subtitle, badge and key cap of
// every section fits it.
TEST_F(InterfaceLanguageRenderTest, CheatSheetHoldsEveryTextInItsCard) {
    using K = GlobalShortcutKind;
    KeyboardShortcutManager::Dependencies deps;
    deps.defaults = &defaults;
    KeyboardShortcutManager globals(std::move(deps));
    globals.setShortcut(K::fullscreen, ShortcutConfig::defaultFullscreen);
    globals.setShortcut(K::area, ShortcutConfig::defaultArea);
    globals.setShortcut(K::scrollingCapture, ShortcutConfig::defaultScrollingCapture);
    globals.setShortcut(K::recording, ShortcutConfig::defaultRecording);
    globals.setShortcut(K::activeWindow, ShortcutConfig::defaultActiveWindowCapture);
    globals.setShortcutEnabled(false, K::activeWindow);
    FakeShortcutOwners owners;
    for (ShortcutOwner::Tool tool : ShortcutOwner::allTools)
        owners.toolKeys[tool] = QStringLiteral("r");
    owners.disabledTools.insert(ShortcutOwner::Tool::mockup);
    owners.cards[ShortcutOwner::CardAction::copy] = ShortcutConfig{8, 0x100};
    owners.cards[ShortcutOwner::CardAction::pinToScreen] = ShortcutConfig{35, 0x100 | 0x200};
    owners.editorActions[ShortcutOwner::EditorAction::autoRedactSensitiveData] =
        ShortcutConfig{15, 0x100 | 0x800};
    owners.openEditor = ShortcutConfig{0, 0x100 | 0x800};
    owners.historyToggle = ShortcutConfig{4, 0x100 | 0x200};

    ShortcutOverlayView view(
        ShortcutOverlayContentBuilder::buildSections(globals, owners), [] {}, [] {});
    view.resize(1280, 900);
    view.show();
    QTest::qWait(20);
    // Everything the scroll area holds, at its laid-out size, is checked, not just what shows.
    QWidget* content = view.scrollArea()->widget();
    content->resize(view.scrollArea()->viewport()->width(), content->sizeHint().height());
    EXPECT_EQ(view.card()->width(), ShortcutOverlayView::cardWidth);
    EXPECT_EQ(clippedTexts(view.card()).join(u'\n').toStdString(), "");
    EXPECT_EQ(clippedTexts(content).join(u'\n').toStdString(), "");
    ViewRendering::saveArtifact(ViewRendering::grab(view), artifactName(QStringLiteral("cheat-sheet")));
    ViewRendering::saveArtifact(ViewRendering::grab(*content),
                                artifactName(QStringLiteral("cheat-sheet-sections")));
}

// Toasts wrap their message within the capsule the manager sizes for it; none is cut short.
TEST_F(InterfaceLanguageRenderTest, ToastsShowTheirWholeMessage) {
    const QRect screen(0, 0, 1280, 800);
    const QStringList messages{
        L10n::AnnotateUI::autoCropNoContent(),
        L10n::OCR::linkCopiedToast(),
        L10n::ScrollingCapture::toastSessionAlreadyActive(),
        L10n::PreferencesAdvanced::configAccessRequiredToast(),
        L10n::OCR::recognitionFailed(L10n::ScrollingCapture::toastSessionAlreadyActive()),
    };
    QImage sheet(600, 70 * int(messages.size()), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 200, 205));
    QPainter painter(&sheet);
    int y = 10;
    for (const QString& message : messages) {
        for (AppToastVariant variant : {AppToastVariant::regular, AppToastVariant::compact}) {
            const auto frame =
                AppToastManager::frameForToast(message, AppToastPosition::bottomCenter, variant, screen);
            ASSERT_TRUE(frame);
            const QStringList lines = AppToastView::messageLines(message, frame->width(), variant);
            EXPECT_EQ(withoutSpaces(lines.join(QString())), withoutSpaces(message)) << message.toStdString();
            EXPECT_FALSE(lines.last().endsWith(QChar(0x2026)) && !message.endsWith(QChar(0x2026)))
                << message.toStdString();
        }
        AppToastView toast;
        toast.setPresentation(
            {message, AppToastStyle::info, AppToastVariant::regular, AppToastIconMode::symbol}, false);
        const auto frame = AppToastManager::frameForToast(message, AppToastPosition::bottomCenter,
                                                          AppToastVariant::regular, screen);
        toast.resize(frame->size().toSize());
        painter.drawImage(10, y, ViewRendering::grab(toast));
        y += frame->height() + 10;
    }
    painter.end();
    ViewRendering::saveArtifact(sheet, artifactName(QStringLiteral("toasts")));
}

// The annotation editor's bottom bar at the window's default width: the mode buttons and the drag
// handle hold their words, and the zoom reads as the language writes a percentage.
TEST_F(InterfaceLanguageRenderTest, AnnotateBottomBarHoldsItsTexts) {
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    AnnotateState state(std::make_shared<const QImage>(std::move(image)), std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, false, defaults);
    AnnotateShortcutManager shortcuts{defaults};
    AnnotateBottomBarView bar(state, defaults, shortcuts,
                              AnnotateBottomBarView::Environment{[] { return true; }, {}});
    bar.resize(AnnotateWindow::defaultSize.width(), AnnotateBottomBarView::barHeight);
    bar.show();
    settleLayouts();
    EXPECT_EQ(clippedTexts(&bar).join(u'\n').toStdString(), "");
    auto* handle = bar.findChild<AnnotateDragHandleView*>();
    ASSERT_TRUE(handle && handle->parentWidget());
    EXPECT_TRUE(handle->parentWidget()->isVisible());
    EXPECT_EQ(AnnotateBottomBarView::paintedDragLabel(handle->parentWidget()->width()),
              L10n::AnnotateUI::dragToApp());
    bool zoomRead = false;
    for (auto* button : bar.findChildren<QAbstractButton*>())
        if (button->accessibleName() == L10n::AnnotateUI::zoomName()) {
            zoomRead = true;
            EXPECT_TRUE(button->text().startsWith(
                L10n::PreferencesQuickAccess::percentValue(state.viewport().currentDisplayedZoomPercent())))
                << button->text().toStdString();
        }
    EXPECT_TRUE(zoomRead);
    ViewRendering::saveArtifact(ViewRendering::grab(bar),
                                artifactName(QStringLiteral("annotate-bottom-bar")));
}

// The in-place annotation's bars: the mode tabs, the tool row and every properties bar hold their
// texts, the watermark field its placeholder, and the bars fit on the smaller test display.
class InPlaceToolbarLanguageTest : public InlineAreaSessionTest {
protected:
    ViewRendering::ScopedTestPalette palette;
};

TEST_F(InPlaceToolbarLanguageTest, TheBarsHoldTheirTexts) {
    auto session = makeSession();
    drag(*session, {100, 100}, {400, 300});
    AnnotateState& state = session->state();
    const double displayWidth = frameB.width();

    InlineAreaModeBar modeBar(*session, ColorScheme::light);
    modeBar.show();
    EXPECT_LE(modeBar.width(), displayWidth);
    EXPECT_EQ(clippedTexts(&modeBar).join(u'\n').toStdString(), "");
    InlineAreaControlDeck deck(*session, ColorScheme::light, InlineAreaEdge::top);
    deck.show();
    EXPECT_LE(deck.width(), displayWidth);
    EXPECT_EQ(clippedTexts(&deck).join(u'\n').toStdString(), "");

    const std::pair<AnnotateQuorPropertiesKind, AnnotationToolType> kinds[] = {
        {AnnotateQuorPropertiesKind::shape, AnnotationToolType::rectangle},
        {AnnotateQuorPropertiesKind::text, AnnotationToolType::text},
        {AnnotateQuorPropertiesKind::tag, AnnotationToolType::tag},
        {AnnotateQuorPropertiesKind::mosaic, AnnotationToolType::blur},
        {AnnotateQuorPropertiesKind::highlight, AnnotationToolType::highlighter},
        {AnnotateQuorPropertiesKind::watermark, AnnotationToolType::watermark},
    };
    QImage sheet(int(displayWidth), 60 * int(std::size(kinds)) + 60, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(220, 226, 235));
    QPainter painter(&sheet);
    painter.drawImage(10, 10, ViewRendering::grab(modeBar));
    int y = 60;
    for (const auto& [kind, tool] : kinds) {
        state.activateTool(tool);
        InlineAreaPropertiesBar bar(state, kind, 40, InlineAreaEdge::top, false, InlineAreaEdge::bottom,
                                    ColorScheme::light);
        bar.show();
        EXPECT_LE(bar.width(), displayWidth) << int(kind);
        EXPECT_EQ(clippedTexts(&bar).join(u'\n').toStdString(), "") << int(kind);
        if (QLineEdit* field = bar.watermarkField()) {
            const QMargins margins = field->textMargins();
            const int available =
                field->width() - margins.left() - margins.right() - 6; // border, inner margins
            const int needed = QFontMetrics(field->font()).horizontalAdvance(field->placeholderText());
            EXPECT_LE(needed, available) << field->placeholderText().toStdString();
            // The placeholder of every translation fits the same field, whatever this run's language.
            for (const QString& language : L10n::shippedLanguages()) {
                if (language == u"en")
                    continue; // the source text: its wording is not ours to shorten
                const QString text = L10n::string(QStringLiteral("annotate.quor.watermark-placeholder"),
                                                  QString(), language, QString())
                                         .replace(QStringLiteral("{num}"), QStringLiteral("20"));
                EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(text), available)
                    << language.toStdString() << ": " << text.toStdString();
            }
        }
        painter.drawImage(10, y, ViewRendering::grab(bar));
        y += 60;
    }
    painter.end();
    ViewRendering::saveArtifact(sheet, artifactName(QStringLiteral("in-place-toolbars")));
}

// Every pane at the window's default size holds each of its texts: no label, button or picker is
// narrower than what it shows.
TEST_F(InterfaceLanguageRenderTest, EveryPaneHoldsItsTexts) {
    StandardPanes panes;
    PreferencesNavigationState navigation{defaults};
    PreferencesWindowController controller(navigation, panes.registry);
    for (PreferencesTab tab : allCases<PreferencesTab>()) {
        SCOPED_TRACE(toRaw(tab).toStdString());
        QWidget* window = controller.show(tab);
        ASSERT_TRUE(window);
        // The layouts the switch posted are done before the texts are measured.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        StandardPanes::forEachPart(controller.view()->currentPane(), [&](const QString& part) {
            settleLayouts();
            const QStringList clipped = clippedTexts(window);
            EXPECT_TRUE(clipped.isEmpty()) << part.toStdString() << "\n" << clipped.join(u'\n').toStdString();
            // Nothing is wider than the pane: a sideways scroll hides the row's end.
            for (const QScrollArea* area : window->findChildren<QScrollArea*>()) {
                if (area->isVisible()) {
                    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
                        << part.toStdString() << ": " << describe(area).toStdString() << " scrolls sideways";
                }
            }
            ViewRendering::saveArtifact(window->grab().toImage(),
                                        artifactName(QStringLiteral("settings-%1%2").arg(toRaw(tab), part)));
        });
    }
}

// The welcome window shows all it says at its default size, whatever the permission row asks:
// nothing to scroll to.
TEST_F(InterfaceLanguageRenderTest, WelcomeWindowHoldsItsPageAtItsDefaultSize) {
    OnboardingLocalizationController localization;
    localization.selectLanguage(testLanguage()); // as a first launch in that language shows it
    for (const auto& status :
         {ScreenRecordingPermissionStatus::notGranted(), ScreenRecordingPermissionStatus::granted()}) {
        ZelkOnboardingView::Services services;
        services.permissionStatus = [status] { return status; };
        services.requiresRelaunchToActivate = [] { return false; };
        services.keyCaps = [](GlobalShortcutKind) { return std::optional<QStringList>(); };
        ZelkOnboardingView view(services, {}, localization);
        view.resize(ZelkOnboardingWindowController::preferredRootFrame(nullptr).size());
        view.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        auto* scroll = view.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
            << "the page needs " << scroll->widget()->sizeHint().height() << " of "
            << scroll->viewport()->height();
        EXPECT_EQ(clippedTexts(&view).join(u'\n').toStdString(), "");
        ViewRendering::saveArtifact(ViewRendering::grab(view), artifactName(QStringLiteral("welcome")));
    }
}

// Numbers and key caps in the run's language, as the application sets them at start: the
// decimal separator and the unit of a size, and the caps the language's own texts name.
TEST_F(InterfaceLanguageRenderTest, NumbersAndKeyCapsFollowTheLanguage) {
    applyInterfaceLanguageFormats();
    const struct {
        const char* language;
        const char* duration;
        const char* size;
        const char* caps;       // Super+Shift+A
        const char* editorCaps; // Ctrl+Backspace in an editor
        const char* escape;
        const char* enter;
        const char* pause;     // the recommended pause shortcut, Super+Shift+Space
        const char* keystroke; // Ctrl+Shift+Backspace as a recording's keystroke overlay shows it
    } cases[] = {
        {"de", "0,7", "9 KB", "Super+Umschalt+A", "Strg+Rücktaste", "Esc", "Eingabe",
         "Super+Umschalt+Leertaste", "Strg Umschalt Rücktaste"},
        {"fr", "0,7", "9 ko", "Super+Maj+A", "Ctrl+Retour arrière", "Échap", "Entrée", "Super+Maj+Espace",
         "Ctrl Maj Retour arrière"},
        {"ru", "0,7", "9 КБ", "Super+Shift+A", "Ctrl+Backspace", "Esc", "Enter", "Super+Shift+Space",
         "Ctrl Shift Backspace"},
        {"ja", "0.7", "9 KB", "Super+Shift+A", "Ctrl+Backspace", "Esc", "Enter", "Super+Shift+Space",
         "Ctrl Shift Backspace"},
        {"es", "0,7", "9 KB", "Super+Mayús+A", "Ctrl+Retroceso", "Esc", "Intro", "Super+Mayús+Espacio",
         "Ctrl Mayús Retroceso"},
    };
    const auto c =
        std::ranges::find_if(cases, [](const auto& entry) { return testLanguage() == entry.language; });
    ASSERT_NE(c, std::end(cases)) << testLanguage().toStdString();
    EXPECT_EQ(SettingValueText::oneDecimal(0.7), QString::fromUtf8(c->duration));
    EXPECT_EQ(ByteCountFormatter::string(9000), QString::fromUtf8(c->size));
    const auto caps = [](ShortcutConfig shortcut, ModifierDomain domain) {
        return shortcut.displayParts(domain).join(u'+');
    };
    using namespace ModifierBits;
    const QString superShiftA = caps({VirtualKey::a, command | shift}, ModifierDomain::systemWide);
    EXPECT_EQ(superShiftA, QString::fromUtf8(c->caps));
    EXPECT_EQ(caps({VirtualKey::deleteKey, command}, ModifierDomain::application),
              QString::fromUtf8(c->editorCaps));
    const QString escape = ShortcutConfig::keyCodeToDisplayString(VirtualKey::escape);
    const QString enter = ShortcutConfig::keyCodeToDisplayString(VirtualKey::returnKey);
    EXPECT_EQ(escape, QString::fromUtf8(c->escape));
    EXPECT_EQ(enter, QString::fromUtf8(c->enter));
    EXPECT_EQ(ShortcutConfig::keyCodeToDisplayString(VirtualKey::keypadEnter), enter);
    KeyEvent keystroke;
    keystroke.keyCode = VirtualKey::deleteKey;
    keystroke.modifierFlags = EventFlags::control | EventFlags::shift;
    EXPECT_EQ(KeystrokeMonitorService::format(keystroke), QString::fromUtf8(c->keystroke));

    // The texts of the language write the same caps, the recommendation of a shortcut included.
    namespace P = L10n::PreferencesShortcuts;
    const QString backspace = ShortcutConfig::keyCodeToDisplayString(VirtualKey::deleteKey);
    for (const QString& text : {P::recorderHint(), P::singleKeyHint()}) {
        EXPECT_TRUE(text.contains(backspace)) << text.toStdString();
        EXPECT_TRUE(text.contains(escape)) << text.toStdString();
    }
    EXPECT_TRUE(P::applicationCaptureDescription().contains(superShiftA))
        << P::applicationCaptureDescription().toStdString();
    EXPECT_TRUE(P::captureAreaAnnotateDescription().contains(enter))
        << P::captureAreaAnnotateDescription().toStdString();
    const QString pause = caps(ShortcutConfig::defaultPauseResumeRecording, ModifierDomain::systemWide);
    EXPECT_EQ(pause, QString::fromUtf8(c->pause));
    EXPECT_TRUE(P::pauseResumeRecordingDescription(pause).contains(pause));
    // The editor's nudge row names Shift in the same word as the caps.
    const QString shiftCap =
        ShortcutConfig::modifierNames(shift, ModifierDomain::application).join(QString());
    KeyboardShortcutManager::Dependencies deps;
    deps.defaults = &defaults;
    KeyboardShortcutManager globals(std::move(deps));
    bool nudgeFound = false;
    for (const auto& section : ShortcutOverlayContentBuilder::buildSections(globals, FakeShortcutOwners{}))
        for (const auto& item : section.items)
            if (item.id == QLatin1String("annotate-ref-nudge-10")) {
                nudgeFound = true;
                const auto* text = std::get_if<ShortcutOverlayItem::Text>(&item.display);
                ASSERT_TRUE(text);
                EXPECT_TRUE(text->value.startsWith(shiftCap + u' ')) << text->value.toStdString();
            }
    EXPECT_TRUE(nudgeFound);
}
