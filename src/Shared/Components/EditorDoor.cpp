/*
 * Keeps at most one door as a direct child of a window and asks its road for a hold when something
 * opens there.
 */
#include "EditorDoor.h"

EditorDoor::EditorDoor(QWidget* window, std::function<Hold()> road)
    : QObject(window), m_road(std::move(road)) {}

void EditorDoor::install(QWidget* window, std::function<Hold()> road) {
    if (!window)
        return;
    // A second install swaps the road in the existing door; a new door is owned by its window.
    if (auto* door = window->findChild<EditorDoor*>(QString(), Qt::FindDirectChildrenOnly))
        door->m_road = std::move(road);
    else
        new EditorDoor(window, std::move(road));
}

EditorDoor::Hold EditorDoor::hold(const QWidget* inWindow) {
    const QWidget* window = inWindow ? inWindow->window() : nullptr;
    const auto* door =
        window ? window->findChild<EditorDoor*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    // Without a window, a door or a road the hold is empty, and it then keeps nothing open.
    return door && door->m_road ? door->m_road() : Hold();
}
