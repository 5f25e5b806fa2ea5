// Local time of day, as the toolkit's caption bar keeps it (GetLocalTime).
#pragma once

#include "platform/win_types.h"

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;  // 0 = Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// The current local date and time (localtime_r of the real-time clock).
void GetLocalTime(SYSTEMTIME* time);
