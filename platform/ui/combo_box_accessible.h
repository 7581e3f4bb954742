// What assistive technology sees of a drop-down list: named by its own
// accessible name or, failing that, by the label that names it (its buddy),
// with the chosen entry as its value, as its read-only text and as the one
// selected item of its entries' list (also while the list is closed): the
// desktop's bridge hands on no text value, so a screen reader hears the entry
// from the text or the selected item. The toolkit's own face on this system
// names a list by its chosen entry, so a screen reader reads "OrvoN" where
// the dialog says "Master Selection:". Installed once, at the application's
// start, as an accessibility factory.
#pragma once

namespace platform::ui {

void InstallComboBoxAccessibility();

}  // namespace platform::ui
