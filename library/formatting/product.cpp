#include "library/formatting/product.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "library/formatting/facility.h"
#include "library/formatting/pilf_text.h"
#include "library/printing/dispatch.h"
#include "library/printing/sato.h"
#include "library/printing/zebra.h"
#include "library/storage/engine_table_access.h"
#include "library/storage/product_lookup.h"
#include "library/storage/result_codes.h"
#include "library/storage/statements.h"
#include "common/number_format.h"
#include "common/str_funcs.h"

namespace cv {
namespace {

constexpr int kUSCompliance = 0;
// Result codes of the division and class checks.
constexpr int kBadDivision1 = 4;
constexpr int kBadDivision2 = 5;
constexpr int kNoComponentClass = 6;

constexpr const char *kFontModifier = "~CW1.7~CH1.8~CP.2";
constexpr const char *kFontLarge = "~CW2.0~CH2.2~CP.2";
constexpr const char *kFontSmall = "~CW1.6~CH1.6~CP.2";
constexpr const char *kPlaceholder = "_____";

std::string trimRight(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.pop_back();
    return s;
}
std::string trimLeftBlanks(std::string s) {
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}
bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

template <size_t N>
void setText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N - 1, text.size()));
}

// The next line cut off the front of `text`: up to and including the
// rightmost character of `breaks` among its first `window` characters; a
// text without one is cut hard after `hardCut` characters (1 or more), so
// every call makes progress.
std::string cutLine(std::string &text, size_t window, std::string_view breaks, size_t hardCut) {
    const size_t limit = std::min(window, text.size());
    size_t at = std::string::npos;
    for (size_t i = limit; i-- > 0;)
        if (breaks.find(text[i]) != std::string_view::npos) {
            at = i;
            break;
        }
    const size_t n = at == std::string::npos ? std::min(hardCut, limit) : at + 1;
    std::string line = text.substr(0, n);
    text.erase(0, n);
    return line;
}

// Cuts the next line of an additional-information text: at most 38
// characters, "|" a forced break (a leading "|" gives an empty line).
// *cut tells that the line was cut at the width rather than at a "|" or the
// end.
std::string nextInfoLine(std::string &t, bool *cut) {
    *cut = false;
    const size_t bar = t.find('|');
    std::string line;
    if (bar != std::string::npos && bar + 1 < 39) {
        line = t.substr(0, bar);
        t.erase(0, bar + 1);
    } else if (t.size() <= 38) {
        line = t;
        t.clear();
    } else {
        line = cutLine(t, 38, " ", 38);
        t = trimLeftBlanks(t);
        *cut = true;
    }
    return line;
}

// The next additional-information line; a line cut at the width keeps a
// number and its "mL" together.
std::string nextInfoLineKeepingUnit(std::string &t) {
    bool cut = false;
    std::string line = nextInfoLine(t, &cut);
    if (!cut) return line;
    line = trimRight(line);
    const size_t lastBlank = line.rfind(' ');
    if (t.rfind("mL", 0) == 0 && lastBlank != std::string::npos) {
        const std::string head = trimRight(line.substr(0, lastBlank));
        if (!head.empty()) {
            t = line.substr(lastBlank + 1) + " " + t;
            line = head;
        }
    }
    return line;
}

std::string infoLineAt(double y, const std::string &text) {
    return "~RX1~RY" + fmtF(y) + "{" + pilfText(text) + "}";
}

// A number in the sense of the volume ranges: optional sign, digits with at
// most one ".", and at least one digit.
bool isVolumeNumber(const std::string &text) {
    if (!isNumeric(text)) return false;
    for (char c : text)
        if (c >= '0' && c <= '9') return true;
    return false;
}

// What the two layouts share, read from either record.
struct Prompt {
    char *code;      // VolCode, 2 bytes
    char *response;  // Response, 9 bytes
    const char *low, *high;
};

