#pragma once
// TTsrnMainScreen: the migration's window, a line per step.  Thin: the
// migration lives in migrator.
#include <QMessageBox>
#include <QWidget>

#include <functional>

#include "tools/migrate/migrator.h"

class QListWidget;
class QPushButton;

namespace cv::migrate {

class TTsrnMainScreen : public QWidget {
    Q_OBJECT
public:
    // Shows a message box; tests replace it to read the text.
    using MessageSink = std::function<void(QMessageBox::Icon, const QString &)>;
    explicit TTsrnMainScreen(FileLayer &files, MessageSink sink = {}, QWidget *parent = nullptr);

    Outcome outcome() const { return outcome_; }
    // When false the window stays open after the run (tests draw it).
    bool closeWhenDone = true;

    QListWidget *lbProgress;
    QPushButton *btnOK;

public slots:
    // Runs the migration once, as the window is first shown.
    void FormActivate();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    FileLayer &files_;
    MessageSink sink_;
    bool activated_ = false;
    bool pending_ = false;  // the last line is a step under way
    Outcome outcome_ = Outcome::kNothingToDo;
};

}  // namespace cv::migrate
