#pragma once
// TpatientWB and TcustomLabel: labels laid out by a format file of label
// stock "13" ("PWB"); the file's parameter block names the values the
// operator types into the grid.
#include <QTableWidget>

#include "client/labels/label_print_frame.h"

namespace cv::client {

class TFormatFileLabel : public TLabelPrintFrame {
    Q_OBJECT
public:
    QTableWidget *sgWristbandData;
    // The value column, row by row.
    std::vector<std::u16string> values() const;
    // Reads the chosen format file's parameter block into the description
    // column; the values stay.
    void cbFormatFileChange();

protected:
    TFormatFileLabel(QWidget *parent, const QString &caption, const QString &gridCaption, int rows, size_t maxData);
    void activateOwn() override;
    bool checkFields() override;
    PrintSend printRequest(const std::u16string &port, const std::u16string &count) override;
    void printed(const std::u16string &count) override;
    void clearFields() override;
    // Sends the format file's name and the joined values.
    virtual std::u16string send(const std::u16string &port, const std::u16string &format,
                                const std::u16string &data) = 0;

private:
    void setDescriptions(const std::vector<std::u16string> &descriptions);
    int rows_;
    size_t maxData_;
};

class TpatientWB : public TFormatFileLabel {
    Q_OBJECT
public:
    explicit TpatientWB(QWidget *parent = nullptr);

protected:
    std::u16string send(const std::u16string &port, const std::u16string &format, const std::u16string &data) override;
};

class TcustomLabel : public TFormatFileLabel {
    Q_OBJECT
public:
    explicit TcustomLabel(QWidget *parent = nullptr);

protected:
    std::u16string send(const std::u16string &port, const std::u16string &format, const std::u16string &data) override;
};

}  // namespace cv::client
