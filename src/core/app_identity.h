#pragma once
// The names every executable of the program sets on its QCoreApplication, so that the program
// and the CLI share one per-user data folder.

namespace vexlo {

void setApplicationIdentity();

} // namespace vexlo
