#pragma once
// TDlgCurses: today's dollar and euro rates typed by the user when they could not be
// fetched; the retail price hint needs them.

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace vexlo {

class TDlgCurses : public QDialog {
    Q_OBJECT
public:
    explicit TDlgCurses(QWidget *parent = nullptr);

    // The rate a field holds (roubles per unit), or nothing when it is empty, not a number
    // or not greater than 0.
    static std::optional<double> rateFromText(const QString &text);
    // What is wrong with the two fields, or the empty text when both hold rates.
    QString inputError() const;
    std::optional<double> usd() const;
    std::optional<double> eur() const;

    QLineEdit *Edit_USD() const { return m_usd; }
    QLineEdit *Edit_EUR() const { return m_eur; }
    QLabel *warningLabel() const { return m_warning; }

    // Whether askCurses has a rates dialog on screen now.
    static bool onScreen();

public slots:
    // Refuses to close while a field does not hold a rate, with a message.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_usd;
    QLineEdit *m_eur;
    QLabel *m_warning;
};

// Asks for today's rates. Returns true with both rates on "OK"; false on "Отмена" or when
// the dialog is already on screen (the values are then left alone).
bool askCurses(double &usd, double &eur, QWidget *parent);

} // namespace vexlo
