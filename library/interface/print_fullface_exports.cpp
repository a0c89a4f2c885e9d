// The full-face, quadrant and partial-label print functions of the C
// interface: each is its label's frame and composition (full_face.h,
// partial.h).  A record passed as a null pointer reads as an empty record,
// so a careless caller gets a result code, never a crash.
#include <string>

#include "library/formatting/full_face.h"
#include "library/formatting/partial.h"
#include "library/formatting/pilf_text.h"
#include "library/formatting/print_frame.h"
#include "library/interface/public/cv_print_fullface.h"
#include "library/interface/export_guard.h"
#include "library/interface/public/cv_print_product.h"
#include "library/storage/global_state.h"
#include "library/storage/result_codes.h"

using namespace cv;

namespace {

// Stand-ins for null record pointers; refilled with zeros before each use.
template <typename T>
T &record(T *p, T &spare) {
    // A present record is used in place, so anything a composer writes reaches the caller's
    // record. Only a missing record falls back to the spare, which is reset to a value-initialised
    // state on every call.
    if (p != nullptr) return *p;
    spare = T{};
    return spare;
}

// A null product code becomes ""; any other is read with recordText and a limit of 6.
std::string codeText(const char *text) { return text ? recordText(text, 6) : std::string(); }

uint16_t result(int r) { return static_cast<uint16_t>(r); }

// Writes '0' and a terminator into the record, so a caller who passed an ABO record sees its empty
// donation code changed to "0".
void defaultDonationCode(char (&code)[2]) {
    if (code[0] == 0) code[0] = '0', code[1] = 0;
}

// Each export builds one on its stack, so nulls from separate calls never share storage. Two
// facility and two date slots let two null arguments of the same type in one call get distinct
// records.
struct Spares {
    UnitNumberStruct unit;
    FacilityStruct fac1, fac2;
    DateTimeStruct date1, date2;
    ABOStruct abo;
    NewProdStruct newProd;
    OldProdStruct oldProd;
};

// The result holds pointers into the caller's records or into s, so s must outlive every use of
// the result. twoD is passed as given and may be null.
FullFaceRecords currentRecords(Spares &s, UnitNumberStruct *unit, FacilityStruct *cf, DateTimeStruct *coll,
                               ABOStruct *abo, NewProdStruct *prod, DateTimeStruct *exp, FacilityStruct *pf,
                               New2DFullFaceStruct *twoD) {
    return {&record(unit, s.unit), &record(cf, s.fac1), &record(coll, s.date1), &record(abo, s.abo),
            &record(prod, s.newProd), &record(exp, s.date2), &record(pf, s.fac2), twoD};
}

// Both linear faces go through runFullFace with its flag set to true; kind alone chooses between
// the current and the transition composition.
uint16_t linearFace(LinearFace kind, const FullFaceRecords &r, uint16_t quantity, uint16_t port) {
    auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) {
        return composeNewFullFace(kind, lines, index, r, rec, globals());
    };
    return result(runFullFace(port, quantity, true, compose));
}

// The partial labels share runPrintFunction with their own frames and composers.
uint16_t partial(const LabelFrame &frame, uint16_t quantity, uint16_t port, const ComposeLabel &compose) {
    return result(runPrintFunction(port, frame, quantity, compose));
}

}  // namespace

// The spares live in this lambda's frame, which outlasts the whole print, so the pointers from
// currentRecords stay valid.
CV_API uint16_t CVPrintNewFullFace(UnitNumberStruct *unit, FacilityStruct *cf, DateTimeStruct *coll, ABOStruct *abo,
                                   NewProdStruct *prod, DateTimeStruct *exp, FacilityStruct *pf, uint16_t quantity,
                                   uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return linearFace(LinearFace::kCurrent, currentRecords(s, unit, cf, coll, abo, prod, exp, pf, nullptr), quantity,
                          port);
    });
}

// Differs from CVPrintNewFullFace only in passing LinearFace::kTransition.
CV_API uint16_t CVPrint2DTransFullFace(UnitNumberStruct *unit, FacilityStruct *cf, DateTimeStruct *coll,
                                       ABOStruct *abo, NewProdStruct *prod, DateTimeStruct *exp, FacilityStruct *pf,
                                       uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return linearFace(LinearFace::kTransition, currentRecords(s, unit, cf, coll, abo, prod, exp, pf, nullptr),
                          quantity, port);
    });
}

// The only full face that passes the 2D record, which goes to the composer unchanged even when
// null.
CV_API uint16_t CVPrint2DFullFace(UnitNumberStruct *unit, FacilityStruct *cf, DateTimeStruct *coll, ABOStruct *abo,
                                  NewProdStruct *prod, DateTimeStruct *exp, FacilityStruct *pf,
                                  New2DFullFaceStruct *twoD, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        const FullFaceRecords r = currentRecords(s, unit, cf, coll, abo, prod, exp, pf, twoD);
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) {
            return compose2DFullFace(lines, index, r, rec, globals());
        };
        return result(runFullFace(port, quantity, true, compose));
    });
}

