#pragma once
// "Настройка прокси": settings 1000 to 1004. The four fields and their captions are enabled
// exactly while the proxy is switched on; unchecking keeps what is stored for next time.
// The password is shown masked and kept in the keyring when there is one.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vexlo {

class TDM;

class TDlgProxy : public QDialog {
    Q_OBJECT
public:
    explicit TDlgProxy(QWidget *parent = nullptr);

    // Fills the controls from the stored settings.
    void loadFrom(const TDM &dm);
    // Stores what "OK" stores: 1000 always, the rest only while the proxy is on. Errors of the
    // settings store (DbError) reach the caller.
    void saveTo(TDM &dm) const;

    // The port text as stored: its number, or the setting's default when it is not one.
    static int portFromText(const QString &text);
    // Shown by "OK" for a port number outside 1 to 65535.
    static QString portErrorText();

    QCheckBox *proxyEnabledBox() const { return m_enabled; }
    QLineEdit *serverEdit() const { return m_server; }
    QLineEdit *portEdit() const { return m_port; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QList<QLabel *> fieldLabels() const { return m_labels; }

protected:
    void showEvent(QShowEvent *event) override;
    // Refuses, with a message, a port number no connection can use while the proxy is on.
    void accept() override;

private:
    void updateEnabled();

    QCheckBox *m_enabled;
    QLineEdit *m_server;
    QLineEdit *m_port;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QList<QLabel *> m_labels;
};

// Shows the dialog modally; on "OK" stores the settings and returns true.
bool editProxySettings(TDM &dm, QWidget *parent);

} // namespace vexlo
