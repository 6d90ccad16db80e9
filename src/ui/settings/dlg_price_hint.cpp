/*
 * Edits the price hint's main switch and its three retail prices, each with a name, a mark-up and
 * a currency. The settings structure has separately numbered members for each price, and
 * priceFields() maps a loop index to them so that loadFrom() and settings() can treat the prices
 * in a loop. settings() reads the controls back and fails on the first bad mark-up; accept() uses
 * it to keep the dialog open and saveTo() to obtain what is stored.
 */
#include "dlg_price_hint.h"

#include "dialog_common.h"
#include "widgets/number_field.h"

#include "db/db_error.h"
#include "db/tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// References into one TPriceHintSettings, so writing through them changes that structure; they
// must not outlive it.
struct PriceFields {
    bool &enabled;
    QString &descr;
    double &addon;
    int &type;
};

// Index 0 gives the members numbered 1. Any index other than 0 and 1 gives the third price, so
// callers keep it within 0 to 2.
PriceFields priceFields(TPriceHintSettings &s, int price) {
    switch (price) {
    case 0:
        return {s.PriceHintEnabled1, s.PriceHint1Descr, s.PriceHint1Addon, s.PriceHint1Type};
    case 1:
        return {s.PriceHintEnabled2, s.PriceHint2Descr, s.PriceHint2Addon, s.PriceHint2Type};
    default:
        return {s.PriceHintEnabled3, s.PriceHint3Descr, s.PriceHint3Addon, s.PriceHint3Type};
    }
}

} // namespace

TDlgPriceHint::TDlgPriceHint(QWidget *parent) : QDialog(parent) {
    setWindowTitle(u"Настройка подсказки над ценой"_s);
    m_hintEnabled = new QCheckBox(u"Отображать подсказку над ячейками цены"_s, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_hintEnabled);
    for (int n = 0; n < kPrices; ++n) {
        PriceControls &p = m_prices[size_t(n)];
        auto *group = new QGroupBox(this);
        p.enabled = new QCheckBox(u"Цена "_s + QString::number(n + 1), group);
        p.caption = new QLineEdit(group);
        p.margin = new QLineEdit(group);
        p.margin->setAlignment(Qt::AlignRight);
        p.currency = new QComboBox(group);
        p.currency->addItems({u"RUB"_s, u"USD"_s, u"EUR"_s});

        auto *grid = new QGridLayout(group);
        // The check box spans both columns of row 0, so the captioned fields start at row 1.
        grid->addWidget(p.enabled, 0, 0, 1, 2);
        const std::pair<QString, QWidget *> rows[] = {{u"Наименование:"_s, p.caption},
                                                      {u"Наценка в %:"_s, p.margin},
                                                      {u"валюта:"_s, p.currency}};
        int row = 1;
        for (const auto &[caption, field] : rows) {
            auto *label = new QLabel(caption, group);
            label->setBuddy(field);
            p.labels.append(label);
            grid->addWidget(label, row, 0);
            grid->addWidget(field, row, 1);
            ++row;
        }
        layout->addWidget(group);
        connect(p.enabled, &QCheckBox::toggled, this, &TDlgPriceHint::updateEnabled);
    }
    layout->addWidget(createOkCancelButtons(this, u"ОК"_s));
    connect(m_hintEnabled, &QCheckBox::toggled, this, &TDlgPriceHint::updateEnabled);
    // toggled is sent only on a change, so the initial unticked state has to be applied by hand.
    updateEnabled();
}

// A price's fields need both the main switch and the price's own box. Turning the main switch off
// greys out the price boxes but keeps their ticks, so turning it on again brings back the same
// fields.
void TDlgPriceHint::updateEnabled() {
    const bool hint = m_hintEnabled->isChecked();
    for (PriceControls &p : m_prices) {
        p.enabled->setEnabled(hint);
        const bool on = hint && p.enabled->isChecked();
        for (QWidget *w : {static_cast<QWidget *>(p.caption), static_cast<QWidget *>(p.margin),
                           static_cast<QWidget *>(p.currency)})
            w->setEnabled(on);
        for (QLabel *label : p.labels)
            label->setEnabled(on);
    }
}

void TDlgPriceHint::loadFrom(const TPriceHintSettings &settings) {
    // priceFields needs a structure it may write to, so the const argument is copied.
    TPriceHintSettings s = settings;
    // Filling the boxes must not run their click rules; the enabling is worked out once at
    // the end from what they show.
    const QSignalBlocker block(m_hintEnabled);
    m_hintEnabled->setChecked(s.PriceHintEnabled);
    for (int n = 0; n < kPrices; ++n) {
        PriceControls &p = m_prices[size_t(n)];
        const PriceFields f = priceFields(s, n);
        const QSignalBlocker blockPrice(p.enabled);
        p.enabled->setChecked(f.enabled);
        p.caption->setText(f.descr);
        p.loadedMargin = f.addon;
        p.loadedMarginText = formatNumberField(f.addon, NumberFieldFormat::percentSignedSpaced());
        p.margin->setText(p.loadedMarginText);
        // Types count from 1 and list positions from 0: type 2 selects USD at position 1, while
        // type 0 or 4 selects nothing. kPrices fits as the limit because there are also three
        // currencies.
        p.currency->setCurrentIndex(f.type >= 1 && f.type <= kPrices ? f.type - 1 : -1);
    }
    updateEnabled();
}

std::optional<TPriceHintSettings> TDlgPriceHint::settings(int *badPrice) const {
    TPriceHintSettings s;
    s.PriceHintEnabled = m_hintEnabled->isChecked();
    for (int n = 0; n < kPrices; ++n) {
        const PriceControls &p = m_prices[size_t(n)];
        // The const covers the references, not what they refer to, so the assignments below fill
        // `s`.
        const PriceFields f = priceFields(s, n);
        f.enabled = p.enabled->isChecked();
        f.descr = p.caption->text();
        // No selection is -1 and becomes type 0.
        f.type = p.currency->currentIndex() + 1;
        // The field shows two decimals; an untouched field keeps the stored value exactly.
        const std::optional<double> margin =
            p.margin->text() == p.loadedMarginText
                ? std::optional<double>(p.loadedMargin)
                : parseNumberField(p.margin->text(), NumberFieldFormat::percentSignedSpaced());
        // Prices that are switched off are checked as well, since their mark-ups are part of the
        // result too.
        if (!margin) {
            if (badPrice)
                *badPrice = n;
            return std::nullopt;
        }
        f.addon = *margin;
    }
    return s;
}

QString TDlgPriceHint::markupErrorText(int price) {
    return u"Наценка цены "_s + QString::number(price + 1) + u" должна быть числом, например "_s +
           formatNumberField(5, NumberFieldFormat::percentSignedSpaced());
}

void TDlgPriceHint::accept() {
    int bad = 0;
    if (!settings(&bad)) {
        // settings() sets `bad` whenever a mark-up fails: 1 picks the second price's field, and
        // the message calls it price 2.
        showInputError(this, markupErrorText(bad), m_prices[size_t(bad)].margin);
        return;
    }
    QDialog::accept();
}

bool TDlgPriceHint::saveTo(TDM &dm) const {
    const std::optional<TPriceHintSettings> s = settings();
    if (!s)
        return false;
    dm.SetPriceHintSettings(*s);
    return true;
}

bool editPriceHint(TDM &dm, QWidget *parent) {
    TDlgPriceHint dialog(parent);
    dialog.loadFrom(dm.PriceHint);
    return execAndSave(dialog, parent, [&] { return dialog.saveTo(dm); });
}

} // namespace vexlo