struct Layout {
    bool current;           // current layout: data structure, statement look-up, 4d/4e
    const char *subFolder;  // product table of the answer order
    int volumeColumns;      // VolCode1..n
    size_t modifierWindow;  // rightmost break among the first n characters
    std::string_view modifierBreaks;
    double modifierTail;  // y step after the modifier remainder
    double classStep;
    double additiveStep;
    size_t statementMax, statementWindow;
    double statementStep, statementTail;
    size_t attributeMax, attributeWindow;
    double attributeStep;
    // The 2-D product section cuts a statement or attribute line without a
    // blank one character short of its window, and writes the large part of
    // a "+" modifier on the line of its small part.
    size_t hardCutShort = 0;
    bool modifierOnOneLine = false;
};

constexpr Layout kCurrent{true, "", 6, 26, " +", 2.6, 2.6, 2.0, 29, 28, 2.6, 0.6, 32, 31, 2.0};
constexpr Layout kOlder{false, "Old", 4, 26, " ", 2.8, 3.1, 2.6, 25, 24, 3.1, 0.0, 25, 24, 2.6};
constexpr Layout kTwoD{true, "", 6, 26, " +", 2.6, 2.6, 2.0, 29, 28, 2.6, 0.6, 32, 31, 2.0, 1, true};

template <size_t N>
std::vector<Prompt> promptsOf(VolPromptStruct (&prompts)[N]) {
    std::vector<Prompt> out;
    for (auto &p : prompts) out.push_back({p.VolCode, p.Response, p.RngLow, p.RngHigh});
    return out;
}

std::string promptCode(const Prompt &p) { return recordText(p.code, 2); }
std::string promptAnswer(const Prompt &p) { return trimRight(recordText(p.response, 9)); }

// Brings the caller's codes and answers into the order of the product
// table's VolCode columns (changes the caller's record).
void reorderAnswers(std::span<Prompt> prompts, const std::string &productCode, const Layout &layout) {
    if (prompts.empty() || promptCode(prompts[0]).empty()) return;
    std::string names, values;
    if (getProdInfo(layout.subFolder, productCode.substr(0, 5), &names, &values) != kOk) return;
    std::vector<char> order;
    for (int c = 1; c <= layout.volumeColumns; ++c) {
        const std::string v = getColumnValue("VolCode" + std::to_string(c), names, values);
        if (!(v > "0")) break;
        order.push_back(v[0]);
    }
    struct Saved {
        std::string code;
        char bytes[2];
        char response[9];
    };
    std::vector<Saved> saved;
    for (const Prompt &p : prompts) {
        Saved s{promptCode(p), {}, {}};
        std::memcpy(s.bytes, p.code, 2);
        std::memcpy(s.response, p.response, 9);
        saved.push_back(s);
    }
    size_t pos = 0;
    for (char code : order) {
        if (pos >= prompts.size()) break;
        Prompt &target = prompts[pos++];
        bool found = false;
        for (Saved &s : saved) {
            const char first = s.code.empty() ? '0' : s.code[0];
            if (first != code) continue;
            std::memcpy(target.code, s.bytes, 2);
            std::memcpy(target.response, s.response, 9);
            s.code = "0";
            found = true;
            break;
        }
        if (!found) {
            std::memset(target.code, 0, 2);
            target.code[0] = code;
            std::memset(target.response, 0, 9);
        }
    }
    for (const Saved &s : saved) {
        if (pos >= prompts.size()) break;
        if (s.code == "0") continue;
        std::memcpy(prompts[pos].code, s.bytes, 2);
        std::memcpy(prompts[pos].response, s.response, 9);
        ++pos;
    }
}

// The k-th "?" becomes the k-th answer; a "?" beyond the prompts, like an
// empty answer, becomes the placeholder.
std::string fillAnswers(const std::string &text, std::span<const Prompt> prompts) {
    std::string out;
    size_t k = 0;
    for (char c : text) {
        if (c != '?') {
            out.push_back(c);
            continue;
        }
        const std::string answer = k < prompts.size() ? promptAnswer(prompts[k]) : std::string();
        out += answer.empty() ? kPlaceholder : answer;
        ++k;
    }
    return out;
}

