// Caution statements of product labels.
#include "library/interface/public/cv_base.h"
#include "library/interface/export_guard.h"
#include "library/interface/text_buffer.h"
#include "library/storage/global_state.h"
#include "library/storage/statements.h"

using namespace cv;

// The text comes back in one static buffer that each later call reuses, so a caller keeps the
// pointer only until its next call; a null code is looked up as an empty one.
CV_API const char *CVGetSnText(const char *code) {
    return guarded(__func__, "", [&]() -> const char * {
        static TextBuffer buf;
        return buf.set(statementText(globals().gStatements.get(), code ? code : ""));
    });
}

CV_API void CVGetStmts(char *defaultText, char *otherText, const char *cautionCode, const char *answers) {
    guarded(__func__, [&] {
        std::string def, other;
        // When no statements are chosen, neither caller buffer is written, so each keeps what it
        // held.
        if (!chooseStatements(globals().gStatements.get(), cautionCode ? cautionCode : "", answers ? answers : "",
                              &def, &other))
            return;
        // Each copy takes at most 512 characters of the chosen text.
        StrPCopy(defaultText, def.c_str(), 512);
        StrPCopy(otherText, other.c_str(), 512);
    });
}
