/*
 * Finds a font family whose glyphs share one advance by asking fontconfig for its ranked
 * "monospace" candidates and taking the first with a fixed spacing value. If fontconfig yields
 * none, Qt's own fixed font is used.
 */
#include "App/SystemFonts.h"

#include <QFontDatabase>
#include <QSet>

#include <fontconfig/fontconfig.h>

namespace SystemFonts {

std::vector<Face> monospaceFaces() {
    std::vector<Face> faces;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    if (!pattern) return faces;
    // Both substitutions must come before the sort: they apply the configured preferences and fill
    // in the defaults that matching relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return faces;
    QSet<QString> seen;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
        // `family` points into the font set, so it is copied before the set is destroyed.
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
        // Only a family's best-ranked face is kept, and its spacing alone speaks for the family.
        if (seen.contains(name)) continue;
        seen.insert(name);
        int spacing = -1;
        if (FcPatternGetInteger(sorted->fonts[i], FC_SPACING, 0, &spacing) != FcResultMatch) spacing = -1;
        faces.push_back({name, spacing});
    }
    FcFontSetDestroy(sorted);
    return faces;
}

std::optional<QString> firstFixedPitch(const std::vector<Face>& faces) {
    for (const Face& face : faces)
        if (face.spacing == FC_MONO || face.spacing == FC_CHARCELL) return face.family;
    return std::nullopt;
}

QString fixedPitchFamily() {
    if (auto family = firstFixedPitch(monospaceFaces())) return *family;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace SystemFonts
