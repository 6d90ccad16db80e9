#pragma once
// "Оценка поисковой производительности": a diagnostic tab that runs a list of price searches
// one after another through a price search window of its own and logs how long each took,
// then the total.

#include "shell/tab_window.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;

namespace vexlo {

class TDM;
class TFormPricesSearch2;
class WindowServices;

class TFormSearchPerfomanceTest : public QWidget, public TabWindow {
    Q_OBJECT
public:
    TFormSearchPerfomanceTest(TDM &dm, WindowServices &services, QWidget *parent = nullptr);

    // Asks for the file of search texts, one a line; none when the user cancels. The open-file
    // dialog by default; tests put their own here.
    std::function<std::optional<QString>(QWidget *parent)> chooseFile;
    // Asks for the one text of "Единичный запрос"; none when the user cancels.
    std::function<std::optional<QString>(QWidget *parent)> askText;

    // "Обработка списка": the lines of the chosen file become the queue and the run starts.
    void processList();
    // "Единичный запрос": the one text asked for becomes the queue and the run starts.
    void singleRequest();
    // Starts a run over `texts` with the total at 0.
    void runTexts(const QStringList &texts);

    TFormPricesSearch2 *searchWindow() const { return m_search; }
    QListWidget *log() const { return m_log; }
    QPushButton *listButton() const { return m_listButton; }
    QPushButton *singleButton() const { return m_singleButton; }
    // Whether texts are still queued or a search of the run is under way.
    bool running() const { return m_running; }

    // The seconds as the log writes them: the locale's separators, two decimals.
    static QString secondsText(double seconds);

    // TabWindow
    bool canClose() override;
    QString formType() const override;

signals:
    // "Готово" has been logged.
    void runFinished();

private:
    void step();
    void searchFinished();

    TFormPricesSearch2 *m_search;
    QListWidget *m_log;
    QPushButton *m_listButton;
    QPushButton *m_singleButton;
    QStringList m_queue;
    QElapsedTimer m_started;
    double m_total = 0;
    bool m_running = false;
};

} // namespace vexlo
