// cvscan: decodes scans of ISBT 128 data structures as the main window
// does and prints what each scan said and left in the label.  A test and
// diagnostic aid for the scan decoding, not an operator's program.
//
//   cvscan [--today YYYY-MM-DD] [--data CLIENTDIR] [--products FILE]
//          [--table NAME=FILE]... [--prompt-intended-use]
//          [--resolve-on-product] [--autologous-donor] [--keep]
//          [--verification [--facilities FILE]]
//
// stdin: one scan per line (UTF-8); a trailing CR, then a trailing TAB, are
// removed.  Each line starts from an empty label unless --keep.  Questions
// are answered No; dialogs are reported, not shown; a product's statement
// questions come from the QnTable, SnTable and SSTable rows given with
// --table (none: no questions, the three statement texts emptied).  Per scan, every value escaped (\\ \n \r \t):
//
//   scan <line number> structures=<n>
//   message <error|warning|information|question> <sound|silent> <text>
//   dialog <intended-use-prompt|ncode-edit|test-message>
//   <global>=<value>          (every label global, in a fixed order)
//   <blank line>
//
// With --verification the scans are decoded as the verification window
// does (--facilities FILE gives the "Facility" rows) and each scan
// prints its messages and dialogs, then the 14 fields of the scanned record
// in its order as <name>=<value>, then a blank line.
//
// Exit 0 after the input, 2 on a bad option, 1 when a named file cannot be
// read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/link/containers.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/special_statements.h"
#include "client/model/verification.h"
#include "client/model/scan_decoder.h"
#include "common/command_line.h"
#include "platform/cp1252.h"
#include "platform/paths.h"

using namespace cv::client;
using namespace std::chrono;

