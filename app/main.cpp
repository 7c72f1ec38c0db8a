// The program's entry point: the toolkit's own main, running Quorvantile.
// Compiled into the executable only, so that tests can link the application
// library with a wxApp of their own.
#include "app/Quorvantile.h"

wxIMPLEMENT_APP(Quorvantile);
