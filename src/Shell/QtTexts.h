#pragma once
// Qt's own texts, which the platform panels show (their titles, buttons and labels), in the
// program's language: the program speaks Italian whatever the desktop's locale, so Qt does too.

namespace QtTexts {
// Puts Qt's Italian translations in place for the running application; more calls do nothing.
// False when they are not installed (Qt then speaks English).
bool install();
}  // namespace QtTexts
