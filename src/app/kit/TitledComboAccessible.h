#pragma once

namespace quorvanta {

// Combo boxes as assistive technology meets them: named by their title (their accessible name, which a titled
// picker sets to its label's text), with the chosen entry as their value, their pop-up list as their child and
// an action that opens it. Left alone, a combo box on this platform is named by the entry it shows, and a screen
// reader announces "OpenAI" where the user needs "Provider, OpenAI". A combo box without an accessible name is
// still named by its entry. Installed once; AppStyle::install() does it.
namespace TitledComboAccessible {
void install();
} // namespace TitledComboAccessible

} // namespace quorvanta
