#pragma once

#include <QString>

// Pictures of the account windows against the stand-in backend: the sign-in view in both modes,
// the update notice over it, the settings sheet's tabs, the usage log and the version banners.
// Writes DIR/account-<state>-<theme>.png with the application palette already set; returns how
// many were written, or -1 when one could not be written.
int writeAccountWindowShots(const QString &dir, const QString &theme);
