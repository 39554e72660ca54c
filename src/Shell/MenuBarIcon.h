#pragma once
// The tray icon, painted: a clock face of twelve ticks (the last quarter dimmed) with two hands, and
// in its place two turning arrows while a backup starts or runs. Drawn on an 18-unit square scaled
// to the pixels asked for, so every size is sharp.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;

namespace MenuBarIcon {

// Trays do not tint icons on Linux: the application's amber, over a dark halo that keeps it legible
// on light panels too.
QColor defaultColor();
QColor haloColor();
// Draws the icon into the square `box`, over the same drawing widened in `halo` when one is given.
void paint(QPainter& painter, const QRectF& box, const QColor& color, bool busy,
           const std::optional<QColor>& halo = std::nullopt);
// The icon on a transparent image `pixels` wide and high.
QImage image(int pixels, const QColor& color, bool busy, const std::optional<QColor>& halo = std::nullopt);
// Both states at the sizes trays ask for, in the default colours; each built once and reused.
const QIcon& icon(bool busy);

}  // namespace MenuBarIcon
