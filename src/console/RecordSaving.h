#pragma once

class QWidget;
struct Site;
struct SiteReading;

// Button 1014 "保存记录": asks for a file, starting in the site's export folder when it exists and
// offering the format of the site's RecordFormat, and saves the record of the reading there, in the
// format its name gives (RecordFormatOfPath); a failure is shown to the operator.
void SaveRecords(const Site &site, const SiteReading &reading, QWidget *parent);