// Step 4a and 4c: the split volume into DivisionVolume and the volume line
// in front of the additional information W.
template <typename Rec>
std::string volumeLine(Rec &rec, std::span<const Prompt> prompts, const std::string &cls, const std::string &modifier,
                       std::string w) {
    const bool cryo = holds(cls, "CRYO");
    std::string v;
    bool found = false;
    for (const Prompt &p : prompts) {
        if (promptCode(p) != "2") continue;
        std::memcpy(rec.DivisionVolume, p.response, sizeof rec.DivisionVolume);
        found = true;
        break;
    }
    if (cryo)
        v = found ? trimRight(recordText(rec.DivisionVolume)) : std::string();
    else
        v = trimRight(recordText(rec.DivisionVolume));
    const bool noVolume = v.empty() || v[0] == '_';
    const std::string ml = noVolume ? std::string(kPlaceholder) + " mL" : v + " mL";
    if (cryo) {
        if (!holds(cls, "POOLED")) w = ml + "|" + w;
    } else if (holds(cls, "RED")) {
        bool processed = false;
        for (const char *word : {"APHERESIS", "DEGLYCEROLIZED", "FROZEN", "REJUVENATED", "WASHED"})
            processed = processed || holds(modifier, word);
        if (!processed && w.rfind("From", 0) == 0) {
            w[0] = 'f';
            w = ml + "|" + w;
        }
    } else if (holds(cls, "WHOLE")) {
        if (!w.empty() && w[0] >= 'A' && w[0] <= 'Z') w[0] = static_cast<char>(w[0] - 'A' + 'a');
        w = ml + " from|" + w;
    }
    return w;
}

size_t countBars(const std::string &s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '|')); }

double textWidth19(uint16_t model, const std::string &text) {
    if (isSatoModel(model)) return SatoTextWidth(1.9, 0.2, text);
    if (model == kModelZebra) return ZebraTextWidth(1.9, 0.2, text);
    return 1.9 * static_cast<double>(text.size());
}

// Where the product block goes and what it is printed with: one context for
// every step instead of the position, rotation, quantity and line list
// handed along each time.
struct ProductJob {
    const Layout &layout;
    FormatterPlace place;
    const std::string &addText;  // CV*ProdLblTxt's text, "" for the record's
    GlobalStruct *state;         // receives gProductBC and gQuenmarAddAttributes (current layout)
    const GlobalStruct &g;
    uint16_t printerModel;
    std::string caution;
};

// The record's texts after the checks, as the block prints them.
struct ProductTexts {
    std::string donation;   // donation-type code
    std::string divisions;  // the two division codes
    std::string data;       // bar-code data after "=<"
    std::string modifier, componentClass, additive, attributes;  // right-trimmed
    std::string info;       // additional information (W)
};

bool divisionCodeValid(char c, char low, char high) { return c == '0' || (c >= low && c <= high); }

// Every check, before any line; fills in the defaults of DonationCode and
// the division codes ("!" is read as "V").
template <typename Rec>
int checkProductRecord(Rec &rec, std::span<const Prompt> prompts, const GlobalStruct &g) {
    const std::string code = recordText(rec.ICCBBACode);
    // Bar-code data know no escape: a code that could end the bar code or
    // start a command is refused like a code of the wrong length.
    if (code.size() != 5 || !barCodeDataSafe(code)) return kProductCodeLength;
    if (rec.DonationCode[0] == 0) setText(rec.DonationCode, "0");
    if (rec.DonationCode[0] == '!') setText(rec.DonationCode, "V");
    if (!ValidDnrCode(recordText(rec.DonationCode), g)) return kDonationTypeInvalid;
    if (rec.Division1Code[0] == 0) setText(rec.Division1Code, "0");
    if (!divisionCodeValid(rec.Division1Code[0], 'A', 'Z')) return kBadDivision1;
    if (rec.Division2Code[0] == 0) setText(rec.Division2Code, "0");
    if (!divisionCodeValid(rec.Division2Code[0], 'a', 'z')) return kBadDivision2;
    if (trimRight(recordText(rec.ComponentClass)).empty()) return kNoComponentClass;
    if (trimRight(recordText(rec.AddAttributes)).empty()) return kProductInfoMissing;
    for (const Prompt &p : prompts)
        if (!InRange(promptAnswer(p), trimRight(recordText(p.low, 9)), trimRight(recordText(p.high, 9))))
            return kVolumeOutOfRange;
    return kOk;
}

