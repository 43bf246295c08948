#pragma once

// The edits that the end of a session would lose: at a quit nobody could be asked about (a
// signal, a logout without questions) and at each save the session manager asks for, each
// annotation and video editor with unsaved changes leaves a draft of its document, and the next
// start opens an editor with it again, still unsaved (an editor of no file, a combine, keeps its
// pictures in its draft and comes back as one). The draft stays until that editor saves or
// drops the edits (Don't Save, an undo back to the file, a close outside the end of the process),
// or a newer draft replaces it, so an end of the process meanwhile loses nothing. The person's
// file is never written on their behalf.
namespace EditorDrafts {

// Adds the quit step that keeps the drafts.
void install();
// Keeps a draft of every editor with unsaved changes (the same edits kept again are not written
// again); how many editors have their draft.
int keepUnsaved();
// Opens an editor with each draft kept; a draft that cannot be given back is set aside. One
// message says why and where those went, another which edits came back.
void giveBack();

} // namespace EditorDrafts
