#pragma once
// A plain window that shows where the database is and how many rows each table holds; the
// program's face until the main window with its tabs takes over.

#include <QWidget>

class QLabel;
class QTableWidget;

namespace vexlo {

class TDM;

class DatabaseOverview : public QWidget {
    Q_OBJECT
public:
    explicit DatabaseOverview(TDM &dm, QWidget *parent = nullptr);
    void reload();

private:
    TDM &m_dm;
    QLabel *m_path;
    QTableWidget *m_table;
};

} // namespace vexlo
