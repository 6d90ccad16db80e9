/*
 * Shows the database path above a read-only table of table names and row counts, filled at
 * construction and again whenever reload() is called.
 */
#include "database_overview.h"

#include "db/schema.h"
#include "db/tdm.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

DatabaseOverview::DatabaseOverview(TDM &dm, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_path(new QLabel(this)), m_table(new QTableWidget(this)) {
    setWindowTitle(u"Morvane Vexlo"_s);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({u"Таблица"_s, u"Записей"_s});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_path);
    layout->addWidget(m_table);
    resize(520, 640);
    // Comes last because the fill puts items into columns 0 and 1, which must exist by then.
    reload();
}

void DatabaseOverview::reload() {
    // Replaces the whole text, so an error line added by an earlier call does not pile up.
    m_path->setText(u"База данных: "_s + m_dm.FDatabaseLocation);
    std::vector<std::pair<QString, qint64>> counts;
    if (m_dm.Connection.isOpen()) {
        try {
            // If this throws, counts stays empty and the grid is cleared, just as with a closed
            // connection.
            counts = tableRowCounts(m_dm.Connection);
        } catch (const DbError &e) {
            m_path->setText(m_path->text() + u"\n"_s + e.message());
        }
    }
    // Rows must exist before setItem; the table owns its items and deletes those dropped or
    // replaced.
    m_table->setRowCount(int(counts.size()));
    for (int row = 0; row < int(counts.size()); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(counts[size_t(row)].first));
        auto *count = new QTableWidgetItem(QString::number(counts[size_t(row)].second));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, 1, count);
    }
}

} // namespace vexlo
