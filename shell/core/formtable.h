// The program's windows, created once at start-up in a fixed order and kept for the whole
// run; the first one is the main window. The program and the tests make them here.
#pragma once

#include <QString>
#include <QStringList>

// Creates every window in start-up order. Returns the names of the windows made.
QStringList CreateForms();
// Destroys them in the reverse order.
void DestroyForms();