// The old face has no expiry-date record and a single date. It is the only full face that runs
// with runFullFace's flag set to false.
CV_API uint16_t CVPrintOldFullFace(UnitNumberStruct *unit, FacilityStruct *cf, ABOStruct *abo, OldProdStruct *prod,
                                   DateTimeStruct *date, FacilityStruct *pf, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        const OldFullFaceRecords r{&record(unit, s.unit), &record(cf, s.fac1), &record(abo, s.abo),
                                   &record(prod, s.oldProd), &record(date, s.date1), &record(pf, s.fac2)};
        auto compose = [&](PilfLineList &lines, int &index, const PortStruct &rec) {
            return composeOldFullFace(lines, index, r, rec, globals());
        };
        return result(runFullFace(port, quantity, false, compose));
    });
}

// The ABO record is resolved once, outside the composer. The donation-code default and the date
// and facility spares are applied inside it, so they happen only when the frame calls the
// composer, and each call resets those spares again.
CV_API uint16_t CVPrintABODateTime(ABOStruct *abo, DateTimeStruct *exp, FacilityStruct *fac, uint16_t quantity,
                                   uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        ABOStruct &a = record(abo, s.abo);
        return partial(kABODateTimeLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            defaultDonationCode(a.DonationCode);
            return composeABODateTime(l, i, a, record(exp, s.date1), record(fac, s.fac1), quantity, rec, globals());
        });
    });
}

// The product code is read once, before the frame runs, and the same string is used by every
// composer call.
CV_API uint16_t CVPrintABONewDateTime(ABOStruct *abo, DateTimeStruct *exp, FacilityStruct *fac,
                                      const char *productCode, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        ABOStruct &a = record(abo, s.abo);
        const std::string code = codeText(productCode);
        return partial(kABODateTimeLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            defaultDonationCode(a.DonationCode);
            return composeABONewDateTime(l, i, a, record(exp, s.date1), record(fac, s.fac1), code, quantity, rec,
                                         globals());
        });
    });
}

// The date and facility spares are resolved inside the composer, as in the ABO variants.
CV_API uint16_t CVPrintDateTime(DateTimeStruct *exp, FacilityStruct *fac, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return partial(kDateTimeLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            return composeDateTime(l, i, record(exp, s.date1), record(fac, s.fac1), quantity, rec, globals());
        });
    });
}

// As CVPrintDateTime, with the product code prepared once before the frame runs.
CV_API uint16_t CVPrintNewDateTime(DateTimeStruct *exp, FacilityStruct *fac, const char *productCode,
                                   uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        const std::string code = codeText(productCode);
        return partial(kDateTimeLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            return composeNewDateTime(l, i, record(exp, s.date1), record(fac, s.fac1), code, quantity, rec, globals());
        });
    });
}

CV_API uint16_t CVPrintFacility(FacilityStruct *fac, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return partial(kFacilityLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            return composeFacility(l, i, record(fac, s.fac1), quantity, rec, globals());
        });
    });
}

// The new and old facility-product exports share kFacProdLabel and differ only in the product
// record type and composer.
CV_API uint16_t CVPrintNewFacProd(DateTimeStruct *coll, FacilityStruct *fac, NewProdStruct *prod, uint16_t quantity,
                                  uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return partial(kFacProdLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            return composeNewFacProd(l, i, record(coll, s.date1), record(fac, s.fac1), record(prod, s.newProd), quantity,
                                     rec, globals());
        });
    });
}

CV_API uint16_t CVPrintOldFacProd(DateTimeStruct *coll, FacilityStruct *fac, OldProdStruct *prod, uint16_t quantity,
                                  uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return partial(kFacProdLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            return composeOldFacProd(l, i, record(coll, s.date1), record(fac, s.fac1), record(prod, s.oldProd), quantity,
                                     rec, globals());
        });
    });
}

CV_API uint16_t CVPrintNewProduct(NewProdStruct *prod, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return partial(kProductLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            return composeNewProduct(l, i, record(prod, s.newProd), quantity, rec, globals());
        });
    });
}

// Runs its own print routine with the port first, not through the partial frame.
CV_API uint16_t CVPrintOldProduct(OldProdStruct *prod, uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return result(printOldProduct(port, record(prod, s.oldProd), quantity, globals()));
    });
}

// Like the old product, this goes to its own routine; only the old product date-time label uses
// kProductDateTimeLabel here.
CV_API uint16_t CVPrintNewProductDateTime(NewProdStruct *prod, DateTimeStruct *exp, FacilityStruct *fac,
                                          uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return result(printNewProductDateTime(port, record(prod, s.newProd), record(exp, s.date1), record(fac, s.fac1),
                                              quantity, globals()));
    });
}

CV_API uint16_t CVPrintOldProductDateTime(OldProdStruct *prod, DateTimeStruct *exp, FacilityStruct *fac,
                                          uint16_t quantity, uint16_t port) {
    return guarded(__func__, kPrintFunctionFailed, [&]() -> uint16_t {
        Spares s;
        return partial(kProductDateTimeLabel, quantity, port, [&](PilfLineList &l, int &i, const PortStruct &rec) {
            return composeOldProductDateTime(l, i, record(prod, s.oldProd), record(exp, s.date1), record(fac, s.fac1),
                                             quantity, rec, globals());
        });
    });
}
