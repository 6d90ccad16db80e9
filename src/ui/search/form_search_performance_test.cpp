/*
 * Measures price searches by running a list of texts, one after another, through an embedded
 * search window and logging the seconds of each and their sum. runTexts() fills the queue and
 * step() starts the next search; when it ends, OnSearchFinished leads to searchFinished(), which
 * logs the time and calls step() again until the queue is empty. The searches therefore never
 * overlap within a run, and control returns to the event loop between them.
 */
#include "form_search_performance_test.h"

#include "form_prices_search2.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTextStream>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

// The widgets are made without a parent and get one, and with it an owner, when they are put into
// a layout or the splitter.
TFormSearchPerfomanceTest::TFormSearchPerfomanceTest(TDM &dm, WindowServices &services,
                                                     QWidget *parent)
    : QWidget(parent), m_search(new TFormPricesSearch2(dm, services)), m_log(new QListWidget),
      m_listButton(new QPushButton(u"Обработка списка"_s)),
      m_singleButton(new QPushButton(u"Единичный запрос"_s)) {
    setWindowTitle(u"Оценка поисковой производительности"_s);
    m_singleButton->hide();

    auto *upper = new QWidget;
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_listButton);
    buttons->addWidget(m_singleButton);
    buttons->addStretch(1);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(4, 4, 4, 0);
    upperLayout->addLayout(buttons);
    upperLayout->addWidget(m_log, 1);

    // The log above, the price search window filling the lower panel.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(upper);
    splitter->addWidget(m_search);
    splitter->setStretchFactor(0, 0);
    // Extra height goes to the search window, while the log keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 480});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    chooseFile = [](QWidget *parent) -> std::optional<QString> {
        const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                          u"Текстовые файлы (*.txt);;*.*"_s);
        // The file dialog returns an empty name when cancelled, which becomes nullopt here.
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    askText = [](QWidget *parent) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, u"Единичный запрос"_s, u"Запрос"_s,
                                                   QLineEdit::Normal, QString(), &ok);
        // Cancelling is told by ok and not by the text, so an empty text confirmed with OK still
        // counts as a request.
        if (!ok)
            return std::nullopt;
        return text;
    };

    connect(m_listButton, &QPushButton::clicked, this, &TFormSearchPerfomanceTest::processList);
    connect(m_singleButton, &QPushButton::clicked, this, &TFormSearchPerfomanceTest::singleRequest);
    m_search->OnSearchFinished = [this](TFormPricesSearch2 *) { searchFinished(); };
    // Starts the clock already here, so that a search the user makes before the first run has a
    // valid starting point.
    m_started.start();
}

// Two decimals in the user's locale: 1.234 becomes 1,23 where the comma is the decimal sign.
QString TFormSearchPerfomanceTest::secondsText(double seconds) {
    return QLocale().toString(seconds, 'f', 2);
}

void TFormSearchPerfomanceTest::processList() {
    const std::optional<QString> file = chooseFile ? chooseFile(this) : std::nullopt;
    if (!file)
        return;
    QStringList lines;
    QFile in(*file);
    if (in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&in);
        QString line;
        // Each line becomes one search, blank lines included, and the order of the file is kept.
        while (stream.readLineInto(&line))
            lines << line;
    }
    runTexts(lines);
}

void TFormSearchPerfomanceTest::singleRequest() {
    const std::optional<QString> text = askText ? askText(this) : std::nullopt;
    if (text)
        runTexts({*text});
}

// Replaces whatever was left of an earlier queue and starts the sum from zero.
void TFormSearchPerfomanceTest::runTexts(const QStringList &texts) {
    m_queue = texts;
    m_total = 0;
    m_running = true;
    step();
}

void TFormSearchPerfomanceTest::step() {
    // Restarted for each search, and once more at the end of the run.
    m_started.start();
    if (m_queue.isEmpty()) {
        m_running = false;
        m_log->addItem(u"Готово "_s + secondsText(m_total));
        m_log->scrollToBottom();
        emit runFinished();
        return;
    }
    // The text must be in the box before startSearch(), which reads it from there.
    m_search->searchBox()->setEditText(m_queue.takeFirst());
    m_search->startSearch();
}

void TFormSearchPerfomanceTest::searchFinished() {
    // A search the user starts in the embedded window between runs is timed and logged too,
    // from the end of the last run.
    const double seconds = double(m_started.nsecsElapsed()) / 1e9;
    m_log->addItem(secondsText(seconds) + u" c Поиск завершен \""_s +
                   m_search->searchBox()->currentText() + u"\""_s);
    m_log->scrollToBottom();
    // Searches of 0.5 and 0.7 seconds give a final line of 1.20; time between searches is left out
    // because step() restarts the clock.
    m_total += seconds;
    step();
}

bool TFormSearchPerfomanceTest::canClose() {
    // The queue is emptied before the embedded window lets its search go, so no further text is
    // waiting to be run.
    m_queue.clear();
    m_running = false;
    return m_search->canClose();
}

QString TFormSearchPerfomanceTest::formType() const {
    return u"TFormSearchPerfomanceTest"_s;
}

} // namespace vexlo
