#pragma once
// The find dialog of the grids: a text, the direction, match case and whole word. It stays
// open while the user looks for the next match; each "Найти далее" asks the grid to search.

#include "grid_text.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vexlo {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget *parent = nullptr);

    GridFindOptions options() const;
    void setOptions(const GridFindOptions &options);

signals:
    void findNext(const vexlo::GridFindOptions &options);

private:
    QLineEdit *m_text;
    QRadioButton *m_up;
    QRadioButton *m_down;
    QCheckBox *m_matchCase;
    QCheckBox *m_wholeWord;
    QPushButton *m_findButton;
};

} // namespace vexlo
