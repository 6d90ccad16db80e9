#include "spec_menus.h"

#include "db/db_error.h"
#include "db/tdm.h"
#include "shell/window_services.h"
#include "specs/spec_list.h"
#include "text/date_value.h"

#include <QAction>
#include <QDateTime>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {

// The "Новая спецификация" entry carries no specification ID.
constexpr qint64 kNewSpecification = 0;

const QString kNewCaption = u"Новая спецификация"_s;

} // namespace

SpecMenus::SpecMenus(TDM &dm, WindowServices &services, QMenu *contextMenu, RowsProvider rows)
    : QObject(contextMenu), m_dm(dm), m_services(services),
      m_addAndOpen(contextMenu->addMenu(u"Добавить в спецификацию и открыть ее ..."_s)),
      m_add(contextMenu->addMenu(u"Добавить в спецификацию ..."_s)), m_rows(std::move(rows)) {
    connect(contextMenu, &QMenu::aboutToShow, this, &SpecMenus::rebuild);
    rebuild();
}

void SpecMenus::setEnabled(bool enabled) {
    m_addAndOpen->setEnabled(enabled);
    m_add->setEnabled(enabled);
}

void SpecMenus::rebuild() {
    fill(m_addAndOpen, true);
    fill(m_add, false);
}

void SpecMenus::fill(QMenu *menu, bool open) {
    // The old entries are deleted later: the one whose command is running (an input box or
    // a message box may be open under it) must outlive its own signal.
    for (QAction *old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    const auto addEntry = [this, menu, open](const QString &caption, qint64 cfgId) {
        // A "&" in a name is shown as typed, not taken for a shortcut mark.
        QAction *action = menu->addAction(QString(caption).replace(u'&', u"&&"_s));
        action->setData(cfgId);
        connect(action, &QAction::triggered, this, [this, cfgId, open] { addRows(cfgId, open); });
    };
    addEntry(kNewCaption, kNewSpecification);
    std::vector<SpecListEntry> specs;
    try {
        specs = listSpecifications(m_dm.Connection);
    } catch (const DbError &) {
        // An unreadable list leaves "Новая спецификация" alone; adding reports its own error.
    }
    for (const SpecListEntry &spec : specs)
        addEntry(specificationCaption(spec.name, spec.created), spec.id);
}

void SpecMenus::addRows(qint64 cfgId, bool open) {
    // The rows are the selection at the moment of the command, before any box is shown.
    int skipped = 0;
    const std::vector<SpecAddRow> rows = m_rows ? m_rows(&skipped) : std::vector<SpecAddRow>{};
    if (rows.empty()) {
        if (skipped > 0) {
            noteSkipped(skipped);
            emit rowsAdded(cfgId, 0, skipped);
        }
        return;
    }
    QWidget *parent = m_services.dialogParent();
    std::optional<QString> name;
    if (cfgId == kNewSpecification) {
        name = askSpecificationName(parent, kNewCaption);
        if (!name)
            return;
    }
    qint64 id = cfgId;
    try {
        if (name)
            id = addToNewSpecification(m_dm.Connection, *name,
                                       toDateValue(QDateTime::currentDateTime()), rows);
        else
            appendToSpecification(m_dm.Connection, id, rows);
    } catch (const DbError &e) {
        QMessageBox::warning(parent, u"Morvane Vexlo"_s,
                             u"Не удалось добавить позиции в спецификацию:\n"_s + e.message());
        return;
    }
    if (open)
        m_services.ShowConfig(int(id));
    else
        m_services.RefreshConfigForm(int(id));
    if (skipped > 0)
        noteSkipped(skipped);
    emit rowsAdded(id, int(rows.size()), skipped);
}

void SpecMenus::noteSkipped(int skipped) {
    m_services.showStatusNote(u"Не добавлено позиций, которых уже нет в базе: %1"_s.arg(skipped));
}

std::optional<QString> askSpecificationName(QWidget *parent, const QString &caption) {
    QInputDialog box(parent);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(caption);
    box.setLabelText(u"Наименование"_s);
    box.setOkButtonText(u"OK"_s);
    box.setCancelButtonText(u"Отмена"_s);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString name = box.textValue();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace vexlo