template <typename Rec>
ProductTexts readProductTexts(const Rec &rec, const std::string &addText) {
    ProductTexts t;
    t.donation = recordText(rec.DonationCode);
    t.divisions = std::string(1, rec.Division1Code[0]) + std::string(1, rec.Division2Code[0]);
    t.data = trimRight(recordText(rec.ICCBBACode)) + t.donation.substr(0, 1) + t.divisions;
    t.modifier = trimRight(recordText(rec.Modifier));
    t.componentClass = trimRight(recordText(rec.ComponentClass));
    t.additive = trimRight(recordText(rec.AdditiveSol));
    t.attributes = trimRight(recordText(rec.Attributes));
    t.info = addText.empty() ? trimRight(recordText(rec.AddAttributes)) : addText;
    return t;
}

// Lines the current layout prints before the additional information ends.
size_t countNameLines(const ProductTexts &t) {
    size_t n = 0;
    n += !t.modifier.empty();
    n += !t.componentClass.empty();
    n += !t.additive.empty();
    if (!t.attributes.empty()) n += 1 + countBars(t.attributes);
    if (!t.info.empty()) n += 1 + countBars(t.info);
    return n;
}

std::string withoutDoubleBreaks(const std::string &w) {
    std::string reduced;
    for (char c : w)
        if (!(c == '|' && !reduced.empty() && reduced.back() == '|')) reduced.push_back(c);
    return reduced;
}

// A divided unit: the volume line, "DIVIDED" among the attributes and the
// part line after the additional information; a full current label loses
// its empty lines first.
template <typename Rec>
void addDivisionTexts(ProductTexts &t, Rec &rec, std::span<const Prompt> prompts, const Layout &layout) {
    t.info = volumeLine(rec, prompts, t.componentClass, t.modifier, t.info);
    if (!holds(t.attributes, "DIVIDED")) t.attributes = t.attributes.empty() ? "DIVIDED" : "DIVIDED|" + t.attributes;
    const size_t n = layout.current ? countNameLines(t) : 0;
    if (n > 12 && holds(t.info, "||")) t.info = withoutDoubleBreaks(t.info);
    const size_t firstDouble = t.info.find("||");
    if (firstDouble != std::string::npos && firstDouble + 2 == t.info.size())
        t.info += "  Part " + t.divisions;
    else if (n > 12)
        t.info += "|Part " + t.divisions;
    else
        t.info += "||Part " + t.divisions;
}

// The product block's lines, one member per element, each moving the
// running y down.
class ProductBlock {
public:
    ProductBlock(LineWriter &out, const Layout &layout, uint16_t printerModel, double y)
        : out_(out), layout_(layout), printerModel_(printerModel), y_(y) {}

    // The modifier, with the first word of the class after a "+" (taken off
    // `cls`).
    void modifier(std::string modifier, std::string &cls) {
        if (modifier.empty()) return;
        out_.put(kFontModifier);
        if (holds(modifier, "+")) {
            const size_t sep = layout_.current ? cls.find_first_of(" |") : cls.find(' ');
            if (sep != std::string::npos) {
                modifier += cls.substr(0, sep);
                cls.erase(0, sep + 1);
            } else {
                modifier.pop_back();
            }
        }
        while (modifier.size() > 25) {
            textLine(cutModifierLine(modifier));
            y_ += 2.6;
        }
        if (modifier.empty()) return;
        const size_t plus = modifier.find('+');
        if (plus == std::string::npos) {
            textLine(modifier);
        } else {
            const std::string small = modifier.substr(0, plus);
            const std::string large = modifier.substr(plus + 1);
            const std::string largeLine = std::string(kFontLarge) + "~RX" +
                                          fmtF(textWidth19(printerModel_, small) + 1 + 1.2) + "~RY" + fmtF(y_ - 0.5) +
                                          "{" + pilfText(large) + "}";
            if (layout_.modifierOnOneLine) {
                out_.put(textAt(small) + largeLine);
            } else {
                textLine(small);
                out_.put(largeLine);
            }
        }
        y_ += layout_.modifierTail;
    }

