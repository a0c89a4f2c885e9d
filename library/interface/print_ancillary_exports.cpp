// The print functions of the Codabar labels, the format-file labels, the
// donor wallet card and the instruction, intended-recipient and match-unit
// labels.  Each is its label's frame (form code, line-list size, label size)
// around the formatter or composer that draws it.  A null record prints as an
// empty one: every field empty.
#include "library/formatting/ancillary.h"
#include "library/formatting/codabar.h"
#include "library/formatting/format_file.h"
#include "library/formatting/print_frame.h"
#include "library/formatting/wallet_card.h"
#include "library/interface/public/cv_print_ancillary.h"
#include "library/interface/export_guard.h"

using namespace cv;

namespace {

// One value-initialised record per record type, created on first use and shared by all calls. A
// null pointer therefore prints with every field zero or empty, and the const reference means no
// composer can write into it.
template <typename Rec>
const Rec &orEmpty(const Rec *rec) {
    static const Rec kEmpty{};
    return rec ? *rec : kEmpty;
}

// Narrows the frame's int result to the export's 16-bit code.
uint16_t result(int r) { return static_cast<uint16_t>(r); }

// Each frame pairs a form code and a line-list capacity with the label's width and height. The ABO
// and product Codabar labels use the quadrant capacity, while the expiry-date label uses the
// format-file capacity.
constexpr LabelFrame kCodabarABOLabel{kFormCodabarABO, PilfLineList::kQuadrantLines, kCodabarABOWidth,
                                      kCodabarABOHeight};
constexpr LabelFrame kCodabarExpLabel{kFormCodabarExpDate, PilfLineList::kFormatFileLines, kCodabarExpWidth,
                                      kCodabarExpHeight};
constexpr LabelFrame kCodabarProdLabel{kFormCodabarProduct, PilfLineList::kQuadrantLines, kCodabarProdWidth,
                                       kCodabarProdHeight};
// The wallet card frame takes its size from wallet_card.h and has its own line-list capacity.
constexpr LabelFrame kWalletCard{kFormWalletCard, PilfLineList::kWalletCardLines, kWalletCardWidth,
                                 kWalletCardHeight};
// The instruction label uses kFormABO as its form code, with its own width and height.
constexpr LabelFrame kInstructionLabel{kFormABO, PilfLineList::kQuadrantLines, kInstructionWidth,
                                       kInstructionHeight};
constexpr LabelFrame kIntendedRecipientLabel{kFormIntendedRecipient, PilfLineList::kQuadrantLines,
                                             kIntendedRecipientWidth, kIntendedRecipientHeight};
constexpr LabelFrame kMatchUnitLabel{kFormMatchUnit, PilfLineList::kQuadrantLines, kMatchUnitWidth,
                                     kMatchUnitHeight};

// Shared by the standard and long-date ABO exports, which differ only in form and day order. The
// composer ignores the port record, and quantity goes to both the composer and the frame.
uint16_t printCodabarABO(const CodabarABOStruct *rec, uint16_t quantity, uint16_t port, CodabarABOForm form,
                         bool dayFirst) {
    auto compose = [&](PilfLineList &lines, int &index, const PortStruct &) {
        return composeCodabarABO(lines, index, orEmpty(rec), quantity, form, dayFirst);
    };
    return result(runPrintFunction(port, kCodabarABOLabel, quantity, compose));
}

}  // namespace

// The standard form always passes dayFirst as false.
CV_API uint16_t CVPrintCodabarABO(CodabarABOStruct *rec, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        return printCodabarABO(rec, quantity, port, CodabarABOForm::kStandard, false);
    });
}

// Any non-zero dayFirst selects day-first order on the long-date form.
CV_API uint16_t CVPrintLCodabarABO(CodabarABOStruct *rec, uint16_t quantity, uint16_t port, uint16_t dayFirst) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        return printCodabarABO(rec, quantity, port, CodabarABOForm::kLongDate, dayFirst != 0);
    });
}

// Uses the same frame as the ABO Codabar label, with a different composer and record type.
CV_API uint16_t CVPrintCodabarAutABO(CodabarAutABOStruct *rec, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &) {
            return composeCodabarAutABO(lines, index, orEmpty(rec), quantity);
        };
        return result(runPrintFunction(port, kCodabarABOLabel, quantity, compose));
    });
}

CV_API uint16_t CVPrintCodabarExpDate(CodabarExpDateStruct *rec, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &) {
            return composeCodabarExpDate(lines, index, orEmpty(rec), quantity);
        };
        // The copies are in the label's own "~PN" line; the printer gets one job.
        return result(runPrintFunction(port, kCodabarExpLabel, 1, compose));
    });
}

// The product label has its own frame but, like the ABO label, a quadrant-sized line list.
CV_API uint16_t CVPrintCodabarProduct(CodabarProdStruct *rec, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &) {
            return composeCodabarProduct(lines, index, orEmpty(rec), quantity);
        };
        return result(runPrintFunction(port, kCodabarProdLabel, quantity, compose));
    });
}

// The set printers take the port themselves instead of running through runPrintFunction, and pass
// height straight through as their output.
CV_API uint16_t CVPrintUnitIDSet(UnitIDSetStruct *rec, uint16_t port, double *height) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        return result(printUnitIDSet(orEmpty(rec), port, height));
    });
}

CV_API uint16_t CVPrintCodabarDINSet(CodabarDINStruct *rec, uint16_t port, double *height) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        return result(printCodabarDINSet(orEmpty(rec), port, height));
    });
}

// Like the unit-ID and DIN sets, the wristband's print routine writes height itself.
CV_API uint16_t CVPrintWristband(WristbandStruct *rec, uint16_t port, double *height) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        return result(printWristband(orEmpty(rec), port, height));
    });
}

CV_API uint16_t CVPrintExtFormat(const char *pilf, double width, double height, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        return result(printExtFormat(pilf, width, height, quantity, port));
    });
}

// The card is composed at origin 0,0 without rotation, and the printer model comes from the port
// record the frame supplies. A null card or donor prints from the shared empty records.
CV_API uint16_t CVPrintWalletCard(WalletCardStruct *card, DonorInfoStruct *donor, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) {
            return FmtCard(0, 0, 0, quantity, lines, index, orEmpty(card), orEmpty(donor), rec.Prtr);
        };
        return result(runPrintFunction(port, kWalletCard, quantity, compose));
    });
}

// FmtInst is called with a Y of 1, whereas the wallet card and match-unit composers are called
// with 0.
CV_API uint16_t CVPrintInstruction(InstructionStruct *rec, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &) {
            return FmtInst(0, 1, 0, quantity, lines, index, orEmpty(rec));
        };
        return result(runPrintFunction(port, kInstructionLabel, quantity, compose));
    });
}

// Like the instruction label, FmtIRI is called with a Y of 1 and without a printer model.
CV_API uint16_t CVPrintIntdRcptInfo(IntndRcpntInfoStruct *rec, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &) {
            return FmtIRI(0, 1, 0, quantity, lines, index, orEmpty(rec));
        };
        return result(runPrintFunction(port, kIntendedRecipientLabel, quantity, compose));
    });
}

// The match-unit composer is the only one here, besides the wallet card, to receive the printer
// model from the port record.
CV_API uint16_t CVPrintMatchUnitRcpnt(MURStruct *rec, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &portRec) {
            return FmtMUR(0, 0, 0, quantity, lines, index, orEmpty(rec), portRec.Prtr);
        };
        return result(runPrintFunction(port, kMatchUnitLabel, quantity, compose));
    });
}
