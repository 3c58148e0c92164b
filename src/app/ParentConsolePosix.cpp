/*
 * Off Windows the standard streams already reach the caller, so nothing is done.
 */
#include "ParentConsole.h"

void UseParentConsole() {}
