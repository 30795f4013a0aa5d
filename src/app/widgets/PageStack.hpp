#pragma once

#include <QStackedWidget>

namespace quorvel {

// A stack of pages as high and as wide as the page in front: a plain QStackedWidget takes the largest
// page's size, which leaves an empty band under a smaller page.
class PageStack : public QStackedWidget {
    Q_OBJECT

public:
    explicit PageStack(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace quorvel
