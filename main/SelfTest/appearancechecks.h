#pragma once
// The appearance checks of the self-check run: the palette's contrast guarantees over every
// look, palette, intensity and boundary choice; the chosen look reaching alerts, menus and
// tooltips with readable text, links and chosen segments; themes and fine adjustments; and the
// record, text size and gap saved and read back through real models on a throw-away store.

class RunFolder;

// Raises CheckFailure with the label of the first failing check.
void runAppearanceChecks(const RunFolder& run);