    void componentClass(std::string cls) {
        out_.put(kFontLarge);
        if (cls.empty()) return;
        const double step = layout_.classStep;
        const size_t bar = cls.find('|');
        if (bar != std::string::npos) {
            textLine(cls.substr(0, bar));
            cls.erase(0, bar + 1);
            y_ += step;
        }
        while (cls.size() > 20) {
            size_t at = std::string::npos;
            for (size_t i = 21; i-- > 0;)
                if (cls[i] == ' ' || cls[i] == '/') {
                    at = i;
                    break;
                }
            if (at == std::string::npos) break;  // printed whole below
            textLine(cls.substr(0, at + 1));
            cls.erase(0, at + 1);
            y_ += step;
        }
        if (!cls.empty()) {
            textLine(cls);
            y_ += step;
        }
    }

    // One line whatever its length.
    void additive(const std::string &additive) {
        if (additive.empty()) return;
        out_.put(kFontSmall);
        textLine(additive);
        y_ += layout_.additiveStep;
    }

    void caution(std::string text) {
        if (text.empty()) return;
        const Layout &l = layout_;
        out_.put(kFontLarge);
        while (text.size() > l.statementMax) {
            textLine(cutLine(text, l.statementWindow, " ", l.statementWindow - l.hardCutShort));
            y_ += l.statementStep;
        }
        if (!text.empty()) {
            textLine(text);
            y_ += l.statementStep + l.statementTail;
        }
    }

    // One "|" part after the other.
    void attributes(const std::string &attributes) {
        if (attributes.empty()) return;
        const Layout &l = layout_;
        out_.put(kFontSmall);
        size_t start = 0;
        while (start <= attributes.size()) {
            size_t bar = attributes.find('|', start);
            if (bar == std::string::npos) bar = attributes.size();
            std::string part = attributes.substr(start, bar - start);
            start = bar + 1;
            while (part.size() > l.attributeMax) {
                textLine(cutLine(part, l.attributeWindow, " ", l.attributeWindow - l.hardCutShort));
                y_ += l.attributeStep;
            }
            if (!part.empty()) {
                textLine(part);
                y_ += l.attributeStep;
            }
        }
    }

    void gap() { y_ += 1.4; }

    void additionalInfo(const std::string &t) { y_ = writeAdditionalInfo(out_, t, y_, 2.6); }

    void diagnosisLines() { y_ = writeDiagnosisLines(out_, y_, 2.6); }

private:
    std::string textAt(const std::string &text) const { return "~RX1~RY" + fmtF(y_) + "{" + pilfText(text) + "}"; }
    void textLine(const std::string &text) { out_.put(textAt(text)); }

    // The next modifier line of at most 25 characters: up to a blank, or
    // before a "+" of the current layout; a "+" at the very front is no
    // break, the line would be empty.
    std::string cutModifierLine(std::string &modifier) const {
        const Layout &l = layout_;
        const bool plusBreaks = l.modifierBreaks.find('+') != std::string_view::npos;
        const size_t limit = std::min(l.modifierWindow, modifier.size());
        size_t at = std::string::npos;
        for (size_t i = limit; i-- > 0;) {
            const char c = modifier[i];
            if (c == ' ' || (c == '+' && plusBreaks && i > 0)) {
                at = i;
                break;
            }
        }
        const size_t n = at == std::string::npos ? 25 : (modifier[at] == ' ' ? at + 1 : at);
        std::string line = modifier.substr(0, n);
        modifier.erase(0, n);
        return line;
    }

    LineWriter &out_;
    const Layout &layout_;
    uint16_t printerModel_;
    double y_;
};

