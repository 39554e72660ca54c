#pragma once
// The system's faces as fontconfig describes them, for what is printed: a face is fixed-pitch when
// fontconfig measured one advance for all its glyphs, not because the "monospace" alias points at
// it (a face can carry that name with glyphs of several widths).
#include <QString>

#include <optional>
#include <vector>

namespace SystemFonts {

struct Face {
    QString family;
    // fontconfig's FC_SPACING (FC_PROPORTIONAL, FC_DUAL, FC_MONO, FC_CHARCELL); -1 when it says
    // nothing, which it does for a face whose glyphs have several widths.
    int spacing = -1;
};

// The faces fontconfig offers for "monospace", best first (the user's preference first), one per
// family.
std::vector<Face> monospaceFaces();
// The family of the first face of `faces` with one advance for every glyph.
std::optional<QString> firstFixedPitch(const std::vector<Face>& faces);
// The first fixed-pitch face of `monospaceFaces`, else the platform's fixed font.
QString fixedPitchFamily();

}  // namespace SystemFonts
