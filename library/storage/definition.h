#pragma once
// The table definition language and its parser.
//
// Definition file ".def": the definition text exactly as it was passed in,
// 8-bit characters, shorter than 16384 bytes, ending at its first NUL.
//
//   text    := name ":" [ "[JOURNAL]" ] column { "," column } ";" index { index }
//   column  := name "," type "," width          (width: 1 to 9 digits)
//   index   := name ":" [ "[DUPS]" ] name { "," name } ";"
//
// Words are runs of A-Z a-z 0-9 _ [ ]; a "]" ends its word.  "," ":" ";"
// are words of their own; every other byte only separates words.  Names are
// 1-32 characters, a letter or "_" first.  Stored widths: B n+4, C n, I 11,
// L 1, R 24; only upper-case type letters give a width, so a lower-case one
// fails.  The option words are compared on their first 9 ("[JOURNAL]") and
// 6 ("[DUPS]") characters after upper-casing.
//
// Beyond the grammar a definition is refused when it exceeds what the file
// formats hold: more than 256 columns, 8 indexes or 8 columns in an index,
// a row over 65535 bytes, a word over 255 characters, a key over 2041 bytes
// (2037 with "[DUPS]"); and when it names an index column that does not
// exist or repeats a column or index name.
#include <string>
#include <string_view>
#include <vector>

namespace cv {

struct ColumnDef {
    std::string name;
    char type = 0;   // B C I L R
    int width = 0;   // stored width
};

struct IndexDef {
    std::string name;
    bool dups = false;
    std::vector<std::string> columns;
};

struct TableDef {
    std::string name;
    bool journal = false;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;

    int rowSize() const;
    int findColumn(std::string_view name) const;  // -1 when absent
    // Key length of index k: key column widths, plus 4 with duplicates.
    int keyLength(size_t k) const;
};

// Reads the word that starts at or after pos; pos moves past what was used.
// The word is empty at the end of the text.
std::string PL_GetToken(std::string_view text, size_t &pos);

bool PL_ValidName(std::string_view word);
bool PL_ValidType(std::string_view word);
bool PL_ValidInteger(std::string_view word);

// The grammar alone, as the state machine reads it.
bool PL_ParseTableDef(std::string_view text, TableDef *def);
// The grammar and the limits above.
bool parseDefinition(std::string_view text, TableDef *def);

}  // namespace cv
