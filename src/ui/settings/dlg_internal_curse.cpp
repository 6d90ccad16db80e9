/*
 * Edits the internal currency and the percentage mark-up on its rate, and stores them only if
 * something changed. loadFrom remembers the loaded pair and the text shown for the mark-up;
 * currency() and markup() fall back on these, so opening the dialog and pressing OK counts as no
 * change. accept() and saveTo() both read the field through markup(), so they agree on what is
 * valid.
 */
#include "dlg_internal_curse.h"

#include "dialog_common.h"
#include "widgets/number_field.h"

#include "db/db_error.h"
#include "db/parameters.h"
#include "db/tdm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {
// Position of the rouble entry in the list the constructor fills; the two must stay in step.
constexpr int kRoubles = 1;
}

TDlgInternalCurse::TDlgInternalCurse(QWidget *parent) : QDialog(parent) {
    setWindowTitle(u"Внутренний курс"_s);

    m_currency = new QComboBox(this);
    m_currency->addItems({u"Доллары"_s, u"Рубли"_s, u"Евро"_s});
    m_markup = new QLineEdit(this);
    m_markup->setAlignment(Qt::AlignRight);
    m_markupLabel = new QLabel(u"Коэффициент к курсу по ЦБРФ в процентах:"_s, this);
    m_markupLabel->setBuddy(m_markup);
    auto *currencyLabel = new QLabel(u"Валюта:"_s, this);
    currencyLabel->setBuddy(m_currency);

    auto *grid = new QGridLayout;
    grid->addWidget(currencyLabel, 0, 0);
    grid->addWidget(m_currency, 0, 1);
    grid->addWidget(m_markupLabel, 1, 0);
    grid->addWidget(m_markup, 1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Внутренние цены приводятся к заданной валюте:"_s, this));
    layout->addLayout(grid);
    layout->addWidget(createOkCancelButtons(this, u"OK"_s));

    // Only the user's choice resets the mark-up; filling the list does not.
    connect(m_currency, &QComboBox::activated, this, &TDlgInternalCurse::currencyChosen);
    m_markup->setText(formatNumberField(m_loadedMarkup, NumberFieldFormat::percentSigned()));
}

void TDlgInternalCurse::loadFrom(TDM &dm) {
    dm.ReloadInternalCurse();
    m_loadedCurrency = dm.InternalCurse;
    m_loadedMarkup = dm.InternalCurseAddon;
    // An index outside the list, say 7, shows no selection; currency() then still returns 7, so
    // saving a new mark-up alone writes the 7 back.
    m_currency->setCurrentIndex(
        m_loadedCurrency >= 0 && m_loadedCurrency < m_currency->count() ? m_loadedCurrency : -1);
    m_loadedMarkupText = formatNumberField(m_loadedMarkup, NumberFieldFormat::percentSigned());
    m_markup->setText(m_loadedMarkupText);
    updateEnabled();
}

// Roubles take no mark-up: the field goes to 0 and updateEnabled locks it. Choosing another
// currency afterwards unlocks the field but leaves the 0, as the earlier mark-up is not restored.
void TDlgInternalCurse::currencyChosen(int index) {
    if (index == kRoubles)
        m_markup->setText(formatNumberField(0, NumberFieldFormat::percentSigned()));
    updateEnabled();
}

void TDlgInternalCurse::updateEnabled() {
    const bool on = m_currency->currentIndex() != kRoubles;
    m_markup->setEnabled(on);
    m_markupLabel->setEnabled(on);
}

int TDlgInternalCurse::currency() const {
    // A stored index the list does not know stays as it was.
    return m_currency->currentIndex() >= 0 ? m_currency->currentIndex() : m_loadedCurrency;
}

// A stored 4.126 appears as 4.13; parsing that text would give 4.13 and make saveTo see a change
// nobody made. The remembered text is empty until loadFrom has run, and until then the field is
// parsed.
std::optional<double> TDlgInternalCurse::markup() const {
    // The field shows two decimals; an untouched field keeps the stored value exactly.
    if (!m_loadedMarkupText.isEmpty() && m_markup->text() == m_loadedMarkupText)
        return m_loadedMarkup;
    const std::optional<double> typed =
        parseNumberField(m_markup->text(), NumberFieldFormat::percentSigned());
    // A mark-up outside the setting's range (-100 % or less) is refused like a non-number.
    if (typed && !Param::definition(Param::InternalCurseAddon)->accepts(*typed))
        return std::nullopt;
    return typed;
}

QString TDlgInternalCurse::markupErrorText() {
    return u"Коэффициент к курсу должен быть числом, например "_s +
           formatNumberField(Param::defaultNumber(Param::InternalCurseAddon),
                             NumberFieldFormat::percentSigned());
}

void TDlgInternalCurse::accept() {
    if (!markup()) {
        showInputError(this, markupErrorText(), m_markup);
        return;
    }
    QDialog::accept();
}

bool TDlgInternalCurse::saveTo(TDM &dm) const {
    const std::optional<double> addon = markup();
    if (!addon)
        return false;
    const int curse = currency();
    // Comparing doubles exactly works here because an untouched field returns the very value that
    // was loaded.
    if (curse == m_loadedCurrency && *addon == m_loadedMarkup)
        return false;
    dm.SetInternalCurse(curse, *addon);
    return true;
}

bool editInternalCurse(TDM &dm, QWidget *parent) {
    TDlgInternalCurse dialog(parent);
    dialog.loadFrom(dm);
    // The result of saveTo passes through execAndSave, so OK without a change returns false just
    // as cancelling does.
    return execAndSave(dialog, parent, [&] { return dialog.saveTo(dm); });
}

} // namespace vexlo
