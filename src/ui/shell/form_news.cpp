/*
 * Fills a tab with the news view, without margins, and starts loading the news as soon as the tab
 * is built.
 */
#include "form_news.h"

#include "news_view.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vexlo {

TFormNews::TFormNews(TDM &dm, QWidget *parent) : QWidget(parent), m_view(new NewsView(dm, this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->loadNews();
}

QString TFormNews::formType() const {
    return u"TFormNews"_s;
}

} // namespace vexlo
