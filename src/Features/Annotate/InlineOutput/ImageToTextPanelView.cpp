/*
 * Turns the model's current phase into the content of the card. The phase signal carries no data,
 * so each rebuild reads the phase afresh and passes a newly built widget to setContent instead of
 * updating one in place. Three phases end in a status view; recognized text gets a full body with
 * a text view, optional links and two buttons. The buttons hold no logic of their own and forward
 * to the model, whose text view controller the text view is built on.
 */
#include "ImageToTextPanelView.h"

#include "CaptureOutputButton.h"
#include "CaptureOutputLinksSection.h"
#include "CaptureOutputStatusView.h"
#include "CaptureOutputTextFrame.h"
#include "ImageToTextPanelModel.h"
#include "SelectableTextView.h"
#include "Shared/Localization/Texts/CaptureOutput.h"
#include "Shared/Localization/Texts/OCR.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ImageToTextPanelView::ImageToTextPanelView(std::shared_ptr<ImageToTextPanelModel> model, ColorScheme scheme,
                                           QWidget* parent)
    : CaptureOutputPanelChrome(L10n::CaptureOutput::imageToTextTitle(), scheme, parent),
      m_model(std::move(model)) {
    // The first rebuild is called by hand because the model may already hold its final phase: text
    // applied before the view exists sends no signal that this view could hear.
    connect(m_model.get(), &ImageToTextPanelModel::phaseChanged, this, &ImageToTextPanelView::rebuild);
    rebuild();
}

void ImageToTextPanelView::rebuild() {
    using Kind = ImageToTextPanelModel::Phase::Kind;
    const auto& phase = m_model->phase();
    switch (phase.kind) {
    case Kind::recognizing:
        setContent(new CaptureOutputStatusView(L10n::OCR::extractingContent(), true, colorScheme()));
        return;
    case Kind::noText:
        setContent(new CaptureOutputStatusView(L10n::CaptureOutput::noTextFound(), false, colorScheme()));
        return;
    case Kind::failed:
        setContent(new CaptureOutputStatusView(phase.text, false, colorScheme()));
        return;
    case Kind::recognized:
        break;
    }
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* text = new SelectableTextView(phase.text, m_model->textViewController(), colorScheme());
    // Stretch 1 gives the spare height to the text; the links and the buttons keep their own.
    layout->addWidget(new CaptureOutputTextFrame(text, colorScheme()), 1);
    if (!phase.links.isEmpty())
        layout->addWidget(new CaptureOutputLinksSection(phase.links, colorScheme()));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* selectAll = new CaptureOutputButton(L10n::CaptureOutput::selectAllText(), false, colorScheme());
    selectAll->setObjectName(QStringLiteral("selectAllText"));
    // The raw pointer holds for as long as the click can arrive: the view shares ownership of the
    // model and is also the context of the connection.
    connect(selectAll, &QAbstractButton::clicked, this, [model = m_model.get()] { model->selectAllText(); });
    buttons->addWidget(selectAll);
    auto* copy = new CaptureOutputButton(L10n::CaptureOutput::copyText(), true, colorScheme());
    copy->setObjectName(QStringLiteral("copyText"));
    copy->setDefaultAction(true);
    connect(copy, &QAbstractButton::clicked, this, [model = m_model.get()] { model->copyText(); });
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    setContent(body);
}
