/*
 * Styles the label once, at construction; the plain text format shows markup characters in a title
 * literally.
 */
#include "SidebarSectionHeader.h"

#include "Shared/Styles/DesignTokens.h"

SidebarSectionHeader::SidebarSectionHeader(const QString& title, QWidget* parent) : QLabel(title, parent) {
    setFont(Typography::sectionHeader());
    setTextFormat(Qt::PlainText);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, SidebarColors::labelSecondary());
    setPalette(p);
}
