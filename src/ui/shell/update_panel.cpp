/*
 * Stacks the news page, the bar and the status list in one column and feeds the last two from each
 * report of a run. StatusList decides what a comment does to the lines, and the visible list then
 * repeats that change at row 0, so the two must stay in step.
 */
#include "update_panel.h"

#include "news_view.h"

#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vexlo {

namespace {
constexpr int kProgressHeight = 26;
constexpr int kStatusListHeight = 86;
} // namespace

TUpdatePanel::TUpdatePanel(TDM &dm, QWidget *parent)
    : QWidget(parent), m_news(new NewsView(dm, this)), m_progress(new QProgressBar(this)),
      m_list(new QListWidget(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_news, 1);
    m_progress->setFixedHeight(kProgressHeight);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_list->setFixedHeight(kStatusListHeight);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list);
}

void TUpdatePanel::UpdateStatus(int CompletePercent, const QString &Comment, bool ReplaceComment) {
    m_progress->setMaximum(100);
    // QProgressBar ignores a value outside its range: a report of 120 leaves the bar where it was.
    m_progress->setValue(CompletePercent);
    switch (m_status.apply(CompletePercent, Comment, ReplaceComment)) {
    case StatusList::Change::Inserted:
        m_list->insertItem(0, Comment);
        break;
    case StatusList::Change::Replaced:
        // Row 0 exists here only while m_list holds the same lines as m_status, which is why
        // clearStatus() empties both together.
        m_list->item(0)->setText(Comment);
        break;
    case StatusList::Change::None:
        break;
    }
}

void TUpdatePanel::clearStatus() {
    m_status.clear();
    m_list->clear();
    m_progress->setValue(0);
}

QStringList TUpdatePanel::statusLines() const {
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines.append(m_list->item(i)->text());
    return lines;
}

} // namespace vexlo
