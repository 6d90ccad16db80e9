/*
 * Asks for the dollar and euro rates in a modal dialog and checks them before OK can close it.
 * accept() relies on inputError(), which reads both fields through rateFromText(), so the values
 * askCurses takes out afterwards have passed the same test. A file-wide counter keeps askCurses
 * from opening a second dialog over the first.
 */
#include "dlg_curses.h"

#include "dialog_common.h"
#include "widgets/number_field.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {
int dialogsOnScreen = 0;
}

TDlgCurses::TDlgCurses(QWidget *parent) : QDialog(parent) {
    setWindowTitle(u"Курсы валют (Нужны для рассчета ценовой подсказки)"_s);
    m_warning =
        new QLabel(u"Не удалось получить курсы валют на сегодня, установите их вручную"_s, this);
    m_warning->setWordWrap(true);
    m_usd = new QLineEdit(this);
    m_usd->setObjectName(u"Edit_USD"_s);
    m_eur = new QLineEdit(this);
    m_eur->setObjectName(u"Edit_EUR"_s);
    // Both fields start at 0, which rateFromText refuses, so OK cannot pass until the user has
    // typed both rates.
    const QString zero = formatNumberField(0, NumberFieldFormat::rate());
    for (QLineEdit *edit : {m_usd, m_eur}) {
        edit->setAlignment(Qt::AlignRight);
        edit->setText(zero);
    }

    auto *grid = new QGridLayout;
    auto *usdLabel = new QLabel(u"Курс доллара:"_s, this);
    usdLabel->setBuddy(m_usd);
    auto *eurLabel = new QLabel(u"Курс Евро:"_s, this);
    eurLabel->setBuddy(m_eur);
    grid->addWidget(usdLabel, 0, 0);
    grid->addWidget(m_usd, 0, 1);
    grid->addWidget(eurLabel, 1, 0);
    grid->addWidget(m_eur, 1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_warning);
    layout->addLayout(grid);
    layout->addWidget(createOkCancelButtons(this, u"OK"_s));
}

std::optional<double> TDlgCurses::rateFromText(const QString &text) {
    const std::optional<double> v = parseNumberField(text, NumberFieldFormat::rate());
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

std::optional<double> TDlgCurses::usd() const {
    return rateFromText(m_usd->text());
}

std::optional<double> TDlgCurses::eur() const {
    return rateFromText(m_eur->text());
}

QString TDlgCurses::inputError() const {
    const QString example = formatNumberField(92.5, NumberFieldFormat::rate());
    if (!usd())
        return u"Курс доллара должен быть числом больше нуля, например "_s + example;
    if (!eur())
        return u"Курс Евро должен быть числом больше нуля, например "_s + example;
    return {};
}

bool TDlgCurses::onScreen() {
    return dialogsOnScreen > 0;
}

void TDlgCurses::accept() {
    const QString error = inputError();
    if (!error.isEmpty()) {
        // inputError reports the dollar first, so a valid dollar rate at this point means the euro
        // field is the one at fault.
        showInputError(this, error, usd() ? m_eur : m_usd);
        return;
    }
    QDialog::accept();
}

void TDlgCurses::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    m_usd->setFocus(Qt::ActiveWindowFocusReason);
    m_usd->selectAll();
}

bool askCurses(double &usd, double &eur, QWidget *parent) {
    // exec() below runs its own event loop, in which askCurses can be called again; that second
    // call returns here and leaves `usd` and `eur` untouched.
    if (TDlgCurses::onScreen())
        return false;
    TDlgCurses dialog(parent);
    ++dialogsOnScreen;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    --dialogsOnScreen;
    if (!accepted)
        return false;
    // OK closes the dialog only through accept(), which has checked both fields, so neither
    // optional is empty here.
    usd = *dialog.usd();
    eur = *dialog.eur();
    return true;
}

} // namespace vexlo
