#pragma once

// A window program has no console of its own on Windows: --help, --version
// and usage errors then go to the console it was started from, if any.
// Nothing to do elsewhere.
void UseParentConsole();
