#pragma once
// A data module on a temporary database folder for the main window's tests: no zx.ini, the
// update server on a port where nothing listens, messages collected instead of shown.

#include "db/tdm.h"
#include "gui_test_support.h"
#include "shell/tab_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vexlo::test {

// A loopback address nothing answers on: the port of a server that was closed again.
inline QString closedServerUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

struct DataModuleFixture {
    QTemporaryDir dir;
    QStringList messages;
    std::unique_ptr<TDM> dm;

    // `prepare` runs on a first data module whose settings the tested one then reads. An
    // account identifier is stored first (so showing a window asks no first-download
    // question) unless `prepare` stores 0.
    explicit DataModuleFixture(const std::function<void(TDM &)> &prepare = {}) {
        {
            TDM setup(options());
            setup.SetIntParamByID(1100, 1);
            if (prepare)
                prepare(setup);
        }
        dm = std::make_unique<TDM>(options());
    }
    TDM::Options options() { return tempFolderOptions(dir.path(), closedServerUrl(), &messages); }
};

// A working window for the tab tests: answers the close query as told and counts reloads.
class FakeTabWindow : public QWidget, public TabWindow {
public:
    explicit FakeTabWindow(QString type, bool mayClose = true)
        : m_type(std::move(type)), m_mayClose(mayClose) {}
    bool canClose() override {
        ++closeQueries;
        return m_mayClose;
    }
    void RefreshForm() override { ++refreshes; }
    QString formType() const override { return m_type; }
    bool stampsActivation() const override { return stamps; }
    void saveWindowSettings() override { ++settingsSaved; }
    void setMayClose(bool may) { m_mayClose = may; }

    int closeQueries = 0;
    int refreshes = 0;
    int settingsSaved = 0;
    bool stamps = false;

private:
    QString m_type;
    bool m_mayClose;
};

// Answers the next message box with `button` once it is up and records its text; stops
// looking when `owner` is destroyed.
inline void answerNextMessageBox(QObject *owner, QMessageBox::StandardButton button, QString *text,
                                 bool *seen = nullptr) {
    auto *poll = new QTimer(owner);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, text, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        if (seen)
            *seen = true;
        poll->stop();
        poll->deleteLater();
        box->button(button)->click();
    });
    poll->start();
}

} // namespace vexlo::test
