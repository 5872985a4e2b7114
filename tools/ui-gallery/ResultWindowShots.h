#pragma once

#include <QString>

// Pictures of the result window against the stand-in backend: waiting under the loading
// overlay, the answer, a failed run, a conversation with a failed follow-up, and the update
// notice. Writes DIR/result-<state>-<theme>.png with the application palette already set;
// returns how many were written, or -1 when one could not be written.
int writeResultWindowShots(const QString &dir, const QString &theme);
