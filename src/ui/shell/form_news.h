#pragma once
// The "Новости" tab: the update server's news page.

#include "tab_window.h"

#include <QWidget>

namespace vexlo {

class TDM;
class NewsView;

class TFormNews : public QWidget, public TabWindow {
    Q_OBJECT
public:
    // Starts loading the page at once.
    explicit TFormNews(TDM &dm, QWidget *parent = nullptr);

    QString formType() const override;
    NewsView *view() const { return m_view; }

private:
    NewsView *m_view;
};

} // namespace vexlo
