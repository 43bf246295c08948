#pragma once

#include "MenuBarIconStyle.h"
#include "MenuBarItemKind.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

class MenuBarCustomizationStore;
class MenuBarIconRenderer;
class MenuBarItemRow;
class QPushButton;
class QVBoxLayout;

// One tile of the icon picker: the style's symbol or preview in a 44-point square, a ring and a
// badge while selected, and a dashed "+" for a custom icon not yet imported.
class MenuBarIconTile : public QAbstractButton {
    Q_OBJECT
public:
    MenuBarIconTile(MenuBarIconStyle style, QWidget* parent = nullptr);

    MenuBarIconStyle style() const { return m_style; }
    void setState(bool selected, bool hasCustomIcon, std::optional<QImage> preview);
    bool showsAddAction() const { return m_style == MenuBarIconStyle::custom && !m_hasCustomIcon; }
    bool isSelected() const { return m_selected; }
    void setDropTargeted(bool targeted);

    QSize sizeHint() const override { return {54, 54}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    MenuBarIconStyle m_style;
    bool m_selected = false;
    bool m_hasCustomIcon = false;
    bool m_dropTargeted = false;
    bool m_hovered = false;
    std::optional<QImage> m_preview;
};

// The Menu Bar pane: the icon picker (six tiles, a PNG of one's own chosen in a dialog or dropped
// on the custom tile, and its removal), then one section per menu group whose rows show or hide
// an item and move it by its handle, and Reset to Defaults. Every choice reaches the tray at once.
class MenuBarSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        MenuBarCustomizationStore* store = nullptr;
        MenuBarIconRenderer* renderer = nullptr;
        // The PNG the user chose; nothing when the dialog was cancelled.
        // Hands the chosen file to `chosen` (never once the pane has gone); nothing on Cancel.
        std::function<void(QWidget* parent, std::function<void(QString path)> chosen)> choosePng;
        std::function<void(QWidget* parent)> showImportError;
    };
    static Dependencies standard();

    explicit MenuBarSettingsView(Dependencies deps, QWidget* parent = nullptr);

    static QString iconTitle(MenuBarIconStyle style);
    MenuBarIconTile* tile(MenuBarIconStyle style) const;
    QPushButton* importButton() const { return m_import; }
    QPushButton* removeButton() const { return m_remove; }

    void selectIconStyle(MenuBarIconStyle style);
    void presentImportPanel();
    bool importCustomIcon(const QString& path);
    void removeCustomIcon();

    MenuBarItemRow* row(MenuBarItemKind item) const { return m_rows.value(item); }
    QList<MenuBarItemKind> shownOrder(MenuBarItemGroup group) const;
    QPushButton* resetButton() const { return m_reset; }
    // The reorder drag: which item moves; a drag entering a row moves it there, within its group.
    void beginDrag(MenuBarItemKind item);
    bool dragEntered(MenuBarItemKind target);
    void endDrag();
    std::optional<MenuBarItemKind> draggedItem() const { return m_dragged; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void buildItemSections(class SettingsForm* form);
    void layoutRows();
    void startDrag(MenuBarItemRow* row);

    Dependencies m_deps;
    QList<MenuBarIconTile*> m_tiles;
    QWidget* m_customButtons = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_reset = nullptr;
    QHash<MenuBarItemKind, MenuBarItemRow*> m_rows;
    QHash<MenuBarItemGroup, QVBoxLayout*> m_groupLayouts;
    std::optional<MenuBarItemKind> m_dragged;
};
