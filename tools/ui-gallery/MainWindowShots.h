#pragma once

#include <QString>

// Pictures of the main window and the shortcut editor against the stand-in backend: the list
// with its counters, a row chosen by the keyboard, a failed sync, and the editor new (with the
// focus in its name field, as it opens), filled in for an edit, listening for
// keys, refusing a taken combination, offering an improved prompt, with the model list open,
// and saved. Writes DIR/main-<state>-<theme>.png and DIR/editor-<state>-<theme>.png with the
// application palette already set; returns how many were written, or -1 on a failed write.
int writeMainWindowShots(const QString &dir, const QString &theme);