// The class as printed: a US therapeutic exchange donation names its plasma.
std::string printedClass(const std::string &cls, bool us, const std::string &donation) {
    std::string out = cls;
    if (us && donation == "T") {
        const size_t at = out.find("SOURCE PLASMA");
        if (at != std::string::npos) out.replace(at, 13, "THERAPEUTIC EXCHANGE PLASMA");
    }
    return out;
}

void writeProductBarCode(LineWriter &out, const ProductTexts &t, bool us, const GlobalStruct &g) {
    const std::string head = "~RX8.5~RY1.0~BSCODE128~BW.25($B=<" + t.data + ")~RY11.5~CW2.0~CH2.0~CP";
    if (!us) {
        out.put(head + ".3{" + pilfText(t.data) + "}");
        return;
    }
    const size_t typeIndex = static_cast<size_t>(std::max(donationTypeIndex(g, t.donation[0]), 0));
    out.put(head + ".2{" + pilfText(t.data) + "}~RX24.5{" + pilfText(g.gDnrTypProd[typeIndex]) + "}");
}

// The shared engine of both layouts.
template <typename Rec>
int formatProduct(const ProductJob &job, Rec &rec, std::span<Prompt> prompts) {
    if (int rc = checkProductRecord(rec, prompts, job.g); rc != kOk) return rc;
    ProductTexts texts = readProductTexts(rec, job.addText);
    if (rec.Division1Code[0] != '0') addDivisionTexts(texts, rec, prompts, job.layout);

    const bool us = job.g.gLabelComplianceAuthority == kUSCompliance;
    const FormatterPlace &at = job.place;
    LineWriter out(at.lines, at.index);
    out.put("~AO" + fmtF(at.x) + "," + fmtF(at.y) + "~RT" + std::to_string(at.rotation));
    writeProductBarCode(out, texts, us, job.g);
    if (job.state != nullptr) job.state->gProductBC = "=<" + texts.data;

    ProductBlock block(out, job.layout, job.printerModel, 15.2);
    std::string cls = printedClass(recordText(rec.ComponentClass), us, texts.donation);
    block.modifier(recordText(rec.Modifier), cls);
    block.componentClass(cls);
    block.additive(texts.additive);
    block.caution(job.caution);
    block.attributes(texts.attributes);
    block.gap();
    const std::string info = texts.info.empty() ? recordText(rec.AddAttributes) : texts.info;
    if (job.state != nullptr) job.state->gQuenmarAddAttributes = info;
    block.additionalInfo(info);
    if (us && texts.donation == "T") block.diagnosisLines();
    out.quantity(at.quantity);
    return out.result();
}

}  // namespace

double writeAdditionalInfo(LineWriter &out, std::string t, double y, double step) {
    if (t.empty()) return y;
    out.put("~CP.2~CW1.6~CH1.5");
    t = trimLeftBlanks(t);
    while (!t.empty()) {
        if (t[0] == '|') {
            t.erase(0, 1);
            y += step / 2.5;
            continue;
        }
        const std::string line = nextInfoLineKeepingUnit(t);
        if (!line.empty()) {
            out.put(infoLineAt(y, line));
            y += step;
        }
    }
    return y;
}

double writeDiagnosisLines(LineWriter &out, double y, double step) {
    if (y < 50) {
        out.put(infoLineAt(y, "Collected from a patient diagnosed with:"));
        y += step;
    }
    if (y < 50) out.put(infoLineAt(y, std::string(31, '_')));
    return y;
}

bool InRange(const std::string &answer, const std::string &low, const std::string &high) {
    if (answer.empty() || !isVolumeNumber(answer)) return true;
    if (low.empty() && high.empty()) return true;
    // The client reads the same texts the same way, whatever either locale.
    const auto number = [](const std::string &text) {
        double v = 0;
        parseNumber(text, &v);
        return v;
    };
    const double value = number(answer);
    if (!low.empty() && isVolumeNumber(low) && value < number(low)) return false;
    if (!high.empty() && isVolumeNumber(high) && value >= number(high)) return false;
    return true;
}

