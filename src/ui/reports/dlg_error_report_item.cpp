/*
 * Collects a report on one catalogue item, either a replacement text or a move to another
 * category. fill() loads the item into the controls, showErrorType() rearranges them when the
 * error type changes, and report() reads them back for submit(). The index of the type box is
 * itself the error type and ties these steps together. The item's texts stay in m_subject, because
 * each switch to a text type copies its proposal from there.
 */
#include "dlg_error_report_item.h"

#include "report_dialog_parts.h"

#include "catalog/frame_tree_items.h"
#include "db/parameters.h"
#include "db/tdm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

TDlgErrorReportItem::TDlgErrorReportItem(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm) {
    setWindowTitle(u"Сообщить об ошибке"_s);

    QHBoxLayout *emailRow = createEmailRow(this, m_email);

    m_pnLabel = subjectLabel(this);
    m_descrLabel = subjectLabel(this);
    m_vendorLabel = subjectLabel(this);

    m_type = new QComboBox(this);
    // The order is a rule: the index is compared with the ItemErrorReport constants and goes into
    // the report unchanged, so the category entry has to stay fourth, at index 3.
    m_type->addItems({u"Ошибка в наименовании, использовать другое наименование"_s,
                      u"Ошибка в парт номере, использовать другой парт номер"_s,
                      u"Ошибка в производителе, использовать другого производителя"_s,
                      u"Перенести в другую ветку каталога"_s});
    auto *typeLabel = new QLabel(u"Вид ошибки:"_s, this);
    typeLabel->setBuddy(m_type);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_type, 1);

    m_proposalCaption = new QLabel(this);
    m_proposal = new QLineEdit(this);

    // The category of a type 3 report: the picker, then an existing or a new category.
    m_categoryPanel = new QWidget(this);
    m_picker = new TFrameTreeItems(dm.Connection, m_categoryPanel);
    m_existLeaf = new QRadioButton(u"Существующая ветка"_s, m_categoryPanel);
    m_newLeaf = new QRadioButton(u"Новая ветка"_s, m_categoryPanel);
    m_newLeafName = new QLineEdit(m_categoryPanel);
    auto *leafRow = new QHBoxLayout;
    leafRow->addWidget(m_existLeaf);
    leafRow->addWidget(m_newLeaf);
    leafRow->addWidget(m_newLeafName, 1);
    auto *categoryLayout = new QVBoxLayout(m_categoryPanel);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    categoryLayout->addWidget(m_picker, 1);
    categoryLayout->addLayout(leafRow);

    m_comment = new QPlainTextEdit(this);
    m_comment->setTabChangesFocus(true);
    auto *commentLabel = new QLabel(u"Комментарии:"_s, this);
    commentLabel->setBuddy(m_comment);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addLayout(emailRow);
    layout->addWidget(m_pnLabel);
    layout->addWidget(m_descrLabel);
    layout->addWidget(m_vendorLabel);
    layout->addLayout(typeRow);
    layout->addWidget(m_proposalCaption);
    layout->addWidget(m_proposal);
    // Stretch 3 against the comment's 1: the panel takes most of the spare height, and the comment
    // box gets all of it while the panel is hidden.
    layout->addWidget(m_categoryPanel, 3);
    layout->addWidget(commentLabel);
    layout->addWidget(m_comment, 1);
    layout->addWidget(createReportButtons(this, m_ok));

    // Connected only after the entries were added: the first one moves the index from -1 to 0, and
    // the slot would have run before the proposal box and the panel existed.
    connect(m_type, &QComboBox::currentIndexChanged, this, &TDlgErrorReportItem::showErrorType);
    connect(m_newLeaf, &QRadioButton::toggled, m_newLeafName, &QWidget::setEnabled);
    m_existLeaf->setChecked(true);
    // m_newLeaf was never checked, so checking the other button brings no toggled() from it and
    // the name box must be disabled by hand.
    m_newLeafName->setEnabled(false);
    resize(560, kTextLayoutHeight);
    showErrorType(ItemErrorReport::Name);
}

