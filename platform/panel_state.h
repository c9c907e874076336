// The panel-state file (SavePanelState, RecallPanelState): a text file of
// sections, each "[N] PANELNAME" followed by NAME=value lines for the
// panel's own value-carrying controls (entries, rings, numbers, check boxes,
// radio buttons). Texts are escaped (\\ \n \r); other sections of the file
// are kept when one is saved. The file is saved whole or not at all. Only a
// plain file of at most 16 MiB is read; anything else of that name is read as
// no file: a recall fails with UIE_FILE, a save keeps no other section.
//
// A recall is all it takes for a damaged file to reach the controls, so
// every value is checked against its control: a number that is not finite,
// not whole where the control holds whole numbers, outside the control's
// range, or a ring value that is none of its items, is refused and the
// control keeps the value the resource file gave it.
//
// Threads: any; the calls take the model's lock only to read or set values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

using StateValues = std::vector<std::pair<std::string, std::string>>;

// The (name, unescaped value) pairs of section stateIndex, in file order;
// nothing when the text has no such section.
std::optional<StateValues> ParsePanelState(std::string_view text, int stateIndex);
// The text with section stateIndex replaced by section (or section added).
std::string ReplacePanelStateSection(std::string_view text, int stateIndex,
                                     std::string_view section);
// The section that saving the panel writes, or nothing for an unknown panel.
std::optional<std::string> FormatPanelState(int panel, int stateIndex);
// Sets the panel's controls from parsed values, refusing what a control
// cannot hold; 0 or UIE_NO_PANEL.
int ApplyPanelState(int panel, const StateValues& values);

}  // namespace platform::ui
