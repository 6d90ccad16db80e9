#pragma once
// What the main window shows instead of its tabs during an update run: the news page, the
// run's progress bar and its status list (newest line on top).

#include "workers/status_list.h"

#include <QWidget>

class QListWidget;
class QProgressBar;

namespace vexlo {

class TDM;
class NewsView;

class TUpdatePanel : public QWidget {
    Q_OBJECT
public:
    explicit TUpdatePanel(TDM &dm, QWidget *parent = nullptr);

    // Shows one report of the run: the bar moves to the percentage; a non-empty comment
    // becomes the new first line, or replaces the first line when asked to and there is one.
    void UpdateStatus(int CompletePercent, const QString &Comment, bool ReplaceComment);
    void clearStatus();
    // The status list's lines, newest first.
    QStringList statusLines() const;

    NewsView *news() const { return m_news; }
    QProgressBar *progressBar() const { return m_progress; }
    QListWidget *statusList() const { return m_list; }

private:
    NewsView *m_news;
    QProgressBar *m_progress;
    QListWidget *m_list;
    StatusList m_status;
};

} // namespace vexlo
