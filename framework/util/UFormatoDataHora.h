#pragma once

#include <QDateTime>
#include <QString>

// Dates and times written with a format of the system's letters under the process's
// format settings, which are the Brazilian ones whatever the machine's locale: short
// date "dd/mm/yyyy", long date "dddd, d 'de' mmmm 'de' yyyy", short time "hh:nn", long
// time "hh:nn:ss", "/" and ":" as separators, day and month names in Portuguese.
//
// Letters (case ignored; a run of one letter is one element):
//   d, dd          day (dd: two digits)       ddd, dddd     day name, short / long
//   ddddd          the short date             dddddd        the long date
//   m, mm          month (mm: two digits)     mmm, mmmm     month name, short / long
//   yy             year, two digits           yyyy          year, four digits
//   h, hh          hour                       n, nn         minutes
//   s, ss          seconds                    z, zzz        milliseconds (zzz: three digits)
//   t, tt          the short / long time      c             the short date, then a blank and the
//                                                           long time unless the time is midnight
//   aaa, aaaa      day name, short / long
//   am/pm, a/p     12-hour clock for the hour before; written as the marker's own letters
//                  ("am" or "pm", "a" or "p", in the case they are written)
//   ampm           12-hour clock; "AM" or "PM"
// An "m" right after an hour is the minutes ("hh:mm", "hh'h'mm"): only another letter
// in between ends that ("hh:nn dd/mm" writes the month). Text between single or double
// quotes is written as it stands; every other character, other letters included, too.
namespace FormatoDataHora {

QString formatar(const QDateTime& valor, const QString& formato);

}  // namespace FormatoDataHora
