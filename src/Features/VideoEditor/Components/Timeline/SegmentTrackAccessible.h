#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What a screen reader meets of a segment row: a list named as the row, whose items are its blocks
// in the document's order, each with the row's spoken name of it ("Zoom 2x, 00:02–00:04"), shown
// as selected while it is, and at its place on the screen.
namespace SegmentTrackAccessible {

// The accessibility factory of the rows; installed once, by the first row.
void install();
QAccessibleInterface* factory(const QString& className, QObject* object);

} // namespace SegmentTrackAccessible
