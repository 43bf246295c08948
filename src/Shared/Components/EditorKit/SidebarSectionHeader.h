#pragma once

#include <QLabel>

// The title line of a sidebar section: the title as passed, in the section-header font and the
// secondary label colour.
class SidebarSectionHeader : public QLabel {
    Q_OBJECT
public:
    explicit SidebarSectionHeader(const QString& title, QWidget* parent = nullptr);
};
