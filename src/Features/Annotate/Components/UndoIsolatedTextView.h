#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

class CanvasInteractionBridge;

// The text view of in-place text editing. It keeps no undo history of its own: the undo keys go to
// the document's undo through onUndo and onRedo. Command-Return commits and Escape cancels; Return
// and Tab are typed.
class UndoIsolatedTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit UndoIsolatedTextView(QWidget* parent = nullptr);

    std::function<void()> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    QPointer<CanvasInteractionBridge> interactionBridge;

    // Asks for focus until the view has it, with the caret at the end of the text: at most 9
    // attempts over about 80 ms.
    void requestInitialFocus();
    bool wantsInitialFocus() const { return m_wantsInitialFocus; }
    // The input method's candidate window follows the caret (coalesced to one refresh per turn).
    void refreshInputMethodPlacement();
    // Room between the box's edge and the text.
    QMargins textInsets() const { return viewportMargins(); }
    void setTextInsets(const QMargins& insets) { setViewportMargins(insets); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class KeyAction { none, undo, redo, commit, cancel };
    static KeyAction actionFor(const QKeyEvent& event);
    void focusWhenReady(int attempt);

    bool m_wantsInitialFocus = false;
    bool m_hasPendingInputMethodPlacementRefresh = false;
};
