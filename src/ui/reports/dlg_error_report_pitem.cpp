/*
 * Collects a report on one price-list position: a kind of error and a comment. fill() looks the
 * position up and shows its texts, report() reads the controls back, and submit() passes the
 * result with the address to the same helper the item dialog uses. Only the position's ID is kept
 * between these calls; it is 0 until fill() has succeeded.
 */
#include "dlg_error_report_pitem.h"

#include "report_dialog_parts.h"

#include "catalog/item_reports.h"
#include "db/parameters.h"
#include "db/tdm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

TDlgErrorReportPItem::TDlgErrorReportPItem(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm) {
    setWindowTitle(u"Сообщить об ошибке"_s);

    QHBoxLayout *emailRow = createEmailRow(this, m_email);

    m_pnLabel = subjectLabel(this);
    m_descrLabel = subjectLabel(this);
    m_vendcodeLabel = subjectLabel(this);
    m_priceFileLabel = subjectLabel(this);

    m_type = new QComboBox(this);
    // The index is reported as the error type, so the entries must keep the order of the
    // PositionErrorReport constants.
    m_type->addItems({u"Неверная цена"_s, u"Неверно отображено наличие"_s,
                      u"Позиция из прайс листа неверно прикреплена к позицие из каталога"_s});
    auto *typeLabel = new QLabel(u"Вид ошибки:"_s, this);
    typeLabel->setBuddy(m_type);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_type, 1);

    m_comment = new QPlainTextEdit(this);
    // Tab moves the focus on instead of being typed into the comment.
    m_comment->setTabChangesFocus(true);
    auto *commentLabel = new QLabel(u"Комментарии:"_s, this);
    commentLabel->setBuddy(m_comment);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addLayout(emailRow);
    layout->addWidget(m_pnLabel);
    layout->addWidget(m_descrLabel);
    layout->addWidget(m_vendcodeLabel);
    layout->addWidget(m_priceFileLabel);
    layout->addLayout(typeRow);
    layout->addWidget(commentLabel);
    layout->addWidget(m_comment, 1);
    layout->addWidget(createReportButtons(this, m_ok));
    resize(560, 325);
}

bool TDlgErrorReportPItem::fill(qint64 positionId) {
    const std::optional<PositionReportSubject> subject =
        positionReportSubject(m_dm.Connection, positionId);
    // Returns before any control is touched, so a failed call keeps the previous position and its
    // texts.
    if (!subject)
        return false;
    m_positionId = positionId;
    m_email->setText(m_dm.GetStrParamByID(Param::ReportEmail));
    m_pnLabel->setText(u"Парт номер: "_s + subject->PN);
    m_descrLabel->setText(u"Наименование: "_s + subject->Descr);
    m_vendcodeLabel->setText(u"Код поставщика: "_s + subject->Vendcode);
    m_priceFileLabel->setText(u"Прайслист: "_s + subject->PriceFile);
    // No slot listens to this box, so unlike in the item dialog it does not matter whether the
    // index really changes.
    m_type->setCurrentIndex(PositionErrorReport::Price);
    m_comment->clear();
    m_comment->setFocus();
    return true;
}

PositionErrorReport TDlgErrorReportPItem::report() const {
    // Initialised by position: the values must follow the member order of PositionErrorReport.
    return {m_positionId, m_type->currentIndex(), m_comment->toPlainText()};
}

QString TDlgErrorReportPItem::email() const {
    return m_email->text().trimmed();
}

bool TDlgErrorReportPItem::submit() {
    return submitReport(m_dm, parentWidget(), windowTitle(), email(),
                        positionErrorReportItems(report()));
}

// Runs at each showing, so a dialog opened again is centred on its parent anew.
void TDlgErrorReportPItem::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOnParentWindow(this);
}

} // namespace vexlo
