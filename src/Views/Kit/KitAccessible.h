#pragma once
// What assistive tools read of the application's items. Qt Quick 6.4 tells them every item is
// available (a disabled button, a switch that ignores clicks), reads a control's role from its type
// whatever the view says it is, and leaves a tick box unsaid as one; the application's interface
// says all three truly and leaves everything else as Qt Quick has it.
namespace KitAccessible {
// Puts the application's interface in front of Qt Quick's, once per process. Call it after the
// application object exists.
void install();
}  // namespace KitAccessible