int checkVolPrompts(const NewProdStruct &product) {
    for (const VolPromptStruct &p : product.VolPrompts)
        if (!InRange(trimRight(recordText(p.Response)), trimRight(recordText(p.RngLow)),
                     trimRight(recordText(p.RngHigh))))
            return kVolumeOutOfRange;
    return kOk;
}

std::string CVNewProdLblTxt(NewProdStruct &product, const GlobalStruct & /*g*/) {
    std::vector<Prompt> prompts = promptsOf(product.VolPrompts);
    reorderAnswers(prompts, recordText(product.ICCBBACode), kCurrent);
    return fillAnswers(recordText(product.AddAttributes), prompts);
}

std::string CVOldProdLblTxt(OldProdStruct &product, const GlobalStruct & /*g*/) {
    std::vector<Prompt> prompts = promptsOf(product.VolPrompts);
    reorderAnswers(prompts, recordText(product.ICCBBACode), kOlder);
    return fillAnswers(recordText(product.AddAttributes), prompts);
}

std::string AppendDividedInfo(NewProdStruct &product, const std::string &text) {
    if (recordText(product.Division1Code) == "0") return text;
    std::vector<Prompt> prompts = promptsOf(product.VolPrompts);
    std::string w = volumeLine(product, prompts, trimRight(recordText(product.ComponentClass)),
                               trimRight(recordText(product.Modifier)), text);
    const std::string divisions = recordText(product.Division1Code) + recordText(product.Division2Code);
    const size_t bar = w.find('|');
    if (bar != std::string::npos && bar + 2 == w.size()) return w + "  Part " + divisions;
    return w + "|Part " + divisions;
}

int FmtNewProd(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, NewProdStruct &product,
               const std::string &addText, GlobalStruct &g, uint16_t printerModel) {
    // The statement buffers start empty for every caution code: a code
    // without a rule leaves them as they are.
    std::string statement, other;
    chooseStatements(g.gStatements.get(), recordText(product.MfrUseCode).substr(0, 2), recordText(product.Qstn),
                     &statement, &other);
    std::vector<Prompt> prompts = promptsOf(product.VolPrompts);
    const ProductJob job{kCurrent, {x, y, rotation, quantity, lines, index}, addText, &g, g, printerModel, statement};
    return formatProduct(job, product, prompts);
}

int FmtOldProd(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, OldProdStruct &product,
               const std::string &addText, const GlobalStruct &g, uint16_t printerModel) {
    std::vector<Prompt> prompts = promptsOf(product.VolPrompts);
    const ProductJob job{kOlder,  {x, y, rotation, quantity, lines, index}, addText, nullptr, g, printerModel,
                         recordText(product.MfrCaution)};
    return formatProduct(job, product, prompts);
}

int FmtOldPlasmaProduct(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
                        const OldProdStruct &product) {
    LineWriter out(lines, index);
    out.put("~AO" + fmtF(x) + "," + fmtF(y) + "~RT" + std::to_string(rotation));
    double wy = 15.0;
    std::string t = recordText(product.OtherInfo);
    if (!t.empty()) {
        out.put("~CP.2~CW1.6~CH1.6");
        t = trimLeftBlanks(t);
        while (!t.empty()) {
            bool cut = false;
            const std::string line = nextInfoLine(t, &cut);
            if (!line.empty()) {
                out.put("~RX1~RY" + fmtF(wy) + "{" + pilfText(line) + "}");
                wy += 2.2;
            }
        }
    }
    out.quantity(quantity);
    return out.result();
}

void write2dProductName(LineWriter &out, const NewProdStruct &product, const std::string &statement,
                         const std::string &attributes, bool us, uint16_t printerModel) {
    ProductBlock block(out, kTwoD, printerModel, 2.6);
    std::string cls = printedClass(recordText(product.ComponentClass), us, recordText(product.DonationCode));
    block.modifier(recordText(product.Modifier), cls);
    block.componentClass(cls);
    block.additive(trimRight(recordText(product.AdditiveSol)));
    block.caution(statement);
    block.attributes(attributes);
}

}  // namespace cv