// The picker is a child widget, deleted later by the base class destructor, so it still exists for
// this call.
TDlgErrorReportItem::~TDlgErrorReportItem() {
    m_picker->TreeFrameDeinit();
}

bool TDlgErrorReportItem::fill(qint64 itemId) {
    const std::optional<ItemReportSubject> subject = itemReportSubject(m_dm.Connection, itemId);
    if (!subject)
        return false;
    m_itemId = itemId;
    m_subject = *subject;
    m_email->setText(m_dm.GetStrParamByID(Param::ReportEmail));
    m_pnLabel->setText(u"Парт номер: "_s + m_subject.PN);
    m_descrLabel->setText(u"Наименование: "_s + m_subject.Descr);
    m_vendorLabel->setText(u"Производитель: "_s + m_subject.Vendor);
    m_picker->TreeFrameInit(true);
    m_picker->TreeSelectID(m_subject.TreeId);
    m_existLeaf->setChecked(true);
    m_newLeafName->clear();
    m_comment->clear();
    // The signal comes only when the index really changes. From index 2, setting 0 runs
    // showErrorType() through it; at 0 already, the direct call is needed, or the previous item's
    // name would stay in the proposal box.
    if (m_type->currentIndex() == ItemErrorReport::Name)
        showErrorType(ItemErrorReport::Name);
    else
        m_type->setCurrentIndex(ItemErrorReport::Name);
    return true;
}

// Each switch to a text type overwrites the proposal, so text typed under another type is lost:
// going from 0 to 1 replaces it with the part number.
void TDlgErrorReportItem::showErrorType(int type) {
    const bool category = type == ItemErrorReport::Category;
    switch (type) {
    case ItemErrorReport::Name:
        m_proposalCaption->setText(
            u"Предложить для данной позиции использовать другое наименование:"_s);
        m_proposal->setText(m_subject.Descr);
        break;
    case ItemErrorReport::PartNumber:
        m_proposalCaption->setText(u"Предложить для данной позиции использовать парт номер:"_s);
        m_proposal->setText(m_subject.PN);
        break;
    case ItemErrorReport::Vendor:
        m_proposalCaption->setText(u"Предложить для данной позиции использовать производителя:"_s);
        m_proposal->setText(m_subject.Vendor);
        break;
    default:
        m_proposalCaption->setText(u"Предложить перенести позицию в другую ветку"_s);
        break;
    }
    m_proposal->setVisible(!category);
    m_categoryPanel->setVisible(category);
    if (!category) {
        m_proposal->selectAll();
        m_proposal->setFocus();
    }
    // The height is fixed per layout, 531 for a category and 325 for a text, so the user can
    // change only the width.
    setFixedHeight(category ? kCategoryLayoutHeight : kTextLayoutHeight);
}

ItemErrorReport TDlgErrorReportItem::report() const {
    ItemErrorReport r;
    r.ItemId = m_itemId;
    r.ErrorType = m_type->currentIndex();
    if (r.ErrorType == ItemErrorReport::Category) {
        r.NewLeaf = m_newLeaf->isChecked();
        // May hold leftover text while NewLeaf is false, because disabling the name box does not
        // clear it.
        r.NewLeafName = m_newLeafName->text();
        r.LeafId = m_picker->SelectedID();
    } else {
        r.ProposedValue = m_proposal->text();
    }
    r.Comment = m_comment->toPlainText();
    return r;
}

QString TDlgErrorReportItem::email() const {
    return m_email->text().trimmed();
}

bool TDlgErrorReportItem::submit() {
    return submitReport(m_dm, parentWidget(), windowTitle(), email(),
                        itemErrorReportItems(report()));
}

void TDlgErrorReportItem::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Left until the dialog is shown because showErrorType() may have changed its height since
    // construction.
    centreOnParentWindow(this);
}

} // namespace vexlo