namespace {

std::u16string fromUtf8(const std::string &s) { return fromWire(cv::utf8ToCp1252(s)); }
std::string toUtf8(std::u16string_view s) { return cv::cp1252ToUtf8(toWire(s)); }

std::string escaped(std::u16string_view text) {
    std::string out;
    for (char c : toUtf8(text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::string joined(const TStringArray &cells) {
    std::u16string out;
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? u"|" : u"") + cells[i];
    return escaped(out);
}

std::string dateText(sys_days d) {
    year_month_day ymd(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

std::string timeText(minutes t) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", int(t.count() / 60), int(t.count() % 60));
    return buf;
}

// The ports of the tool: files for the server, "No" for every question.
class ToolPorts : public ScanPorts {
public:
    std::vector<std::string> events;
    TStringArray2D products, donationTypeRows, groupRows, facilityRows;
    std::map<std::u16string, TStringArray2D> tables;
    std::string dataBase;  // the folder holding "Data"
    sys_days day{};

    void message(ScanBox kind, bool sound, const std::u16string &text) override {
        static const char *kKinds[] = {"error", "warning", "information", "question"};
        events.push_back(std::string("message ") + kKinds[int(kind)] + (sound ? " sound " : " silent ") +
                         escaped(text));
    }
    bool ask(ScanBox kind, bool sound, const std::u16string &text) override {
        message(kind, sound, text);
        return false;
    }
    TStringArray2D productInfo(std::u16string_view code) override {
        for (const auto &row : products)
            if (!row.empty() && row[0] == code) return {row};
        return {{std::u16string(kError), std::u16string(kProductNotFound)}};
    }
    TStringArray2D tableRows(std::u16string_view table) override {
        auto it = tables.find(std::u16string(table));
        return it == tables.end() || it->second.empty() ? TStringArray2D{{u"", u""}} : it->second;
    }
    std::optional<TStringArray2D> dataFile(std::u16string_view name, std::u16string *error) override {
        return loadDataFile(name, fromWire(cv::utf8ToCp1252(dataBase)), error);
    }
    const TStringArray2D &donationTypes() override { return donationTypeRows; }
    const TStringArray2D &aboRhGroups() override { return groupRows; }
    sys_days today() override { return day; }
    // The product's statement questions as the window asks them, from the
    // QnTable, SnTable and SSTable given with --table; each answered No.
    void promptSpecialStatements(LabelState &label) override {
        struct AnswerNo : StatementQuestions {
            explicit AnswerNo(ToolPorts &p) : ports(p) {}
            bool ask(const std::u16string &question) override {
                ports.message(ScanBox::kQuestion, false, question);
                return false;
            }
            ToolPorts &ports;
        } no(*this);
        PromptSpecialStatements(StatementVariant::kPickList, label,
                                {tables[u"QnTable"], tables[u"SnTable"], tables[u"SSTable"]}, no);
    }
    void intendedUsePrompt(LabelState &) override { events.push_back("dialog intended-use-prompt"); }
    void nCodeEdit(LabelState &) override { events.push_back("dialog ncode-edit"); }
    void testMessage(LabelState &) override { events.push_back("dialog test-message"); }
};

// The same files as the verification window would see them.
class ToolVerificationPorts : public VerificationPorts {
public:
    explicit ToolVerificationPorts(ToolPorts &p) : p_(p) {}
    void message(ScanBox kind, bool sound, const std::u16string &text) override { p_.message(kind, sound, text); }
    TStringArray2D productInfo(std::u16string_view code) override { return p_.productInfo(code); }
    TStringArray2D nCodeRow(std::u16string_view code) override {
        for (const auto &row : p_.tableRows(u"NCodes"))
            if (!row.empty() && row[0] == code) return {row};
        return {{u"", u""}};
    }
    const TStringArray2D &facilities() override { return p_.facilityRows; }
    const TStringArray2D &donationTypes() override { return p_.donationTypeRows; }
    const TStringArray2D &aboRhGroups() override { return p_.groupRows; }
    std::chrono::sys_days today() override { return p_.day; }
    void intendedUsePrompt(VerificationState &) override { p_.events.push_back("dialog intended-use-prompt"); }

private:
    ToolPorts &p_;
};

void printGlobals(const LabelState &s, int count) {
    auto text = [](const char *name, std::u16string_view v) { std::printf("%s=%s\n", name, escaped(v).c_str()); };
    auto flag = [](const char *name, bool v) { std::printf("%s=%s\n", name, v ? "T" : "F"); };
    auto date = [](const char *name, sys_days d) { std::printf("%s=%s\n", name, dateText(d).c_str()); };
    auto time = [](const char *name, minutes t) { std::printf("%s=%s\n", name, timeText(t).c_str()); };
    text("gFacilityCode", s.gFacilityCode);
    text("gCollectionYear", s.gCollectionYear);
    text("gSequenceNmbr", s.gSequenceNmbr);
    text("gFlagCharacters", s.gFlagCharacters);
    text("gDIN", s.gDIN);
    text("gCheckDigit", s.gCheckDigit);
    flag("gCollDateOnly", s.gCollDateOnly);
    flag("gCollTimeSet", s.gCollTimeSet);
    text("gCollDateCode", s.gCollDateCode);
    text("gCollDateText", s.gCollDateText);
    date("gCollDate", s.gCollDate);
    time("gCollTime", s.gCollTime);
    flag("gExpDateOnly", s.gExpDateOnly);
    flag("gExpTimeSet", s.gExpTimeSet);
    text("gExpDateCode", s.gExpDateCode);
    text("gExpDateText", s.gExpDateText);
    date("gExpDate", s.gExpDate);
    time("gExpTime", s.gExpTime);
    for (auto [name, v] : {std::pair{"gABORhCode", &s.gABORhCode}, {"gABOOffset", &s.gABOOffset},
                           {"gDonationType", &s.gDonationType}, {"gDonorTypeText", &s.gDonorTypeText}})
        text(name, *v);
    std::printf("gProductRec=%s\n", joined(s.gProductRec.empty() ? TStringArray() : s.gProductRec[0]).c_str());
    for (auto [name, v] : {std::pair{"gProductCode", &s.gProductCode}, {"gOtherStmtText", &s.gOtherStmtText},
                           {"gStmtText", &s.gStmtText}, {"gAffQuestCode", &s.gAffQuestCode},
                           {"gDonTypeIntUseCode", &s.gDonTypeIntUseCode},
                           {"gProdDonationType", &s.gProdDonationType}, {"gProdTestMessage", &s.gProdTestMessage}})
        text(name, *v);
    flag("divided", s.divUnit);
    text("div1", s.divided1);
    text("div2", s.divided2);
    text("gTestCode", s.gTestCode);
    text("gTestMessage", s.gTestMessage);
    std::printf("gDS14Parts=%s\n", joined(s.gDS14Parts).c_str());
    text("gNCode", s.gNCode);
    std::printf("gScanStructCount=%d\n", count);
}

bool readRows(const std::string &file, TStringArray2D *rows) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *rows = parseLookupList(ss.str());
    return true;
}

bool parseDay(const std::string &text, sys_days *out) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    year_month_day ymd{year{y}, month{unsigned(m)}, day{unsigned(d)}};
    if (!ymd.ok()) return false;
    *out = ymd;
    return true;
}

// The folder whose "Data" holds the lookup lists: CLIENTDIR itself when it
// has one, else CLIENTDIR is taken as that "Data" folder.
std::string dataBaseOf(const std::string &dir) {
    if (std::filesystem::is_directory(cv::resolvePath(dir, "Data"))) return dir;
    return dir + "/..";
}

int verifyScans(ToolPorts &ports, const ScanOptions &options, bool keep) {
    ToolVerificationPorts vports(ports);
    const VerificationOptions vopts{options.promptDonationType, options.unknownIntUseROPCS};
    VerificationState state;
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.back() == '\t') line.pop_back();
        if (!keep) state = VerificationState{};
        ports.events.clear();
        decodeVerificationScan(fromUtf8(line), vopts, state, vports);
        std::printf("scan %d\n", number);
        for (const auto &e : ports.events) std::printf("%s\n", e.c_str());
        for (const auto &f : kScannedFields) std::printf("%s=%s\n", f.name, escaped(state.info.*f.member).c_str());
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::string todayText, dataDir = std::string(CV_SOURCE_DIR) + "/client/data", productsFile;
    std::vector<std::string> tableArgs;
    ScanOptions options;
    bool keep = false;
    cv::CommandLine cl("cvscan",
                       "Decodes ISBT 128 scans from stdin, one a line, as the client's scan box does, and\n"
                       "prints the messages, the dialogs and the label values of each.");
    cl.text("--today", "YYYY-MM-DD", &todayText, "today's date (default: the local date)");
    cl.text("--data", "CLIENTDIR", &dataDir, "a client start folder, or its Data folder (default: client/data)");
    cl.text("--products", "FILE", &productsFile, "product rows, 38 fields each, in the lookup-list format");
    std::string tableArg;
    cl.text("--table", "NAME=FILE", &tableArg, "rows of table NCodes, SpcTst, QnTable, SnTable or SSTable (repeatable)");
    cl.flag("--prompt-intended-use", &options.promptDonationType, "Prompt for Unknown Intended Use on Scan");
    cl.flag("--resolve-on-product", &options.unknownIntUseROPCS,
            "Unknown Intended Use Resolved on Product Code Scan");
    cl.flag("--autologous-donor", &gAutologousDonor, "the server's AutologousDonor setting");
    bool verification = false;
    std::string facilitiesFile;
    cl.text("--facilities", "FILE", &facilitiesFile, "\"Facility\" rows, for --verification");
    cl.flag("--verification", &verification, "decode as the verification window; print the scanned record");
    cl.flag("--keep", &keep, "each scan goes on from the label the previous one left");
    // --table may be given again: collect every value before the parser.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--table" && i + 1 < argc) {
            tableArgs.push_back(argv[++i]);
            continue;
        }
        if (a.rfind("--table=", 0) == 0) {
            tableArgs.push_back(a.substr(8));
            continue;
        }
        args.push_back(argv[i]);
    }
    if (int rc = cl.parse(static_cast<int>(args.size()), args.data()); rc >= 0) return rc;
    options.autologousDonor = gAutologousDonor;

    ToolPorts ports;
    ports.day = floor<days>(system_clock::now());
    if (!todayText.empty() && !parseDay(todayText, &ports.day)) {
        std::fprintf(stderr, "cvscan: --today takes YYYY-MM-DD, not \"%s\"\n%s", todayText.c_str(), cl.usage().c_str());
        return 2;
    }
    for (const std::string &t : tableArgs) {
        const auto eq = t.find('=');
        const std::string name = t.substr(0, eq);
        static const std::set<std::string> kTables = {"NCodes", "SpcTst", "QnTable", "SnTable", "SSTable"};
        if (eq == std::string::npos || !kTables.count(name)) {
            std::fprintf(stderr, "cvscan: --table takes NCodes, SpcTst, QnTable, SnTable or SSTable=FILE, not \"%s\"\n%s",
                         t.c_str(),
                         cl.usage().c_str());
            return 2;
        }
        if (!readRows(t.substr(eq + 1), &ports.tables[fromUtf8(name)])) {
            std::fprintf(stderr, "cvscan: cannot read %s\n", t.substr(eq + 1).c_str());
            return 1;
        }
    }
    if (!facilitiesFile.empty() && !readRows(facilitiesFile, &ports.facilityRows)) {
        std::fprintf(stderr, "cvscan: cannot read %s\n", facilitiesFile.c_str());
        return 1;
    }
    if (!productsFile.empty() && !readRows(productsFile, &ports.products)) {
        std::fprintf(stderr, "cvscan: cannot read %s\n", productsFile.c_str());
        return 1;
    }
    ports.dataBase = dataBaseOf(dataDir);
    const std::u16string base = fromUtf8(ports.dataBase);
    ports.donationTypeRows = loadDataFile(u"ABORh\\DonationType.txt", base).value_or(TStringArray2D{});
    ports.groupRows = loadDataFile(u"ABORh\\ABORhGroups.txt", base).value_or(TStringArray2D{});

    if (verification) return verifyScans(ports, options, keep);
    LabelState label;
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.back() == '\t') line.pop_back();
        if (!keep) resetLabel(label);
        ports.events.clear();
        const int n = decodeScan(fromUtf8(line), options, label, ports);
        std::printf("scan %d structures=%d\n", number, n);
        for (const auto &e : ports.events) std::printf("%s\n", e.c_str());
        printGlobals(label, n);
        std::printf("\n");
    }
    return 0;
}
