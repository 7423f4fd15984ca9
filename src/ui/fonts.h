#pragma once
// The program's fonts: DejaVu Sans for text merged with the platform's colour emoji font when
// there is one, then Symbola for the emoji and symbols left (both embedded), plus the platform's
// own fonts for other scripts when they are installed.
#include <filesystem>
#include <vector>

namespace orbe {

// Adds the fonts to the current ImGui context's atlas. Call once, before the first frame.
void setup_fonts();

// Installed fonts that cover scripts the embedded ones lack (CJK, Hangul, Thai, Devanagari).
std::vector<std::filesystem::path> system_fallback_fonts();

}  // namespace orbe
