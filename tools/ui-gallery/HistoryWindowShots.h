#pragma once

#include <QString>

// Pictures of the prompt-history window against the stand-in backend: the list, one run's
// details, the statistics sheet, the empty and the error state, and a refused date range.
// Writes DIR/history-<state>-<theme>.png with the application palette already set; returns
// how many were written, or -1 when one could not be written.
int writeHistoryWindowShots(const QString &dir, const QString &theme);
