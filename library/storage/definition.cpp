/*
 * Reads the definition language described in definition.h. PL_GetToken splits the text into words,
 * DefParser turns the words into a TableDef through a state machine, and parseDefinition applies
 * the size and naming limits once PL_ParseTableDef accepts the grammar. The parser holds the
 * column and index being built and pushes each into the definition when its closing "," or ";"
 * arrives.
 */
#include "library/storage/definition.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "library/storage/engine_codes.h"

namespace cv {

namespace {
bool isWordChar(unsigned char c) {
    // Only ASCII letters and digits count, so bytes of 128 and above separate words.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '[' || c == ']';
}
bool isPunct(char c) { return c == ',' || c == ':' || c == ';'; }

// Compares the word's first option.size() characters, upper-cased, with the upper-case option; a
// longer word still matches, so "[dups]" counts like "[DUPS]".
bool optionIs(std::string_view word, std::string_view option) {
    if (word.size() < option.size()) return false;
    for (size_t i = 0; i < option.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != option[i]) return false;
    return true;
}

int storedWidth(char type, long n) {
    switch (type) {
    // B 10 stores 14 bytes, and C stores its width as given. Any other letter, lower case
    // included, gives 0, which the parser later refuses as a width below 1.
    case 'B': return static_cast<int>(n + 4);
    case 'C': return static_cast<int>(n);
    case 'I': return 11;
    case 'L': return 1;
    case 'R': return 24;
    default: return 0;
    }
}
}  // namespace

int TableDef::rowSize() const {
    long sum = 0;
    for (auto &c : columns) sum += c.width;
    // Capped at twice the row limit so the int cannot overflow; parseDefinition compares its own
    // sum with the limit.
    return sum > MAX_ROW_LENGTH * 2L ? MAX_ROW_LENGTH * 2 : static_cast<int>(sum);
}

int TableDef::findColumn(std::string_view n) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == n) return static_cast<int>(i);
    return -1;
}

int TableDef::keyLength(size_t k) const {
    // Duplicates add 4 bytes, and a column that is not found adds nothing. The result is capped at
    // 2^30 so it fits an int.
    long len = indexes[k].dups ? 4 : 0;
    for (auto &c : indexes[k].columns) {
        int i = findColumn(c);
        if (i >= 0) len += columns[static_cast<size_t>(i)].width;
    }
    return static_cast<int>(std::min(len, 1L << 30));
}

std::string PL_GetToken(std::string_view text, size_t &pos) {
    std::string word;
    while (pos < text.size()) {
        char c = text[pos];
        // A NUL ends the text: pos jumps to the end and any pending word is returned.
        if (c == '\0') {
            pos = text.size();
            break;
        }
        // A punctuation byte ends the pending word without being consumed, or becomes the word
        // itself when none is pending: "Name:" gives "Name" and then ":".
        if (isPunct(c)) {
            if (word.empty()) {
                ++pos;
                word = c;
            }
            return word;
        }
        if (isWordChar(static_cast<unsigned char>(c))) {
            word += c;
            ++pos;
            // "a]b" gives "a]" and then "b".
            if (c == ']') return word;
            continue;
        }
        // Other bytes only separate: they are skipped before a word and end it after one.
        if (!word.empty()) return word;
        ++pos;
    }
    return word;
}

bool PL_ValidName(std::string_view w) {
    if (w.empty() || w.size() > static_cast<size_t>(MAX_NAME_LENGTH)) return false;
    unsigned char f = static_cast<unsigned char>(w[0]);
    if (!(std::isalpha(f) || f == '_')) return false;
    return std::all_of(w.begin(), w.end(), [](char ch) {
        unsigned char c = static_cast<unsigned char>(ch);
        return std::isalnum(c) || c == '_';
    });
}

bool PL_ValidType(std::string_view w) {
    if (w.empty()) return false;
    char t = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return t == 'B' || t == 'C' || t == 'I' || t == 'L' || t == 'R';
}

