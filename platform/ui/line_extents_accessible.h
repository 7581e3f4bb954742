// What assistive technology sees of a plain-text edit whose lines stand one under another (the
// debug windows' cells): its text, caret, selection and edits as usual, and each character's
// extents where the edit draws it. The toolkit's own interface for such an edit places every
// line's characters at the first line's height. An edit takes this interface when it asks for it
// (UseLineExtents, before anything reads it); the factory is installed by the first such edit.
#pragma once

class QPlainTextEdit;

namespace platform::ui {

void UseLineExtents(QPlainTextEdit* edit);

}  // namespace platform::ui
