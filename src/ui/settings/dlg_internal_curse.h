#pragma once
// "Внутренний курс": the internal currency every unified price is converted to (setting
// 1501) and the mark-up on the central bank's rate (setting 1502). A change here means every
// price must be recomputed; the caller starts that run.

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vexlo {

class TDM;

class TDlgInternalCurse : public QDialog {
    Q_OBJECT
public:
    explicit TDlgInternalCurse(QWidget *parent = nullptr);

    // Reloads the data module's InternalCurse and InternalCurseAddon from their settings and
    // shows them.
    void loadFrom(TDM &dm);
    // The currency index and mark-up as chosen; the mark-up is empty when the field does not
    // hold a number.
    int currency() const;
    std::optional<double> markup() const;
    // The text shown when the mark-up field does not hold a number.
    static QString markupErrorText();
    // When the choice differs from what was loaded, stores it in the settings and the data
    // module and returns true; otherwise stores nothing and returns false. A bad mark-up
    // stores nothing and returns false. Errors of the settings store (DbError) reach the
    // caller.
    bool saveTo(TDM &dm) const;

    QComboBox *currencyList() const { return m_currency; }
    QLineEdit *markupEdit() const { return m_markup; }
    QLabel *markupLabel() const { return m_markupLabel; }

public slots:
    // Refuses to close while the mark-up is not a number, with a message.
    void accept() override;

private:
    void currencyChosen(int index);
    void updateEnabled();

    QComboBox *m_currency;
    QLineEdit *m_markup;
    QLabel *m_markupLabel;
    int m_loadedCurrency = 0;
    double m_loadedMarkup = 4;
    QString m_loadedMarkupText;
};

// Shows the dialog modally; returns true when the user confirmed a change, which is then
// stored (the caller starts the recalculation run).
bool editInternalCurse(TDM &dm, QWidget *parent);

} // namespace vexlo
