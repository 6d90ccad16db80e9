/*
 * Shows a list of filter texts in a popup frame and reports the one picked. The constructor builds
 * the rows with one extra row on top, so a list row is always one more than its index in m_texts;
 * textOfRow undoes that shift. popup() measures, places and shows the frame, and choose() ends its
 * life by closing it and emitting the result.
 */
#include "filter_popup.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {
// The width is measured on the first texts only: measuring every text of a long list would
// cost what the list saves.
constexpr int kMeasuredTexts = 200;
constexpr int kMaxWidth = 420;
} // namespace

FilterPopup::FilterPopup(const QStringList &texts, const std::optional<QString> &current,
                         QWidget *parent)
    : QFrame(parent, Qt::Popup), m_texts(texts), m_list(new QListView(this)),
      m_model(new QStringListModel(this)) {
    // close() also schedules deletion, so the popup serves one choice and the caller must not keep
    // a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    QStringList shown;
    shown.reserve(texts.size() + 1);
    shown << u"(Все)"_s;
    for (const QString &text : texts)
        shown << (text.isEmpty() ? u"(Пустые)"_s : text);
    m_model->setStringList(shown);
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);

    // Row 0 stands for no filter. A text at index 2 gives row 3; a text no longer in the list
    // gives -1 + 1 = 0, so the top row is marked.
    const int currentRow = current ? int(texts.indexOf(*current)) + 1 : 0;
    m_list->setCurrentIndex(m_model->index(std::max(currentRow, 0)));
    connect(m_list, &QListView::clicked, this, &FilterPopup::choose);
    connect(m_list, &QListView::activated, this, &FilterPopup::choose);
}

std::optional<QString> FilterPopup::textOfRow(int row) const {
    if (row <= 0 || row > m_texts.size())
        return std::nullopt;
    return m_texts[row - 1];
}

void FilterPopup::popup(const QPoint &globalPos, int minWidth) {
    const QFontMetrics metrics = m_list->fontMetrics();
    int width = minWidth;
    const QStringList &shown = m_model->stringList();
    for (qsizetype i = 0; i < std::min<qsizetype>(shown.size(), kMeasuredTexts); ++i)
        width = std::max(width, metrics.horizontalAdvance(shown[i]) + 16);
    const int rows = std::min<int>(int(shown.size()), kVisibleRows);
    const int rowHeight = std::max(m_list->sizeHintForRow(0), metrics.height());
    int scrollWidth = 0;
    if (shown.size() > kVisibleRows)
        scrollWidth = m_list->verticalScrollBar()->sizeHint().width();
    // The cap yields to a wider minWidth: texts needing 600 with minWidth 100 give 420, but with
    // minWidth 500 give 500.
    width = std::min(width + scrollWidth, std::max(kMaxWidth, minWidth));
    const int height = rows * rowHeight + 2 * m_list->frameWidth() + 2;
    resize(width + 2, height + 2);
    QPoint at = globalPos;
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - this->width())));
        // When the list would pass the bottom of the screen it opens upwards from the point
        // instead, but not above the top edge.
        if (at.y() + this->height() > area.bottom())
            at.setY(std::max(area.top(), at.y() - this->height()));
    }
    move(at);
    show();
    // Scrolled only after resize and show, when the viewport has its final height to centre in.
    m_list->scrollTo(m_list->currentIndex(), QAbstractItemView::PositionAtCenter);
    m_list->setFocus();
}

void FilterPopup::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose(m_list->currentIndex());
        return;
    }
    QFrame::keyPressEvent(event);
}

void FilterPopup::choose(const QModelIndex &index) {
    if (!index.isValid())
        return;
    const std::optional<QString> text = textOfRow(index.row());
    // The text is taken first, and the signal goes out with the popup already closed. Deletion on
    // close is deferred to the event loop, so emitting here still works.
    close();
    emit chosen(text);
}

} // namespace vexlo
