#pragma once
// The search group the product windows share: the product code edit, the
// seven attribute lists, "Irradiated", "System Opened", "Search" and
// "Clear"; and the confirmation box that answers the statement questions.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>
#include <vector>

#include "client/model/product_record.h"
#include "client/model/special_statements.h"

namespace cv::client {

// A product code edit: upper case, five characters, a letter first and
// letters or digits after it; anything else is removed as typed, with the
// sound "Close".
void makeProductCodeEdit(QLineEdit *edit);

class ProductSearchGroup : public QGroupBox {
    Q_OBJECT
public:
    struct Parts {
        bool codeEdit = true;
        bool clearButton = true;
        int listsPerRow = 1;  // 2: the lists side by side in pairs, for a wide window
    };
    ProductSearchGroup(QWidget *parent, Parts parts);

    QLineEdit *edtProductCode = nullptr;
    QComboBox *cbProductCategory, *cbProductModifier, *cbAnticoagulant, *cbAdditiveSolution,
        *cbStorageTemperature, *cbDrawVolume, *cbIntendedUse;
    QCheckBox *cbIrradiated, *cbSystemOpened;
    QPushButton *btnSearch, *btnClear = nullptr;

    // Reads the seven lists and fills the drop-downs (first rows chosen); a
    // list that cannot be read is named in an error box.
    void loadLists();
    const AttributeLists &lists() const { return lists_; }
    KeyChoice choice() const;
    bool firstCategoryChosen() const { return cbProductCategory->currentIndex() <= 0; }
    // Selects the rows and ticks the boxes of a stored key.
    void showKey(std::u16string_view key);
    // First row of every list, both boxes unticked (the code edit is the
    // window's).
    void resetChoices();
    // The seven lists in key order.
    std::array<QComboBox *, kAttributeLists> combos() const;

private:
    AttributeLists lists_;
};

// Asks a statement question in a confirmation box (Yes, No).
class BoxQuestions : public StatementQuestions {
public:
    explicit BoxQuestions(QWidget *parent) : parent_(parent) {}
    bool ask(const std::u16string &question) override;

private:
    QWidget *parent_;
};

// "Intended Use" of the product pickers: the donation types read into the
// session, their first column shown, the row for the label chosen.
void fillIntendedUse(QComboBox *box);

// A list box's lines from texts; the scroll extent set.
void fillLines(QListWidget *list, const TStringArray &lines);
// The selected lines' indexes, top to bottom.
std::vector<int> selectedLines(const QListWidget *list);

}  // namespace cv::client
