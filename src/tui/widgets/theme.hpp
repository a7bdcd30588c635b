#pragma once
// The light theme: the palette's colours as they are drawn on a light terminal background, so
// body text keeps its contrast there as it has on a dark one.
#include <optional>
#include <string>

#include "config/config.hpp"
#include "term/colours.hpp"

namespace tui {

// How the screen draws colours: the depth the environment allows (NO_COLOR, COLORTERM), in the
// theme the settings or the terminal's background call for.
term::Colours Colours(const config::Config& cfg, std::optional<text::RGB> background);
// Whether the theme waits on the terminal's background: no setting forces one, and colour is on.
bool AsksBackground(const config::Config& cfg);

// Which theme a `theme` setting and the terminal's background call for: the setting "light" or
// "dark" wins; otherwise a light background (when the terminal told it) means light.
bool lightTheme(const std::string& setting, std::optional<text::RGB> background);
// The colours for a depth and a theme.
term::Colours themeColours(term::ColourDepth depth, bool light);

// The background each theme's contrast is measured against.
inline constexpr std::string_view darkReference = "#1e1e1e";
inline constexpr std::string_view lightReference = "#ffffff";

}  // namespace tui