bool PL_ValidInteger(std::string_view w) {
    if (!w.empty() && w[0] == '-') w.remove_prefix(1);
    // At most 9 digits, so std::stol cannot overflow even a 32-bit long; a lone "-" is refused.
    if (w.empty() || w.size() > 9) return false;
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {
// The parser's state machine, one word at a time.  Each step answers false
// for an invalid definition and sets *again when the word stays for the
// next state.
struct DefParser {
    enum State { TableName, TableOption, ColName, ColType, ColSize, IdxName, IdxOption, IdxColumn };
    TableDef *def = nullptr;
    State st = TableName;
    ColumnDef col;
    IndexDef idx;
    std::string curIdxCol;

    // The states are ordered so that comparisons pick the handler: the two table states, then the
    // three column states, then the index states.
    bool step(const std::string &w, bool *again) {
        if (st <= TableOption) return tableWord(w, again);
        if (st <= ColSize) return columnWord(w);
        return indexWord(w, again);
    }

    bool tableWord(const std::string &w, bool *again) {
        if (st == TableName) {
            if (PL_ValidName(w) && def->name.empty()) def->name = w;
            else if (w == ":" && !def->name.empty()) st = TableOption;
            else return false;
            return true;
        }
        // Any word after ":" leaves the table states. A word that is not the journal option is
        // handed again to ColName as the first column name.
        st = ColName;
        def->journal = optionIs(w, TJOURNAL);
        *again = !def->journal;
        return true;
    }

    bool columnWord(const std::string &w) {
        switch (st) {
        case ColName:
            // In this state, as in ColType, IdxName and IdxColumn, a later valid word replaces the
            // earlier one until the separator arrives.
            if (PL_ValidName(w)) col.name = w;
            else if (w == "," && !col.name.empty()) st = ColType;
            else return false;
            return true;
        case ColType:
            // Only the first character is kept, in the case it was written, so storedWidth gives 0
            // for a lower-case letter.
            if (PL_ValidType(w)) col.type = w[0];
            else if (w == "," && col.type != 0) st = ColSize;
            else return false;
            return true;
        default:
            if (PL_ValidInteger(w)) {
                long n = std::stol(w);
                // A negative width stores 0 and so fails at the separator.
                col.width = n < 0 ? 0 : storedWidth(col.type, n);
                return true;
            }
            if ((w != "," && w != ";") || col.width < 1) return false;
            col.type = static_cast<char>(std::toupper(static_cast<unsigned char>(col.type)));
            def->columns.push_back(col);
            col = ColumnDef{};
            // "," starts the next column; ";" ends the columns and starts the first index.
            st = w == "," ? ColName : IdxName;
            return true;
        }
    }

    bool indexWord(const std::string &w, bool *again) {
        switch (st) {
        case IdxName:
            if (PL_ValidName(w)) idx.name = w;
            else if (w == ":" && !idx.name.empty()) st = IdxOption;
            else return false;
            return true;
        case IdxOption:
            st = IdxColumn;
            // As with the journal option, a word that is not the duplicates option is read again
            // as the first index column.
            idx.dups = optionIs(w, TDUPS);
            *again = !idx.dups;
            return true;
        default:
            if (PL_ValidName(w)) {
                curIdxCol = w;
                return true;
            }
            if ((w != "," && w != ";") || curIdxCol.empty()) return false;
            idx.columns.push_back(curIdxCol);
            curIdxCol.clear();
            // "," adds the column and waits for another; ";" adds the last one and closes the
            // index.
            if (w == ";") {
                def->indexes.push_back(idx);
                idx = IndexDef{};
                st = IdxName;
            }
            return true;
        }
    }
};
}  // namespace

bool PL_ParseTableDef(std::string_view text, TableDef *def) {
    *def = TableDef{};
    DefParser p;
    p.def = def;
    size_t pos = 0;
    for (;;) {
        std::string w = PL_GetToken(text, pos);
        if (w.empty()) break;
        if (w.size() > static_cast<size_t>(MAX_WORD_LENGTH)) return false;
        // A word passes through at most twice, because only the option states set again and each
        // moves to a state that never does.
        for (bool again = true; again;) {
            again = false;
            if (!p.step(w, &again)) return false;
        }
    }
    // Accepts only text that ends between indexes with at least one index closed, so a trailing
    // index name or a missing ";" fails.
    return p.st == DefParser::IdxName && p.idx.name.empty() && !def->indexes.empty();
}

bool parseDefinition(std::string_view text, TableDef *def) {
    if (!PL_ParseTableDef(text, def)) return false;
    // Count limits come first. Then the column widths add up to the row, column names must differ,
    // and each index needs a unique name, 1 to 8 existing columns and a key within the length
    // limit.
    if (def->columns.size() > static_cast<size_t>(MAX_TABLE_COLS)) return false;
    if (def->indexes.size() > static_cast<size_t>(MAX_INDICES)) return false;
    long row = 0;
    std::set<std::string> names;
    for (auto &c : def->columns) {
        row += c.width;
        if (!names.insert(c.name).second) return false;
    }
    if (row > MAX_ROW_LENGTH) return false;
    std::set<std::string> idxNames;
    for (size_t k = 0; k < def->indexes.size(); ++k) {
        auto &ix = def->indexes[k];
        if (!idxNames.insert(ix.name).second) return false;
        if (ix.columns.empty() || ix.columns.size() > static_cast<size_t>(MAX_INDEX_COLS)) return false;
        for (auto &c : ix.columns)
            if (def->findColumn(c) < 0) return false;
        if (def->keyLength(k) > MAX_INDEX_VALUE_LENGTH) return false;
    }
    return true;
}

}  // namespace cv
