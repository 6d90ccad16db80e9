/*
 * Collects search options from the user and emits them as one value each time the find button is
 * clicked; it does no searching itself. The widgets are the only state: options() reads them
 * afresh and setOptions() writes them back.
 */
#include "find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

FindDialog::FindDialog(QWidget *parent) : QDialog(parent) {
    setWindowTitle(u"Поиск"_s);
    auto *label = new QLabel(u"Что:"_s, this);
    m_text = new QLineEdit(this);
    label->setBuddy(m_text);

    m_wholeWord = new QCheckBox(u"Только слово целиком"_s, this);
    m_matchCase = new QCheckBox(u"С учетом регистра"_s, this);

    auto *direction = new QGroupBox(u"Направление"_s, this);
    // Both radio buttons have the group box as parent, which makes them exclude each other.
    m_up = new QRadioButton(u"Вверх"_s, direction);
    m_down = new QRadioButton(u"Вниз"_s, direction);
    m_down->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    m_findButton = new QPushButton(u"Найти далее"_s, this);
    m_findButton->setDefault(true);
    // An empty field sends no textChanged at the start, so the button is disabled by hand here;
    // afterwards the textChanged handler keeps it enabled only while there is text.
    m_findButton->setEnabled(false);
    auto *cancel = new QPushButton(u"Отмена"_s, this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_text, 0, 1, 1, 2);
    layout->addWidget(m_findButton, 0, 3);
    auto *checks = new QVBoxLayout;
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    layout->addLayout(checks, 1, 0, 1, 2);
    layout->addWidget(direction, 1, 2);
    layout->addWidget(cancel, 1, 3, Qt::AlignTop);

    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_findButton->setEnabled(!text.isEmpty()); });
    connect(m_findButton, &QPushButton::clicked, this, [this] { emit findNext(options()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

GridFindOptions FindDialog::options() const {
    GridFindOptions options;
    options.text = m_text->text();
    options.down = m_down->isChecked();
    options.matchCase = m_matchCase->isChecked();
    options.wholeWord = m_wholeWord->isChecked();
    return options;
}

void FindDialog::setOptions(const GridFindOptions &options) {
    // A changed text also fires textChanged, which updates the find button.
    m_text->setText(options.text);
    m_down->setChecked(options.down);
    // Needed for the upward direction: Qt ignores unchecking the checked button of an exclusive
    // group, so with down false the line above changes nothing when m_down is checked, and
    // checking m_up is what clears it.
    m_up->setChecked(!options.down);
    m_matchCase->setChecked(options.matchCase);
    m_wholeWord->setChecked(options.wholeWord);
}

} // namespace vexlo
