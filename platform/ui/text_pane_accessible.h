// What assistive technology sees of a TextPane: a read-only, multi-line text
// whose characters, lines, caret and selection it can ask for. Installed once
// as an accessibility factory; the pane does so when the first one is made.
#pragma once

namespace platform::ui {

void InstallTextPaneAccessibility();

}  // namespace platform::ui
