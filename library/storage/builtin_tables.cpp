/*
 * Builds the exact text definitions of the built-in tables and creates, under the data folder's
 * "Data" folder, every one not yet on disk. The current and older product layouts share their
 * leading columns and volume-prompt groups, so both are built from the same helpers before
 * definition() turns a column list and its index lines into text. builtInTables() pairs each
 * definition with a folder and a table name, and createBuiltInTables() walks that list.
 */
#include "library/storage/builtin_tables.h"

#include <string>
#include <vector>

#include "library/storage/table.h"
#include "platform/paths.h"

namespace cv {

namespace {
// One column of a definition: its name, type letter and width, written as "name,type,width"; the
// 'I' and 'L' columns here carry width 0.
struct Col {
    std::string name;
    char type;
    int width;
};

// The exact text of a built-in definition: name and ":" on the first line,
// one column a line, one index a line, every line ended by CR LF.
std::string definition(const std::string &table, const std::vector<Col> &cols,
                       const std::vector<std::string> &indexes) {
    std::string t = table + ":\r\n";
    // Every column line but the last ends with ",", the last with ";". For {A,'C',5} and {B,'I',0}
    // this gives "A,C,5,\r\n" then "B,I,0;\r\n".
    for (size_t i = 0; i < cols.size(); ++i)
        t += cols[i].name + "," + cols[i].type + "," + std::to_string(cols[i].width) +
             (i + 1 < cols.size() ? ",\r\n" : ";\r\n");
    for (auto &ix : indexes) t += ix + "\r\n";
    return t;
}

// The six leading columns shared by the current and older product layouts.
std::vector<Col> productStart() {
    return {{"ICCBBAProdCode", 'C', 5}, {"CorvProdCode", 'C', 12}, {"ProdDescription", 'C', 128},
            {"Modifier", 'C', 40},      {"ComponentClass", 'C', 40}, {"AdditiveSolution", 'C', 40}};
}

// Appends four columns per group, numbered from 1. Six groups add 24 columns, VolCode1 to
// VolRngHigh6.
void volumeGroups(std::vector<Col> &c, int groups) {
    for (int g = 1; g <= groups; ++g) {
        std::string n = std::to_string(g);
        c.push_back({"VolCode" + n, 'C', 1});
        c.push_back({"VolPrompt" + n, 'C', 40});
        c.push_back({"VolRngLow" + n, 'C', 8});
        c.push_back({"VolRngHigh" + n, 'C', 8});
    }
}

// The index lines of all three product definitions.
const std::vector<std::string> kProductIndexes = {"ICCBBA_Code: ICCBBAProdCode;", "Corvanta_Code:[DUPS] CorvProdCode;"};
}  // namespace

std::string currentProductDefinition() {
    std::vector<Col> c = productStart();
    c.insert(c.end(), {{"Attributes", 'C', 150}, {"MfrCaution", 'C', 2}, {"AddAttributes", 'C', 500},
                       {"TestMessage", 'C', 500}, {"PrintReverseTM", 'C', 1}});
    volumeGroups(c, 6);
    c.insert(c.end(), {{"ProdLife", 'I', 0}, {"ProdLifeUnit", 'C', 1}, {"RequiredDateCode", 'C', 1}});
    return definition("AltPCode", c, kProductIndexes);
}

// The older layout, written under the given name so that "AltPCode" and "PCode" in "Old" share it.
std::string olderProductDefinition(const std::string &table) {
    std::vector<Col> c = productStart();
    c.insert(c.end(), {{"Attributes", 'C', 100}, {"MfrCaution", 'C', 65}, {"AddAttributes", 'C', 500},
                       {"OtherInfo", 'C', 500}});
    volumeGroups(c, 4);
    c.insert(c.end(), {{"NotUSA", 'L', 0}, {"ProdLife", 'I', 0}, {"ProdLifeUnit", 'C', 1}, {"CollDateFlag", 'C', 1}});
    return definition(table, c, kProductIndexes);
}

std::vector<BuiltInTable> builtInTables() {
    std::vector<Col> instruction = {{"InstLabelTitle", 'C', 20}, {"InstL1", 'C', 22}};
    // InstL1 is 22 wide; InstL2 to InstL10, nine columns, are 26 wide each.
    for (int i = 2; i <= 10; ++i) instruction.push_back({"InstL" + std::to_string(i), 'C', 26});
    instruction.push_back({"Justify", 'I', 0});
    // Each entry is folder, name and definition; an empty folder means the "Data" folder itself.
    return {
        {"", "AltPCode", currentProductDefinition()},
        {"Old", "AltPCode", olderProductDefinition("AltPCode")},
        {"Old", "PCode", olderProductDefinition("PCode")},
        {"", "Facility",
         definition("Facility",
                    {{"CollFacWrldCode", 'C', 5}, {"PrimaryFacilityName", 'C', 100}, {"PrimaryCityStateZip", 'C', 36},
                     {"LicHldrName", 'C', 100}, {"LicHldrCityStateZip", 'C', 36}, {"RegistrationNo", 'C', 10},
                     {"LicenseNo", 'C', 8}},
                    {"WrldCodeIndex: CollFacWrldCode;", "FacilityNameIndex: [DUPS] PrimaryFacilityName;"})},
        {"", "Instruction", definition("Instruction", instruction, {"TitleIndex: InstLabelTitle;"})},
        {"", "License",
         definition("License", {{"FacWrldCode", 'C', 5}, {"ProdCode", 'C', 5}}, {"FacProdIndex: FacWrldCode, ProdCode;"})},
        {"", "ProcMsg",
         definition("ProcMsg", {{"Item_No", 'C', 2}, {"Processing_Message", 'C', 40}}, {"ProcKey: Item_No;"})},
        {"", "Selvix",
         definition("Selvix", {{"Item_No", 'C', 3}, {"Product_Desc", 'C', 128}, {"ICCBBA_Code", 'C', 5}},
                    {"SelvixKey: Item_No;"})},
        {"", "SpcTst",
         definition("SpcTst",
                    {{"NCode", 'C', 5}, {"User_Desc", 'C', 128}, {"Label_Text_Short", 'C', 72}, {"Label_Text_Long", 'C', 200}},
                    {"NCodeIdx: NCode;"})},
    };
}

int createBuiltInTables(const std::string &dataPath) {
    std::string data = resolvePath(dataPath, "Data");
    makeDirs(data);
    // "Old" is made ahead of the loop because the older product tables are created there.
    makeDirs(resolvePath(data, "Old"));
    for (auto &t : builtInTables()) {
        std::string folder = t.folder.empty() ? data : resolvePath(data, t.folder);
        // A table whose ".tbl" file already exists is left unchanged, so a repeat call only
        // creates what is missing.
        if (fileExists(joinPath(folder, resolveName(folder, t.name + ".tbl")))) continue;
        // The outcome is not checked: a table that cannot be made now is
        // reported by the first export that opens it.
        PliSAM_TableCreate(folder + "/", t.definition);
    }
    // Always 0, whatever the creates did.
    return 0;
}

}  // namespace cv
