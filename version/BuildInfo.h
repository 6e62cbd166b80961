#pragma once

#include <QString>

// The build version of the executable file at APPNAME, from the version information in the
// file itself: the version resource on Windows, the ".orva_version" section elsewhere. All four
// numbers are 0 when the file has none or cannot be read; there is no failure report.
void GetBuildInfo(const QString &AppName, quint16 &V1, quint16 &V2, quint16 &V3, quint16 &V4);

// "%d.%d.%d.%d" of the four numbers.
QString formatBuildVersion(quint16 V1, quint16 V2, quint16 V3, quint16 V4);
