#pragma once
// Grids of the administration and report windows: the full text of the
// cell under the mouse as the hint (shown up to 60,000 ms), and on a
// right-click on a data cell that cell selected and a menu with
// "Copy Cell" and "Copy All" (header and data rows, cells separated by a
// tab, rows by a carriage return).
#include <QObject>
#include <QTableWidget>

namespace cv::client {

class GridMenu : public QObject {
    Q_OBJECT
public:
    // copyMenu false: the hint only (the wristband and custom label grids).
    explicit GridMenu(QTableWidget *grid, bool copyMenu = true);

    static QString allText(const QTableWidget *grid);
    static constexpr int kHintMs = 60000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMenu(const QPoint &pos);
    QTableWidget *grid_;
};

}  // namespace cv::client
