#pragma once
// The two "Добавить в спецификацию" submenus every grid with items or positions has in its
// context menu: "Добавить в спецификацию и открыть ее ..." and "Добавить в спецификацию ...".
// Each starts with "Новая спецификация" and lists the specifications newest first, rebuilt
// every time the context menu opens. Choosing one adds the grid's selected rows (asked for at
// that moment) and then opens that specification's window or refreshes an open one.

#include "specs/add_to_spec.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace vexlo {

class TDM;
class WindowServices;

class SpecMenus : public QObject {
    Q_OBJECT
public:
    // The rows to add, in selection order. `skipped` counts selected positions that no longer
    // exist and were left out.
    using RowsProvider = std::function<std::vector<SpecAddRow>(int *skipped)>;

    // Appends the two submenus ("add and open" first) to `contextMenu` and rebuilds them each
    // time it is about to show. `services` opens and refreshes specification windows.
    SpecMenus(TDM &dm, WindowServices &services, QMenu *contextMenu, RowsProvider rows);

    QMenu *addAndOpenMenu() const { return m_addAndOpen; }
    QMenu *addMenu() const { return m_add; }
    // Both submenus at once (a grid without rows disables them).
    void setEnabled(bool enabled);
    // Rebuilds the specification entries now (the context menu does it on showing).
    void rebuild();

signals:
    // After rows were added: the specification, how many rows were added and skipped. Also
    // when every selected row was skipped: then nothing was written or opened, `added` is 0
    // and `cfgId` is 0 for "Новая спецификация" (no name was asked).
    void rowsAdded(qint64 cfgId, int added, int skipped);

private:
    // The command of one entry: `cfgId` 0 is "Новая спецификация".
    void addRows(qint64 cfgId, bool open);
    // Tells the user in the status bar how many selected positions no longer exist.
    void noteSkipped(int skipped);
    void fill(QMenu *menu, bool open);

    TDM &m_dm;
    WindowServices &m_services;
    QMenu *m_addAndOpen;
    QMenu *m_add;
    RowsProvider m_rows;
};

// The name of a new specification, asked in an input box with `caption` and the prompt
// "Наименование"; none for an empty name or a cancel.
std::optional<QString> askSpecificationName(QWidget *parent, const QString &caption);

} // namespace vexlo
