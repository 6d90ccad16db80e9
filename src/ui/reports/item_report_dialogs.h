#pragma once
// The correction of a catalogue item and the error reports on items and positions, as the
// catalogue window and the catalogue search dialog call them. Each opens its dialog modally;
// what is stored and queued is core/catalog/item_reports' work.

#include <QString>

class QWidget;

namespace vexlo {

class TDM;

// The correction dialog for item `Id` showing `Pn` and `ItemDescr`; true when a correction
// was stored, with both set to the new texts. The data module then announces the new texts
// (TDM::itemCorrected) so that every open window shows them, and uploads the queued reports.
bool EditItemNamePn(TDM &dm, QWidget *parent, qint64 Id, QString &Pn, QString &ItemDescr);
// The error report dialogs; an item id of 0 or less does nothing.
void ReportErrorItem(TDM &dm, QWidget *parent, qint64 ItemId);
void ReportErrorPItem(TDM &dm, QWidget *parent, qint64 PItemId);

} // namespace vexlo
