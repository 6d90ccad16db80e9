#pragma once
// The modal list of stored specifications: name, total of every row and creation date, newest
// first. Double click or Enter opens the focused one in its window and closes the list; the
// context menu deletes the focused one, first asking to close its window when one is open. The
// main window makes it once and keeps it; every showing reloads the list.

#include <QDialog>

class QAction;
class QLabel;

namespace vexlo {

class DataGrid;
class SqliteConnection;
class WindowServices;

class TDlgConfigChoose : public QDialog {
    Q_OBJECT
public:
    // Grid columns.
    enum Column { ColId, ColName, ColTotal, ColCreated };

    // `db` and `services` outlive the dialog.
    TDlgConfigChoose(SqliteConnection &db, WindowServices &services, QWidget *parent = nullptr);

    // Reads the list anew; a read that fails is reported and leaves the list empty.
    void reload();
    // Reloads, then shows the dialog modally; returns the exec() result.
    int execFresh();

    // The focused row's specification, or 0 when no row has the focus.
    qint64 focusedId() const;
    // Opens the focused specification's window and closes the dialog; nothing without a
    // focused row.
    void openFocused();
    // "Удалить": deletes the focused specification. When its window is open the user is
    // asked first; Cancel, or a window that will not close, keeps everything. Then the list
    // is read again.
    void deleteFocused();

    DataGrid *grid() const { return m_grid; }
    QLabel *noDataLabel() const { return m_noData; }
    QAction *deleteAction() const { return m_delete; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SqliteConnection &m_db;
    WindowServices &m_services;
    DataGrid *m_grid = nullptr;
    QLabel *m_noData = nullptr;
    QAction *m_delete = nullptr;
};

} // namespace vexlo
