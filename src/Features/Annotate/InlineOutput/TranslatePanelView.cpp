/*
 * Presents the translate model's state and rebuilds the whole body whenever the model signals a
 * change. rebuild() stacks the language row, then either the text or one status, then the buttons,
 * and hands the finished body to setContent(). The controls write to the model, whose signal leads
 * to the next rebuild. Writes that cause such a rebuild are queued, so a control is not replaced
 * while it is still emitting.
 */
#include "TranslatePanelView.h"

#include "CaptureOutputButton.h"
#include "CaptureOutputStatusView.h"
#include "CaptureOutputTextFrame.h"
#include "SelectableTextView.h"
#include "Shared/Localization/Texts/CaptureOutput.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/OCR.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"
#include "TranslatePanelModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TranslatePanelView::TranslatePanelView(std::shared_ptr<TranslatePanelModel> model, ColorScheme scheme,
                                       QWidget* parent)
    : CaptureOutputPanelChrome(L10n::CaptureOutput::translateTitle(), scheme, parent),
      m_model(std::move(model)) {
    connect(m_model.get(), &TranslatePanelModel::changed, this, &TranslatePanelView::rebuild);
    // The model may have moved on before this view connected, so the first body is built from its
    // current state without waiting for a signal.
    rebuild();
}

void TranslatePanelView::rebuild() {
    using Kind = TranslatePanelModel::Phase::Kind;
    const ColorScheme scheme = colorScheme();
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* languageRow = new QHBoxLayout;
    languageRow->setSpacing(8);
    auto* label = new QLabel(L10n::CaptureOutput::translateInto());
    label->setFont(Typography::systemFont(13));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QuorScreenshotTheme::secondaryText(scheme));
    label->setPalette(pal);
    languageRow->addWidget(label);
    // A new menu is made on each rebuild, so a pointer obtained from languageMenu() should be
    // fetched again after a change.
    m_menu = new QComboBox;
    m_menu->setAccessibleName(L10n::CaptureOutput::translateInto());
    for (ScreenshotTranslationLanguage language : EnumCases<ScreenshotTranslationLanguage>::all)
        m_menu->addItem(ScreenshotTranslationLanguages::displayName(language), toRaw(language));
    // The entry is found by the raw value stored as item data, so the selection does not depend on
    // the order or the displayed names of the languages.
    m_menu->setCurrentIndex(m_menu->findData(toRaw(m_model->target())));
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_menu->setPalette(CaptureOutputTextFrame::controlPalette(m_menu->palette(), scheme));
    // activated fires only for a choice made by the user, so setting the current index above does
    // not write back to the model.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        const QString raw = m_menu->itemData(index).toString();
        for (ScreenshotTranslationLanguage language : EnumCases<ScreenshotTranslationLanguage>::all)
            if (toRaw(language) == raw) {
                // Rebuilding from inside the menu's own signal would delete it under its feet.
                QMetaObject::invokeMethod(
                    this, [this, language] { m_model->setTarget(language); }, Qt::QueuedConnection);
                return;
            }
    });
    languageRow->addWidget(m_menu);
    languageRow->addStretch(1);
    layout->addLayout(languageRow);

    const auto status = [&](const QString& message, bool spinner) {
        layout->addWidget(new CaptureOutputStatusView(message, spinner, scheme), 1);
    };
    const auto& phase = m_model->phase();
    const std::optional<QString> shown = m_model->displayedText();
    // The original can be shown in other phases too: with a failed translation and the original
    // switched on, the source text appears in place of the failure status. Recognizing and
    // noTranslatableContent are the exceptions, where the status wins even if there is text.
    const bool showsText = shown && (phase.kind == Kind::translated || m_model->showsOriginal());
    if (phase.kind == Kind::recognizing)
        status(L10n::OCR::extractingContent(), true);
    else if (showsText && phase.kind != Kind::noTranslatableContent) {
        // Constructing the view registers it with the model's controller in place of the previous
        // one, so Copy reads the selection of the text now on screen.
        auto* text = new SelectableTextView(*shown, m_model->textViewController(), scheme);
        layout->addWidget(new CaptureOutputTextFrame(text, scheme), 1);
    } else if (phase.kind == Kind::translating)
        status(L10n::CaptureOutput::translating(), true);
    else if (phase.kind == Kind::noTranslatableContent)
        status(L10n::CaptureOutput::noTranslatableContent(), false);
    else if (phase.kind == Kind::unavailable)
        status(L10n::CaptureOutput::translationUnavailable(), false);
    else
        status(L10n::CaptureOutput::unableToTranslate(), false);

    // The buttons need recognized text. Before that there is no original to switch to and nothing
    // to copy, so the row is left out.
    if (m_model->sourceText()) {
        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        auto* toggle =
            new CaptureOutputButton(m_model->showsOriginal() ? L10n::CaptureOutput::viewTranslation()
                                                             : L10n::CaptureOutput::viewOriginalText(),
                                    false, scheme);
        toggle->setObjectName(QStringLiteral("toggleOriginal"));
        connect(toggle, &QAbstractButton::clicked, this, [this] {
            // Queued for the same reason as the menu: toggling signals a change at once, and the
            // rebuild replaces this button.
            QMetaObject::invokeMethod(
                this, [this] { m_model->toggleOriginal(); }, Qt::QueuedConnection);
        });
        actions->addWidget(toggle);
        actions->addStretch(1);
        auto* copy = new CaptureOutputButton(L10n::Common::copy(), true, scheme);
        copy->setObjectName(QStringLiteral("copyTranslation"));
        copy->setDefaultAction(true);
        // Disabled when nothing is displayed, for example while translating with the original
        // switched off.
        copy->setEnabled(shown.has_value());
        // Called directly, as copying does not signal a change and so causes no rebuild.
        connect(copy, &QAbstractButton::clicked, this, [this] { m_model->copyDisplayedText(); });
        actions->addWidget(copy);
        layout->addLayout(actions);
    }
    setContent(body);
}
