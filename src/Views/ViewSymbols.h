#pragma once
// The system symbol names the window shows for each section and each destination; the kit's symbol
// provider turns a name into an image.
#include <QString>

#include "App/AppModelTypes.h"
#include "Core/Config.h"

namespace ViewSymbols {
// The sidebar item's and the page watermark's symbol: "gauge.with.needle" for the overview, ...
QString section(Model::Section section);
// "externaldrive", "cloud", "server.rack".
QString destination(DestinationID dest);
// A notice's mark: "exclamationmark.triangle" for a warning, "checkmark.circle" otherwise.
QString notice(bool warning);
}  // namespace ViewSymbols
