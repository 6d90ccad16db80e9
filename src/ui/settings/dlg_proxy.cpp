/*
 * Edits the proxy switch, server, port, user and password, and stores them when the user presses
 * OK. loadFrom fills the controls from the data module, updateEnabled makes the fields follow the
 * check box, and accept() checks the port before saveTo may write it. The password does not go
 * through the plain settings calls: separate functions read and write it, and editProxySettings
 * installs its provider after a successful save.
 */
#include "dlg_proxy.h"

#include "dialog_common.h"
#include "proxy_password_store.h"

#include "db/db_error.h"
#include "db/parameters.h"
#include "db/tdm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {
constexpr int kDefaultPort = int(Param::defaultNumber(Param::ProxyPort));
}

TDlgProxy::TDlgProxy(QWidget *parent) : QDialog(parent) {
    setWindowTitle(u"Настройка прокси"_s);

    m_enabled = new QCheckBox(u"Использовать проки сервер"_s, this);
    m_server = new QLineEdit(this);
    m_port = new QLineEdit(this);
    m_port->setAlignment(Qt::AlignRight);
    // The validator lets only digits, or nothing, be typed; the range is left to accept().
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_port));
    m_user = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    // Keep the password out of input-method histories and predictive text.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                    Qt::ImhSensitiveData);

    auto *grid = new QGridLayout;
    const std::pair<QString, QLineEdit *> rows[] = {{u"Прокси сервер:"_s, m_server},
                                                    {u"Порт:"_s, m_port},
                                                    {u"Пользователь:"_s, m_user},
                                                    {u"Пароль:"_s, m_password}};
    int row = 0;
    for (const auto &[caption, edit] : rows) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(edit);
        m_labels.append(label);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addLayout(grid);
    layout->addWidget(createOkCancelButtons(this, u"OK"_s));

    connect(m_enabled, &QCheckBox::toggled, this, &TDlgProxy::updateEnabled);
    updateEnabled();
}

// Only the enabled state changes here; the texts stay, so switching the proxy off and on again in
// the open dialog loses nothing.
void TDlgProxy::updateEnabled() {
    const bool on = m_enabled->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_server), static_cast<QWidget *>(m_port),
                       static_cast<QWidget *>(m_user), static_cast<QWidget *>(m_password)})
        w->setEnabled(on);
    for (QLabel *label : m_labels)
        label->setEnabled(on);
}

void TDlgProxy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    m_enabled->setFocus(Qt::ActiveWindowFocusReason);
}

int TDlgProxy::portFromText(const QString &text) {
    bool ok = false;
    // Text 8080 gives 8080, and 70000 gives 70000, which accept() then refuses. Empty text, or a
    // number too large for int, fails to convert and gives the default port.
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : kDefaultPort;
}

QString TDlgProxy::portErrorText() {
    return u"Порт должен быть числом от 1 до 65535"_s;
}

void TDlgProxy::accept() {
    // With the proxy off the port is not checked, because saveTo then does not write it.
    if (m_enabled->isChecked() &&
        !Param::definition(Param::ProxyPort)->accepts(portFromText(m_port->text()))) {
        showInputError(this, portErrorText(), m_port);
        return;
    }
    QDialog::accept();
}

void TDlgProxy::loadFrom(const TDM &dm) {
    m_enabled->setChecked(dm.GetBoolParamByID(Param::ProxyEnabled));
    m_server->setText(dm.GetStrParamByID(Param::ProxyServer, m_server->text()));
    m_port->setText(QString::number(dm.GetIntParamByID(Param::ProxyPort)));
    m_user->setText(dm.GetStrParamByID(Param::ProxyUser, m_user->text()));
    m_password->setText(readProxyPassword(dm));
    // setChecked sends toggled only when the state changes, so the fields are brought into line
    // explicitly.
    updateEnabled();
}

void TDlgProxy::saveTo(TDM &dm) const {
    const bool on = m_enabled->isChecked();
    // The switch is written before the early return, so turning the proxy off is stored while the
    // server, port, user and password settings stay as they were.
    dm.SetBoolParamByID(Param::ProxyEnabled, on);
    if (!on)
        return;
    dm.SetStrParamByID(Param::ProxyServer, m_server->text());
    dm.SetIntParamByID(Param::ProxyPort, portFromText(m_port->text()));
    dm.SetStrParamByID(Param::ProxyUser, m_user->text());
    writeProxyPassword(dm, m_password->text());
}

bool editProxySettings(TDM &dm, QWidget *parent) {
    TDlgProxy dialog(parent);
    dialog.loadFrom(dm);
    // The lambda itself returns true, so a false result means that the user cancelled or the store
    // refused a write.
    if (!execAndSave(dialog, parent, [&] {
            dialog.saveTo(dm);
            return true;
        }))
        return false;
    // Start-up installs the provider; doing it here as well keeps a password that has just
    // moved to the keyring reachable for the workers of this session whatever happened there.
    installProxyPasswordProvider(dm);
    return true;
}

} // namespace vexlo
