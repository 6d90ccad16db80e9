/*
 * Lets the user pick the idle period for automatic updates as a position in a fixed list. loadFrom
 * turns the stored index into a selection, execAndSave runs the dialog, and saveTo hands the
 * selected index back to the data module.
 */
#include "dlg_auto_update.h"

#include "dialog_common.h"

#include "db/db_error.h"
#include "db/parameters.h"
#include "db/tdm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

TDlgAutoUpdate::TDlgAutoUpdate(QWidget *parent) : QDialog(parent) {
    setWindowTitle(u"Настройка автообновления"_s);
    m_period = new QComboBox(this);
    m_period->addItems(periodTexts());
    auto *label = new QLabel(u"Обновлять данные при простое компьютера:"_s, this);
    label->setBuddy(m_period);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_period);
    layout->addWidget(createOkCancelButtons(this, u"OK"_s));
}

// The position of a text is the stored value, so 2 means 10 minutes; inserting or reordering
// entries would change the meaning of settings already saved.
QStringList TDlgAutoUpdate::periodTexts() {
    return {u"Не обновлять автоматически"_s, u"При простое 5 мин"_s,  u"При простое 10 мин"_s,
            u"При простое 15 мин"_s,         u"При простое 30 мин"_s, u"При простое 1 час"_s};
}

void TDlgAutoUpdate::loadFrom(const TDM &dm) {
    const int stored = dm.GetIntParamByID(Param::AutoUpdatePeriod);
    // With six entries, 0 to 5 are selected as they are; 6 or -1 leaves the list without a
    // selection, which saveTo checks for.
    m_period->setCurrentIndex(stored >= 0 && stored < m_period->count() ? stored : -1);
}

void TDlgAutoUpdate::saveTo(TDM &dm) const {
    if (m_period->currentIndex() >= 0)
        dm.SetAutoUpdatePeriod(m_period->currentIndex());
    else
        dm.AutoUpdateInit();
}

void TDlgAutoUpdate::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    m_period->setFocus(Qt::ActiveWindowFocusReason);
}

bool editAutoUpdate(TDM &dm, QWidget *parent) {
    TDlgAutoUpdate dialog(parent);
    dialog.loadFrom(dm);
    return execAndSave(dialog, parent, [&] {
        dialog.saveTo(dm);
        return true;
    });
}

} // namespace vexlo
